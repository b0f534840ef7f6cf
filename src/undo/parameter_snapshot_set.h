#pragma once
#include "library/xml_element.h"
#include "undo/parameter_snapshot_command.h"
#include "undo/properties_snapshot.h"

#include <QList>
#include <QSet>

namespace kolmo {

class UndoContext;

// One captured element and its <Properties> as they were before an operation.
struct ParameterSnapshotEntry {
    xml::ElementPtr element;
    PropertiesSnapshot snapshot;
};

// The elements an operation may change and their properties beforehand, one entry per element
// object (not per GUID: two objects with one GUID are two entries), in first-seen order.
class ParameterSnapshotSet {
public:
    // Captures the element unless it is null or already in the set; true when it was added.
    bool add(const xml::ElementPtr& element);
    // Adds an element with a snapshot taken earlier, on the same terms.
    bool add_captured(const xml::ElementPtr& element, PropertiesSnapshot snapshot);

    const QList<ParameterSnapshotEntry>& entries() const { return entries_; }
    qsizetype size() const { return entries_.size(); }
    bool isEmpty() const { return entries_.isEmpty(); }
    bool contains(const xml::Element& element) const { return ids_.contains(element.id()); }

private:
    QList<ParameterSnapshotEntry> entries_;
    QSet<quint64> ids_;
};

ParameterSnapshotSet capture_parameter_snapshots(const QList<xml::ElementPtr>& elements);

// The elements whose first <Properties> now differs from the captured one (bytes or position),
// in the set's order, with their before snapshots and their after state held (the nodes as they
// stand: a step made of them is to be recorded now).
QList<ParameterSnapshotChange> changed_parameter_snapshots(const ParameterSnapshotSet& before);

// Puts every captured element back (all its <Properties> children give way to the captured one),
// then re-indexes each through the context. An element that fails does not stop the others; the
// first error is thrown once all have been tried.
void restore_parameter_snapshots(const ParameterSnapshotSet& snapshots, UndoContext& context);

} // namespace kolmo
