/*
 * Copies a library into a backup folder of its own and thins out the older copies there. The
 * folder's name comes from the library's path alone, so each backup of one path lands beside the
 * earlier ones, which pruning relies on. _create_library_backup opens that folder, copies through
 * a fresh descriptor, carries over mode and times, compares sizes and only then prunes. Its
 * handlers turn file errors into an Error with text for the user, while
 * _open_library_backups_folder returns its text as the unexpected value.
 */
#include "files/library_backups.h"

#include "app/text.h"
#include "files/file_errors.h"
#include "files/file_failure_text.h"
#include "files/file_platform.h"
#include "files/path_walk.h"
#include "files/service_folder.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <vector>

namespace kolmo {

namespace {

// UTF-8 in which an unpaired surrogate (possible in a Windows file name) takes its 3-byte form.
QByteArray utf8_surrogates_passed(QStringView s) {
    // A lone surrogate keeps a byte form of its own, so names that differ only there give
    // different bytes to hash.
    QByteArray out;
    out.reserve(s.size() * 2);
    for (qsizetype i = 0; i < s.size(); ++i) {
        char32_t c = s[i].unicode();
        // A valid pair becomes one code point and uses up both units: D83D DE00 is U+1F600,
        // written F0 9F 98 80. A lone D800 falls through to the three-byte branch as ED A0 80.
        if (QChar::isHighSurrogate(c) && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(char16_t(c), s[i + 1].unicode());
            ++i;
        }
        if (c < 0x80) {
            out.append(char(c));
        } else if (c < 0x800) {
            out.append(char(0xC0 | (c >> 6)));
            out.append(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.append(char(0xE0 | (c >> 12)));
            out.append(char(0x80 | ((c >> 6) & 0x3F)));
            out.append(char(0x80 | (c & 0x3F)));
        } else {
            out.append(char(0xF0 | (c >> 18)));
            out.append(char(0x80 | ((c >> 12) & 0x3F)));
            out.append(char(0x80 | ((c >> 6) & 0x3F)));
            out.append(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

QString last_component(const QString& path) {
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Without a separator lastIndexOf gives -1, so mid(0) returns the whole text; a trailing
    // separator gives an empty name.
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

// A whole run of other characters becomes one underscore: "my lib #1.db" turns into "my_lib_1.db".
// Different names can meet in one result; the digest in the folder's name tells them apart.
QString safe_name(const QString& file_name) {
    static const QRegularExpression unsafe(QStringLiteral("[^\\p{L}\\p{N}_.()\\-]+"));
    QString out = file_name;
    out.replace(unsafe, QStringLiteral("_"));
    return out;
}

QString backup_stamp() {
    // One clock reading serves both parts, so the seconds and the fraction belong together. The
    // fraction is padded to six digits: 42 microseconds give "000042".
    const auto now = std::chrono::system_clock::now();
    const qint64 us = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(us / 1000);
    return local.toString(QStringLiteral("yyyyMMdd_HHmmss_")) + QStringLiteral("%1").arg(us % 1000000, 6, 10, QLatin1Char('0'));
}

// Keeps the newest entries whose names end in file_name. Links, folders and entries with an
// unreadable status are neither counted nor removed.
void prune_backups(const HeldFolder& folder, const QString& file_name, int keep) {
    struct Entry {
        QString name;
        FileIdentity identity;
        qint64 mtime_ns;
    };
    std::vector<Entry> entries;
    for (const QString& name : folder.names()) {
        if (!name.endsWith(file_name, Qt::CaseSensitive))
            continue;
        try {
            const std::optional<HeldStatus> st = folder.status_of(name);
            if (st && st->file.regular && !st->link)
                entries.push_back({name, st->identity, st->file.mtime_ns});
        } catch (const OsError&) {
        }
    }
    // The times compared are those take_times gave the copies, that is, the library's own
    // modification times. Equal times keep the order names() returned.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.mtime_ns > b.mtime_ns; });
    // At least one backup stays even when keep is zero or negative. With keep 3 and five entries,
    // indexes 3 and 4 go.
    for (size_t i = size_t(std::max(1, keep)); i < entries.size(); ++i)
        folder.remove_if_same(entries[i].name, entries[i].identity);  // one that cannot go stays until the next backup
}

} // namespace

QString _normalized_library_path(const QString& path) {
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    p = QDir::cleanPath(QDir::current().absoluteFilePath(p));
    p.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return lower(p);
}

QString _library_backups_root() {
    return QDir::toNativeSeparators(QDir(_local_app_data_root()).filePath(QStringLiteral("LibraryBackups")));
}

QString _library_backup_directory(const QString& path) {
    // The first 16 hex digits, 64 bits of the hash, are enough to part libraries of the same name
    // in different folders.
    const QByteArray digest =
        QCryptographicHash::hash(utf8_surrogates_passed(_normalized_library_path(path)), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    return QDir::toNativeSeparators(QDir(_library_backups_root())
                                        .filePath(safe_name(last_component(path)) + QLatin1Char('_') +
                                                  QString::fromLatin1(digest)));
}

QString _create_library_backup(const QString& path, const HeldFile& source, int keep) {
    // Taken before the copy starts, so mode and time are those the library had then.
    const HeldStatus original = source.status();
    const QString folder_path = _library_backup_directory(path);
    std::optional<HeldFolder> folder;
    try {
        folder.emplace(walked_folder(folder_path, true));
    } catch (const OsError& e) {
        throw Error(_backup_failure_text(path, folder_path, e));
    } catch (const PathRefusedError& e) {
        throw Error(QStringLiteral("Не удалось создать резервную копию библиотеки %1 в папке %2: %3")
                        .arg(QDir::toNativeSeparators(path), folder_path, e.message()));
    }
    const QString file_name = last_component(path);
    const QString name = backup_stamp() + QLatin1Char('_') + file_name;
    const QString backup = QDir::toNativeSeparators(folder->file_path(name));
    std::optional<HeldFile> copy;
    try {
        QFile from;
        // The new descriptor has a position of its own, so reading starts at the beginning and
        // source's device stays where it was. A failed reopen gives -1, which open_descriptor
        // turns into false.
        if (!open_descriptor(from, source.reopener()(), QIODevice::ReadOnly))
            throw os_error_of(from);
        // Only the user can read the copy while it fills; take_mode gives it the library's
        // permissions once the content is written.
        copy.emplace(HeldFile::create_new(*folder, name, 0600));
        copy_device(from, copy->device());
        copy->take_mode(original);
        // Last of the steps, since it flushes the device before setting the time. The size check
        // below needs that flush too: buffered bytes would be missing from the count.
        copy->take_times(original.file.mtime_ns);
    } catch (const OsError& e) {
        // A part copy is no backup and must not push out a whole one.
        if (copy)
            folder->remove_if_same(name, copy->identity());
        throw Error(_backup_failure_text(path, folder_path, e));
    }
    // source is asked again here, so a library that grew or shrank during the copy is noticed as
    // well.
    if (copy->status().file.size != source.status().file.size) {
        folder->remove_if_same(name, copy->identity());
        throw Error(QStringLiteral("Размер резервной копии не совпал с оригиналом"));
    }
    copy.reset();
    // Reached only with a copy that passed the size check, so a failed backup costs no older one.
    prune_backups(*folder, file_name, keep);
    return backup;
}

std::expected<void, QString> _open_library_backups_folder() {
    const QString root = _library_backups_root();
    const QString failure = QStringLiteral("Не удалось открыть папку:\n") + root;
    try {
        // Called for its effect and its errors; the folder it returns is dropped at once.
        walked_folder(root, true);
    } catch (const FileError&) {
        return std::unexpected(failure);
    }
    // True means the request was handed to the desktop, not that a window has opened.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(root)))
        return std::unexpected(failure);
    return {};
}

} // namespace kolmo
