/*
 * Builds the two places where the icon may lie and picks the first that holds a file.
 */
#include "shell/app_icon.h"

#include <QDir>
#include <QFileInfo>

namespace kolmo {

QStringList icon_candidates(const QString& base_path) {
    const QDir base(QDir(base_path).absolutePath());
    // cleanPath folds the "..": for /opt/app the second candidate is /opt/123.ico.
    return {base.filePath(APP_ICON_FILE_NAME), QDir::cleanPath(base.filePath(QStringLiteral("..")) + QLatin1Char('/') + APP_ICON_FILE_NAME)};
}

QString choose_icon_path(const QString& base_path) {
    const QStringList candidates = icon_candidates(base_path);
    for (const QString& candidate : candidates)
        if (QFileInfo(candidate).isFile())
            return candidate;
    return candidates.first();
}

} // namespace kolmo
