#pragma once
// What the paste step's file work shares; internal to src/undo.
#include "files/held_folder.h"
#include "library/zip_reader.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace kolmo {

// Paths compare as the platform's file system compares them.
#ifdef Q_OS_WIN
inline constexpr Qt::CaseSensitivity PLATFORM_PATH_CASE = Qt::CaseInsensitive;
#else
inline constexpr Qt::CaseSensitivity PLATFORM_PATH_CASE = Qt::CaseSensitive;
#endif

// The key under which an archive name and a file are the same asset: the normalised name in
// lower case. Throws the normalisation error.
QString paste_asset_key(const QString& name);

// The folder library's Content folder beside the library file (its existing one in any letter case,
// else "Content"), absolute and clean.
QString paste_content_root(const QString& target_path);

// The asset's file below the folder library's Content folder: existing components taken in the
// letter case they have on disk, confined to that folder, also once links are followed (a Content
// folder that is a link, or a link inside it that leads out, is refused). Throws the normalisation
// error or "Файл выходит за пределы папки Content".
QString paste_disk_asset_path(const QString& target_path, const QString& archive_name);

// Whether path is root or lies below it, component by component.
bool path_within(const QString& root, const QString& path);

// One reading of the target archive, shared by the checks and the rewrite of one undo or redo, so
// the directory of a large archive is read and its names keyed once. Each part is taken on first
// use; a failure throws.
class PasteArchiveRead {
public:
    explicit PasteArchiveRead(QString path) : path_(std::move(path)) {}
    zip::ZipReader& reader();
    // The asset key of every entry, in directory order, and the set of them; kept with the directory.
    const QList<QString>& keys();
    const QSet<QString>& key_set();
    // What the check found, kept for the second check of the same reading.
    std::optional<QHash<QString, QByteArray>> current;
    // Lets the archive go, before it is replaced.
    void close() { reader_.reset(); }
    // Which file was read (its path's link chain followed once, at the first reading): a rewrite
    // replaces only this very file.
    const std::optional<FileIdentity>& identity() const { return identity_; }

private:
    QString path_;
    struct Keys;
    const Keys& asset_keys();

    std::unique_ptr<zip::ZipReader> reader_;
    std::optional<FileIdentity> identity_;
    std::shared_ptr<const zip::ZipDirectory> directory_;   // outlives close(): the keys belong to it
};

} // namespace kolmo
