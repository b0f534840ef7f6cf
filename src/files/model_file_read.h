#pragma once
#include <QByteArray>
#include <QString>

#include <expected>

namespace kolmo {

class HeldFile;
class OsError;

// The largest model or document file the editor reads or unpacks whole. A library names these files
// itself, so each read is bounded: the preview, the model steps and a copy hold the bytes in memory.
inline constexpr qint64 MODEL_FILE_SIZE_LIMIT = qint64(256) << 20;

// "Файл модели слишком велик: <path>".
QString model_too_large_text(const QString& path);

// An open or read of the file that failed: "Не удалось прочитать файл «<path>»: <cause> (<system
// text>)", the cause as _read_failure_cause tells it.
QString model_unread_text(const QString& path, const OsError& e);

// Why a model or document file gave no bytes, in Russian.
struct ModelReadFailure {
    QString text;
    bool too_large = false;
};

// The whole model or document file at path. Refused: a path that is missing ("Файл не найден: …") or
// no regular file ("Это не файл: …": a folder, FIFO, device or socket, or a link to one), never
// waited on; a file over
// MODEL_FILE_SIZE_LIMIT before it is read, with the too-large text; a failed open or read with the
// model_unread_text naming the file.
std::expected<QByteArray, ModelReadFailure> read_model_file(const QString& path);

// The whole of a file already open (through its folder), bounded and refused as read_model_file
// bounds and refuses; path names it in the texts.
std::expected<QByteArray, ModelReadFailure> read_open_model_file(HeldFile& file, const QString& path);

// As read_model_file, the refusal thrown as Error.
QByteArray model_file_bytes(const QString& path);

} // namespace kolmo
