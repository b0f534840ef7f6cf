#include "workspace/entries_in_document.h"

#include "workspace/library_workspace.h"

#include <QSet>

namespace kolmo {

namespace {

bool is_property_named(const xml::ElementPtr& node, const QString& name) {
    return node->tag() == u"Property" && node->get(u"Name") == name;
}

} // namespace

bool entries_in_document(const LibraryWorkspace& workspace, const QList<BulkEntry>& entries) {
    QSet<const xml::Element*> bodies;
    for (const xml::ElementPtr& body : workspace.bodies())
        bodies.insert(body.get());
    // Occurrences of one element mostly follow each other: its way up is walked once for them.
    const xml::Element* last_in_document = nullptr;
    for (const BulkEntry& e : entries) {
        if (!e.element || !e.property)
            return false;
        const xml::ElementPtr props = e.property->parent();
        if (!props || props->tag() != u"Properties" || props->parent() != e.element)
            return false;
        if (e.element.get() == last_in_document)
            continue;
        xml::ElementPtr up = e.element->parent();
        while (up && !bodies.contains(up.get()))
            up = up->parent();
        if (!up)
            return false;
        last_in_document = e.element.get();
    }
    return true;
}

xml::ElementPtr property_standing_for(const BulkEntry& entry) {
    const xml::ElementPtr props = entry.element ? entry.element->find(u"Properties") : nullptr;
    if (!props || !entry.property)
        return nullptr;
    const QString name = entry.property->get(u"Name");
    qsizetype before = 0;
    if (const xml::ElementPtr old_props = entry.property->parent())
        for (const xml::ElementPtr& node : old_props->children()) {
            if (node == entry.property)
                break;
            if (is_property_named(node, name))
                ++before;
        }
    for (const xml::ElementPtr& node : props->children())
        if (is_property_named(node, name) && before-- == 0)
            return node;
    return nullptr;
}

} // namespace kolmo
