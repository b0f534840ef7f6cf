#pragma once
#include "workspace/library_workspace.h"

#include <functional>
#include <optional>
#include <utility>

namespace kolmo {

// The steps the workspace's entries are made of, for tests that set a workspace up or take one
// step apart: the library set swapped or grown without a rebuild, the records it looks up, staged
// files put in place or dropped, the rebuilds, the follow-up of a change made in place, and the
// parameter snapshots; and a wait for the release thread, for tests and benchmarks that count what
// it freed. LibraryWorkspace names this class its friend.
class LibraryWorkspaceTestAccess {
public:
    using Unrecorded = LibraryWorkspace::Unrecorded;

    explicit LibraryWorkspaceTestAccess(LibraryWorkspace& workspace) : ws_(workspace) {}

    const LibrarySet& library_set() const { return ws_.set_; }
    OpenedArchiveRecord archive_record(const QString& libx_path) const { return ws_.archive_record(libx_path); }
    // Returns once everything handed to the release thread so far is freed.
    void wait_for_releases() { ws_.release_.wait(); }

    // Files staged for their libraries' next save, after those already staged, as if an import or a
    // model step had staged them.
    void stage_pending_files(const PendingArchiveFiles& files) { ws_.pending_.append(files); }
    void drop_pending_files_of(const QString& library_path) { ws_.drop_pending_files_of(library_path); }
    QString stage_model_file(const QByteArray& data) { return ws_.stage_model_file(data); }
    std::optional<QByteArray> _read_model_asset_command_state(const ModelAssetCommand& command) const {
        return ws_._read_model_asset_command_state(command);
    }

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
