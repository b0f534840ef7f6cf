#pragma once
// Who owns what: the workspace is the editor's document. It owns the loaded libraries (one
// SourceMeta record each, holding its <Body>, archive comment, XML entry name, StgContext copy and
// name repairs), the element index built from their XML, the parameter index, the undo manager,
// the pending archive files, the new-element marks, the filtered elements and the active filter.
// Views (the main window, its panels and its dialogs) own their widgets only; they read the
// workspace through const accessors and refresh when it signals.
//
// Who may change what, and the signal that follows. Each entry below writes and brings the
// indexes along in one call; views never write a library document themselves, except the
// parameters of a ParameterEdit.
// - The set of libraries: a load (replace_libraries), an added library (add_library), a
//   disconnected one (disconnect_library) rebuild every index over the new set (structure_changed,
//   filter_changed), then -> libraries_replaced.
// - The element index: rebuild_element_index -> structure_changed (a view's refresh, which changes
//   no document). Every other entry that changes the tree's structure rebuilds itself, or follows
//   what changed: element_moved after one move, elements_inserted / elements_removed after subtrees
//   that came or went. The filter then drops the elements no longer shown -> filter_changed when it
//   holds any.
// - Parameters: edits go through ParameterEdit, whose commit -> parameters_changed (the elements);
//   undo() and redo() of a step that changed no structure -> parameters_changed; a parameter step
//   recorded -> parameter_step_recorded; an abandoned edit that could not be put back ->
//   parameter_restore_failed, on the next turn of the event loop.
// - Changes the history does not record: a library's name (rename_library -> library_renamed), an
//   element type (set_element_type -> parameters_changed), a new folder (add_folder) and imported
//   elements (add_imported_elements) -> structure_changed, parameters rewritten by the XLSX import
//   (apply_parameter_import) or a property order (apply_property_order) -> parameters_changed.
//   Computed captions follow the same way from their own run -> structure_changed. A folder layout
//   (apply_folder_layout) brings the indexes along itself -> structure_changed.
// - What an entry writes into was handed to it by a view, which may have held it across turns of
//   the event loop: each entry first looks its elements, folders and libraries up in the document
//   as it stands (standing_targets), writes into and makes nothing for those that left, and counts them.
// - From that look-up to its last write an entry holds the document (VerbHold). A view's verb
//   takes the hold itself at its door, after its own questions and before its progress, and keeps
//   it until its function returns: its progress closed, the history cleared, its report and
//   follow-up boxes answered, the filter set. A deletion, a load, a closed library, an undo, a
//   redo, a save or the window's close that the event passes meanwhile bring waits for its end
//   when a view hands it to after_verbs; such an entry reached anyway refuses (a save too), and a
//   jump through the history is refused. What waits runs after it, one change at a time, in order.
// - The active filter: set_filter -> filter_changed.
// - The history: execute_command, record_executed_command, delete_elements, undo, redo, move_to and
//   clear_history -> history_changed, each step followed by its own rebuild or parameters_changed
//   (see there). Undo commands reach the documents through the UndoContext services. A model step
//   -> model_asset_applied. The element paste rebuilds once its copies are in, or taken back.
// - Staged files, shown by no view, come from an element import into an archive library
//   (add_imported_elements: its files and the placeholder models it makes) and from a model step
//   on one (its model's new bytes); they go with the save that wrote them (save_library), their
//   library unloaded (replace_libraries, disconnect_library) or the workspace. New-element marks,
//   shown by the tree, go with clear_new_elem_marks or a save that wrote them -> structure_changed.
//   A save returns its report and calls no view.
// Tests reach the steps these entries are made of through LibraryWorkspaceTestAccess.
#include "app/background_release.h"
#include "app/filter_condition.h"
#include "library/library_archive_rewrite.h"
#include "library/library_reader.h"
#include "library/pending_archive_files.h"
#include "library/shown_libraries.h"
#include "library/source_meta.h"
#include "models3d/model_path_resolution.h"
#include "params/param_index.h"
#include "tables/import_file_transfer.h"
#include "undo/delete_elements_command.h"
#include "undo/model_asset_command.h"
#include "undo/element_move.h"
#include "undo/param_index_update.h"
#include "undo/parameter_snapshot_set.h"
#include "undo/undo_context.h"
#include "undo/undo_manager.h"
#include "workspace/element_index.h"
#include "workspace/view_failures.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace kolmo {

