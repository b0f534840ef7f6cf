/*
 * Swaps sets of loaded libraries in and out and keeps the element index, the parameter index and
 * the filter in step with them. A change of set goes through install_library_set, which rebuilds
 * everything and puts the old set back on failure; a change inside the documents goes through
 * rebuild, which follows the change where it can and builds afresh where it cannot. The flag
 * params_as_built_ ties these paths together: code that touches the parameter index or the element
 * index lowers it, and a finished build raises it. Entries that let events through take a VerbHold
 * first and pass on the failures of views last, once the state is consistent again.
 */
#include "workspace/library_workspace.h"

#include "app/error.h"
#include "files/library_backups.h"
#include "library/item_children.h"
#include "library/save_baseline.h"
#include "library/xml_structure.h"
#include "workspace/param_index_follow.h"

#include <QScopeGuard>

#include <utility>

namespace kolmo {

namespace {

const QString LIBRARY_FALLBACK_NAME = QStringLiteral("Библиотека");

} // namespace

LibraryWorkspace::LibraryWorkspace(QObject* parent) : QObject(parent) {
    // The manager knows nothing of Qt signals here; its callback is turned into history_changed,
    // so code that changes the history through it need not emit the signal itself.
    undo_manager_.set_on_change([this] { emit history_changed(); });
}

LibraryWorkspace::~LibraryWorkspace() {
    // The pending list is emptied before the removal, because a staged file that a pending entry
    // still names is spared.
    pending_.clear();
    remove_unneeded_staging_files();
}

// The reader reports failure as a value; it becomes an Error here, so callers get either a
// complete record or an exception.
LibraryRead LibraryWorkspace::read_library(const QString& path, Baseline baseline) {
    std::expected<LibraryRead, QString> read = _extract_body_with_meta(path);
    if (!read)
        throw Error(read.error());
    // The body is in the record before the baseline is taken.
    read->meta->body = read->body;
    if (baseline == Baseline::Now)
        _set_source_baseline(*read->meta, read->body);
    return std::move(*read);
}

// Records without a body are skipped, so the result may be shorter than the set and its positions
// need not match those in sources().
QList<xml::ElementPtr> LibraryWorkspace::bodies() const {
    QList<xml::ElementPtr> out;
    out.reserve(set_.sources.size());
    for (const SourceMetaPtr& meta : set_.sources)
        if (meta->body)
            out.append(meta->body);
    return out;
}

// No value and an empty list differ: the first means the set is unnamed, the second that it is
// named but no record holds a body. A record without a file name gets the fallback caption.
std::optional<QList<BodyWithName>> LibraryWorkspace::bodies_with_names() const {
    if (!set_.named)
        return std::nullopt;
    QList<BodyWithName> out;
    out.reserve(set_.sources.size());
    for (const SourceMetaPtr& meta : set_.sources)
        if (meta->body)
            out.append({meta->body, meta->filename.isEmpty() ? LIBRARY_FALLBACK_NAME : meta->filename});
    return out;
}

QList<BodyWithName> LibraryWorkspace::libraries_to_show() const {
    return _libraries_to_show(bodies_with_names(), bodies(), set_.loaded_file_path);
}

// Both sides are normalised before comparing, and the first match in load order wins when two
// records share a path.
SourceMetaPtr LibraryWorkspace::source_for_path(const QString& path) const {
    const QString key = _normalized_library_path(path);
    for (const SourceMetaPtr& meta : set_.sources)
        if (_normalized_library_path(meta->path) == key)
            return meta;
    return nullptr;
}

LibraryReplacementReport LibraryWorkspace::replace_libraries(LibrarySet set, const QString& clear_reason) {
    // Checked before this function's own hold is taken, since that hold would make document_held()
    // true.
    if (document_held())
        throw Error(DOCUMENT_HELD);
    const VerbHold hold(*this);
    HeldViewFailures held(view_failures_);
    LibrarySet previous = install_library_set(std::move(set));
    LibraryReplacementReport report;
    {
        // Its list of the replaced records goes before they are handed to the release thread.
        const ReplacementReport finished = finish_replacement(previous, clear_reason);
        report = {finished.replaced.size(), finished.dropped_pending_files};
    }
    release_replaced(std::move(previous));
    // Sent after the indexes, the history and the staged files have all been settled, so a view
    // that reads the workspace in its slot finds the new state throughout.
    tell_views(view_failures_, [this] { emit libraries_replaced(); });
    held.pass_on();
    return report;
}

// The old parameter maps and the filter are let go before the rebuild, so neither keeps pointing
// at elements of the previous set. With the filter empty, the prune at the end of the rebuild
// returns at once; filter_changed has already gone out from set_filter.
void LibraryWorkspace::rebuild_afresh() {
    clear_parameter_index();
    set_filter({});
    // The parameter index's walk runs while the views build their rows.
    rebuild(ParamIndexUpdate::rebuild());
}

LibrarySet LibraryWorkspace::swap_library_set(LibrarySet set) {
    LibrarySet previous = put_library_set(std::move(set));
    tell_views(view_failures_, [this] { emit libraries_replaced(); });
    return previous;
}

LibrarySet LibraryWorkspace::put_library_set(LibrarySet set) {
    LibrarySet previous = std::move(set_);
    set_ = std::move(set);
    // A set without libraries is reset whole, so the named flag and the path of the library opened
    // alone do not outlive it: disconnecting the sole library leaves loaded_file_path empty.
    if (set_.sources.isEmpty())
        set_ = LibrarySet{};
    return previous;
}

LibrarySet LibraryWorkspace::install_library_set(LibrarySet set) {
    LibrarySet previous = put_library_set(std::move(set));
    try {
        rebuild_afresh();
    } catch (...) {
        // The set that failed is dropped here, and the old one gets a full rebuild because the
        // indexes may be half made for the new one. The first error is rethrown only after that.
        put_library_set(std::move(previous));
        rebuild_afresh();
        throw;
    }
    return previous;
}

ReplacementReport LibraryWorkspace::finish_replacement(const LibrarySet& previous, const QString& clear_reason) {
    ReplacementReport report;
    report.replaced = previous.sources;
    undo_manager_.clear(clear_reason, true);
    // The count is the difference in size: 5 pending before and 3 after the loop give 2 dropped.
    // The loop must come before the removal of staged files, which looks at what is still pending.
    const qsizetype pending_before = pending_.size();
    for (const SourceMetaPtr& meta : previous.sources)
        _drop_pending_files_of(pending_, meta->path);
    report.dropped_pending_files = pending_before - pending_.size();
    remove_unneeded_staging_files();
    new_elem_ids_.clear();
    return report;
}

void LibraryWorkspace::append_library(const SourceMetaPtr& meta) {
    set_.sources.append(meta);
    set_.named = true;
    tell_views(view_failures_, [this] { emit libraries_replaced(); });
}

void LibraryWorkspace::add_library(const SourceMetaPtr& meta) {
    if (document_held())
        throw Error(DOCUMENT_HELD);
    const VerbHold hold(*this);
    HeldViewFailures held(view_failures_);
    // The change is made on a copy, so set_ stays as it was until install_library_set swaps the
    // two.
    LibrarySet next = set_;
    next.sources.append(meta);
    next.named = true;
    install_library_set(std::move(next));
    tell_views(view_failures_, [this] { emit libraries_replaced(); });
    held.pass_on();
}

void LibraryWorkspace::drop_pending_files_of(const QString& library_path) {
    _drop_pending_files_of(pending_, library_path);
    remove_unneeded_staging_files();
}

bool LibraryWorkspace::disconnect_library(const xml::ElementPtr& body) {
    qsizetype at = -1;
    for (qsizetype i = 0; i < set_.sources.size() && at < 0; ++i)
        if (set_.sources[i]->body == body)
            at = i;
    // A held document also gives false here, where add_library and replace_libraries throw; a
    // caller cannot tell this case from an unknown body by the result.
    if (at < 0 || document_held())
        return false;
    const VerbHold hold(*this);
    HeldViewFailures held(view_failures_);
    LibrarySet next = set_;
    // Keeps the record alive after the set has let go of it, since its path is still needed below
    // to find its staged files.
    const SourceMetaPtr meta = next.sources.takeAt(at);
    install_library_set(std::move(next));
    // Its staged files can no longer reach an archive; they leave with it.
    drop_pending_files_of(meta->path);
    // Walks the unloaded tree only when some marks exist, and takes out just its own ids: marks in
    // the other libraries stay, unlike in finish_replacement.
    if (!new_elem_ids_.isEmpty())
        for (const xml::ElementPtr& elem : body->iter(u"Item"))
            new_elem_ids_.remove(elem->id());
    undo_manager_.clear(QStringLiteral("Изменён набор подключённых библиотек"), true);
    tell_views(view_failures_, [this] { emit libraries_replaced(); });
    held.pass_on();
    return true;
}

void LibraryWorkspace::rebuild_element_index() {
    // Its views and the parameter index's walk let events through.
    const VerbHold hold(*this);
    HeldViewFailures held(view_failures_);
    // Lowered before any work, so a failure part-way also leaves the parameter index marked as not
    // to be followed. The combined build below raises it again.
    params_as_built_ = false;
    // rebuild builds the parameter index afresh: its walk, which needs only the items, runs
    // while the look-ups are filled and the views build their rows.
    if (std::exchange(params_with_elements_, false)) {
        // The exchange above has already taken the request down, so a nested call made by an event
        // or a view takes the plain branch and does not start a second combined build. The walk
        // alone comes first because it yields the items the parameter build needs; the look-ups
        // are linked later, in the callback.
        index_.walk(libraries_to_show());
        try {
            build_parameter_index(all_items(), ParamIndex::process_events_without_user_input, [this] {
                // Linked before the signal, because views may ask for parents, GUIDs and paths
                // while they build their rows.
                index_.link();
                tell_views(view_failures_, [this] { emit structure_changed(); });
            });
        } catch (...) {
            // Failed before the look-ups were filled: none may be left from the walk before.
            if (!index_.linked())
                index_.link();
            throw;
        }
    } else {
        index_.build(libraries_to_show());
        tell_views(view_failures_, [this] { emit structure_changed(); });
    }
    prune_filter();
    held.pass_on();
}

void LibraryWorkspace::follow_element_move(const ElementMove& move) {
    // The tests that only read come first and follow_move last. The parent map must already name
    // the move's target; if it names another parent, or the index cannot follow, the full rebuild
    // takes over, with its own signal and prune.
    if (!move.element || !move.to || index_.parents().value(move.element->id()) != move.to ||
        !index_.follow_move(move.element))
        return rebuild_element_index();
    // As after any change of the element index, the parameter index must be brought along.
    params_as_built_ = false;
    tell_views(view_failures_, [&] { emit element_moved(move); });
    prune_filter();
}

bool LibraryWorkspace::follow_subtrees(const ParamIndexUpdate& update) {
    const bool adding = update.kind == ParamIndexUpdate::Kind::Add && !update.added.isEmpty();
    const bool removing = update.kind == ParamIndexUpdate::Kind::Remove && !update.removed.isEmpty();
    // Reads as: when adding, try the insert; otherwise, when removing, try the removal. An Add
    // update with an empty list is neither, so the result is false and the caller rebuilds.
    if (!(adding ? index_.follow_insert(update.added) : removing && index_.follow_remove(update.removed)))
        return false;
    params_as_built_ = false;
    tell_views(view_failures_, [&] {
        if (adding)
            emit elements_inserted(update.added);
        else
            emit elements_removed(update.removed);
    });
    prune_filter();
    return true;
}

void LibraryWorkspace::prune_filter() {
    if (filter_.elements.isEmpty())
        return;
    // Ids of the shown elements go into a set, so each filtered element costs one look-up instead
    // of a scan of all items.
    QSet<quint64> alive;
    alive.reserve(all_items().size());
    for (const xml::ElementPtr& e : all_items())
        alive.insert(e->id());
    QList<xml::ElementPtr> kept;
    // remove() succeeds once per id, which tests for presence and drops repeats together: with A
    // shown and B gone, the filter A, B, A becomes A.
    for (const xml::ElementPtr& e : std::as_const(filter_.elements))
        if (e && alive.remove(e->id()))
            kept.append(e);
    filter_.elements = std::move(kept);
    tell_views(view_failures_, [this] { emit filter_changed(); });
}

void LibraryWorkspace::set_filter(ActiveFilter filter) {
    filter_ = std::move(filter);
    tell_views(view_failures_, [this] { emit filter_changed(); });
}

void LibraryWorkspace::clear_new_elem_marks() {
    // Without marks no row can change, so the cost of a rebuild is spared.
    if (new_elem_ids_.isEmpty())
        return;
    new_elem_ids_.clear();
    rebuild_element_index();
}

void LibraryWorkspace::rebuild_parameter_index(const std::function<void()>& process_events) {
    build_parameter_index(all_items(), process_events, {});
}

void LibraryWorkspace::rebuild_parameter_index(const QList<xml::ElementPtr>& elements,
                                               const std::function<void()>& process_events) {
    build_parameter_index(elements, process_events, {});
    // The list handed in need not be all_items(), so the index must not pass for a build over the
    // loaded documents; the next rebuild then builds it afresh instead of following.
    params_as_built_ = false;
}

void LibraryWorkspace::build_parameter_index(const QList<xml::ElementPtr>& elements,
                                             const std::function<void()>& process_events,
                                             const std::function<void()>& before_clear) {
    // The old maps are emptied while a large list is walked; a small one is filed after.
    auto meanwhile = [&] {
        // Runs ahead of the clear, so views told from here still find the old parameter maps, not
        // empty ones.
        if (before_clear)
            before_clear();
        clear_parameter_index();
        // A re-index run by the events the build lets through takes this back.
        params_as_built_ = true;
    };
    const VerbHold hold(*this);
    try {
        params_._build_indexes(elements, process_events, meanwhile);
    } catch (...) {
        // The maps may be empty or partly filled now; with the flag down, the next rebuild cannot
        // take them as a base to follow.
        params_as_built_ = false;
        throw;
    }
}

bool LibraryWorkspace::rebuild(const ParamIndexUpdate& update, const std::optional<ElementMove>& move) {
    const VerbHold hold(*this);
    HeldViewFailures held(view_failures_);
    // A lambda, so that each of its returns still reaches pass_on below, after the indexes have
    // been brought along.
    const bool kept = [&] {
        // Must be read before the element index is touched: following or rebuilding it lowers
        // params_as_built_, and the answer would then be false each time.
        const bool followable = params_as_built_ && update.kind != ParamIndexUpdate::Kind::Rebuild;
        params_with_elements_ = !followable;
        {
            // Takes the request down on an exception as well, so a later plain
            // rebuild_element_index does not build the parameters unasked.
            const auto reset = qScopeGuard([this] { params_with_elements_ = false; });
            // A given move decides alone; the subtrees of the update are tried only without one.
            // For a Rebuild update follow_subtrees gives false, rebuild_element_index builds both
            // indexes and the test below returns false. If an event re-indexed something
            // meanwhile, the flag is down, that test fails and the parameters are built once more
            // at the end.
            if (move)
                follow_element_move(*move);
            else if (!follow_subtrees(update))
                rebuild_element_index();
            // Built with the element index, which nothing rebuilt since.
            if (!followable && !params_with_elements_ && params_as_built_)
                return false;
        }
        // Not a build's while it is being brought along, should that fail half-way.
        params_as_built_ = false;
        // The element index is current by now, so all_items() gives the new order to follow. When
        // following is refused, the full build below replaces whatever it left.
        if (followable && _follow_document_changes(params_, all_items(), update.added, update.removed)) {
            params_as_built_ = true;
            return true;
        }
        rebuild_parameter_index();
        return false;
    }();
    held.pass_on();
    return kept;
}

ParameterSnapshotSet LibraryWorkspace::_capture_parameter_snapshots(const QList<xml::ElementPtr>& elements) const {
    return capture_parameter_snapshots(elements);
}

bool LibraryWorkspace::_record_parameter_change(const ParameterSnapshotSet& before, const QString& description) {
    return _record_parameter_changes(changed_parameter_snapshots(before), description);
}

bool LibraryWorkspace::_record_parameter_changes(QList<ParameterSnapshotChange> changes, const QString& description) {
    if (changes.isEmpty())
        return false;
    // The XML already holds the after state: the step is recorded, not executed.
    auto command = std::make_shared<ParameterSnapshotCommand>(this, std::move(changes), description);
    // A refusal by the manager leaves the XML as edited and sends no signal; the caller learns of
    // it from the result alone.
    if (!undo_manager_.record_executed_command(command))
        return false;
    emit parameter_step_recorded(description);
    return true;
}

void LibraryWorkspace::_restore_parameter_snapshots(const ParameterSnapshotSet& snapshots) {
    restore_parameter_snapshots(snapshots, *this);
}

OpenedArchiveRecord LibraryWorkspace::archive_record(const QString& libx_path) const {
    OpenedArchiveRecord record;
    SourceMetaPtr meta = source_for_path(libx_path);
    // A path that matches no loaded archive, or matches a plain XML library, falls back to the
    // library loaded last. Saving to a new B.libx with A.libx loaded last thus takes A's entry
    // name and comment, but not its name repairs, since the paths differ.
    if (!meta || !meta->is_libx)
        meta = set_.sources.isEmpty() ? nullptr : set_.sources.last();
    if (!meta)
        return record;
    record.original_xml_name = meta->original_xml_name;
    record.zip_comment = meta->zip_comment;
    // Repaired entry names belong to the archive they were read from.
    if (meta->is_libx && _normalized_library_path(meta->path) == _normalized_library_path(libx_path))
        record.filename_corrections = meta->filename_corrections;
    return record;
}

xml::ElementPtr LibraryWorkspace::stg_context() const {
    return set_.sources.isEmpty() ? nullptr : set_.sources.last()->stg_context;
}

bool LibraryWorkspace::has_unsaved_library_changes() const {
    return _has_unsaved_library_changes(set_.sources, pending_);
}

// A re-index keeps every stored value and every emptied entry it took out, which a build drops.
void LibraryWorkspace::_reindex_single_element(const xml::ElementPtr& element) {
    // Lowered before the re-index, so it is down even if that throws; the next rebuild then builds
    // the parameter index afresh.
    params_as_built_ = false;
    params_._reindex_single_element(element);
}

void LibraryWorkspace::_reindex_elements(const QList<xml::ElementPtr>& elements) {
    params_as_built_ = false;
    params_._reindex_elements(elements);
}

bool LibraryWorkspace::_move_item_xml(const xml::ElementPtr& element, const xml::ElementPtr& new_parent) {
    // The leading :: picks the namespace function; the bare name would find this member. The
    // parent map goes along so that the element's present parent can be looked up.
    return ::kolmo::_move_item_xml(element, new_parent, index_.parents());
}

bool LibraryWorkspace::_move_folder_xml(const xml::ElementPtr& element, const xml::ElementPtr& new_parent) {
    return ::kolmo::_move_folder_xml(element, new_parent, index_.parents());
}

bool LibraryWorkspace::_remove_child_from_parent(const xml::ElementPtr& parent, const xml::ElementPtr& child) {
    // The tree shows the Items of every container of an owner, so any of them may hold the child.
    return _remove_item_from_owner(parent, child);
}

void LibraryWorkspace::_set_xml_parent(const xml::ElementPtr& element, const xml::ElementPtr& parent) {
    // follow_element_move compares this entry with the target of the move, so a stale one there
    // costs a full rebuild.
    index_.parents().insert(element->id(), parent);
}

void LibraryWorkspace::_drop_xml_parent(const xml::ElementPtr& element) { index_.parents().remove(element->id()); }

// Changes the marks without telling the views; the rows show it once the element index signals
// next.
void LibraryWorkspace::_mark_new_elem_ids(const QList<quint64>& ids, bool present) {
    for (const quint64 id : ids) {
        if (present)
            new_elem_ids_.insert(id);
        else
            new_elem_ids_.remove(id);
    }
}

std::optional<HeldFolder> LibraryWorkspace::_held_library_folder(const QString& path) const {
    return ::kolmo::_held_library_folder(set_.sources, path);
}

void LibraryWorkspace::_refresh_source_disk_signature_for_path(const QString& path, const DiskSignature& written) {
    ::kolmo::_refresh_source_disk_signature_for_path(set_.sources, path, written);
}

} // namespace kolmo
