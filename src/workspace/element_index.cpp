/*
 * Keeps look-ups over the shown libraries and adjusts them after small edits without a full
 * rebuild. walk() flattens the trees into lists, and link() derives the parent links and the Guid
 * map from that walk. The follow functions patch the same lists in place: they rely on the caller
 * having already updated the roots' parent links, and they drop the walk because it no longer
 * matches the tree. Moves and inserts find their position by looking for the next listed item in
 * tree order; inserts and removals finish by remapping the affected Guids. When one of them
 * returns false, the caller has to build again.
 */
#include "workspace/element_index.h"

#include "workspace/element_walk.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace kolmo {

namespace {

QString path_segment(const xml::Element& elem) {
    QString segment = elem.get(u"Caption");
    return segment.isEmpty() ? elem.get(u"Guid") : segment;
}

// The membership test for all_items_. The follow functions use it so that they pick the same
// elements walk() does.
bool is_listed_item(const xml::Element& elem) { return elem.tag() == u"Item" && !is_folder_elem(elem); }

// The first element in tree order, from `root` (itself included when asked) down, that all_items
// lists; the walk stops there.
xml::ElementPtr first_listed_item(const xml::ElementPtr& root, bool include_root) {
    QList<xml::ElementPtr> stack;
    const auto push_children = [&stack](const xml::ElementPtr& elem) {
        const QList<xml::ElementPtr> children = _iter_item_children(elem);
        // Children go on the stack back to front because takeLast() reads from the end: a, b, c
        // are pushed as c, b, a, so a and its subtree are visited before b.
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
    folders_.clear();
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
    folders_.clear();
    all_items_.reserve(items);
    walk_.reserve(walked);
    for (const auto& [body, file_name] : libraries) {
        if (!body)
            continue;
        library_names_.insert(body->id(), file_name);
        bodies_.append(body);
        const qsizetype body_at = walk_.size();
        append_library_walk(body, walk_);
        // Starts one past the body, which belongs in neither list. Items are appended in walk
        // order, and the follow functions depend on all_items_ being in tree order.
        for (qsizetype i = body_at + 1; i < walk_.size(); ++i)
            if (walk_[i].folder)
                folders_.append(walk_[i].elem);
            else if (walk_[i].elem->tag() == u"Item")
                all_items_.append(walk_[i].elem);
    }
    // The parent links and the Guid map still describe the previous walk here; follow_insert() and
    // follow_remove() refuse to work while this is false.
    linked_ = false;
}

// Reads walk_, which a followed change empties, so it has to come after a fresh walk(); with an
// emptied one both look-ups would end up empty.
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
        // insert() replaces an existing entry, so of several elements with one Guid the last in
        // tree order wins. renew_guids() has to reproduce that.
        if (const QString guid = shown.elem->get(u"Guid"); !guid.isEmpty())
            guid_to_element_.insert(guid, shown.elem);
    }
    linked_ = true;
}

bool ElementIndex::follow_move(const xml::ElementPtr& moved) {
    if (!moved || moved->tag() != u"Item")
        return false;
    QList<xml::ElementPtr> items;
    // The walk below reports what is under moved, so moved itself is added here, ahead of its
    // descendants as in tree order.
    if (is_listed_item(*moved))
        items.append(moved);
    walk_library_elements(moved, 0, [&](const xml::ElementPtr& elem, const xml::ElementPtr&, int,
                                        const QList<xml::ElementPtr>&) {
        if (is_listed_item(*elem))
            items.append(elem);
        return 0;
    });

    xml::ElementPtr next;
    if (!item_after(moved, {}, next))
        return false;
    // A subtree without listed items, such as an empty folder, leaves all_items_ as it is; only
    // the walk is out of date.
    if (items.isEmpty()) {
        walk_.clear();
        return true;
    }

    // In a build's list the subtree's items stand together, in tree order, and the one after them
    // in the new order stands outside them.
    const qsizetype from = all_items_.indexOf(items.first());
    // The bounds test comes first, since std::equal would otherwise read past the end of the list.
    if (from < 0 || from + items.size() > all_items_.size() ||
        !std::equal(items.cbegin(), items.cend(), all_items_.cbegin() + from))
        return false;
    qsizetype to = next ? all_items_.indexOf(next) : all_items_.size();
    if (to < 0 || (to >= from && to < from + items.size()))
        return false;
    all_items_.remove(from, items.size());
    // Both positions were taken before the removal, which shifts everything behind the block to
    // the left. In [a, b, c, d, e] with b and c moving before e, from is 1 and to is 4; the
    // removal leaves [a, d, e], to becomes 2, and the result is [a, d, b, c, e].
    if (to > from)
        to -= items.size();
    // Opening the whole gap with nulls and then filling it shifts the tail once instead of once
    // per item.
    all_items_.insert(to, items.size(), nullptr);
    std::copy(items.cbegin(), items.cend(), all_items_.begin() + to);
    walk_.clear();   // the build's walk no longer shows the tree order
    return true;
}

