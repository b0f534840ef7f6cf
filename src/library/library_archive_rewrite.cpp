/*
 * Saves a library by writing a complete new archive to a temporary file and then putting it in
 * place of the old one. The two entry points at the end each fill a plan with the document, names
 * and comment to use, and one class carries it out. Old entries are copied first in their
 * compressed form, then the library document is added, then the pending files. Sets of normalised
 * names shared by these steps decide what is skipped, replaced or brought back. The pending list
 * and the new-element marks are cleared after the replacement has succeeded, so a failed save can
 * be repeated.
 */
#include "library/library_archive_rewrite.h"

#include "app/constants.h"
#include "app/error.h"
#include "app/text.h"
#include "files/file_errors.h"
#include "files/file_failure_text.h"
#include "library/console.h"
#include "library/content_references.h"
#include "library/deflate_blocks.h"
#include "library/library_xml_bytes.h"
#include "library/pending_file_read.h"
#include "library/safe_replace.h"
#include "library/save_baseline.h"
#include "library/zip_carry.h"
#include "library/zip_directory_cache.h"
#include "library/zip_reader.h"
#include "library/zip_writer.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <functional>

namespace kolmo {

namespace {

// The differences between the two forms of the rewrite.
struct RewriteStyle {
    bool meta = false;  // the source-meta form: "[Save meta] " lines, no orphan, per-file or total lines
    QString pending_prefix() const { return meta ? QStringLiteral("[Save meta] ") : QStringLiteral("[Save] "); }
};

struct RewritePlan {
    QString libx_path;
    // Called once, after the old file has been opened. The meta form moves its bytes out, so a
    // second call could not be relied on for the document.
    std::function<QByteArray()> document;
    QSet<QString> references;
    QString target_name;  // empty: chosen from the old archive
    FilenameCorrections corrections;
    std::function<QByteArray(const QByteArray& old_comment)> comment;
    RewriteStyle style;
    std::optional<DiskSignature> opened;  // the meta form: the file the library was opened from
};

// Names that differ in case or slash direction share one key: "Content\A.png" and "content/a.png"
// both give "content/a.png".
QString name_key(const QString& name) {
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return lower(n);
}

bool is_library_xml_name(const QString& name) {
    const QString l = name.toLower();
    return l.endsWith(u".xml") || l.endsWith(u".stg");
}

// Without a recorded name: the first XML/STG entry that is not "[Content_Types].xml", which the
// library document must never replace.
QString chosen_target_name(const QList<zip::EntryInfo>& entries) {
    for (const auto& e : entries)
        if (is_library_xml_name(e.name) && e.name != u"[Content_Types].xml")
            return e.name;
    return QStringLiteral("Library.xml");
}

ZipWriteRecord new_record(const QString& name) {
    ZipWriteRecord r;
    r.name = name;
    return r;
}

// A missing comment and an empty one come out alike, so callers need to test for emptiness alone.
QByteArray or_default(const std::optional<QByteArray>& c) {
    return c && !c->isEmpty() ? *c : QByteArray();
}

// Good for one run: the sets and the report fill up as it goes and are not reset. The plan and the
// state are held by reference and must outlive it.
class ArchiveRewrite {
public:
    ArchiveRewrite(const RewritePlan& plan, LibrarySaveState& state) : plan_(plan), state_(state) {}

