// The model files of elements: finding an element's model, and the model steps' reads and writes.
#include "workspace/library_workspace.h"

#include "app/error.h"
#include "app/text.h"
#include "files/editor_temp_folder.h"
#include "files/file_errors.h"
#include "files/file_failure_text.h"
#include "files/file_platform.h"
#include "files/library_backups.h"
#include "files/model_file_read.h"
#include "library/content_folder.h"
#include "library/content_reach.h"
#include "library/library_path_resolver.h"
#include "library/save_baseline.h"
#include "library/xml_structure.h"
#include "models3d/model_extraction.h"
#include "models3d/model_path_resolution.h"
#include "undo/model_asset_command.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace kolmo {

namespace {

const QString STAGED_FILE_LOST = QStringLiteral("Временный файл изменения модели был потерян.");
const QString MODEL_PATH_UNDEFINED = QStringLiteral("Не определён путь файла модели.");

// The Content folder of a folder library that path lies below, as the write takes it; nothing for
// a path elsewhere.
std::optional<QString> content_folder_of(const QString& library_path, const QString& disk_path) {
    const QDir folder = QFileInfo(library_path).absoluteDir();
    const QString relative = folder.relativeFilePath(disk_path);
    const QStringList segments = relative.split(QLatin1Char('/'));
    if (QDir::isAbsolutePath(relative) || segments.size() < 2 || casefold(segments.first()) != QLatin1String("content") ||
        segments.contains(QLatin1String("..")))
        return std::nullopt;
    return folder.absoluteFilePath(segments.first());
}

// A file at path now (absent: no file), by its path.
std::optional<QByteArray> file_bytes_at(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return std::nullopt;
    return model_file_bytes(path);
}

// A folder library's model step writes only below its Content folder: never the library document,
// nothing else beside it, and nowhere a link inside Content leads out to; nor through a Content folder
// that is itself a link, which may lead anywhere. The refusal's text, or nothing when the write may go.
std::optional<QString> content_write_refusal(const QString& library_path, const QString& disk_path) {
    if (library_path.isEmpty() || disk_path.isEmpty())
        return MODEL_PATH_UNDEFINED;
    const std::optional<QString> content = content_folder_of(library_path, disk_path);
    if (!content)
        return MODEL_PATH_UNDEFINED;
    switch (content_write_reach(*content, disk_path)) {
    case ContentReach::Inside: return std::nullopt;
    case ContentReach::ContentIsLink: return MODEL_ASSET_OUTSIDE_CONTENT;
    case ContentReach::LeadsOut: break;
    }
    return MODEL_PATH_UNDEFINED;
}

// A new file of the model folder holding the bytes; its path. Made through the folder held open.
QString write_model_folder_file(const QByteArray& data) {
    return _write_editor_temp_file(QStringLiteral("kolmo_model_staged_"), QStringLiteral(".3ds"), data);
}

} // namespace

void LibraryWorkspace::remove_unneeded_staging_files() {
    if (model_staging_files_.isEmpty())
        return;
    QSet<QString> named;
    for (const PendingArchiveFile& p : pending_)
        named.insert(p.local_path);
    // Only files this workspace staged: an imported element's own source file stays.
    for (auto it = model_staging_files_.begin(); it != model_staging_files_.end();) {
        if (named.contains(*it)) {
            ++it;
            continue;
        }
        _remove_editor_temp_file(*it);
        it = model_staging_files_.erase(it);
    }
    staged_by_bytes_.removeIf([&](const auto& it) { return !model_staging_files_.contains(it.value()); });
}

QString LibraryWorkspace::stage_model_file(const QByteArray& data) {
    // The same bytes are staged once for every entry that holds them (an import's placeholders, a
    // model step's file): nothing writes a staged file once it is made, and each pending file names
    // its own entry. One lost with the model folder is made anew, for the entries that named it too.
    const auto it = staged_by_bytes_.find(data);
    if (it != staged_by_bytes_.end() && _holds_editor_temp_file(*it))
        return *it;
    const QString path = write_model_folder_file(data);
    if (it != staged_by_bytes_.end())
        repoint_staged_file(*it, path);
    else
        staged_by_bytes_.insert(data, path);
    model_staging_files_.insert(path);
    return path;
}

void LibraryWorkspace::repoint_staged_file(QString& lost, const QString& again) {
    for (PendingArchiveFile& p : pending_)
        if (p.local_path == lost)
            p.local_path = again;
    model_staging_files_.remove(lost);
    lost = again;
}

QHash<QString, QString> LibraryWorkspace::restage_lost_placeholders() {
    QHash<QString, QString> failed;
    for (auto it = staged_by_bytes_.begin(); it != staged_by_bytes_.end(); ++it) {
        if (_holds_editor_temp_file(it.value()))
            continue;
        try {
            const QString again = write_model_folder_file(it.key());
            model_staging_files_.insert(again);
            repoint_staged_file(it.value(), again);
        } catch (const Error& e) {
            failed.insert(it.value(), e.message());
        }
    }
    return failed;
}

SourceMetaPtr LibraryWorkspace::_get_source_meta_for_elem(const xml::ElementPtr& elem) const {
    return ::kolmo::_get_source_meta_for_elem(elem, _xml_parent_by_id(), sources());
}

QString LibraryWorkspace::_resolve_model_path(const xml::ElementPtr& elem) const { return _resolve_model(elem).path; }

ResolvedModel LibraryWorkspace::_resolve_model(const xml::ElementPtr& elem) const {
    if (!elem)
        return {};
    return ::kolmo::_resolve_model(elem, _get_source_meta_for_elem(elem),
                                   _source_root_for_elem(elem, _xml_parent_by_id(), sources()), pending_);
}