class ComputedParameterApplication;
class ElementPaste;
class LibraryWorkspaceTestAccess;
class OrderPositions;
class ParameterEdit;
class ProgressSink;
struct FolderLayoutReport;
struct OrganizationData;
namespace tables {
struct ImportedElementData;
struct ImportPlan;
struct ImportApplied;
} // namespace tables

// The set of loaded libraries, swapped as a whole by a load and put back when a rebuild fails.
struct LibrarySet {
    QList<SourceMetaPtr> sources;   // load order
    bool named = false;             // a folder load or an added library: each row carries its file name
    QString loaded_file_path;       // the one library opened alone; empty otherwise
};

// What a replacement of the loaded set left behind: the libraries it dropped.
struct ReplacementReport {
    QList<SourceMetaPtr> replaced;
    qsizetype dropped_pending_files = 0;
};

// What replace_libraries did, told by count: a record of a replaced library held here would keep
// it from being freed on the release thread.
struct LibraryReplacementReport {
    qsizetype unloaded_libraries = 0;
    qsizetype dropped_pending_files = 0;
};

// What a verb was handed that is still in the document, in the order handed (repeats kept), and
// how many of them left it (deleted, their library closed or replaced) since they were handed.
struct StandingTargets {
    QList<xml::ElementPtr> standing;
    QList<xml::ElementPtr> gone;   // those that left, in the order handed (a null one not listed)
    qsizetype left = 0;
};

// How a held element is looked up: as that very node, or by its Guid, as the index holds it now
// (another node after its library was loaded again; one without a Guid as that node).
enum class HeldBy { Identity, Guid };

// The active filter: the elements it found, in their order, and the conditions that found them
// (none: picked by hand or by folder).
struct ActiveFilter {
    QList<xml::ElementPtr> elements;
    std::optional<QList<FilterCondition>> conditions = std::nullopt;
    bool use_and_logic = true;   // how the conditions are joined: true for AND, false for OR
};

class LibraryWorkspace : public QObject, public UndoContext {
    Q_OBJECT

public:
    explicit LibraryWorkspace(QObject* parent = nullptr);
    // The model files it staged go with it.
    ~LibraryWorkspace() override;

    // ---- Loaded libraries
    // Reads one library file and takes its save baseline; throws with the reader's Russian text.
    // `Later`: the caller takes the baseline (PendingSourceBaseline) before anything can change the tree.
    enum class Baseline { Now, Later };
    static LibraryRead read_library(const QString& path, Baseline baseline = Baseline::Now);
    const QList<SourceMetaPtr>& sources() const { return set_.sources; }
    // The record of the library whose file is that path (however spelled), or null.
    SourceMetaPtr source_for_path(const QString& path) const;
    const QString& loaded_file_path() const { return set_.loaded_file_path; }
    // <Body> of each loaded library, in load order.
    QList<xml::ElementPtr> bodies() const;
    // (Body, file name) of each library when the set is named; none for one library opened alone.
    std::optional<QList<BodyWithName>> bodies_with_names() const;
    // The libraries the element tree shows, each with the file name its row, keys and paths carry.
    QList<BodyWithName> libraries_to_show() const;

    // Puts a loaded set in place of the current one and rebuilds every index afresh over it
    // (structure_changed, filter_changed); then the replaced libraries go with their undo steps (the
    // history cleared for clear_reason), staged files and new-element marks, their trees freed on
    // the release thread; last, libraries_replaced. When the rebuild fails, the previous set comes
    // back, rebuilt, and the error propagates.
    LibraryReplacementReport replace_libraries(LibrarySet set, const QString& clear_reason);
    // Frees `what` on the release thread: it must be held by nothing else and free nothing that
    // another thread may still read (a view's maps of texts and row addresses, say).
    template <typename T>
        requires(!std::is_lvalue_reference_v<T>)
    void release_later(T&& what) noexcept {
        release_.release(std::move(what));
    }
    // Appends the library and rebuilds every index afresh, then libraries_replaced; when the
    // rebuild fails, the set before comes back, rebuilt, and the error propagates.
    void add_library(const SourceMetaPtr& meta);
    // Unloads the library of that body and rebuilds every index afresh over the rest; then its
    // staged files and new-element marks go, the history is cleared, and libraries_replaced. False,
    // nothing changed, when no loaded library has that body; when the rebuild fails, the set before
    // comes back, rebuilt, and the error propagates.
    bool disconnect_library(const xml::ElementPtr& body);

