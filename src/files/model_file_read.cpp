/*
 * Reads a model or document file whole into memory under one size bound and turns each failure
 * into a Russian text, with a flag for a file that is too large. One reader starts from a path and
 * one from a file already held open, and the throwing form wraps the first. An OsError raised
 * while reading is caught here and handed back as the unexpected value.
 */
#include "files/model_file_read.h"

#include "app/error.h"
#include "files/file_errors.h"
#include "files/file_failure_text.h"
#include "files/file_platform.h"
#include "files/held_folder.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace kolmo {

QString model_too_large_text(const QString& path) {
    return QStringLiteral("Файл модели слишком велик: ") + QDir::toNativeSeparators(path);
}

QString model_unread_text(const QString& path, const OsError& e) {
    return QStringLiteral("Не удалось прочитать файл «%1»: %2 (%3)")
        .arg(QDir::toNativeSeparators(path), _read_failure_cause(e.code()), e.message());
}

std::expected<QByteArray, ModelReadFailure> read_model_file(const QString& path) {
    try {
        auto read = read_regular_file(path, MODEL_FILE_SIZE_LIMIT);
        if (read)
            return std::move(*read);
        if (read.error() == RegularReadRefusal::TooLarge)
            return std::unexpected(ModelReadFailure{model_too_large_text(path), true});
        const QString shown = QDir::toNativeSeparators(path);
        // Only the wording hangs on this second look at the path. It follows links, so a dangling
        // link is told as missing.
        return std::unexpected(
            ModelReadFailure{QFileInfo::exists(path) ? QStringLiteral("Это не файл: ") + shown : _missing_file_text(shown)});
    } catch (const OsError& e) {
        return std::unexpected(ModelReadFailure{model_unread_text(path, e)});
    }
}

std::expected<QByteArray, ModelReadFailure> read_open_model_file(HeldFile& file, const QString& path) {
    const QString shown = QDir::toNativeSeparators(path);
    try {
        const HeldStatus status = file.status();
        if (!status.file.regular)
            return std::unexpected(ModelReadFailure{QStringLiteral("Это не файл: ") + shown});
        if (status.file.size > MODEL_FILE_SIZE_LIMIT)
            return std::unexpected(ModelReadFailure{model_too_large_text(path), true});
        // To its end, which may lie past the size looked at: a file that grows meanwhile stays bounded.
        QFile& device = file.device();
        QByteArray data;
        data.reserve(status.file.size);
        for (;;) {
            // Asks for at least 65536 bytes even once the expected size is in, since only an empty
            // read ends the loop. The cap leaves one byte past the limit: a file of exactly the
            // limit then reads empty and is returned, a longer one yields that byte and is
            // refused.
            const qint64 room = std::max<qint64>(status.file.size - data.size(), 1 << 16);
            const QByteArray part = device.read(std::min<qint64>(room, MODEL_FILE_SIZE_LIMIT + 1 - data.size()));
            if (part.isEmpty()) {
                // An empty part means the end or a failed read, and only the device's error tells
                // which.
                if (device.error() != QFileDevice::NoError)
                    return std::unexpected(ModelReadFailure{_read_failure_text(path, device)});
                return data;
            }
            data += part;
            if (data.size() > MODEL_FILE_SIZE_LIMIT)
                return std::unexpected(ModelReadFailure{model_too_large_text(path), true});
        }
    } catch (const OsError& e) {
        return std::unexpected(ModelReadFailure{model_unread_text(path, e)});
    }
}

QByteArray model_file_bytes(const QString& path) {
    auto read = read_model_file(path);
    if (!read)
        throw Error(read.error().text);
    return std::move(*read);
}

} // namespace kolmo
