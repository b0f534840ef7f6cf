/*
 * Tells whether nodes that a view or plan has kept are still part of the loaded libraries, and
 * finds the current counterpart of a replaced property. Both tests check the links between the
 * nodes first and then look all elements up in one call.
 */
#include "workspace/entries_in_document.h"

#include "workspace/library_workspace.h"

namespace kolmo {

namespace {

bool is_property_named(const xml::ElementPtr& node, const QString& name) {
    return node->tag() == u"Property" && node->get(u"Name") == name;
}

} // namespace

bool entries_in_document(const LibraryWorkspace& workspace, const QList<BulkEntry>& entries) {
    QList<xml::ElementPtr> elements;
    elements.reserve(entries.size());
    // Occurrences of one element mostly follow each other: it is looked up once for them.
    const xml::Element* last = nullptr;
    for (const BulkEntry& e : entries) {
        if (!e.element || !e.property)
            return false;
        const xml::ElementPtr props = e.property->parent();
        if (!props || props->tag() != u"Properties" || props->parent() != e.element)
            return false;
        // Only neighbours are merged: entries on A, A, B, A look up A, B, A.
        if (e.element.get() != last)
            elements.append(e.element);
        last = e.element.get();
    }
    return workspace.standing_targets(elements).left == 0;
}

bool planned_elements_in_document(const LibraryWorkspace& workspace, const QList<PlannedElement>& planned) {
    QList<xml::ElementPtr> elements;
    elements.reserve(planned.size());
    for (const PlannedElement& p : planned) {
        // Compared as nodes; a null properties matches only an element that still has none.
        if (!p.element || p.element->find(u"Properties") != p.properties)
            return false;
        elements.append(p.element);
    }
    return workspace.standing_targets(elements).left == 0;
}

xml::ElementPtr property_standing_for(const BulkEntry& entry) {
    const xml::ElementPtr props = entry.element ? entry.element->find(u"Properties") : nullptr;
    if (!props || !entry.property)
        return nullptr;
    const QString name = entry.property->get(u"Name");
    // Counts the namesakes ahead of the old property. One without a parent keeps 0 and so matches
    // the first of its name.
    qsizetype before = 0;
    if (const xml::ElementPtr old_props = entry.property->parent())
        for (const xml::ElementPtr& node : old_props->children()) {
            if (node == entry.property)
                break;
            if (is_property_named(node, name))
                ++before;
        }
    // The counter drops only at a namesake: starting from 2, two are passed over and the third is
    // returned.
    for (const xml::ElementPtr& node : props->children())
        if (is_property_named(node, name) && before-- == 0)
            return node;
    return nullptr;
}

} // namespace kolmo