    // ---- A running verb's hold on the document (library_workspace_hold.cpp)
    // A verb holds the document from its door, where it looks its targets up, until it returns: an
    // entry to its last write, a view's verb to the end of its function, its report boxes
    // included. The events its progress and boxes let through meanwhile must not take the targets
    // away nor come between its writes and what it does after them. While any verb holds it, the
    // changes that would (a deletion, a library closed, added or loaded in place of the set, an
    // undo, a redo, a save, the window's close) wait: the views hand them to after_verbs. Such an
    // entry reached anyway, a save and a jump through the history (move_to) refuse, changing nothing.
    // Holds nest: the entries' own holds inside a view's add nothing.
    class VerbHold {
    public:
        explicit VerbHold(LibraryWorkspace& workspace);
        ~VerbHold();
        VerbHold(const VerbHold&) = delete;
        VerbHold& operator=(const VerbHold&) = delete;

    private:
        LibraryWorkspace& workspace_;
    };
    bool document_held() const { return holds_ > 0; }
    // What a refusing entry tells.
    static inline const QString DOCUMENT_HELD = QStringLiteral("Дождитесь окончания выполняемой операции.");
    // Runs the change now when no verb holds the document, no other change handed here is running
    // (its questions or dialogs open) and none waits. Else it waits behind those handed before and
    // runs on a later turn of the event loop once no verb holds the document and the change before
    // it has returned, unless `context` went meanwhile.
    void after_verbs(QObject* context, std::function<void()> change);

    // ---- The document as it stands (library_workspace_standing.cpp)
    // Each verb below that writes into elements, folders or library <Body>s it was handed first
    // looks them up here and leaves alone, and counts, those no longer under a loaded <Body>.
    // One hash look-up per element mostly: the nodes passed on the way up are remembered.
    StandingTargets standing_targets(const QList<xml::ElementPtr>& held, HeldBy by = HeldBy::Identity) const;
    bool stands(const xml::ElementPtr& node) const;

    // ---- Element index (from the XML of the shown libraries)
    // Built again over the same documents -> structure_changed. The parameter index no longer
    // counts as a build's over the documents afterwards.
    void rebuild_element_index();
    const QList<xml::ElementPtr>& all_items() const { return index_.all_items(); }
    // The shown elements in tree order as the last rebuild_element_index walked them: while
    // structure_changed is delivered, the rows to build.
    const QList<ShownElement>& element_walk() const { return index_.walk(); }
    const QHash<QString, xml::ElementPtr>& guid_to_element() const { return index_.guid_to_element(); }
    const XmlParentMap& _xml_parent_by_id() const { return index_.parents(); }
    QString guid_to_path(const QString& guid) const { return index_.guid_to_path(guid); }

    // ---- Parameter index, history and the rest of the document state
    const ParamIndex& params() const { return params_; }
    const UndoManager& undo_manager() const { return undo_manager_; }

    // ---- The history (library_workspace_history.cpp)
    // Each step brings the indexes along itself: one that changes structure is followed by rebuild
    // with what it did to the parameters (structure_changed, element_moved, elements_inserted or
    // elements_removed); a model step tells of its file through model_asset_applied.
    // Runs the step and records it; false when it refused, nothing then followed.
    bool execute_command(const CommandPtr& command);
    // Removes those folders and elements as one step of the history, leaving out those no longer in
    // the document (standing_targets); when none is left, nothing happens and false comes back. A
    // refused step (none was under its recorded parent any more) changed nothing, but the rows showed
    // places the elements had left: every index is built again (structure_changed) and false comes
    // back. Between the removal and the rebuild `progress` hears all records done with the views' label.
    bool delete_elements(QList<DeletionRecord> records, ProgressSink* progress = nullptr);
    // Records a step whose change is already in place, which is followed whether or not the
    // manager kept it; false when it did not. An error of the manager propagates, nothing followed.
    bool record_executed_command(const CommandPtr& command);
    // One step back or forward through the history; true when it was taken. A step that changed
    // no structure is followed by parameters_changed with the elements it touched.
    bool undo();
    bool redo();
    // Undoes or redoes up to the journal line entry_id (none: before the first step). Any step
    // taken, even when a later one failed, is followed by every index built afresh; the manager's
    // error comes back in the result.
    MoveToResult move_to(std::optional<int> entry_id);
    void clear_history(const QString& reason = HISTORY_REASON_CLEARED, bool reset_journal = false);
    const PendingArchiveFiles& pending_libx_files() const { return pending_; }
    const QSet<quint64>& _new_elem_ids() const { return new_elem_ids_; }
    // After a save wrote the pasted elements: no row shows them as new any more (structure_changed).
    void clear_new_elem_marks();

