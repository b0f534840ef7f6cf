#include "workspace/library_workspace.h"

#include "app/error.h"
#include "app/progress_sink.h"
#include "library/library_xml_bytes.h"
#include "library/safe_replace.h"
#include "library/save_baseline.h"

#include <optional>

namespace kolmo {

ArchiveRewriteReport LibraryWorkspace::save_library(const QString& libx_path) {
    // A verb's work is written whole or not at all.
    if (document_held())
        throw Error(DOCUMENT_HELD);
    const QHash<QString, QString> not_restaged = restage_lost_placeholders();
    LibrarySaveState state = save_state();
    // Over a loaded library, only into the file it was loaded from.
    const SourceMetaPtr loaded = source_for_path(libx_path);
    return follow_save(_update_xml_in_libx(libx_path, bodies(), stg_context(), archive_record(libx_path), state,
                                           loaded ? loaded->_disk_signature : std::nullopt),
                       libx_path, not_restaged);
}

ArchiveRewriteReport LibraryWorkspace::save_library(const SourceMetaPtr& meta, ProgressSink* progress) {
    if (document_held())
        throw Error(DOCUMENT_HELD);
    if (!meta || !meta->body)
        throw Error(QStringLiteral("Не найден body"));
    if (progress)
        progress->step(30, 100, QStringLiteral("Сборка библиотеки…"));
    BodyBytes body_bytes;
    QByteArray bytes = _build_xml_bytes_for(meta->body, meta->stg_context, meta->xml_size, &body_bytes);
    const qsizetype written_size = bytes.size();
    // The new baseline is what was written, not a second writing of the body.
    const BodyBaseline baseline = _document_body_baseline(*meta->body, bytes, body_bytes);
    if (progress)
        progress->step(60, 100, meta->is_libx ? QStringLiteral("Запись в библиотеку…") : QStringLiteral("Запись файла…"));
    ArchiveRewriteReport report;
    QHash<QString, QString> not_restaged;
    std::optional<DiskSignature> written;
    if (meta->is_libx) {
        not_restaged = restage_lost_placeholders();
        LibrarySaveState state = save_state();
        report = _update_xml_in_libx_with_meta(*meta, std::move(bytes), archive_record(meta->path), state);
        written = meta->_disk_signature;  // the rewrite recorded the file it wrote
    } else {
        // Only into the file the library was opened from, and recorded as the file written.
        DiskSignature put;
        _atomic_write_library_bytes(meta->path, bytes, SaveOrigin{meta->_disk_signature, &put});
        written = put;
    }
    _set_source_baseline(*meta, meta->body, baseline);
    if (written)
        meta->_disk_signature = written;
    meta->xml_size = written_size;
    return follow_save(std::move(report), meta->path, not_restaged);
}

ArchiveRewriteReport LibraryWorkspace::follow_save(ArchiveRewriteReport report, const QString& library_path,
                                                   const QHash<QString, QString>& not_restaged) {
    // A staged file that could not be made again keeps its bytes here: its change stays queued, and
    // the next save tries it again.
    for (UnwrittenPending& left_out : report.unwritten_pending)
        if (const auto it = not_restaged.constFind(left_out.local_path); it != not_restaged.constEnd()) {
            left_out.loss = PendingLoss::NotStagedAgain;
            left_out.reason = *it;
            pending_.append({left_out.local_path, left_out.archive_path, library_path});
        }
    // The archive holds what its staged files held.
    remove_unneeded_staging_files();
    if (report.new_elem_marks_cleared)
        rebuild_element_index();
    return report;
}

} // namespace kolmo