    ArchiveRewriteReport run() {
        DiskSignature written;
        // origin carries the address of written, which is read after the replacement, so both must
        // live through the whole of run.
        const SaveOrigin origin{plan_.opened, &written};
        const std::unique_ptr<ReplacingWrite> write = _create_library_temp_file(plan_.libx_path, ARCHIVE_TEMP_INFIX, origin);
        try {
            QFile& device = write->temp().device();
            write_archive(*write, device);
            // Buffered bytes may fail to reach the file until this point, so the flush has to
            // succeed before the old archive is replaced.
            if (!device.flush())
                throw os_error_of(device);
            write->step_done(WriteStep::TempWritten);
        } catch (const FileError& e) {
            throw Error(_save_failure_text(plan_.libx_path, e));
        }
        // The state changes below depend on this call returning. If it throws, the pending files
        // and new-element marks are still there for the next attempt.
        _safe_replace_library_file(*write, plan_.libx_path, origin);
        _refresh_source_disk_signature_for_path(state_.sources, plan_.libx_path, written);
        _drop_pending_files_of(state_.pending_libx_files, plan_.libx_path);
        if (!state_.new_elem_ids.isEmpty()) {
            state_.new_elem_ids.clear();
            report_.new_elem_marks_cleared = true;
        }
        return report_;
    }

private:
    void write_archive(const ReplacingWrite& write, QIODevice& device) {
        // The entries are copied from the very file the write replaces, not from wherever the
        // library's path leads by now.
        if (!write.noted())
            throw Error(_missing_file_text(plan_.libx_path));
        // Stays open to the end of this function, since old entries are still read while pending
        // files are being added.
        const HeldFile old = write.open_target();
        QByteArray document = plan_.document();
        // Deflated on threads of its own while the other entries are copied.
        std::optional<BackgroundDeflate> deflating(std::in_place, document);
        // The directory the opening or the last save read, unless the file changed since.
        auto opened = zip::open_archive(old);
        if (!opened)
            throw Error(opened.error());
        reader_ = opened->get();
        ZipWriter writer(device);
        // reader_ and writer_ point at objects local to this function, so carry, unwritten and
        // add_pending may run only while it is active.
        writer_ = &writer;
        const auto& entries = reader_->entries();
        const QString target = plan_.target_name.isEmpty() ? chosen_target_name(entries) : plan_.target_name;

        for (const auto& p : state_.pending_libx_files)
            if (_pending_belongs_to(p, plan_.libx_path))
                own_pending_.append(p);
        // Removals, which have an empty local path, are included too, so their old entries are
        // held back in the loop below.
        QSet<QString> pending_keys;
        for (const auto& p : own_pending_)
            pending_keys.insert(name_key(p.archive_path));

        std::optional<qsizetype> reused_xml;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const zip::EntryInfo& e = entries[i];
            const QString repaired = plan_.corrections.value(e.name, e.name);
            // Either name may match, and each match is left out so that the archive gets a single
            // library document. If several match, the last one supplies the record that is carried
            // over.
            if (e.name == target || repaired == target) {
                reused_xml = i;
                continue;
            }
            const QString key = name_key(repaired);
            // Of old entries with the same key, the first one copied wins.
            if (written_.contains(key))
                continue;
            // The prefix has 8 characters, so "content/a.png" is looked up as "a.png". This test
            // comes before the pending one: an unreferenced old entry is dropped for good and
            // cannot come back if its pending file fails.
            if (key.startsWith(u"content/") && !_content_entry_in_use(key.mid(8), plan_.references)) {
                if (!plan_.style.meta)
                    console_line(QStringLiteral("[Save] Orphan удалён: ") + key.mid(8));
                continue;
            }
            if (pending_keys.contains(key)) {
                console_line(QStringLiteral("[Save] Пропуск (есть pending замена): ") + repaired);
                // A later old entry with the same key overwrites the index, so that one would be
                // restored.
                replaced_.insert(key, i);  // comes back if its pending file cannot be written
                continue;
            }
            carry(i, repaired, key);
        }

        ZipWriteRecord xml = new_record(target);
        if (reused_xml) {
            xml = _carried_zip_record(entries[*reused_xml], target, false);
            // The document is written either stored (0) or deflated (8); a record carried over
            // with another method, such as 12, is switched to 8.
            if (xml.method != 0 && xml.method != 8)
                xml.method = 8;
        }
        // The compressed bytes no longer tell the original length, so it is passed along. For a
        // stored document the background result goes unused.
        if (xml.method == 8)
            writer.add_deflated(xml, deflating->take(), quint64(document.size()));
        else
            writer.add(xml, document);
        // The compressor is ended before the bytes it was given are let go, and both are released
        // before pending files are read into memory.
        deflating.reset();
        document = QByteArray();
        // A pending file under the document's own name is now skipped as a duplicate instead of
        // adding a second entry.
        written_.insert(name_key(target));