    // ---- Changes the history does not record (library_workspace_unrecorded.cpp): each writes and
    // is followed in the one call, into what still stands of what it was handed.
    // The library's <Body> gets that Caption -> library_renamed. False, nothing written, when the
    // library is no longer loaded.
    bool rename_library(const xml::ElementPtr& body, const QString& name);
    // Each element's `Type` set to that catalogue position, or removed (none), through the type's
    // one write (write_krvt_type) -> parameters_changed. Returns how many left the document and
    // were not written.
    qsizetype set_element_type(const QList<xml::ElementPtr>& elements, std::optional<int> position);
    // A new empty folder of that caption, with a new GUID, as the last child of a folder or a <Body>;
    // every index rebuilt -> structure_changed. Returns the folder; null, nothing made, when the
    // parent left the document.
    xml::ElementPtr add_folder(const xml::ElementPtr& parent, const QString& caption);
    // The elements of the records with their folder chains under `body` (tables::insert_imported_elements,
    // which tells `progress`, stopping at its cancel), then the files of the records inserted copied
    // or staged for the library of `meta`; between them `progress` hears the label of each stage with
    // no total. Every index is then rebuilt (structure_changed), also after a failure, whose error
    // then propagates with the staged files kept. A library closed or replaced meanwhile gets
    // nothing: every record is counted in `left`.
    struct ImportedElements {
        qsizetype added = 0;
        qsizetype left = 0;
        QList<tables::FileNotCopied> not_copied;
    };
    ImportedElements add_imported_elements(const QList<const tables::ImportedElementData*>& records,
                                           const xml::ElementPtr& body, const QList<tables::FileToCopy>& files,
                                           const SourceMetaPtr& meta, ProgressSink* progress);
    // The XLSX parameter import's operations (tables::apply_import), then every touched element
    // re-indexed at once -> parameters_changed. A cancel or a failure puts the elements back as
    // apply_import does and propagates.
    tables::ImportApplied apply_parameter_import(const tables::ImportPlan& plan, ProgressSink* progress);
    // The order applied to each element's properties, by blocks shared among threads; `progress`
    // is told before each block and asked to stop. The elements reordered, also those of a run that
    // stopped or failed, are re-indexed at once -> parameters_changed; then the first failure
    // propagates.
    struct PropertyOrderApplied {
        qsizetype reordered = 0;
        qsizetype left = 0;   // no longer in the document: not reordered
        bool cancelled = false;
    };
    PropertyOrderApplied apply_property_order(const QList<xml::ElementPtr>& elements, const OrderPositions& positions,
                                              bool prefer_tag, ProgressSink* progress);

    // ---- The active filter
    const ActiveFilter& filter() const { return filter_; }
    const QList<xml::ElementPtr>& filtered_elements() const { return filter_.elements; }
    const std::optional<QList<FilterCondition>>& last_filter_conditions() const { return filter_.conditions; }
    bool last_filter_use_and_logic() const { return filter_.use_and_logic; }
    // Puts that filter in place; filter_changed follows.
    void set_filter(ActiveFilter filter);

    // ---- A folder layout (folder_layout.cpp)
    // run_folder_layout, then the element index brought along with the parameter index kept
    // (elements only moved and folders were added): structure_changed, also after a failure
    // part-way, whose error then propagates.
    FolderLayoutReport apply_folder_layout(const OrganizationData& data, ProgressSink* progress);