std::shared_ptr<ModelAssetCommand> LibraryWorkspace::_make_model_asset_command(
    const xml::ElementPtr& elem, const SourceMetaPtr& meta, const QString& model_reference,
    const QString& resolved_path, std::optional<QByteArray> before_data, std::optional<QByteArray> after_data,
    const QString& description) {
    const bool is_libx = meta && meta->is_libx;
    QString relative = model_reference;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // An absolute reference names its file directly, as the model is looked for: the step writes there
    // or, outside the library's Content folder, refuses. Never a copy under Content the element does
    // not name.
    const bool absolute = relative.startsWith(QLatin1Char('/')) || QDir::isAbsolutePath(relative);
    QString disk_path = resolved_path;
    if (!is_libx && disk_path.isEmpty() && absolute) {
        disk_path = QDir::cleanPath(relative);
    } else if (!is_libx && disk_path.isEmpty()) {
        // No file yet: it goes under the library's Content folder, or below the library as written.
        const QString root = _source_root_for_elem(elem, _xml_parent_by_id(), sources());
        if (!root.isEmpty()) {
            const bool in_content = casefold(relative).startsWith(QLatin1String("content/"));
            disk_path = resolve_library_path(root, in_content ? relative : QStringLiteral("Content/") + relative)
                            .value_or(QString());
        }
    }
    return std::make_shared<ModelAssetCommand>(
        this, elem,
        ModelAssetCommandArgs{.library_path = meta ? meta->path : QString(),
                              .is_libx = is_libx,
                              .archive_path = is_libx && absolute ? relative : _model_archive_path(model_reference),
                              .disk_path = disk_path,
                              .before_data = std::move(before_data),
                              .after_data = std::move(after_data),
                              .description = description});
}

std::optional<QByteArray> LibraryWorkspace::_read_model_asset_command_state(const ModelAssetCommand& command) const {
    if (command.is_libx()) {
        const auto [found, local] = _pending_libx_file_state(pending_, command.library_path(), command.archive_path());
        if (found) {
            if (local.isEmpty())
                return std::nullopt;
            if (!QFileInfo(local).isFile())
                throw Error(STAGED_FILE_LOST);
            return model_file_bytes(local);
        }
        return file_bytes_at(_resolve_model_path(command.element()));
    }
    return folder_model_bytes(command.library_path(), command.disk_path());
}

std::optional<QByteArray> LibraryWorkspace::folder_model_bytes(const QString& library_path,
                                                               const QString& disk_path) const {
    // Below Content the walk's refusal is the answer: read again by its path, the file could be one a
    // link on the way leads to, another user's among them.
    if (!library_path.isEmpty() && !disk_path.isEmpty())
        if (const std::optional<QString> content = content_folder_of(library_path, disk_path))
            return ContentFolder(*content, _held_library_folder(library_path)).read_file(disk_path);
    return file_bytes_at(disk_path);
}

LibraryWorkspace::StepModel LibraryWorkspace::read_step_model(const xml::ElementPtr& elem) const {
    const QString path = _resolve_model_path(elem);
    if (path.isEmpty())
        return {};
    const SourceMetaPtr meta = _get_source_meta_for_elem(elem);
    if (meta && meta->is_libx)
        return {path, file_bytes_at(path)};
    return {path, folder_model_bytes(meta ? meta->path : QString(), path)};
}

bool LibraryWorkspace::_apply_model_asset_command_state(const ModelAssetCommand& command,
                                                        const std::optional<QByteArray>& desired,
                                                        const std::optional<QByteArray>& expected) {
    if (command.is_libx() && !command.library_path().isEmpty()) {
        const QString key = _normalized_library_path(command.library_path());
        for (const SourceMetaPtr& meta : sources()) {
            if (meta->path.isEmpty() || _normalized_library_path(meta->path) != key)
                continue;
            if (casefold(command.archive_path()) == casefold(meta->original_xml_name))
                throw Error(MODEL_PATH_UNDEFINED);
            if (meta->_disk_signature && meta->_disk_signature != _disk_signature(command.library_path()))
                throw Error(QStringLiteral(
                    "LIBX был изменён, перемещён или заменён после загрузки. Отмена изменения модели остановлена."));
            break;
        }
    }
    if (!command.is_libx())
        if (const std::optional<QString> refusal = content_write_refusal(command.library_path(), command.disk_path()))
            throw Error(*refusal);
    const std::optional<QByteArray> current = _read_model_asset_command_state(command);
    if (current != expected)
        throw Error(QStringLiteral(
            "Файл модели изменился после этой операции. Отмена остановлена, чтобы не затереть более новые данные."));
    if (current == desired)
        return true;

    if (command.is_libx()) {
        // In the model folder, which goes at exit and, after a killed run, at the next start.
        const QString local = desired ? stage_model_file(*desired) : QString();
        // One entry per model of this library; other libraries' entries are not this step's.
        const QString wanted = _pending_archive_key(command.archive_path());
        PendingArchiveFiles kept;
        for (const PendingArchiveFile& p : pending_)
            if (!_pending_belongs_to(p, command.library_path()) || _pending_archive_key(p.archive_path) != wanted)
                kept.append(p);
        kept.append({local, command.archive_path(), command.library_path()});
        pending_ = std::move(kept);
        remove_unneeded_staging_files();
    } else {
        // From the Content folder the refusal above took, never through a link laid on the way since.
        const ContentFolder content(*content_folder_of(command.library_path(), command.disk_path()),
                                    _held_library_folder(command.library_path()));
        if (!desired)
            content.remove_file(command.disk_path());
        else
            content.write_file(command.disk_path(), *desired);
    }
    if (command.is_libx())
        _invalidate_model_asset_cache(command.library_path(), command.archive_path());
    emit model_asset_applied(command.element());
    return true;
}

} // namespace kolmo
