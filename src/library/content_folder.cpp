#include "library/content_folder.h"

#include "app/error.h"
#include "files/file_errors.h"
#include "files/file_failure_text.h"
#include "files/held_folder.h"
#include "files/model_file_read.h"
#include "files/path_walk.h"
#include "files/replacing_write.h"
#include "library/content_reach.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <vector>

namespace kolmo {

namespace {

std::function<void()>& step_hook() {
    static std::function<void()> hook;
    return hook;
}

void step() {
    if (const std::function<void()>& hook = step_hook())
        hook();
}

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

// A refusal names the file and what became of it: a write left it as it was, a read did not read it.
QString refused(const QString& path, bool read) {
    return (read ? QStringLiteral("Файл «%1» не прочитан: ") : QStringLiteral("Файл «%1» не изменён: ")).arg(shown(path));
}

Error folder_refusal(const QString& path, const QString& folder, bool read) {
    return Error(refused(path, read) + QStringLiteral("папка «%1» на его пути — ссылка или не папка.").arg(shown(folder)));
}

Error outside_refusal(const QString& path, bool read) {
    return Error(refused(path, read) + QStringLiteral("его путь выходит за пределы папки Content."));
}

Error not_a_file_refusal(const QString& path) { return Error(refused(path, false) + QStringLiteral("под его именем стоит не файл.")); }

Error link_refusal(const QString& path) { return Error(refused(path, true) + QStringLiteral("под его именем стоит ссылка.")); }

// A read stopped short of its file, where the walk broke or a folder may not be searched: told as a
// read of the file, naming that place, never in a write's words.
Error unread(const QString& path, const LinkChainBreak& at) {
    return Error(QStringLiteral("Не удалось прочитать файл «%1»: %2").arg(shown(path), _walk_break_cause(at)));
}

Error unread(const QString& path, const QString& where, const OsError& e) {
    return unread(path, LinkChainBreak{where, e.code(), {}, false});
}

// The temporary files of the replacing writes below Content: ".<name>.kolmo_model_XXXXXX.tmp".
const QString MODEL_TEMP_INFIX = QStringLiteral(".kolmo_model_");

// The one replacing write below Content, from the folder held.
void replace_whole_file(const HeldFolder& folder, const QString& name, const QString& path, const QByteArray& data) {
    try {
        ReplacingWrite write(folder, name, MODEL_TEMP_INFIX);
        QFile& out = write.temp().device();
        if (out.write(data) != data.size())
            throw os_error_of(out);
        write.commit();
    } catch (const FileError& e) {
        throw Error(file_write_failure_text(path, e));
    }
}

// A file, not a link to one.
bool is_file(const std::optional<HeldStatus>& status) { return status && status->file.regular && !status->link; }

} // namespace

// folders[i] holds the entry names[i]: the library's folder holds Content, Content the first folder
// below it, and the last folder the file.
struct ContentFolder::Place {
    std::vector<HeldFolder> folders;
    QStringList names;
    const HeldFolder& folder() const { return folders.back(); }
    const QString& name() const { return names.back(); }
};

// Nothing when a folder on the way is missing and none is made.
std::optional<ContentFolder::Place> ContentFolder::walk(const QString& path, Walk walk_for) const {
    const std::optional<QStringList> parts = content_real_parts(content_, path);
    if (!parts)
        throw outside_refusal(path, walk_for == Walk::Read);
    return walk(path, *parts, walk_for);
}

std::optional<ContentFolder::Place> ContentFolder::walk(const QString& path, const QStringList& parts, Walk walk_for) const {
    const bool make = walk_for == Walk::Make;
    const bool read = walk_for == Walk::Read;
    const QFileInfo content(content_);
    Place place;
    place.names = QStringList{content.fileName()} + parts;
    try {
        if (library_folder_) {
            step();
            place.folders.push_back(*library_folder_);
        } else {
            const QString library_folder = content.absolutePath();
            const bool missing = !QFileInfo::exists(library_folder);
            if (missing && !make)
                return std::nullopt;
            step();
            std::expected<HeldFolder, LinkChainBreak> folder = walk_to_folder(library_folder, missing);
            if (!folder && read)
                throw unread(path, folder.error());
            if (!folder)
                throw_walk_break(folder.error());
            place.folders.push_back(*std::move(folder));
        }
        QString folder_shown;
        for (qsizetype i = 0; i + 1 < place.names.size(); ++i) {
            const QString& name = place.names[i];
            folder_shown += (i == 0 ? QString() : QStringLiteral("/")) + name;
            const HeldFolder held = place.folders.back();
            step();
            try {
                place.folders.push_back(held.child_folder(name, make));
            } catch (const OsError& e) {
                // What stands there tells a refusal from a failure; a folder missing where none is made is
                // no entry. A look that fails too: the folder holding it may not be searched.
                std::optional<HeldStatus> status;
                try {
                    status = held.status_of(name);
                } catch (const OsError& look) {
                    if (read)
                        throw unread(path, held.path(), look);
                    throw;
                }
                if (status && (status->link || !status->folder))
                    throw folder_refusal(path, folder_shown, read);
                if (!status && !make)
                    return std::nullopt;
                if (read)
                    throw unread(path, held.file_path(name), e);
                throw;
            }
        }
    } catch (const FileError& e) {
        throw Error(file_write_failure_text(path, e));
    }
    return place;
}

void ContentFolder::create_file(const QString& path, const QByteArray& data,
                                const std::optional<FileStamp>& stamp) const {
    const std::optional<Place> place = walk(path, Walk::Make);
    step();
    create_new_file(place->folder(), place->name(), path, data, stamp);
}

void ContentFolder::write_file(const QString& path, const QByteArray& data) const {
    const std::optional<Place> place = walk(path, Walk::Make);
    step();
    std::optional<HeldStatus> status;
    try {
        status = place->folder().status_of(place->name());
    } catch (const OsError& e) {
        throw Error(file_write_failure_text(path, e));
    }
    step();
    if (!status)
        create_new_file(place->folder(), place->name(), path, data);
    else if (is_file(status))
        replace_whole_file(place->folder(), place->name(), path, data);
    else
        throw not_a_file_refusal(path);
}

bool ContentFolder::remove_file(const QString& path) const {
    const std::optional<Place> place = walk(path, Walk::Find);
    if (!place)
        return false;
    try {
        step();
        const std::optional<HeldStatus> status = place->folder().status_of(place->name());
        if (!is_file(status))
            return false;
        step();
        if (place->folder().remove_if_same(place->name(), status->identity))
            return true;
        // Gone meanwhile, or another file there now, which is not this one's to remove.
        const std::optional<HeldStatus> now = place->folder().status_of(place->name());
        if (now && now->identity == status->identity)
            throw Error(QStringLiteral("Не удалось удалить файл «%1».").arg(shown(path)));
        return false;
    } catch (const OsError& e) {
        throw Error(file_write_failure_text(path, e));
    }
}

bool ContentFolder::holds_file(const QString& path) const {
    const std::optional<Place> place = walk(path, Walk::Find);
    if (!place)
        return false;
    try {
        step();
        return is_file(place->folder().status_of(place->name()));
    } catch (const OsError& e) {
        throw Error(file_write_failure_text(path, e));
    }
}

std::optional<QByteArray> ContentFolder::read_file(const QString& path) const {
    const std::optional<Place> place = walk(path, Walk::Read);
    if (!place)
        return std::nullopt;
    step();
    std::optional<HeldStatus> status;
    try {
        status = place->folder().status_of(place->name());
    } catch (const OsError& e) {
        // The file's own folder may not be searched.
        throw unread(path, place->folder().path(), e);
    }
    if (status && status->link)
        throw link_refusal(path);
    if (!is_file(status))
        return std::nullopt;
    try {
        step();
        HeldFile file = HeldFile::open_existing(place->folder(), place->name());
        auto read = read_open_model_file(file, path);
        if (!read)
            throw Error(read.error().text);
        return std::move(*read);
    } catch (const OsError& e) {
        throw Error(model_unread_text(path, e));
    }
}

// The folders as written: one that a link on the way leads to is not this file's to clear.
void ContentFolder::remove_empty_folders(const QString& path) const {
    const QStringList parts = QDir(content_).relativeFilePath(path).split(QLatin1Char('/'));
    if (parts.contains(QStringLiteral("..")))
        return;
    std::optional<Place> place;
    try {
        place = walk(path, parts, Walk::Find);
    } catch (const Error&) {
        return;
    }
    if (!place)
        return;
    for (size_t i = place->folders.size() - 1; i > 1; --i) {
        step();
        if (!place->folders[i - 1].remove_empty_folder(place->names[qsizetype(i) - 1]))
            return;
    }
}

void _set_content_step_hook(std::function<void()> hook) { step_hook() = std::move(hook); }

} // namespace kolmo