    // ---- Saving (library_workspace_saving.cpp)
    // Rewrites the archive at libx_path around the document of the whole set. Throws when it fails,
    // the archive left as it was. A save that cleared the new-element marks rebuilds the element
    // index: structure_changed. Both refuse (DOCUMENT_HELD) while a verb holds the document.
    ArchiveRewriteReport save_library(const QString& libx_path);
    // Writes one loaded library back to its own file (its archive rewritten around it, or its XML
    // file replaced) and takes what was written as its baseline; the marks as above. Throws when it
    // fails (a record without a body among the causes), the file and the record left as they were.
    // `progress`, when given, is told each stage out of 100: "Сборка библиотеки…" at 30 before the
    // document is built, "Запись в библиотеку…" (an archive) or "Запись файла…" at 60 before it is written.
    ArchiveRewriteReport save_library(const SourceMetaPtr& meta, ProgressSink* progress = nullptr);
    // StgContext written with a save of the whole set: the most recently loaded library's.
    xml::ElementPtr stg_context() const;
    bool has_unsaved_library_changes() const;

    // ---- Model files of elements (library_workspace_models.cpp)
    SourceMetaPtr _get_source_meta_for_elem(const xml::ElementPtr& elem) const;
    // The local file holding the element's current model, or the empty text; see _resolve_model_path
    // of models3d. Archived models are extracted into the model temporary folder.
    QString _resolve_model_path(const xml::ElementPtr& elem) const;
    // The same with the model reference that found the file.
    ResolvedModel _resolve_model(const xml::ElementPtr& elem) const;
    // The element's model as a model step takes it: the file found (path empty when none is) and its
    // bytes (none when no file is there), read as the step's own checks read it. Throws Error with
    // the reason when it cannot be read.
    struct StepModel {
        QString path;
        std::optional<QByteArray> bytes;
    };
    StepModel read_step_model(const xml::ElementPtr& elem) const;
    // One undoable change of the element's model file; touches no file until it is executed.
    std::shared_ptr<ModelAssetCommand> _make_model_asset_command(const xml::ElementPtr& elem, const SourceMetaPtr& meta,
                                                                 const QString& model_reference,
                                                                 const QString& resolved_path,
                                                                 std::optional<QByteArray> before_data,
                                                                 std::optional<QByteArray> after_data,
                                                                 const QString& description);

signals:
    void libraries_replaced();
    void structure_changed();
    void element_moved(const ElementMove& move);
    // The element index followed these subtrees into the shown libraries, or out of them; a view
    // that cannot follow them calls rebuild_element_index.
    void elements_inserted(const QList<xml::ElementPtr>& roots);
    void elements_removed(const QList<xml::ElementPtr>& roots);
    void parameters_changed(const QList<xml::ElementPtr>& elements);
    // A library's <Body> has a new Caption, which only its own row shows.
    void library_renamed(const xml::ElementPtr& body);
    void filter_changed();
    void history_changed();
    // One parameter step went into the history.
    void parameter_step_recorded(const QString& description);
    // An abandoned parameter change could not be put back; the text says why.
    void parameter_restore_failed(const QString& message);
    // A model step changed the element's model file: its preview must load the file again.
    void model_asset_applied(const xml::ElementPtr& element);

protected:
    // ---- UndoContext: what the commands, the paste, the folder layout and the parameter edit
    // reach through that interface, never a view.
    void _reindex_single_element(const xml::ElementPtr& element) override;
    void _reindex_elements(const QList<xml::ElementPtr>& elements) override;
    void _release_taken_nodes(std::vector<xml::ElementPtr> taken) noexcept override;
    void _release_snapshots(std::vector<PropertiesSnapshot> snapshots) noexcept override;
    bool _move_item_xml(const xml::ElementPtr& element, const xml::ElementPtr& new_parent) override;
    bool _move_folder_xml(const xml::ElementPtr& element, const xml::ElementPtr& new_parent) override;
    bool _remove_child_from_parent(const xml::ElementPtr& parent, const xml::ElementPtr& child) override;
    void _set_xml_parent(const xml::ElementPtr& element, const xml::ElementPtr& parent) override;
    void _drop_xml_parent(const xml::ElementPtr& element) override;
    void _mark_new_elem_ids(const QList<quint64>& ids, bool present) override;
    void _refresh_source_disk_signature_for_path(const QString& path, const DiskSignature& written) override;
    std::optional<HeldFolder> _held_library_folder(const QString& path) const override;
    bool _apply_model_asset_command_state(const ModelAssetCommand& command, const std::optional<QByteArray>& desired,
                                          const std::optional<QByteArray>& expected) override;

private:
    // What ParameterEdit, computed parameters, the element paste and tests run on.
    friend class ComputedParameterApplication;
    friend class ElementPaste;
    friend class LibraryWorkspaceTestAccess;
    friend class ParameterEdit;

