#include "undo/parameter_snapshot_set.h"

#include "app/parallel_ranges.h"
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
    // Each element listed once, in list order; their copies are made over threads (each reads its
    // own element and writes its own slot).
    std::vector<const xml::ElementPtr*> listed;
    listed.reserve(size_t(elements.size()));
    QSet<quint64> ids;
    ids.reserve(elements.size());
    for (const auto& element : elements)
        if (element && !ids.contains(element->id())) {
            ids.insert(element->id());
            listed.push_back(&element);
        }
    std::vector<std::optional<PropertiesSnapshot>> copies(listed.size());
    for_each_range(listed.size(), kLeastElementsPerThread, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            copies[i] = ParameterSnapshotCommand::capture(**listed[i]);
    }, kMostMemoryBoundThreads);
    ParameterSnapshotSet set;
    for (size_t i = 0; i < listed.size(); ++i)
        set.add_captured(*listed[i], std::move(*copies[i]));
    return set;
}

QList<ParameterSnapshotChange> changed_parameter_snapshots(const ParameterSnapshotSet& before) {
    const QList<ParameterSnapshotEntry>& entries = before.entries();
    // Compared in place, each element against its own copy (reading the tree, writing its own
    // slot), so the elements are split over threads; a changed element's properties are held, not
    // copied.
    std::vector<std::optional<PropertiesSnapshot>> after(size_t(entries.size()));
    for_each_range(after.size(), kLeastElementsPerThread, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            const ParameterSnapshotEntry& entry = entries[qsizetype(i)];
            after[i] = ParameterSnapshotCommand::hold_if_changed(*entry.element, entry.snapshot);
        }
    }, kMostMemoryBoundThreads);
    QList<ParameterSnapshotChange> changes;
    for (size_t i = 0; i < after.size(); ++i)
        if (after[i])
            changes.append({entries[qsizetype(i)].element, entries[qsizetype(i)].snapshot, std::move(*after[i])});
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
