#include "undo/parameter_snapshot_command.h"

#include "app/error.h"
#include "app/parallel_ranges.h"
#include "undo/undo_context.h"

#include <algorithm>
#include <vector>

namespace kolmo {

namespace {

const QString PROPERTIES_TAG = QStringLiteral("Properties");

qsizetype first_properties_index(const xml::Element& element) {
    const auto& children = element.children();
    for (qsizetype i = 0; i < children.size(); ++i)
        if (children[i]->tag() == PROPERTIES_TAG)
            return i;
    return -1;
}

} // namespace

ParameterSnapshotCommand::ParameterSnapshotCommand(UndoContext* context, QList<ParameterSnapshotChange> changes,
                                                   const QString& description)
    : context_(context),
      changes_(std::move(changes)),
      description_(description.isEmpty() ? QStringLiteral("Изменение параметров") : description) {}

PropertiesSnapshot ParameterSnapshotCommand::capture(const xml::Element& element) {
    const qsizetype at = first_properties_index(element);
    if (at < 0)
        return PropertiesSnapshot(std::nullopt, -1);
    return PropertiesSnapshot::of_node(*element.children()[at], int(at));
}

std::optional<PropertiesSnapshot> ParameterSnapshotCommand::hold_if_changed(const xml::Element& element,
                                                                            const PropertiesSnapshot& snapshot) {
    const qsizetype at = first_properties_index(element);
    return snapshot.changed(at < 0 ? nullptr : element.children()[at], int(at));
}

bool ParameterSnapshotCommand::holds(const xml::Element& element, const PropertiesSnapshot& snapshot) {
    const qsizetype at = first_properties_index(element);
    return snapshot.same_as(at < 0 ? nullptr : element.children()[at].get(), int(at));
}

void ParameterSnapshotCommand::_put_properties(xml::Element& element, qsizetype at, const xml::ElementPtr& parsed,
                                               int child_index) {
    const xml::ElementPtr taken = at >= 0 ? element.takeAt(at) : nullptr;
    if (!parsed)
        return;
    // A fragment carries no tail: the white space after the node stays as the document had it.
    if (taken && parsed->tail().isEmpty())
        parsed->setTail(taken->tail());
    const qsizetype position = std::max<qsizetype>(0, std::min<qsizetype>(child_index, element.childCount()));
    element.insert(position, parsed);
}

void ParameterSnapshotCommand::_replace_properties(xml::Element& element, const PropertiesSnapshot& snapshot) {
    _put_properties(element, first_properties_index(element), snapshot.make_node(), snapshot.child_index());
}

bool ParameterSnapshotCommand::_apply(State state_name) {
    if (changes_.isEmpty() || !context_)
        return refuse(STEP_RELEASED);
    clear_error();
    auto target_of = [state_name](const ParameterSnapshotChange& c) -> const PropertiesSnapshot& {
        return state_name == State::Before ? c.before : c.after;
    };

    const QList<ParameterSnapshotChange>& changes = changes_;
    for (const auto& change : changes)
        if (!change.element)
            return refuse(STEP_RELEASED);
    // Every target is made before any element is touched: a damaged snapshot changes nothing.
    // Each is made from its own snapshot into its own slot, so they are made over threads, and
    // the nodes the elements hold now are found there too (kept whole: a failure puts these very
    // nodes back).
    const size_t count = size_t(changes.size());
    std::vector<xml::ElementPtr> parsed(count), held(count);
    std::vector<qsizetype> held_at(count);
    try {
        for_each_range(count, kLeastElementsPerThread, [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) {
                const ParameterSnapshotChange& change = changes[qsizetype(i)];
                // A held after state is the node the undo took out: it goes back itself.
                const PropertiesSnapshot& target = target_of(change);
                xml::ElementPtr node = state_name == State::After ? target.held_node() : nullptr;
                parsed[i] = node ? std::move(node) : target.make_node();
                held_at[i] = first_properties_index(*change.element);
                if (held_at[i] >= 0)
                    held[i] = change.element->child(held_at[i]);
            }
        }, kMostMemoryBoundThreads);
    } catch (...) {
        return refuse(QStringLiteral("Снимок параметров повреждён; элементы не изменены"));
    }

    try {
        for (qsizetype i = 0; i < changes_.size(); ++i)
            _put_properties(*changes_[i].element, held_at[size_t(i)], parsed[size_t(i)],
                            target_of(changes_[i]).child_index());
        context_->_reindex_elements(elements());
        if (state_name == State::Before)
            for (qsizetype i = 0; i < changes_.size(); ++i) {
                // What the undo took out is the state the step left: kept whole for the redo.
                PropertiesSnapshot& after = changes_[i].after;
                if (const xml::ElementPtr& taken = held[size_t(i)]; after.held_node() && taken)
                    after = PropertiesSnapshot::held(taken, after.child_index(), after.byte_size());
            }
        // A large step's old nodes are many subtrees: freeing them is left to the context.
        context_->_release_taken_nodes(std::move(held));
        return true;
    } catch (const std::exception& e) {
        refuse(QStringLiteral("Параметры не применены: ") + exception_text(e));
    } catch (...) {
        refuse(QStringLiteral("Параметры не применены"));
    }

    for (qsizetype i = 0; i < changes_.size(); ++i) {
        const xml::ElementPtr& element = changes_[i].element;
        if (const auto& inserted = parsed[size_t(i)]; inserted && inserted->parent() == element)
            element->remove(inserted.get());
        if (const xml::ElementPtr& node = held[size_t(i)]; node && node->parent() != element)
            element->insert(held_at[size_t(i)], node);
    }
    try {
        context_->_reindex_elements(elements());
    } catch (...) {
        // The elements' properties are back; a stale index entry is the lesser harm.
    }
    return false;
}

QList<xml::ElementPtr> ParameterSnapshotCommand::elements() const {
    QList<xml::ElementPtr> out;
    out.reserve(changes_.size());
    for (const auto& change : changes_)
        out.append(change.element);
    return out;
}

QList<xml::ElementPtr> ParameterSnapshotCommand::touched_elements() const {
    QList<xml::ElementPtr> out;
    out.reserve(changes_.size());
    for (const ParameterSnapshotChange& change : changes_)
        if (change.element)
            out.append(change.element);
    return out;
}

qint64 ParameterSnapshotCommand::get_memory_size() const {
    if (memory_size_ < 0) {
        qint64 total = 0;
        for (const auto& change : changes_)
            total += change.before.byte_size() + change.after.byte_size();
        memory_size_ = total;
    }
    return memory_size_;
}

void ParameterSnapshotCommand::release_cache() {
    if (context_ && !changes_.isEmpty()) {
        // A dropped large step holds many subtrees and copies: the context frees them. The live
        // elements are let go of here.
        std::vector<PropertiesSnapshot> snapshots;
        try {
            snapshots.reserve(2 * size_t(changes_.size()));
            for (ParameterSnapshotChange& change : changes_) {
                snapshots.push_back(std::move(change.before));
                snapshots.push_back(std::move(change.after));
            }
        } catch (const std::bad_alloc&) {
            // Whatever was not moved goes with the list, here.
        }
        context_->_release_snapshots(std::move(snapshots));
    }
    changes_.clear();
    context_ = nullptr;
    memory_size_ = 0;
}

} // namespace kolmo
