#include "models3d/model_temp_folder.h"

#include "library/file_errors.h"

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

QString _get_model_temp_dir() {
    std::optional<QString>& record = model_temp_dir_record();
    if (!record || !QFileInfo(*record).isDir()) {
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kolmo_models_XXXXXX"));
        if (!dir.isValid())
            throw OsError(dir.errorString());
        dir.setAutoRemove(false);
        record = dir.path();
        static const bool hooked = std::atexit([] { _cleanup_model_temp_dir(); }) == 0;
        (void)hooked;
    }
    return *record;
}

void _cleanup_model_temp_dir() {
    std::optional<QString>& record = model_temp_dir_record();
    if (!record || !QFileInfo(*record).isDir())
        return;
    QDir(*record).removeRecursively();
    record.reset();
}

} // namespace kolmo
