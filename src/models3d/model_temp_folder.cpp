/*
 * Creates a temporary folder for models on first need, removes it at exit, and on request sweeps
 * away folders left under the same prefix. The path lives in one static record: creation fills it,
 * cleanup resets it, and the sweep consults it to spare the current folder.
 */
#include "models3d/model_temp_folder.h"

#include "library/file_errors.h"
#include "library/file_failure_text.h"
#include "library/owned_folder_removal.h"
#include "library/service_folder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>
#include <optional>

namespace kolmo {

namespace {

// GUI thread only.
std::optional<QString>& model_temp_dir_record() {
    static std::optional<QString> record;
    return record;
}

} // namespace

// The tag is the first 8 hex digits of a SHA-1 of the local data root, so the sweep looks for
// folders made under the same root.
QString _model_temp_dir_prefix() {
    const QByteArray service = QDir::cleanPath(_local_app_data_root()).toUtf8();
    const QByteArray tag = QCryptographicHash::hash(service, QCryptographicHash::Sha1).toHex().left(8);
    return QStringLiteral("kolmo_models_") + QString::fromLatin1(tag) + QLatin1Char('_');
}

QString _get_model_temp_dir() {
    std::optional<QString>& record = model_temp_dir_record();
    // A folder that vanished during the run is replaced by a new one under another name.
    if (!record || !QFileInfo(*record).isDir()) {
        QTemporaryDir dir(QDir::tempPath() + QLatin1Char('/') + _model_temp_dir_prefix() + QStringLiteral("XXXXXX"));
        if (!dir.isValid())
            throw last_os_error();
        // Otherwise the folder would be deleted when dir goes out of scope at the end of this
        // block.
        dir.setAutoRemove(false);
        record = dir.path();
        // A local static, so the handler is registered once however often the folder is made anew.
        // The record was constructed earlier, so at exit the handler runs before the record is
        // destroyed.
        static const bool hooked = std::atexit([] { _cleanup_model_temp_dir(); }) == 0;
        (void)hooked;
    }
    return *record;
}

QString _model_temp_file_pattern() { return _get_model_temp_dir() + QStringLiteral("/kolmo_model_XXXXXX.3ds"); }

void _cleanup_model_temp_dir() {
    std::optional<QString>& record = model_temp_dir_record();
    if (!record)
        return;
    const QFileInfo folder(*record);
    remove_owned_folder(folder.absolutePath(), folder.fileName());
    record.reset();
}

void _remove_stale_model_temp_dirs() {
    const std::optional<QString>& record = model_temp_dir_record();
    const QString temp = QDir::tempPath();
    // Names only: what each is, and whose, is looked at as it is removed, since anyone may lay or
    // swap entries under this prefix in a shared temporary folder.
    const QStringList found = QDir(temp).entryList({_model_temp_dir_prefix() + QLatin1Char('*')},
                                                   QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Both paths start from QDir::tempPath(), so the current folder is recognised by comparing
    // text.
    for (const QString& name : found)
        if (!record || QDir(temp).filePath(name) != *record)
            remove_owned_folder(temp, name);
}

} // namespace kolmo