        add_pending();
        // Closing comes last because a ZIP archive ends with its directory and comment, which must
        // follow every entry.
        writer.close(plan_.comment(reader_->comment()));
        writer_ = nullptr;
    }

    // Copies an entry without unpacking it, so its checksum and original size are taken from the
    // old directory. The index refers to the reader's entry list.
    void carry(qsizetype index, const QString& repaired, const QString& key) {
        const zip::EntryInfo& e = reader_->entries()[index];
        auto raw = reader_->read_raw(index);
        // An unreadable old entry stops the save before anything is replaced, rather than being
        // silently lost.
        if (!raw)
            throw Error(QStringLiteral("Не удалось сохранить библиотеку %1. ").arg(QDir::toNativeSeparators(plan_.libx_path)) +
                        raw.error());
        writer_->add_raw(_carried_zip_record(e, repaired, repaired != e.name), *raw, e.crc, e.uncompressed_size);
        written_.insert(key);
    }

    // Records a pending file that could not be added and, when an old entry was held back for it,
    // writes that entry after all. An empty error suppresses the console line but not the report.
    void unwritten(UnwrittenPending left_out, const QString& key, const QString& error) {
        const QString prefix = plan_.style.pending_prefix();
        const QString& archive_path = left_out.archive_path;
        if (!error.isEmpty())
            console_line(plan_.style.meta ? prefix + QStringLiteral("Ошибка записи pending: ") + archive_path +
                                                QStringLiteral(" -> ") + error
                                          : prefix + QStringLiteral("Ошибка добавления ") + archive_path +
                                                QStringLiteral(": ") + error);
        // Must be read before the restore below takes the key out of replaced_.
        left_out.old_kept = replaced_.contains(key);
        report_.unwritten_pending.append(std::move(left_out));
        if (auto it = replaced_.constFind(key); it != replaced_.constEnd()) {
            // Copied out first, because removing the key invalidates the iterator.
            const qsizetype index = it.value();
            replaced_.remove(key);
            const QString repaired = plan_.corrections.value(reader_->entries()[index].name, reader_->entries()[index].name);
            // This also marks the key as written, so a second pending file for the same name is
            // then skipped as a duplicate and the old entry stands.
            carry(index, repaired, key);
            console_line(prefix + QStringLiteral("Оставлена прежняя запись: ") + repaired);
        }
    }

    void add_pending() {
        const QString prefix = plan_.style.pending_prefix();
        if (plan_.style.meta && own_pending_.isEmpty())
            return;
        console_line(prefix + QStringLiteral("pending_libx_files: %1 файлов").arg(own_pending_.size()));
        int added = 0;
        for (const auto& p : own_pending_) {
            if (!plan_.style.meta)
                console_line(prefix + QStringLiteral("Обработка: ") + p.local_path + QStringLiteral(" -> ") + p.archive_path);
            const QString key = name_key(p.archive_path);
            // The first pending file actually written wins. One that failed with no old entry to
            // restore leaves its key free, so a later one for the same name can still be added.
            if (written_.contains(key)) {
                console_line(prefix + QStringLiteral("Пропуск дубликата pending: ") + p.archive_path);
                continue;
            }
            if (p.local_path.isEmpty()) {
                // The model was taken away: its old entry stays out of the archive.
                replaced_.remove(key);
                // The key is not marked as written, so a later pending file may still fill this
                // name; should that one fail, there is no old entry left to restore.
                continue;
            }
            const auto name = _checked_pending_archive_path(p.archive_path);
            if (!name) {
                unwritten({p.archive_path, PendingLoss::Unreadable, name.error(), p.local_path}, key, name.error());
                continue;
            }
            // The whole file is read before the writer is touched, so a failed read leaves no
            // partial entry in the archive.
            const auto data = _read_pending_file(p);
            if (!data) {
                unwritten({p.archive_path, data.error().loss, data.error().reason, p.local_path}, key, data.error().text);
                continue;
            }
            writer_->add(new_record(*name), *data);
            replaced_.remove(key);
            written_.insert(key);
            ++added;
            console_line(prefix + QStringLiteral("Добавлен файл: ") + p.archive_path);
        }
        if (added > 0 && !plan_.style.meta)
            console_line(QStringLiteral("[Save] Добавлено файлов в архив: %1").arg(added));
    }

