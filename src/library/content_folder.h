#pragma once
#include "files/held_folder.h"
#include "files/new_file_write.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kolmo {

// The writes below a folder library's Content folder, and the reads of its model files. Each walks
// from the folder holding Content: the one held since the library was opened where there is one
// (SourceMeta::_library_folder), else the one its path walks to; then one folder at a time, each
// taken from the one before it and never through a link; a write makes the missing folders on the
// way. A link, or anything but a folder, on the way at any step refuses the write or the read with a
// text that names the file, so nothing is written outside Content, nor read from outside it,
// whatever another user lays in it meanwhile. A write's texts tell the file not changed; a read's
// tell it not read: "Не удалось прочитать файл «<path>»: нет доступа: <the folder that may not be
// searched> (<system text>)", "Файл «<path>» не прочитан: под его именем стоит ссылка." and so on.
// A path is given below content as written; a folder on its way that is a link to another folder of
// Content (when the path is planned) is taken where it leads.
class ContentFolder {
public:
    explicit ContentFolder(QString content, std::optional<HeldFolder> library_folder = std::nullopt)
        : content_(std::move(content)), library_folder_(std::move(library_folder)) {}

    // Creates the file as a new one, never over anything there (see create_new_file).
    void create_file(const QString& path, const QByteArray& data,
                     const std::optional<FileStamp>& stamp = std::nullopt) const;
    // Gives the file the bytes: a missing one created, an existing one replaced whole. Anything but a
    // file under its name (a link included) is refused.
    void write_file(const QString& path, const QByteArray& data) const;
    // Removes the file; false when no file is there (anything else under its name is left alone).
    bool remove_file(const QString& path) const;
    // Whether a file stands at path.
    bool holds_file(const QString& path) const;
    // The whole file at path, read through the same walk as the writes and bounded as a model file;
    // nothing when no file is there (a folder under its name neither is one). A link under its name
    // is refused, told as a link.
    std::optional<QByteArray> read_file(const QString& path) const;
    // Removes the folders on the file's way that are empty, deepest first, up to Content (kept).
    void remove_empty_folders(const QString& path) const;

private:
    // What a walk is for: a write that makes the missing folders, a removal or look that makes none
    // (told as the writes tell theirs), or a read, whose failures are told as a read's.
    enum class Walk { Make, Find, Read };
    struct Place;
    std::optional<Place> walk(const QString& path, Walk walk_for) const;
    std::optional<Place> walk(const QString& path, const QStringList& parts, Walk walk_for) const;

    QString content_;
    std::optional<HeldFolder> library_folder_;
};

// Tests only: called before each step of a write or a read below Content, where a test lays what
// another user could lay there meanwhile; nothing is called when it is empty.
void _set_content_step_hook(std::function<void()> hook);

} // namespace kolmo
