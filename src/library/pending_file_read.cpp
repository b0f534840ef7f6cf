/*
 * Reads a pending file's bytes by one of two routes, chosen by whether its path names a file in
 * the editor's temporary folder, and turns failures into messages for the user.
 */
#include "library/pending_file_read.h"

#include "files/editor_temp_folder.h"
#include "library/import_source.h"

#include <QDir>

namespace kolmo {

namespace {

ModelReadFailure gone(const QString& path) {
    return {QStringLiteral("файл «%1» не найден, элемент сохранён без модели").arg(QDir::toNativeSeparators(path))};
}

} // namespace

std::expected<QByteArray, ModelReadFailure> _read_pending_file(const PendingArchiveFile& pending) {
    const QString& path = pending.local_path;
    if (_names_editor_temp_file(path)) {
        if (!_holds_editor_temp_file(path))
            return std::unexpected(gone(path));
        return _read_editor_temp_file(path);
    }
    std::expected<HeldFile, SourceRefusal> opened = _open_import_source(path);
    if (!opened) {
        // A missing source gets the same message as a missing temporary file; other refusals keep
        // their own reason.
        if (opened.error().missing)
            return std::unexpected(gone(path));
        return std::unexpected(ModelReadFailure{opened.error().reason + QStringLiteral(", элемент сохранён без модели")});
    }
    // The comparison is made on the file already opened, and the read below uses that same handle,
    // so the file compared is the file read. An entry without a note skips the comparison.
    if (pending.noted && _noted_source(*opened) != *pending.noted)
        return std::unexpected(ModelReadFailure{
            QStringLiteral("файл «%1» изменён или подменён после импорта, элемент сохранён без модели")
                .arg(QDir::toNativeSeparators(path))});
    return read_open_model_file(*opened, path);
}

} // namespace kolmo
