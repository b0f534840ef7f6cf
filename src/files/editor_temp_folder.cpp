#include "files/editor_temp_folder.h"

#include "app/error.h"
#include "files/file_errors.h"
#include "files/file_failure_text.h"
#include "files/new_file_write.h"
#include "files/owned_folder_removal.h"
#include "files/ownership.h"
#include "files/path_walk.h"
#include "files/service_folder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>

namespace kolmo {

namespace {

struct Held {
    HeldFolder parent;
    HeldFolder folder;
    QString name;
    FileIdentity identity;
};

std::mutex& record_mutex() {
    static std::mutex m;
    return m;
}

std::optional<Held>& record() {
    static std::optional<Held> held;
    return held;
}

// Every folder this run has made, the held one last.
QStringList& made_paths() {
    static QStringList paths;
    return paths;
}

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

[[noreturn]] void throw_make_failure(const QString& temp, const OsError& e) {
    throw Error(QStringLiteral("Не удалось создать временную папку редактора в «%1»: %2 (%3)")
                    .arg(shown(temp), _file_failure_cause(e.code(), temp), e.message()));
}

// Whoever owns the temporary folder, or may write to it without the sticky bit, may rename the
// editor's folder away and lay one of their own under its name.
void check_parent(const HeldFolder& parent) {
    const HeldStatus st = parent.own_status();
    if (keeps_own_entries(st))
        return;
    if (!is_users_or_roots(st.owner))
        throw Error(QStringLiteral("Временная папка «%1» принадлежит другому пользователю (%2): "
                                   "редактор не держит в ней своих файлов")
                        .arg(shown(parent.path()), _file_owner_name(st.owner)));
    throw Error(QStringLiteral("Во временную папку «%1» могут писать другие пользователи, а бит sticky у неё "
                               "не установлен: редактор не держит в ней своих файлов")
                    .arg(shown(parent.path())));
}

Error not_private(const HeldFolder& folder) {
    return Error(QStringLiteral("Временная папка редактора «%1» доступна не только этому пользователю: "
                                "редактор не держит в ней своих файлов")
                     .arg(shown(folder.path())));
}

// The editor's folder as it is now, through its own descriptor: given to another owner or opened to
// others since it was made, it is no place for the editor's files any more.
void check_own(const HeldFolder& folder) {
    if (!is_private_folder(folder.own_status()))
        throw not_private(folder);
}

Held make_folder() {
    const QString temp = QDir::tempPath();
    std::optional<HeldFolder> parent;
    try {
        parent.emplace(walked_folder(temp));
        check_parent(*parent);
    } catch (const OsError& e) {
        throw_make_failure(temp, e);
    } catch (const PathRefusedError& e) {
        throw Error(QStringLiteral("Не удалось создать временную папку редактора в «%1»: %2").arg(shown(temp), e.message()));
    }
    for (;;) {
        const QString name = _editor_temp_folder_prefix() + QString::number(QRandomGenerator::global()->generate64(), 36);
        std::optional<HeldFolder> folder;
        HeldStatus own;
        try {
            folder.emplace(parent->make_private_folder(name));
            own = folder->own_status();
        } catch (const OsError& e) {
            if (e.code() == EEXIST)
                continue;
            throw_make_failure(temp, e);
        }
        if (!is_private_folder(own)) {
            remove_owned_folder(*parent, name);
            throw not_private(*folder);
        }
        return {*parent, *folder, name, own.identity};
    }
}

// A folder a cleaner removed, or one put under its name since, is not the editor's any more.
bool still_there(const Held& held) {
    try {
        const std::optional<HeldStatus> now = held.parent.status_of(held.name);
        return now && now->folder && !now->link && now->identity == held.identity;
    } catch (const OsError&) {
        return false;
    }
}

// The folder's name of a path directly in it, or nothing.
std::optional<QString> name_in(const HeldFolder& folder, const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || QDir::cleanPath(info.absolutePath()) != folder.path())
        return std::nullopt;
    return info.fileName();
}

// The held folder when there is one now and it is still the editor's alone; none is made.
std::optional<HeldFolder> current_folder() {
    const std::lock_guard lock(record_mutex());
    if (!record() || !still_there(*record()))
        return std::nullopt;
    try {
        if (!is_private_folder(record()->folder.own_status()))
            return std::nullopt;
    } catch (const OsError&) {
        return std::nullopt;
    }
    return record()->folder;
}

} // namespace

QString _editor_temp_folder_prefix() {
    const QByteArray service = QDir::cleanPath(_local_app_data_root()).toUtf8();
    const QByteArray tag = QCryptographicHash::hash(service, QCryptographicHash::Sha1).toHex().left(8);
    return QStringLiteral("kolmo_models_") + QString::fromLatin1(tag) + QLatin1Char('_');
}