    const RewritePlan& plan_;
    LibrarySaveState& state_;
    zip::ZipReader* reader_ = nullptr;
    ZipWriter* writer_ = nullptr;
    // Keys already in the new archive, from old entries, the document and pending files alike.
    QSet<QString> written_;
    // Key to index of an old entry held back for a pending file. It leaves this map once that file
    // is written, removed or given up.
    QHash<QString, qsizetype> replaced_;
    // A copy of this library's share of the pending list, in its original order; the shared list
    // stays whole until the replacement is done.
    PendingArchiveFiles own_pending_;
    ArchiveRewriteReport report_;
};

} // namespace

ArchiveRewriteReport _update_xml_in_libx(const QString& libx_path, const QList<xml::ElementPtr>& bodies,
                                         const xml::ElementPtr& stg_context, const OpenedArchiveRecord& opened,
                                         LibrarySaveState& state, const std::optional<DiskSignature>& opened_file) {
    RewritePlan plan;
    plan.libx_path = libx_path;
    plan.opened = opened_file;
    // Captures by reference are fine here, as the plan is used up before this function returns.
    // The body ranges in where describe exactly these bytes, so the signatures are taken before
    // the document is handed on.
    plan.document = [&] {
        QList<BodyBytes> where;
        QByteArray document = _build_xml_bytes(bodies, stg_context, &where, _recorded_xml_size(state.sources, bodies));
        _keep_written_body_signatures(state.sources, bodies, document, where);
        return document;
    };
    plan.references = _collect_used_content_files(bodies);
    plan.target_name = opened.original_xml_name;
    plan.corrections = opened.filename_corrections;
    // The comment found in the old archive wins, then the one recorded at opening, then the
    // default.
    plan.comment = [&](const QByteArray& old_comment) {
        if (!old_comment.isEmpty())
            return old_comment;
        const QByteArray recorded = or_default(opened.zip_comment);
        return recorded.isEmpty() ? DEFAULT_LIBX_COMMENT : recorded;
    };
    return ArchiveRewrite(plan, state).run();
}

ArchiveRewriteReport _update_xml_in_libx_with_meta(const SourceMeta& meta, QByteArray xml_bytes,
                                                   const OpenedArchiveRecord& opened, LibrarySaveState& state) {
    RewritePlan plan;
    plan.libx_path = meta.path;
    plan.document = [&] { return std::move(xml_bytes); };
    plan.references = _collect_used_content_files({meta.body});
    // The source's own record of the name comes first; if both are empty, the name is chosen from
    // the old archive.
    plan.target_name = meta.original_xml_name.isEmpty() ? opened.original_xml_name : meta.original_xml_name;
    plan.corrections = meta.filename_corrections;
    // Unlike the other form, this one ignores the old archive's comment: the source's own comes
    // first, then the one recorded at opening, then the default.
    plan.comment = [&](const QByteArray&) {
        QByteArray c = or_default(meta.zip_comment);
        if (c.isEmpty())
            c = or_default(opened.zip_comment);
        return c.isEmpty() ? DEFAULT_LIBX_COMMENT : c;
    };
    plan.style.meta = true;
    plan.opened = meta._disk_signature;
    return ArchiveRewrite(plan, state).run();
}

} // namespace kolmo