bool ElementIndex::item_after(const xml::ElementPtr& moved, const QSet<quint64>& skipped, xml::ElementPtr& next) const {
    // The first listed element below a later sibling of the element or of one of its ancestors,
    // else in a later library.
    next = nullptr;
    qsizetype steps = 0;   // parent links that loop are no library's
    for (xml::ElementPtr node = moved; !next;) {
        const xml::ElementPtr parent = parents_.value(node->id());
        // A chain cannot have more links than parents_ holds, so a higher count means a loop. A
        // missing parent before a library is reached fails as well.
        if (!parent || ++steps > parents_.size())
            return false;
        const QList<xml::ElementPtr> siblings = _iter_item_children(parent);
        const qsizetype at = siblings.indexOf(node);
        if (at < 0)
            return false;
        for (qsizetype i = at + 1; i < siblings.size() && !next; ++i)
            if (!skipped.contains(siblings[i]->id()))
                next = first_listed_item(siblings[i], true);
        // Covers both a hit, which ends the loop at its condition, and an ordinary parent, from
        // which the climb goes on. Past this point the parent is a library body with nothing
        // listed after the node.
        if (next || !library_names_.contains(parent->id())) {
            node = parent;
            continue;
        }
        const qsizetype library = bodies_.indexOf(parent);
        if (library < 0)
            return false;
        // Finding nothing here either leaves next null and returns true: the place is the end of
        // the list.
        for (qsizetype i = library + 1; i < bodies_.size() && !next; ++i)
            next = first_listed_item(bodies_[i], false);
        return true;
    }
    return true;
}

namespace {

// Subtrees followed one by one; beyond this many a build is cheaper than finding each one's place.
constexpr qsizetype kMostFollowedSubtrees = 64;

// The root and every element the tree shows below it, each with its parent, in tree order.
QList<std::pair<xml::ElementPtr, xml::ElementPtr>> subtree_elements(const xml::ElementPtr& root,
                                                                    const xml::ElementPtr& root_parent) {
    QList<std::pair<xml::ElementPtr, xml::ElementPtr>> out{{root, root_parent}};
    walk_library_elements(root, 0, [&](const xml::ElementPtr& elem, const xml::ElementPtr& parent, int,
                                       const QList<xml::ElementPtr>&) {
        out.append({elem, parent});
        return 0;
    });
    return out;
}

} // namespace

// Builds the path bottom-up by prepending. The fourth child of a folder that comes first in the
// second library gets [1, 0, 3]. QList compares such paths lexicographically, so the folder's own
// [1, 0] sorts before its contents, as in tree order.
std::optional<QList<qsizetype>> ElementIndex::tree_place(const xml::ElementPtr& elem) const {
    QList<qsizetype> place;
    for (xml::ElementPtr node = elem; !library_names_.contains(node->id());) {
        const xml::ElementPtr parent = parents_.value(node->id());
        if (!parent || place.size() > parents_.size())
            return std::nullopt;
        const qsizetype at = _iter_item_children(parent).indexOf(node);
        if (at < 0)
            return std::nullopt;
        place.prepend(at);
        node = parent;
        if (library_names_.contains(node->id()))
            place.prepend(bodies_.indexOf(node));
    }
    return place;
}

// Needs all_items_ and folders_ to be up to date, so the callers run it last. Only Guids found on
// the given elements are remapped, but carriers are sought in the whole index, because removing
// one may hand its Guid to another.
bool ElementIndex::renew_guids(const QList<xml::ElementPtr>& elements) {
    struct Carriers {
        xml::ElementPtr last_item;
        QList<xml::ElementPtr> folders;
    };
    QHash<QString, Carriers> carriers;
    for (const xml::ElementPtr& elem : elements)
        if (QString guid = elem->get(u"Guid"); !guid.isEmpty())
            carriers.insert(std::move(guid), {});
    if (carriers.isEmpty())
        return true;
    for (const xml::ElementPtr& folder : std::as_const(folders_))
        if (const auto it = carriers.find(folder->get(u"Guid")); it != carriers.end())
            it->folders.append(folder);
    // Each later item overwrites the one before, which leaves the last carrier in tree order.
    for (const xml::ElementPtr& item : std::as_const(all_items_))
        if (const auto it = carriers.find(item->get(u"Guid")); it != carriers.end())
            it->last_item = item;
    // A build maps a Guid to its last carrier in tree order: the listed items are in that order
    // already, a folder's place is worked out from its parents.
    for (auto it = carriers.cbegin(); it != carriers.cend(); ++it) {
        xml::ElementPtr winner = it->last_item;
        std::optional<QList<qsizetype>> winner_place;
        for (const xml::ElementPtr& folder : it->folders) {
            // The item's place is worked out only when a folder competes with it, and then just
            // once.
            if (winner && !winner_place && !(winner_place = tree_place(winner)))
                return false;
            std::optional<QList<qsizetype>> place = tree_place(folder);
            if (!place)
                return false;
            // winner_place is set whenever winner is, by the check above or by an earlier folder.
            // An item at [0, 2] loses its Guid to a folder at [0, 5].
            if (!winner || *place > *winner_place) {
                winner = folder;
                winner_place = std::move(place);
            }
        }
        if (winner)
            guid_to_element_.insert(it.key(), winner);
        else
            guid_to_element_.remove(it.key());
    }
    return true;
}