HeldFolder _editor_temp_folder() {
    const std::lock_guard lock(record_mutex());
    std::optional<Held>& held = record();
    if (held) {
        try {
            check_parent(held->parent);
        } catch (const OsError& e) {
            throw_make_failure(held->parent.path(), e);
        }
    }
    if (!held || !still_there(*held)) {
        held = make_folder();
        made_paths().append(held->folder.path());
        static const bool hooked = std::atexit([] { _cleanup_model_temp_dir(); }) == 0;
        (void)hooked;
    }
    try {
        check_own(held->folder);
    } catch (const OsError& e) {
        throw_make_failure(held->parent.path(), e);
    }
    return held->folder;
}

QString _get_model_temp_dir() { return _editor_temp_folder().path(); }

QString _write_editor_temp_file(const QString& stem, const QString& suffix, const QByteArray& data) {
    static std::atomic<quint64> last{0};
    const HeldFolder folder = _editor_temp_folder();
    for (;;) {
        const QString name = stem + QString::number(++last) + suffix;
        std::optional<HeldFile> file;
        try {
            file.emplace(HeldFile::create_new(folder, name, 0600));
        } catch (const OsError& e) {
            if (e.code() == EEXIST)
                continue;
            throw Error(file_write_failure_text(folder.file_path(name), e));
        }
        QFile& device = file->device();
        if (device.write(data) != data.size() || !device.flush()) {
            const OsError failure = os_error_of(device);
            folder.remove_if_same(name, file->identity());
            throw Error(file_write_failure_text(folder.file_path(name), failure));
        }
        return file->path();
    }
}

bool _names_editor_temp_file(const QString& path) {
    const std::lock_guard lock(record_mutex());
    return !path.isEmpty() && made_paths().contains(QDir::cleanPath(QFileInfo(path).absolutePath()));
}

bool _holds_editor_temp_file(const QString& path) {
    const std::optional<HeldFolder> folder = current_folder();
    const std::optional<QString> name = folder ? name_in(*folder, path) : std::nullopt;
    try {
        const std::optional<HeldStatus> status = name ? folder->status_of(*name) : std::nullopt;
        return status && status->file.regular && !status->link;
    } catch (const OsError&) {
        return false;
    }
}

std::expected<QByteArray, ModelReadFailure> _read_editor_temp_file(const QString& path) {
    const std::optional<HeldFolder> folder = current_folder();
    const std::optional<QString> name = folder ? name_in(*folder, path) : std::nullopt;
    if (!name)
        return std::unexpected(ModelReadFailure{_missing_file_text(shown(path))});
    try {
        HeldFile file = HeldFile::open_existing(*folder, *name);
        return read_open_model_file(file, path);
    } catch (const OsError& e) {
        if (e.code() == ENOENT)
            return std::unexpected(ModelReadFailure{_missing_file_text(shown(path))});
        if (e.code() == ELOOP || e.code() == EINVAL)
            return std::unexpected(ModelReadFailure{QStringLiteral("Это не файл: ") + shown(path)});
        return std::unexpected(ModelReadFailure{e.message()});
    }
}

bool _remove_editor_temp_file(const QString& path) {
    const std::optional<HeldFolder> folder = current_folder();
    const std::optional<QString> name = folder ? name_in(*folder, path) : std::nullopt;
    if (!name)
        return false;
    try {
        const std::optional<HeldStatus> status = folder->status_of(*name);
        return status && !status->folder && folder->remove_if_same(*name, status->identity);
    } catch (const OsError&) {
        return false;
    }
}

void _cleanup_model_temp_dir() {
    std::optional<Held> held;
    {
        const std::lock_guard lock(record_mutex());
        held.swap(record());
    }
    if (held && still_there(*held))
        remove_owned_folder(held->parent, held->name);
}

void _remove_stale_editor_temp_folders() {
    std::optional<QString> current;
    {
        const std::lock_guard lock(record_mutex());
        if (record())
            current = record()->name;
    }
    // Only in a temporary folder the editor would keep its own in: in any other, whoever may write to
    // it may have renamed a folder of this user's under the prefix.
    std::optional<HeldFolder> temp;
    try {
        temp.emplace(walked_folder(QDir::tempPath()));
        if (!keeps_own_entries(temp->own_status()))
            return;
    } catch (const FileError&) {
        return;
    }
    // Names only: what each is, and whose, is looked at as it is removed, since anyone may lay or
    // swap entries under this prefix in a shared temporary folder.
    const QString prefix = _editor_temp_folder_prefix();
    QStringList names = temp->names();
    names.sort();
    for (const QString& name : std::as_const(names))
        if (name.startsWith(prefix) && name != current)
            remove_owned_folder(*temp, name);
}

} // namespace kolmo
