#include "workspace/element_index.h"

#include "workspace/element_walk.h"

#include <QStringList>

#include <algorithm>
#include <utility>

namespace kolmo {

namespace {

QString path_segment(const xml::Element& elem) {
    QString segment = elem.get(u"Caption");
    return segment.isEmpty() ? elem.get(u"Guid") : segment;
}

bool is_listed_item(const xml::Element& elem) { return elem.tag() == u"Item" && !is_folder_elem(elem); }

// The first element in tree order, from `root` (itself included when asked) down, that all_items
// lists; the walk stops there.
xml::ElementPtr first_listed_item(const xml::ElementPtr& root, bool include_root) {
    QList<xml::ElementPtr> stack;
    const auto push_children = [&stack](const xml::ElementPtr& elem) {
        const QList<xml::ElementPtr> children = _iter_item_children(elem);
        for (qsizetype i = children.size() - 1; i >= 0; --i)
            stack.append(children[i]);
    };
    if (include_root)
        stack.append(root);
    else
        push_children(root);
    while (!stack.isEmpty()) {
        const xml::ElementPtr elem = stack.takeLast();
        if (is_listed_item(*elem))
            return elem;
        push_children(elem);
    }
    return nullptr;
}

} // namespace

void ElementIndex::clear() {
    walk_.clear();
    all_items_.clear();
    guid_to_element_.clear();
    parents_.clear();
    library_names_.clear();
    bodies_.clear();
    linked_ = true;
}

void ElementIndex::build(const QList<BodyWithName>& libraries) {
    walk(libraries);
    link();
}

void ElementIndex::walk(const QList<BodyWithName>& libraries) {
    // A rebuild meets about as many elements as the build before it.
    const qsizetype items = all_items_.size();
    const qsizetype walked = walk_.size();
    walk_.clear();
    all_items_.clear();
    library_names_.clear();
    bodies_.clear();
    all_items_.reserve(items);
    walk_.reserve(walked);
    for (const auto& [body, file_name] : libraries) {
        if (!body)
            continue;
        library_names_.insert(body->id(), file_name);
        bodies_.append(body);
        const qsizetype body_at = walk_.size();
        append_library_walk(body, walk_);
        for (qsizetype i = body_at + 1; i < walk_.size(); ++i)
            if (!walk_[i].folder && walk_[i].elem->tag() == u"Item")
                all_items_.append(walk_[i].elem);
    }
    linked_ = false;
}

void ElementIndex::link() {
    const qsizetype elements = parents_.size();
    const qsizetype guids = guid_to_element_.size();
    parents_.clear();
    guid_to_element_.clear();
    parents_.reserve(elements);
    guid_to_element_.reserve(guids);
    for (const ShownElement& shown : std::as_const(walk_)) {
        if (shown.parent < 0)
            continue;   // a library's <Body>
        parents_.insert(shown.elem->id(), walk_[shown.parent].elem);
        if (const QString guid = shown.elem->get(u"Guid"); !guid.isEmpty())
            guid_to_element_.insert(guid, shown.elem);
    }
    linked_ = true;
}

bool ElementIndex::follow_move(const xml::ElementPtr& moved) {
    if (!moved || moved->tag() != u"Item")
        return false;
    QList<xml::ElementPtr> items;
    if (is_listed_item(*moved))
        items.append(moved);
    walk_library_elements(moved, 0, [&](const xml::ElementPtr& elem, const xml::ElementPtr&, int,
                                        const QList<xml::ElementPtr>&) {
        if (is_listed_item(*elem))
            items.append(elem);
        return 0;
    });

    // The element after the subtree in the new tree order: the first listed one below a later
    // sibling of the moved element or of one of its ancestors, else in a later library.
    xml::ElementPtr next;
    bool found_end = false;
    qsizetype steps = 0;   // parent links that loop are no library's
    for (xml::ElementPtr node = moved; !next && !found_end;) {
        const xml::ElementPtr parent = parents_.value(node->id());
        if (!parent || ++steps > parents_.size())
            return false;
        const QList<xml::ElementPtr> siblings = _iter_item_children(parent);
        const qsizetype at = siblings.indexOf(node);
        if (at < 0)
            return false;
        for (qsizetype i = at + 1; i < siblings.size() && !next; ++i)
            next = first_listed_item(siblings[i], true);
        if (next || !library_names_.contains(parent->id())) {
            node = parent;
            continue;
        }
        const qsizetype library = bodies_.indexOf(parent);
        if (library < 0)
            return false;
        for (qsizetype i = library + 1; i < bodies_.size() && !next; ++i)
            next = first_listed_item(bodies_[i], false);
        found_end = true;
    }
    if (items.isEmpty()) {
        walk_.clear();
        return true;
    }

    // In a build's list the subtree's items stand together, in tree order, and the one after them
    // in the new order stands outside them.
    const qsizetype from = all_items_.indexOf(items.first());
    if (from < 0 || from + items.size() > all_items_.size() ||
        !std::equal(items.cbegin(), items.cend(), all_items_.cbegin() + from))
        return false;
    qsizetype to = next ? all_items_.indexOf(next) : all_items_.size();
    if (to < 0 || (to >= from && to < from + items.size()))
        return false;
    all_items_.remove(from, items.size());
    if (to > from)
        to -= items.size();
    all_items_.insert(to, items.size(), nullptr);
    std::copy(items.cbegin(), items.cend(), all_items_.begin() + to);
    walk_.clear();   // the build's walk no longer shows the tree order
    return true;
}

QString ElementIndex::guid_to_path(const QString& guid) const {
    const xml::ElementPtr elem = guid_to_element_.value(guid);
    if (!elem)
        return {};
    QStringList segments{path_segment(*elem)};
    xml::ElementPtr up = parents_.value(elem->id());
    while (up && !library_names_.contains(up->id())) {
        segments.prepend(path_segment(*up));
        up = parents_.value(up->id());
    }
    if (up)
        segments.prepend(library_names_.value(up->id()));
    return segments.join(QStringLiteral(" > "));
}

} // namespace kolmo
