// The paste batch's files in a library archive: the archive is rebuilt beside itself with the
// paste's entries left out or added, then validated, backed up and put in place atomically.
#include "undo/paste_asset_writes.h"
#include "undo/paste_elements_command.h"

#include "app/constants.h"
#include "app/error.h"
#include "app/parallel_ranges.h"
#include "files/file_errors.h"
#include "files/file_failure_text.h"
#include "library/deflate_blocks.h"
#include "library/entry_name_repair.h"
#include "library/safe_replace.h"
#include "library/zip_carry.h"
#include "library/zip_reader.h"
#include "library/zip_writer.h"
#include "undo/paste_assets_internal.h"
#include "undo/undo_context.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <functional>
#include <memory>
#include <vector>

namespace kolmo {

namespace {

// One asset per key, at the place of its first occurrence with the name and data of its last.
struct WantedAsset {
    QString key;
    QString name;
    QByteArray data;
};

QList<WantedAsset> wanted_assets(const QList<PasteAsset>& assets) {
    QList<WantedAsset> wanted;
    QHash<QString, qsizetype> at;
    for (const PasteAsset& asset : assets) {
        const QString name = PasteElementsCommand::_normalise_asset_name(asset.name);
        const QString key = paste_asset_key(name);
        if (const auto it = at.constFind(key); it != at.constEnd()) {
            wanted[*it].name = name;
            wanted[*it].data = asset.data;
        } else {
            at.insert(key, wanted.size());
            wanted.append({key, name, asset.data});
        }
    }
    return wanted;
}

// Assets are deflated on a few threads, as many at a time as this much data, then written in
// their order; a model file is small, so one thread deflates each.
constexpr qsizetype kDeflateBatchBytes = qsizetype(64) << 20;
constexpr size_t kLeastAssetsPerThread = 256;

void add_deflated(ZipWriter& writer, const QList<const WantedAsset*>& adding) {
    for (qsizetype begin = 0; begin < adding.size();) {
        qsizetype end = begin;
        for (qsizetype bytes = 0; end < adding.size() && (end == begin || bytes + adding[end]->data.size() <= kDeflateBatchBytes);)
            bytes += adding[end++]->data.size();
        std::vector<DeflatedBytes> deflated(size_t(end - begin));
        for_each_range(deflated.size(), kLeastAssetsPerThread, [&](size_t from, size_t to) {
            for (size_t i = from; i < to; ++i)
                deflated[i] = _deflate_in_blocks(adding[begin + qsizetype(i)]->data, DEFLATE_BLOCK_SIZE, 1);
        });
        for (qsizetype i = begin; i < end; ++i) {
            ZipWriteRecord record;
            record.name = adding[i]->name;
            record.method = 8;
            record.flags = zip::FLAG_UTF8;
            const DeflatedBytes& d = deflated[size_t(i - begin)];
            writer.add_raw(record, d.data, d.crc32, quint64(adding[i]->data.size()));
        }
        begin = end;
    }
}

// Every kept entry goes over with its compressed data unchanged. One stored without the UTF-8 flag
// is written under the name a load reads it by (its Cyrillic repair), so the rewrite does not end
// that repair.
void write_rewritten_archive(QIODevice& device, PasteArchiveRead& archive, const QList<WantedAsset>& wanted,
                             const QSet<QString>& existing, bool present, const QByteArray& fallback_comment = {}) {
    zip::ZipReader& reader = archive.reader();
    QSet<QString> wanted_keys;
    for (const WantedAsset& asset : wanted)
        wanted_keys.insert(asset.key);
    ZipWriter writer(device);
    FilenameCorrections corrections;
    const QList<zip::EntryInfo>& entries = reader.entries();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const zip::EntryInfo& entry = entries[i];
        if (!present && wanted_keys.contains(archive.keys()[i]))
            continue;
        auto raw = reader.read_raw(i);
        if (!raw)
            throw Error(raw.error());
        const QString name = repaired_entry_name(entry.name, entry.utf8(), corrections);
        writer.add_raw(_carried_zip_record(entry, name, name != entry.name), *raw, entry.crc, entry.uncompressed_size);
    }
    if (present) {
        QList<const WantedAsset*> adding;
        for (const WantedAsset& asset : wanted)
            if (!existing.contains(asset.key))
                adding.append(&asset);
        add_deflated(writer, adding);
    }
    const QByteArray& own = reader.comment();
    writer.close(!own.isEmpty() ? own : !fallback_comment.isEmpty() ? fallback_comment : DEFAULT_LIBX_COMMENT);
}

// Writes the rewritten archive into a temporary file beside the target and puts it over the very
// file the archive was read from; on any failure the temporary file goes and the error propagates.
void replace_through(PasteArchiveRead& archive, const QString& target_path, UndoContext* context,
                     const std::function<void(QIODevice&)>& write) {
    DiskSignature written;
    const SaveOrigin origin{std::nullopt, &written};
    const std::unique_ptr<ReplacingWrite> replacing = _create_library_temp_file(target_path, ARCHIVE_TEMP_INFIX, origin);
    try {
        if (!replacing->noted() || replacing->noted()->identity != archive.identity())
            throw SwappedFileError(_swapped_file_cause(replacing->target()));
        QFile& device = replacing->temp().device();
        write(device);
        if (!device.flush())
            throw os_error_of(device);
    } catch (const FileError& e) {
        throw Error(_save_failure_text(replacing->target(), e));
    }
    archive.close();
    _safe_replace_library_file(*replacing, target_path, origin);
    if (context)
        context->_refresh_source_disk_signature_for_path(target_path, written);
}

} // namespace

void _write_paste_assets_to_libx(const QString& target_path, const QList<PasteAsset>& assets,
                                 const QByteArray& fallback_comment, UndoContext* context) {
    if (assets.isEmpty())
        return;
    const QList<WantedAsset> wanted = wanted_assets(assets);
    PasteArchiveRead archive(target_path);
    archive.reader();   // an unreadable target fails before a temporary file exists
    replace_through(archive, target_path, context,
                    [&](QIODevice& device) { write_rewritten_archive(device, archive, wanted, {}, true, fallback_comment); });
}

bool PasteElementsCommand::_rewrite_libx_assets(bool present, PasteArchiveRead& archive) {
    try {
        const QList<WantedAsset> wanted = wanted_assets(assets_);
        const QSet<QString>& existing = archive.key_set();
        bool needs_change = false;
        for (const WantedAsset& asset : wanted)
            needs_change = needs_change || existing.contains(asset.key) != present;
        if (!needs_change)
            return true;   // only the directory was read; nothing is written or backed up

        replace_through(archive, target_path_, context_,
                        [&](QIODevice& device) { write_rewritten_archive(device, archive, wanted, existing, present); });
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace kolmo
