#include "library/content_folder.h"

#include "app/error.h"
#include "library/content_reach.h"
#include "library/file_errors.h"
#include "library/file_failure_text.h"
#include "library/held_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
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

Error folder_refusal(const QString& path, const QString& folder) {
    return Error(QStringLiteral("Файл «%1» не изменён: папка «%2» на его пути — ссылка или не папка.")
                     .arg(shown(path), shown(folder)));
}

Error outside_refusal(const QString& path) {
    return Error(QStringLiteral("Файл «%1» не изменён: его путь выходит за пределы папки Content.").arg(shown(path)));
}

Error not_a_file_refusal(const QString& path) {
    return Error(QStringLiteral("Файл «%1» не изменён: под его именем стоит не файл.").arg(shown(path)));
}

// The one replacing write below Content: the bytes go into a new file beside the old one, take its
// mode and group, are flushed to disk and renamed over it, all from the folder held.
void replace_whole_file(const HeldFolder& folder, const QString& name, const QString& path, const QByteArray& data) {
    QFile file;
    QString temp;
    for (int attempt = 0;; ++attempt) {
        temp = QStringLiteral(".libxEditorKolmo_model_%1.tmp").arg(QRandomGenerator::global()->generate64(), 0, 36);
        try {
            folder.create_file(temp, file);
            break;
        } catch (const OsError& e) {
            if (attempt == 9 || folder.kind_of(temp) == EntryKind::Missing)
                throw Error(file_write_failure_text(path, e));
        }
    }
    try {
        if (file.write(data) != data.size())
            throw os_error_of(file);
        folder.settle_like(file, name);
        file.close();
        if (file.error() != QFileDevice::NoError)
            throw os_error_of(file);
        folder.rename_over(temp, name);
    } catch (const OsError& e) {
        file.close();
        try {
            folder.remove_entry(temp);
        } catch (const OsError&) {
            // the temporary file stays where it cannot go; the failure told is the write's
        }
        throw Error(file_write_failure_text(path, e));
    }
}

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
std::optional<ContentFolder::Place> ContentFolder::walk(const QString& path, bool make) const {
    const std::optional<QStringList> parts = content_real_parts(content_, path);
    if (!parts)
        throw outside_refusal(path);
    return walk(path, *parts, make);
}

std::optional<ContentFolder::Place> ContentFolder::walk(const QString& path, const QStringList& parts, bool make) const {
    const QFileInfo content(content_);
    Place place;
    place.names = QStringList{content.fileName()} + parts;
    try {
        const QString library_folder = content.absolutePath();
        if (!QFileInfo::exists(library_folder)) {
            if (!make)
                return std::nullopt;
            if (!QDir().mkpath(library_folder))
                throw Error(QStringLiteral("Не удалось создать папку для ") + shown(path));
        }
        step();
        place.folders.push_back(HeldFolder::open(library_folder));
        QString folder_shown;
        for (qsizetype i = 0; i + 1 < place.names.size(); ++i) {
            const QString& name = place.names[i];
            folder_shown += (i == 0 ? QString() : QStringLiteral("/")) + name;
            const HeldFolder& held = place.folders.back();
            step();
            std::optional<HeldFolder> next = held.folder(name);
            if (!next) {
                step();
                if (held.kind_of(name) != EntryKind::Missing)
                    throw folder_refusal(path, folder_shown);
                if (!make)
                    return std::nullopt;
                step();
                held.make_folder(name);   // one that came meanwhile is taken below if it is a folder
                step();
                next = held.folder(name);
                if (!next)
                    throw folder_refusal(path, folder_shown);
            }
            place.folders.push_back(std::move(*next));
        }
    } catch (const OsError& e) {
        throw Error(file_write_failure_text(path, e));
    }
    return place;
}

void ContentFolder::create_file(const QString& path, const QByteArray& data,
                                const std::optional<FileStamp>& stamp) const {
    const std::optional<Place> place = walk(path, true);
    step();
    create_new_file(place->folder(), place->name(), path, data, stamp);
}

void ContentFolder::write_file(const QString& path, const QByteArray& data) const {
    const std::optional<Place> place = walk(path, true);
    step();
    EntryKind kind;
    try {
        kind = place->folder().kind_of(place->name());
    } catch (const OsError& e) {
        throw Error(file_write_failure_text(path, e));
    }
    if (kind == EntryKind::Missing) {
        step();
        create_new_file(place->folder(), place->name(), path, data);
        return;
    }
    if (kind != EntryKind::File)
        throw not_a_file_refusal(path);
    step();
    replace_whole_file(place->folder(), place->name(), path, data);
}

bool ContentFolder::remove_file(const QString& path) const {
    const std::optional<Place> place = walk(path, false);
    if (!place)
        return false;
    try {
        step();
        if (place->folder().kind_of(place->name()) != EntryKind::File)
            return false;
        step();
        return place->folder().remove_entry(place->name());
    } catch (const OsError& e) {
        throw Error(file_write_failure_text(path, e));
    }
}

bool ContentFolder::holds_file(const QString& path) const {
    const std::optional<Place> place = walk(path, false);
    if (!place)
        return false;
    try {
        step();
        return place->folder().kind_of(place->name()) == EntryKind::File;
    } catch (const OsError& e) {
        throw Error(file_write_failure_text(path, e));
    }
}

// The folders as written: one that a link on the way leads to is not this file's to clear.
void ContentFolder::remove_empty_folders(const QString& path) const {
    const QStringList parts = QDir(content_).relativeFilePath(path).split(QLatin1Char('/'));
    if (parts.contains(QStringLiteral("..")))
        return;
    std::optional<Place> place;
    try {
        place = walk(path, parts, false);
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
