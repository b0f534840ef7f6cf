#include "library/content_reach.h"

#include <QFileInfo>

namespace kolmo {

namespace {

// The nearest folder at or above path that exists, resolved through links; empty when none does.
QString existing_real_folder(QString path) {
    for (;;) {
        const QFileInfo info(path);
        if (info.exists())
            return info.canonicalFilePath();
        const QString up = info.absolutePath();
        if (up == path)
            return QString();
        path = up;
    }
}

} // namespace

ContentReach content_write_reach(const QString& content, const QString& path) {
    const QFileInfo folder(content);
    if (folder.isSymLink() || folder.isJunction())
        return ContentReach::ContentIsLink;
    const QString real_content = folder.canonicalFilePath();
    if (real_content.isEmpty())
        return ContentReach::Inside;
    const QString real_parent = existing_real_folder(QFileInfo(path).absolutePath());
    if (real_parent == real_content || real_parent.startsWith(real_content + QLatin1Char('/')))
        return ContentReach::Inside;
    return ContentReach::LeadsOut;
}

} // namespace kolmo
