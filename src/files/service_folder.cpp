/*
 * Joins LOCAL_DATA_FOLDER_NAME to the generic data location, or to the temporary folder when Qt
 * reports no such location.
 */
#include "files/service_folder.h"

#include "app/constants.h"

#include <QDir>
#include <QStandardPaths>

namespace kolmo {

QString _local_app_data_root() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    return QDir(base).filePath(LOCAL_DATA_FOLDER_NAME);
}

} // namespace kolmo
