#include "undo/parameter_snapshot_set.h"

#include "library/xml_bytes.h"
#include "undo/undo_context.h"

#include <algorithm>
#include <exception>

namespace kolmo {

namespace {

const QString PROPERTIES_TAG = QStringLiteral("Properties");

// Made before anything is removed, so a damaged snapshot leaves the element as it is.
void put_back(xml::Element& element, const PropertiesSnapshot& snapshot) {
    const xml::ElementPtr parsed = snapshot.make_node();
    xml::ElementPtr first_taken;
    for (qsizetype i = element.childCount() - 1; i >= 0; --i)
        if (element.children()[i]->tag() == PROPERTIES_TAG)
            first_taken = element.takeAt(i);
    if (!parsed)
        return;
    // A fragment carries no tail: the white space after the node stays as the document had it.
    if (first_taken && parsed->tail().isEmpty())
        parsed->setTail(first_taken->tail());
    const qsizetype position =
        std::max<qsizetype>(0, std::min<qsizetype>(snapshot.child_index(), element.childCount()));
    element.insert(position, parsed);
}

} // namespace

bool ParameterSnapshotSet::add(const xml::ElementPtr& element) {
    if (!element || ids_.contains(element->id()))
        return false;
    return add_captured(element, ParameterSnapshotCommand::capture(*element));
}

bool ParameterSnapshotSet::add_captured(const xml::ElementPtr& element, PropertiesSnapshot snapshot) {
    if (!element || ids_.contains(element->id()))
        return false;
    ids_.insert(element->id());
    entries_.append({element, std::move(snapshot)});
    return true;
}

ParameterSnapshotSet capture_parameter_snapshots(const QList<xml::ElementPtr>& elements) {
    ParameterSnapshotSet set;
    for (const auto& element : elements)
        if (element && !set.contains(*element))
            set.add_captured(element, ParameterSnapshotCommand::capture(*element));
    return set;
}

QList<ParameterSnapshotChange> changed_parameter_snapshots(const ParameterSnapshotSet& before) {
    QList<ParameterSnapshotChange> changes;
    for (const auto& entry : before.entries()) {
        // Compared in place; a changed element's properties are held, not copied.
        std::optional<PropertiesSnapshot> after =
            ParameterSnapshotCommand::hold_if_changed(*entry.element, entry.snapshot);
        if (after)
            changes.append({entry.element, entry.snapshot, std::move(*after)});
    }
    return changes;
}

void restore_parameter_snapshots(const ParameterSnapshotSet& snapshots, UndoContext& context) {
    std::exception_ptr first_error;
    for (const auto& entry : snapshots.entries()) {
        try {
            put_back(*entry.element, entry.snapshot);
        } catch (...) {
            if (!first_error)
                first_error = std::current_exception();
        }
    }
    QList<xml::ElementPtr> elements;
    elements.reserve(snapshots.size());
    for (const auto& entry : snapshots.entries())
        elements.append(entry.element);
    try {
        context._reindex_elements(elements);
    } catch (...) {
        if (!first_error)
            first_error = std::current_exception();
    }
    if (first_error)
        std::rethrow_exception(first_error);
}

} // namespace kolmo
