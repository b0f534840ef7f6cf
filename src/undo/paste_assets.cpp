// The paste batch's files: their names, where they live, what the target holds now, and the
// safety rule every undo and redo of them passes first.
#include "undo/paste_elements_command.h"

#include "app/error.h"
#include "app/parallel_ranges.h"
#include "app/text.h"
#include "files/file_errors.h"
#include "files/held_folder.h"
#include "library/content_reach.h"
#include "library/library_path_resolver.h"
#include "library/model_entry_read.h"
#include "library/save_target.h"
#include "library/zip_directory_cache.h"
#include "undo/paste_assets_internal.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <memory>
#include <vector>

namespace kolmo {

// Splits on either slash and drops empty and "." parts, so "a\.\b//c.txt" becomes "a/b/c.txt" and
// a leading slash disappears. A ".." part throws instead of being resolved, and so does a name
// with no parts left, such as "./". Letter case is kept; paste_asset_key lowers it for comparison.
QString PasteElementsCommand::_normalise_asset_name(const QString& name) {
    QString text = name;
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList parts;
    for (const QString& part : text.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String(".."))
            throw Error(PASTE_BAD_ASSET_NAME);
        parts.append(part);
    }
    if (parts.isEmpty())
        throw Error(PASTE_BAD_ASSET_NAME);
    return parts.join(QLatin1Char('/'));
}

QString paste_asset_key(const QString& name) { return lower(PasteElementsCommand::_normalise_asset_name(name)); }

QString paste_content_root(const QString& target_path) {
    const QString folder = QFileInfo(target_path).absolutePath();
    return QDir::cleanPath(find_content_folder(folder).value_or(folder + QStringLiteral("/Content")));
}

// Whole components are compared because a plain text prefix would let "/lib/Content2" pass as
// lying below "/lib/Content". A path with fewer components than the root can't be inside it, and
// that test also keeps the loop within bounds.
bool path_within(const QString& root, const QString& path) {
    const QStringList root_parts = QDir::cleanPath(root).split(QLatin1Char('/'));
    const QStringList parts = QDir::cleanPath(path).split(QLatin1Char('/'));
    if (parts.size() < root_parts.size())
        return false;
    for (qsizetype i = 0; i < root_parts.size(); ++i)
        if (QString::compare(root_parts[i], parts[i], PLATFORM_PATH_CASE) != 0)
            return false;
    return true;
}

QString PasteElementsCommand::_disk_asset_path(const QString& archive_name) const {
    return paste_disk_asset_path(target_path_, archive_name);
}

QString paste_disk_asset_path(const QString& target_path, const QString& archive_name) {
    QString name = PasteElementsCommand::_normalise_asset_name(archive_name);
    // The root already ends in the Content folder, so a leading "content/" in any case is cut by
    // its 8 characters: "Content/Models/a.bin" becomes "Models/a.bin". The key from
    // paste_asset_key keeps that prefix.
    if (name.startsWith(QLatin1String("content/"), Qt::CaseInsensitive))
        name = name.mid(8);
    const QString root = paste_content_root(target_path);
    // Components that exist under another letter case are taken as they are on disk, as the paste
    // itself found them.
    const std::optional<QString> path = resolve_library_path(root, name);
    if (!path)
        throw Error(PASTE_ASSET_OUTSIDE_CONTENT);
    const QString full = QDir::cleanPath(QFileInfo(*path).absoluteFilePath());
    // path_within sees only the text of the path, and a link below the root would pass it, so
    // content_write_reach must also answer Inside.
    if (!path_within(root, full) || content_write_reach(root, full) != ContentReach::Inside)
        throw Error(PASTE_ASSET_OUTSIDE_CONTENT);
    return full;
}

// Opens the archive on first use and returns the same reader afterwards. Throws when the archive
// can't be opened, leaving reader_ empty so that a later call tries again.
zip::ZipReader& PasteArchiveRead::reader() {
    if (!reader_) {
        const std::expected<WalkedEntry, QString> target = _replacing_write_target(path_);
        std::optional<HeldFile> held;
        try {
            if (target)
                held.emplace(HeldFile::open_existing(target->folder, target->name));
        } catch (const OsError&) {
        }
        // What cannot be held open is reported as the archive reader reports it.
        auto opened = held ? zip::open_archive(*held) : zip::open_archive(path_);
        if (!opened)
            throw Error(opened.error());
        // The identity comes from the held file, so it is set only when the archive was opened
        // through one.
        if (held)
            identity_ = held->identity();
        reader_ = std::move(*opened);
        directory_ = reader_->directory();
    }
    return *reader_;
}

struct PasteArchiveRead::Keys {
    QList<QString> in_order;
    QSet<QString> all;
};

// Key i belongs to directory entry i, and current_asset_data uses that index to read the entry, so
// no entry may be skipped here. One entry name that can't be normalised makes the whole call
// throw.
const PasteArchiveRead::Keys& PasteArchiveRead::asset_keys() {
    if (!directory_)
        reader();
    return directory_->memo<Keys>([](const QList<zip::EntryInfo>& entries) {
        Keys keys;
        keys.in_order.reserve(entries.size());
        for (const zip::EntryInfo& entry : entries)
            keys.in_order.append(paste_asset_key(entry.name));
        keys.all = QSet<QString>(keys.in_order.cbegin(), keys.in_order.cend());
        return keys;
    });
}

