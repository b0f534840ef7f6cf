#pragma once
#include "library/shown_libraries.h"
#include "library/xml_element.h"
#include "library/xml_parent_map.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace kolmo {

// One element of a shown library in tree order: the library's <Body> first, then every element
// the tree shows below it, each before its descendants, siblings in display order.
struct ShownElement {
    xml::ElementPtr elem;
    qsizetype parent = -1;       // the parent's place in the same list; -1 for the <Body>
    bool has_children = false;   // it has child elements
    bool folder = false;         // is_folder_elem (false for the <Body>)
};

// Appends body and the elements below it (walk_library_elements' order and parents).
void append_library_walk(const xml::ElementPtr& body, QList<ShownElement>& walk);

// The document's look-ups over the shown libraries, built from the XML alone.
// Paths are kept as parent links; the path text is built when asked, so memory stays linear
// however deep the folders nest.
class ElementIndex {
public:
    void clear();
    // One walk over every shown library, in tree order: walk, then link.
    void build(const QList<BodyWithName>& libraries);
    // The walk, the items and the libraries, leaving the look-ups by parent and Guid as they were
    // until link() fills them from the walk; linked() is false in between.
    void walk(const QList<BodyWithName>& libraries);
    void link();
    bool linked() const { return linked_; }
    // After `moved` went to another parent (the parent links already say where), the index being a
    // build's from before the move: puts the items of its subtree where a build would list them now.
    // False, changing nothing, when what it holds shows otherwise (the subtree's items not listed
    // together, the new place in no shown library); then build again.
    bool follow_move(const xml::ElementPtr& moved);
    // After the subtrees went into the shown libraries (each root's parent link already set), the
    // index being a build's from before: files their elements where a build would list them. After
    // they left (their roots' parent links already dropped): takes them out. False when that cannot
    // be made certain (many subtrees, a subtree not where a build would list it); the index may
    // then be part-changed and must be built again.
    bool follow_insert(const QList<xml::ElementPtr>& roots);
    bool follow_remove(const QList<xml::ElementPtr>& roots);

    // The shown libraries as the last build walked them (libraries without a <Body> left out), so a
    // view builds its rows without sorting every parent's children again; empty after a followed move.
    const QList<ShownElement>& walk() const { return walk_; }
    const QList<xml::ElementPtr>& all_items() const { return all_items_; }   // every <Item>, folders excluded
    const QHash<QString, xml::ElementPtr>& guid_to_element() const { return guid_to_element_; }
    const XmlParentMap& parents() const { return parents_; }
    XmlParentMap& parents() { return parents_; }
    // "library > folder > … > caption" (a blank caption shows the Guid) of the element the Guid names;
    // the empty text for an unknown Guid.
    QString guid_to_path(const QString& guid) const;

private:
    // Where a build lists the first item after `node`'s subtree: next, or null at the end. Subtrees
    // of `skipped` (not yet filed) count as absent. False when the parent links show no library.
    bool item_after(const xml::ElementPtr& node, const QSet<quint64>& skipped, xml::ElementPtr& next) const;
    // The Guid of each of the elements mapped as a build maps it: to its last carrier in tree
    // order. False when the parent links show no library for one of them.
    bool renew_guids(const QList<xml::ElementPtr>& elements);
    // The element's place in tree order: its library's, then its place among its siblings at each
    // level down; none when its parent links show no library.
    std::optional<QList<qsizetype>> tree_place(const xml::ElementPtr& elem) const;

    QList<ShownElement> walk_;
    QList<xml::ElementPtr> all_items_;
    QHash<QString, xml::ElementPtr> guid_to_element_;
    XmlParentMap parents_;                       // <Item> id -> its <Body> or parent <Item>
    QHash<quint64, QString> library_names_;      // library <Body> id -> the name its row shows
    QList<xml::ElementPtr> bodies_;              // the shown libraries' <Body>s, in their order
    QList<xml::ElementPtr> folders_;             // every folder <Item> shown, in no particular order
    bool linked_ = true;
};

} // namespace kolmo