    // The entry name, comment and name repairs an archive rewrite of that path keeps: those of the
    // loaded library of that file, else of the most recently loaded library.
    OpenedArchiveRecord archive_record(const QString& libx_path) const;

    // ---- Staged files
    // Writes the bytes into a new file of the model folder and gives its path, for a pending file to
    // name; the same bytes staged again get the same file (made anew when it was lost, and every
    // pending file that named the lost one names the new one). The workspace removes it as it removes its
    // own staged models, once no pending file names it (after the save that took it, or its library
    // closed), and at the latest with the model folder at exit. Throws Error when it cannot be
    // written.
    QString stage_model_file(const QByteArray& data);
    // Drops every staged file of that library.
    void drop_pending_files_of(const QString& library_path);
    // The content the command's model file has now (absent: no file). Throws when its staged file
    // has vanished.
    std::optional<QByteArray> _read_model_asset_command_state(const ModelAssetCommand& command) const;
    // A folder library's model file now (absent: no file). Below Content it is read through the
    // folder held since the open, as the step writes it, and a refusal of that walk (a link on the
    // way out of Content, or under the file's name) is thrown, naming the file; never read by its
    // path again. A file elsewhere, where every step is refused, is read by its path.
    std::optional<QByteArray> folder_model_bytes(const QString& library_path, const QString& disk_path) const;

    // ---- The steps a replacement of the loaded set is made of
    // Puts a new set in place and returns the previous one -> libraries_replaced; the caller
    // rebuilds and, on failure, puts the previous set back with this same call.
    LibrarySet swap_library_set(LibrarySet set);
    // One more library at the end of the set, the set named -> libraries_replaced; no rebuild.
    void append_library(const SourceMetaPtr& meta);
    // After a successful replacement: the replaced libraries' undo steps, staged files and
    // new-element marks go.
    ReplacementReport finish_replacement(const LibrarySet& previous, const QString& clear_reason);
    // Once finish_replacement has run and no view shows the replaced libraries any more: the
    // records and trees of them that nothing else holds are freed on the release thread. Elements
    // that something else still holds are let go of first and stay here without their parent, as
    // destruction would leave them; a record held elsewhere stays whole.
    void release_replaced(LibrarySet previous);

    // ---- Rebuilds behind the entries
    // Every index built afresh over the loaded set, the filter cleared.
    void rebuild_afresh();
    // After a step that moved one element and did nothing else: the element index follows it and
    // element_moved tells the views; when that cannot be made certain, rebuild_element_index.
    void follow_element_move(const ElementMove& move);
    // ParamIndex::clear() with the old contents freed on the release thread.
    void clear_parameter_index();
    // Files every element of all_items afresh, the maps cleared first.
    void rebuild_parameter_index(
        const std::function<void()>& process_events = ParamIndex::process_events_without_user_input);
    // The same over those elements only: a document that no loaded library holds.
    void rebuild_parameter_index(const QList<xml::ElementPtr>& elements,
                                 const std::function<void()>& process_events);
    // After a change of the documents: the element index is rebuilt (structure_changed) or, after a
    // step that moved one element and did nothing else, follows `move` (element_moved), or follows
    // the subtrees an update adds or removes (elements_inserted, elements_removed); then the
    // parameter index follows the update. It is kept (new elements filed, order renewed) when it was
    // a build's over the documents before the change, else built afresh; either way it then holds
    // what a build would. True when it was kept.
    // A parameter index built afresh is built with the element index, its walk running while
    // structure_changed builds the views' rows.
    bool rebuild(const ParamIndexUpdate& update, const std::optional<ElementMove>& move = std::nullopt);

    // ---- Following a change made in place that the history does not record
    enum class Unrecorded {
        Attributes,    // attributes no index files (a KRVT type) -> parameters_changed
        Parameters,    // parameters rewritten: the elements re-indexed -> parameters_changed
        Captions,      // captions rewritten: the elements re-indexed, the element index rebuilt -> structure_changed
        LibraryName,   // the Caption of a <Body>: no index files it -> library_renamed
        Added,         // folders or elements added: every index rebuilt as after a structural step -> structure_changed
    };
    // Follows such a change, made in those elements (for Added, the new folder or the <Body> the
    // elements went into).
    void apply_unrecorded(const QList<xml::ElementPtr>& elements, Unrecorded change);

