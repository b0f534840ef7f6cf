/*
 * Navigates and rearranges library trees using two records of parentage: the elements' own links
 * and a parent map supplied by the caller, keyed by element id. Climbing the map finds the Body,
 * whose pointer then selects the source record and, through its path, the folder. The same Body
 * decides whether a move stays within one library. A move makes its checks before it touches the
 * tree and updates the map last, so later walks see the new place.
 */
#include "library/xml_structure.h"

#include <QUuid>

#include <algorithm>

namespace kolmo {

namespace {

const QString ITEMS = QStringLiteral("Items");
const QString ITEM = QStringLiteral("Item");
const QString ATYPE = QStringLiteral("aType");

bool has_direct_item(const xml::ElementPtr& parent) {
    for (const auto& c : parent->children())
        if (c->tag() == ITEM)
            return true;
    return false;
}

// Whether target is moved itself or lies below it, in the document or through the recorded parents.
bool inside_subtree(const xml::ElementPtr& target, const xml::ElementPtr& moved, const XmlParentMap& parents) {
    // Starting at target itself makes a move of an element into itself count as inside.
    for (xml::ElementPtr p = target; p; p = p->parent())
        if (p == moved)
            return true;
    // The bound stops a looping map from hanging the walk: with 2 entries, at most 3 elements are
    // visited, target and one per entry.
    qsizetype steps = 0;
    for (xml::ElementPtr p = target; p && steps <= parents.size(); p = parents.value(p->id()), ++steps)
        if (p == moved)
            return true;
    return false;
}

bool move_xml(const xml::ElementPtr& moved, const xml::ElementPtr& new_parent, bool items_only, XmlParentMap& parents) {
    if (!moved || !new_parent)
        return false;
    if (items_only && moved->tag() != ITEM)
        return false;
    // A recorded but null parent is refused like a missing entry, since there is nothing to remove
    // the element from.
    const auto it = parents.constFind(moved->id());
    if (it == parents.constEnd() || !*it)
        return false;
    const xml::ElementPtr old_parent = *it;
    if (old_parent == new_parent)
        return false;
    // The Bodies are compared as pointers, so two libraries with equal content still count as
    // different.
    const xml::ElementPtr source_body = _root_body_for_xml(moved, parents);
    const xml::ElementPtr target_body = _root_body_for_xml(new_parent, parents);
    if (!source_body || !target_body || source_body != target_body)
        return false;
    // Without this check the element would be hung below itself, cutting the whole subtree off
    // from its Body.
    if (inside_subtree(new_parent, moved, parents))
        return false;
    // This is the first change to the tree; if the recorded parent does not really hold the
    // element, the move ends here with the map untouched.
    if (!_remove_child_from_parent(old_parent, moved))
        return false;
    // Like _append_child_item_like_existing, but an existing container is used as it is.
    if (xml::ElementPtr items = new_parent->find(ITEMS))
        items->append(moved);
    else if (has_direct_item(new_parent))
        new_parent->append(moved);
    else
        _ensure_items_container(new_parent)->append(moved);
    // One entry is enough: descendants keep their recorded parents and reach the new place through
    // this element.
    parents.insert(moved->id(), new_parent);
    return true;
}

} // namespace

xml::ElementPtr _root_body_for_xml(const xml::ElementPtr& elem, const XmlParentMap& parents) {
    // A walk without a loop visits each recorded parent at most once.
    qsizetype steps = 0;
    for (xml::ElementPtr cur = elem; cur; cur = parents.value(cur->id())) {
        if (cur->tag() == u"Body")
            return cur;
        // The count is tested after the tag, so a Body at the end of a full chain is still found:
        // with entries A to B and B to Body, it is the third element visited and returns first. A
        // loop between A and B gives null on the third visit.
        if (++steps > parents.size())
            return nullptr;
    }
    return nullptr;
}

SourceMetaPtr _get_source_meta_for_elem(const xml::ElementPtr& elem, const XmlParentMap& parents,
                                        const QList<SourceMetaPtr>& sources) {
    const xml::ElementPtr body = _root_body_for_xml(elem, parents);
    if (!body)
        return nullptr;
    for (const auto& meta : sources)
        if (meta && meta->body == body)
            return meta;
    return nullptr;
}

QString _source_root_for_elem(const xml::ElementPtr& elem, const XmlParentMap& parents,
                              const QList<SourceMetaPtr>& sources) {
    const SourceMetaPtr meta = _get_source_meta_for_elem(elem, parents, sources);
    if (!meta || meta->path.isEmpty())
        return QString();
    const QString& path = meta->path;
#ifdef Q_OS_WIN
    // Both separators can occur in one Windows path, and the later one ends the folder:
    // "C:/lib\a.xml" is cut at 6 and gives "C:/lib".
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    auto is_sep = [](QChar c) { return c == u'/' || c == u'\\'; };
#else
    const qsizetype cut = path.lastIndexOf(u'/');
    auto is_sep = [](QChar c) { return c == u'/'; };
#endif
    // A bare file name such as "a.xml" has no folder part.
    if (cut < 0)
        return QString();
    // The folder part without its trailing separators, unless it is the root itself.
    QString head = path.left(cut + 1);
    // "/lib/a.xml" gives "/lib", while "/a.xml" keeps "/". The test also guarantees a
    // non-separator for the loop to stop at, so back() is never called on an empty text.
    if (!std::all_of(head.cbegin(), head.cend(), is_sep)) {
        while (is_sep(head.back()))
            head.chop(1);
#ifdef Q_OS_WIN
        // "C:" alone would mean the current folder of that drive, so the root's backslash is put
        // back.
        if (head.size() == 2 && head[1] == u':')
            head += u'\\';
#endif
    }
    return head;
}

bool _remove_child_from_parent(const xml::ElementPtr& parent, const xml::ElementPtr& child) {
    if (!parent || !child)
        return false;
    if (xml::ElementPtr items = parent->find(ITEMS); items && items->remove(child.get()))
        return true;
    return parent->remove(child.get());
}

xml::ElementPtr _ensure_items_container(const xml::ElementPtr& parent) {
    xml::ElementPtr items = parent->find(ITEMS);
    if (!items) {
        items = xml::Element::create(ITEMS);
        items->set(ATYPE, QStringLiteral("0"));
        parent->append(items);
        return items;
    }
    // An aType that is already there keeps its value.
    if (!items->hasAttribute(ATYPE))
        items->set(ATYPE, QStringLiteral("0"));
    return items;
}

// An Items container wins even if the parent has direct Item children too. parent_elem must not be
// null, and the parent map is left for the caller to update.
void _append_child_item_like_existing(const xml::ElementPtr& parent_elem, const xml::ElementPtr& child_elem) {
    if (xml::ElementPtr items = parent_elem->find(ITEMS)) {
        if (!items->hasAttribute(ATYPE))
            items->set(ATYPE, QStringLiteral("0"));
        items->append(child_elem);
    } else if (has_direct_item(parent_elem)) {
        parent_elem->append(child_elem);
    } else {
        _ensure_items_container(parent_elem)->append(child_elem);
    }
}

QString _new_guid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(); }

bool _move_folder_xml(const xml::ElementPtr& folder_elem, const xml::ElementPtr& new_parent_elem, XmlParentMap& parents) {
    return move_xml(folder_elem, new_parent_elem, false, parents);
}

bool _move_item_xml(const xml::ElementPtr& item_elem, const xml::ElementPtr& new_parent_elem, XmlParentMap& parents) {
    return move_xml(item_elem, new_parent_elem, true, parents);
}

} // namespace kolmo
