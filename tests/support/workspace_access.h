#pragma once
#include "workspace/library_workspace.h"

#include <functional>
#include <optional>
#include <utility>

namespace kolmo {

// The steps the workspace's entries are made of, for tests that set a workspace up or take one
// step apart: the library set swapped or grown without a rebuild, the rebuilds, the follow-up of a
// change made in place, and the parameter snapshots. LibraryWorkspace names this class its friend.
class LibraryWorkspaceTestAccess {
public:
    using Unrecorded = LibraryWorkspace::Unrecorded;

    explicit LibraryWorkspaceTestAccess(LibraryWorkspace& workspace) : ws_(workspace) {}

    LibrarySet swap_library_set(LibrarySet set) { return ws_.swap_library_set(std::move(set)); }
    void append_library(const SourceMetaPtr& meta) { ws_.append_library(meta); }
    ReplacementReport finish_replacement(const LibrarySet& previous, const QString& clear_reason) {
        return ws_.finish_replacement(previous, clear_reason);
    }
    void release_replaced(LibrarySet previous) { ws_.release_replaced(std::move(previous)); }

    void rebuild_afresh() { ws_.rebuild_afresh(); }
    void follow_element_move(const ElementMove& move) { ws_.follow_element_move(move); }
    void clear_parameter_index() { ws_.clear_parameter_index(); }
    void rebuild_parameter_index(
        const std::function<void()>& process_events = ParamIndex::process_events_without_user_input) {
        ws_.rebuild_parameter_index(process_events);
    }
    void rebuild_parameter_index(const QList<xml::ElementPtr>& elements, const std::function<void()>& process_events) {
        ws_.rebuild_parameter_index(elements, process_events);
    }
    bool rebuild(const ParamIndexUpdate& update, const std::optional<ElementMove>& move = std::nullopt) {
        return ws_.rebuild(update, move);
    }
    void apply_unrecorded(const QList<xml::ElementPtr>& elements, Unrecorded change) {
        ws_.apply_unrecorded(elements, change);
    }

    ParameterSnapshotSet _capture_parameter_snapshots(const QList<xml::ElementPtr>& elements) const {
        return ws_._capture_parameter_snapshots(elements);
    }
    bool _record_parameter_change(const ParameterSnapshotSet& before, const QString& description) {
        return ws_._record_parameter_change(before, description);
    }
    bool _record_parameter_changes(QList<ParameterSnapshotChange> changes, const QString& description) {
        return ws_._record_parameter_changes(std::move(changes), description);
    }
    void _restore_parameter_snapshots(const ParameterSnapshotSet& snapshots) {
        ws_._restore_parameter_snapshots(snapshots);
    }

private:
    LibraryWorkspace& ws_;
};

namespace test {

// Reaches the workspace's own steps: test::access(ws).rebuild_parameter_index(...).
inline LibraryWorkspaceTestAccess access(LibraryWorkspace& workspace) { return LibraryWorkspaceTestAccess(workspace); }

} // namespace test

} // namespace kolmo
