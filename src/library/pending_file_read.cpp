#include "library/pending_file_read.h"

#include "files/editor_temp_folder.h"
#include "library/import_source.h"

#include <QDir>

namespace kolmo {

namespace {

PendingReadFailure gone(const QString& path) {
    return {PendingLoss::Gone,
            QStringLiteral("файл «%1» не найден, элемент сохранён без модели").arg(QDir::toNativeSeparators(path))};
}

PendingReadFailure unreadable(const QString& reason) {
    return {PendingLoss::Unreadable, reason + QStringLiteral(", элемент сохранён без модели"), reason};
}

// The bytes, or the read's refusal as an unreadable file.
std::expected<QByteArray, PendingReadFailure> read_or_refused(std::expected<QByteArray, ModelReadFailure> read) {
    if (!read)
        return std::unexpected(unreadable(read.error().text));
    return std::move(*read);
}

} // namespace

std::expected<QByteArray, PendingReadFailure> _read_pending_file(const PendingArchiveFile& pending) {
    const QString& path = pending.local_path;
    if (_names_editor_temp_file(path)) {
        if (!_holds_editor_temp_file(path))
            return std::unexpected(gone(path));
        return read_or_refused(_read_editor_temp_file(path));
    }
    std::expected<HeldFile, SourceRefusal> opened = _open_import_source(path);
    if (!opened) {
        if (opened.error().missing)
            return std::unexpected(gone(path));
        return std::unexpected(unreadable(opened.error().reason));
    }
    if (pending.noted) {
        const NotedSource now = _noted_source(*opened);
        if (now != *pending.noted)
            return std::unexpected(PendingReadFailure{
                now.identity == pending.noted->identity ? PendingLoss::Changed : PendingLoss::Replaced,
                QStringLiteral("файл «%1» изменён или подменён после импорта, элемент сохранён без модели")
                    .arg(QDir::toNativeSeparators(path))});
    }
    return read_or_refused(read_open_model_file(*opened, path));
}

} // namespace kolmo