    // ---- Parameter snapshots (what ParameterEdit runs on)
    ParameterSnapshotSet _capture_parameter_snapshots(const QList<xml::ElementPtr>& elements) const;
    // True when one step was recorded; false when nothing changed or the undo manager refused.
    bool _record_parameter_change(const ParameterSnapshotSet& before, const QString& description);
    bool _record_parameter_changes(QList<ParameterSnapshotChange> changes, const QString& description);
    // Puts the elements back and re-indexes them; the first error is thrown after all were tried.
    void _restore_parameter_snapshots(const ParameterSnapshotSet& snapshots);

    // Puts the set in place as swap_library_set does, without the signal.
    LibrarySet put_library_set(LibrarySet set);
    // Puts the set in place and rebuilds every index afresh over it; when that fails, the set
    // before comes back, rebuilt, and the error propagates. Returns the set before.
    LibrarySet install_library_set(LibrarySet set);
    LibrarySaveState save_state() { return {set_.sources, pending_, new_elem_ids_}; }
    // Deletes the model files it staged that no pending file names any more: no step needs them then,
    // since each model step keeps its own bytes.
    void remove_unneeded_staging_files();
    // Stages anew the staged files that went (a cleaner of the temporary folder took them), for the
    // save: the placeholders' and the model steps' bytes are the editor's own. One that cannot be
    // staged is left to the save, which names it; returned, by its lost path, with the failure's text.
    QHash<QString, QString> restage_lost_placeholders();
    // The pending files that named the lost staged file name again instead, which it becomes.
    void repoint_staged_file(QString& lost, const QString& again);
    // After a save of the library: the files left out that could not be staged anew are told so and
    // stay pending, and the rows that showed new-element marks the save cleared are rebuilt.
    ArchiveRewriteReport follow_save(ArchiveRewriteReport report, const QString& library_path,
                                     const QHash<QString, QString>& not_restaged);
    // rebuild_parameter_index, with before_clear run ahead of the clear while the walk runs.
    void build_parameter_index(const QList<xml::ElementPtr>& elements, const std::function<void()>& process_events,
                               const std::function<void()>& before_clear);
    bool step_history(bool forward);
    // After a structural step was taken (undone: by an undo): the indexes follow what it did.
    void follow_structural_step(const Command& command, bool undone);
    // After subtrees came or went and did nothing else: the element index follows them and
    // elements_inserted or elements_removed tells the views. False, for a rebuild, when it cannot.
    bool follow_subtrees(const ParamIndexUpdate& update);
    // After the element index changed: the filter keeps its elements still shown, each once, in
    // order; when it holds any, filter_changed follows, since their paths may have changed too.
    void prune_filter();

    // The hold's steps. The last hold let go posts the first waiting change; each change, once
    // it has returned, posts the next: one posted at a time, one running at a time.
    void let_go();
    void post_waiting_change();
    void run_change(const std::function<void()>& change);

    struct WaitingChange {
        QPointer<QObject> context;
        std::function<void()> change;
    };
    int holds_ = 0;
    QList<WaitingChange> waiting_;
    bool change_posted_ = false;
    bool change_running_ = false;
    LibrarySet set_;
    ElementIndex index_;
    UndoManager undo_manager_{50, 128};
    ParamIndex params_;
    // The parameter index holds exactly what a build over the documents gives: nothing was
    // re-indexed and no element index rebuilt since (either may leave what a build would drop).
    bool params_as_built_ = false;
    // While rebuild rebuilds the element index and means to build the parameter index
    // afresh: the element index's rebuild builds it, its walk running while the views build rows.
    bool params_with_elements_ = false;
    // A view that throws while it is told of a change waits until the indexes and the filter have
    // followed the change: the entry then passes its failure on.
    ViewFailures view_failures_;
    PendingArchiveFiles pending_;
    QSet<quint64> new_elem_ids_;                                 // pasted <Item>s not yet written
    ActiveFilter filter_;
    QSet<QString> model_staging_files_;   // staged model files this workspace made, which it deletes
    QHash<QByteArray, QString> staged_by_bytes_;   // the one file stage_model_file made for these bytes
    // Last, so that it is destroyed first: what it frees is waited for before the rest goes.
    BackgroundRelease release_;
};

} // namespace kolmo
