/*
 * Follows the links on a path below Content, either to classify where a write lands or to name the
 * folders it really passes through. Both functions turn away a Content that is itself a link, then
 * compare the canonical path of the nearest existing folder with that of Content. A Content
 * without a canonical path is not on disk yet, so no link below it needs following.
 */
#include "library/content_reach.h"

#include <QDir>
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
        // The parent of a root is the root itself, so an unchanged path ends the climb.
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
    // The added slash keeps a sibling such as /lib/Content2 from passing as /lib/Content.
    if (real_parent == real_content || real_parent.startsWith(real_content + QLatin1Char('/')))
        return ContentReach::Inside;
    return ContentReach::LeadsOut;
}

std::optional<QStringList> content_real_parts(const QString& content, const QString& path) {
    const QFileInfo folder(content);
    if (folder.isSymLink() || folder.isJunction())
        return std::nullopt;
    QStringList parts;
    const QString real_content = folder.canonicalFilePath();
    if (real_content.isEmpty()) {
        parts = QDir(content).relativeFilePath(path).split(QLatin1Char('/'));
    } else {
        QFileInfo at(QFileInfo(path).absoluteFilePath());
        parts.prepend(at.fileName());
        // Starts at the parent, so a link under the file's own name is not followed here.
        for (at = QFileInfo(at.absolutePath()); !at.exists(); at = QFileInfo(at.absolutePath())) {
            if (at.isRoot())
                return std::nullopt;
            parts.prepend(at.fileName());
        }
        const QString real = at.canonicalFilePath();
        if (real != real_content) {
            if (!real.startsWith(real_content + QLatin1Char('/')))
                return std::nullopt;
            // With Content/link leading to Content/Sub, the path Content/link/new/a.3ds has
            // gathered new, a.3ds so far and becomes Sub, new, a.3ds.
            parts = real.mid(real_content.size() + 1).split(QLatin1Char('/')) + parts;
        }
    }
    for (const QString& part : std::as_const(parts))
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return std::nullopt;
    return parts;
}

} // namespace kolmo