bool ElementIndex::follow_insert(const QList<xml::ElementPtr>& roots) {
    if (!linked_ || roots.size() > kMostFollowedSubtrees)
        return false;
    QSet<quint64> pending;
    // Every root is checked before anything is changed. A repeated root is refused, as it would be
    // filed twice.
    for (const xml::ElementPtr& root : roots)
        if (!root || root->tag() != u"Item" || !parents_.contains(root->id()) || pending.contains(root->id()))
            return false;
        else
            pending.insert(root->id());
    QList<xml::ElementPtr> inserted;
    for (const xml::ElementPtr& root : roots) {
        // The root being filed leaves pending while later ones stay skipped, having no place in
        // all_items_ yet. With a and b inserted side by side before c, a goes before c, then b
        // goes before c, giving a, b, c.
        pending.remove(root->id());
        const auto elements = subtree_elements(root, parents_.value(root->id()));
        QList<xml::ElementPtr> items;
        for (const auto& [elem, parent] : elements) {
            // The root's own link comes from the caller; the links below it are filled in here.
            if (parent && elem != root)
                parents_.insert(elem->id(), parent);
            inserted.append(elem);
            if (is_listed_item(*elem))
                items.append(elem);
            else if (is_folder_elem(*elem))
                folders_.append(elem);
        }
        xml::ElementPtr next;
        if (!item_after(root, pending, next))
            return false;
        if (items.isEmpty())
            continue;
        const qsizetype to = next ? all_items_.indexOf(next) : all_items_.size();
        // Catches a next item that is itself still waiting to be filed, and a subtree already
        // listed through an enclosing root.
        if (to < 0 || all_items_.contains(items.first()))
            return false;
        all_items_.insert(to, items.size(), nullptr);
        std::copy(items.cbegin(), items.cend(), all_items_.begin() + to);
    }
    walk_.clear();   // the build's walk no longer shows the tree order
    return renew_guids(inserted);
}

bool ElementIndex::follow_remove(const QList<xml::ElementPtr>& roots) {
    if (!linked_ || roots.size() > kMostFollowedSubtrees)
        return false;
    QList<xml::ElementPtr> removed;
    QSet<quint64> removed_ids;
    for (const xml::ElementPtr& root : roots) {
        // The reverse of follow_insert()'s condition: a root that still has a parent link does not
        // count as removed.
        if (!root || root->tag() != u"Item" || parents_.contains(root->id()))
            return false;
        QList<xml::ElementPtr> items;
        // Relies on the detached root still holding its children, since walking them is how the
        // links to drop are found.
        for (const auto& [elem, parent] : subtree_elements(root, nullptr)) {
            parents_.remove(elem->id());
            removed.append(elem);
            removed_ids.insert(elem->id());
            if (is_listed_item(*elem))
                items.append(elem);
        }
        if (items.isEmpty())
            continue;
        const qsizetype from = all_items_.indexOf(items.first());
        if (from < 0 || from + items.size() > all_items_.size() ||
            !std::equal(items.cbegin(), items.cend(), all_items_.cbegin() + from))
            return false;
        all_items_.remove(from, items.size());
    }
    // Has to precede renew_guids(), which could otherwise map a Guid to a removed folder.
    // Filtering after the loop takes one pass over folders_ however many roots there are.
    folders_.removeIf([&](const xml::ElementPtr& folder) { return removed_ids.contains(folder->id()); });
    walk_.clear();
    return renew_guids(removed);
}

QString ElementIndex::guid_to_path(const QString& guid) const {
    const xml::ElementPtr elem = guid_to_element_.value(guid);
    if (!elem)
        return {};
    QStringList segments{path_segment(*elem)};
    xml::ElementPtr up = parents_.value(elem->id());
    // Climbs to the library body, which contributes its row's name instead of a caption. If the
    // links end earlier, the path begins at the topmost element found.
    while (up && !library_names_.contains(up->id())) {
        segments.prepend(path_segment(*up));
        up = parents_.value(up->id());
    }
    if (up)
        segments.prepend(library_names_.value(up->id()));
    return segments.join(QStringLiteral(" > "));
}

} // namespace kolmo