const QList<QString>& PasteArchiveRead::keys() { return asset_keys().in_order; }

const QSet<QString>& PasteArchiveRead::key_set() { return asset_keys().all; }

namespace {

// Entries enough that a range of them is unpacked faster on a thread of its own, through a reader
// of its own, than the thread is started and the archive opened again.
constexpr size_t kLeastEntriesPerThread = 512;

// The unpacked bytes of those entries, in their order, read on a few threads; the first failure
// in that order is thrown.
std::vector<QByteArray> read_entries(PasteArchiveRead& archive, const QList<qsizetype>& entries) {
    std::vector<QByteArray> out(size_t(entries.size()));
    // Fetched before the work is split, because reader() fills members on first use. The range
    // starting at 0 uses this reader; each other range opens its own from the same path and the
    // directory already read.
    zip::ZipReader& first = archive.reader();
    for_each_range(out.size(), kLeastEntriesPerThread, [&](size_t begin, size_t end) {
        std::unique_ptr<zip::ZipReader> own;
        if (begin != 0) {
            auto opened = zip::ZipReader::open(first.path(), first.directory());
            if (!opened)
                throw Error(opened.error());
            own = std::move(*opened);
        }
        zip::ZipReader& reader = own ? *own : first;
        for (size_t k = begin; k < end; ++k) {
            auto data = read_model_entry(reader, entries[qsizetype(k)]);
            if (!data)
                throw Error(data.error().text);
            out[k] = std::move(*data);
        }
    });
    return out;
}

} // namespace

QHash<QString, QByteArray> PasteElementsCommand::_current_asset_data() const {
    PasteArchiveRead archive(target_path_);
    return current_asset_data(archive);
}

// Maps asset keys to the bytes the target holds now, limited to this paste's assets. An asset the
// target lacks gets no key, which is how assets_are_safe tells "absent" from "different".
QHash<QString, QByteArray> PasteElementsCommand::current_asset_data(PasteArchiveRead& archive) const {
    QHash<QString, QByteArray> current;
    if (assets_.isEmpty() || target_path_.isEmpty())
        return current;
    if (target_is_libx_) {
        // The result is stored in the archive object, so a second call with it unpacks nothing
        // again.
        if (archive.current)
            return *archive.current;
        QSet<QString> wanted;
        for (const PasteAsset& asset : assets_)
            wanted.insert(paste_asset_key(asset.name));
        const QList<QString>& keys = archive.keys();
        // With keys a, b, a and only a wanted, this list ends up as just index 0.
        QList<qsizetype> read;   // the first entry of a name is the one compared
        QSet<QString> found;
        for (qsizetype i = 0; i < keys.size(); ++i)
            if (wanted.contains(keys[i]) && !found.contains(keys[i])) {
                found.insert(keys[i]);
                read.append(i);
            }
        const std::vector<QByteArray> data = read_entries(archive, read);
        for (qsizetype k = 0; k < read.size(); ++k)
            current.insert(keys[read[k]], data[size_t(k)]);
        archive.current = current;
        return current;
    }
    for (const PasteAsset& asset : assets_) {
        const QString path = _disk_asset_path(asset.name);
        if (!QFileInfo(path).isFile())
            continue;
        current.insert(paste_asset_key(asset.name), model_file_bytes(path));
    }
    return current;
}

bool PasteElementsCommand::_assets_are_safe() const {
    PasteArchiveRead archive(target_path_);
    return assets_are_safe(archive);
}

// An asset passes when the target lacks it or holds exactly the recorded bytes; one differing file
// fails the whole batch. Any exception counts as a failure too, so a target that can't be read is
// left alone.
bool PasteElementsCommand::assets_are_safe(PasteArchiveRead& archive) const {
    try {
        const QHash<QString, QByteArray> current = current_asset_data(archive);
        for (const PasteAsset& asset : assets_) {
            const auto it = current.constFind(paste_asset_key(asset.name));
            if (it != current.constEnd() && *it != asset.data)
                return false;
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool PasteElementsCommand::_set_assets_present(bool present) {
    PasteArchiveRead archive(target_path_);
    return set_assets_present(present, archive);
}

// A paste without files succeeds even with no target path. Otherwise the check comes before any
// write, whichever direction is asked for, so files changed since the paste are neither
// overwritten nor removed. The archive object is passed on to the rewrite with what the check has
// already read.
bool PasteElementsCommand::set_assets_present(bool present, PasteArchiveRead& archive) {
    if (assets_.isEmpty())
        return true;
    if (target_path_.isEmpty() || !assets_are_safe(archive))
        return false;
    return target_is_libx_ ? _rewrite_libx_assets(present, archive) : _set_disk_assets(present);
}

} // namespace kolmo
