// The changes the history does not record: each entry writes and brings the indexes and the views
// along in the same call, so no view writes a document and forgets to tell.
#include "workspace/library_workspace.h"

#include "app/progress_sink.h"
#include "library/console.h"
#include "library/krvt_catalogue.h"
#include "library/xml_structure.h"
#include "params/property_order.h"
#include "tables/import_insertion.h"
#include "tables/param_import.h"

#include <QScopeGuard>

#include <exception>

namespace kolmo {

void LibraryWorkspace::apply_unrecorded(const QList<xml::ElementPtr>& elements, Unrecorded change) {
    switch (change) {
    case Unrecorded::Attributes:
        emit parameters_changed(elements);
        return;
    case Unrecorded::Parameters:
        _reindex_elements(elements);
        emit parameters_changed(elements);
        return;
    case Unrecorded::Captions:
        _reindex_elements(elements);
        rebuild_element_index();
        return;
    case Unrecorded::LibraryName:
        for (const xml::ElementPtr& body : elements)
            emit library_renamed(body);
        return;
    case Unrecorded::Added:
        rebuild(ParamIndexUpdate::rebuild());
        return;
    }
}

bool LibraryWorkspace::rename_library(const xml::ElementPtr& body, const QString& name) {
    if (!stands(body))
        return false;
    body->set(QStringLiteral("Caption"), name);
    apply_unrecorded({body}, Unrecorded::LibraryName);
    return true;
}

qsizetype LibraryWorkspace::set_element_type(const QList<xml::ElementPtr>& elements, std::optional<int> position) {
    const StandingTargets standing = standing_targets(elements);
    for (const xml::ElementPtr& elem : standing.standing)
        write_krvt_type(elem, position);
    apply_unrecorded(standing.standing, Unrecorded::Attributes);
    return standing.left;
}

xml::ElementPtr LibraryWorkspace::add_folder(const xml::ElementPtr& parent, const QString& caption) {
    if (!stands(parent))
        return nullptr;
    const xml::ElementPtr folder = xml::Element::create(QStringLiteral("Item"));
    folder->set(QStringLiteral("Guid"), _new_guid());
    folder->set(QStringLiteral("Caption"), caption);
    folder->sub(QStringLiteral("Items"))->set(QStringLiteral("aType"), QStringLiteral("0"));
    _append_child_item_like_existing(parent, folder);
    apply_unrecorded({folder}, Unrecorded::Added);
    return folder;
}

LibraryWorkspace::ImportedElements LibraryWorkspace::add_imported_elements(
    const QList<const tables::ImportedElementData*>& records, const xml::ElementPtr& body,
    const QList<tables::FileToCopy>& files_to_copy, const SourceMetaPtr& meta, ProgressSink* progress) {
    ImportedElements result;
    const VerbHold hold(*this);
    // Its record must be the loaded one of that very <Body>: a library loaded again has another.
    if (!meta || meta->body != body || !set_.sources.contains(meta) || !stands(body)) {
        result.left = records.size();
        return result;
    }
    const auto insert = [&] {
        tables::insert_imported_elements(records, body, result.added, progress);
        if (progress)
            progress->step(records.size(), records.size(), QString());
        // After a cancel only the inserted records' files go into the library.
        const QList<tables::FileToCopy> files = tables::files_of_inserted(files_to_copy, result.added);
        console_line(QStringLiteral("[Import] files_to_copy: %1 файлов").arg(files.size()));
        for (const tables::FileToCopy& file : files)
            console_line(QStringLiteral("[Import]   -> ") + tables::file_to_copy_text(file));
        if (!files.isEmpty()) {
            if (progress)
                progress->step(0, 0, QStringLiteral("Копирование файлов… (%1)").arg(files.size()));
            PendingArchiveFiles staged;
            const auto stage = qScopeGuard([&] { pending_.append(staged); });
            result.not_copied = tables::_copy_import_files(files, *meta, staged,
                                                          [this](const QByteArray& bytes) { return stage_model_file(bytes); });
        }
        if (progress)
            progress->step(0, 0, QStringLiteral("Обновление интерфейса…"));
    };
    // Whatever happened, the elements inserted are in the document: the indexes follow it, once;
    // the insertion's own failure is the one told.
    HeldViewFailures held(view_failures_);
    try {
        insert();
    } catch (...) {
        apply_unrecorded({body}, Unrecorded::Added);
        throw;
    }
    apply_unrecorded({body}, Unrecorded::Added);
    held.pass_on();
    return result;
}

tables::ImportApplied LibraryWorkspace::apply_parameter_import(const tables::ImportPlan& plan, ProgressSink* progress) {
    const VerbHold hold(*this);
    QSet<quint64> left_out;
    for (const xml::ElementPtr& element : standing_targets(tables::plan_elements(plan)).gone)
        left_out.insert(element->id());
    tables::ImportApplied applied = tables::apply_import(plan, progress, *this, left_out);
    // One re-index of every touched element, after the loop.
    apply_unrecorded(applied.touched_elements, Unrecorded::Parameters);
    return applied;
}

LibraryWorkspace::PropertyOrderApplied LibraryWorkspace::apply_property_order(const QList<xml::ElementPtr>& elements,
                                                                              const OrderPositions& positions,
                                                                              bool prefer_tag, ProgressSink* progress) {
    const VerbHold hold(*this);
    QList<xml::ElementPtr> reordered;
    PropertyOrderApplied result;
    const StandingTargets standing = standing_targets(elements);
    result.left = standing.left;
    std::exception_ptr failure;
    try {
        result.cancelled = !_reorder_properties_by_blocks(standing.standing, positions, prefer_tag, progress, reordered);
    } catch (...) {
        failure = std::current_exception();
    }
    result.reordered = reordered.size();
    // The reordered elements are filed again once, whether the run ended or stopped; the run's own
    // failure is the one told.
    try {
        apply_unrecorded(reordered, Unrecorded::Parameters);
    } catch (...) {
        if (!failure)
            throw;
    }
    if (failure)
        std::rethrow_exception(failure);
    return result;
}

} // namespace kolmo
