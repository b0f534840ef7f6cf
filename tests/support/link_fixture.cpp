/*
 * Writes symbolic links from short text specs and reads the stored targets back, so a test can
 * compare a folder's links before and after an operation.
 */
#include "support/link_fixture.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace kolmo::test {

bool lay_links(const QDir& dir, const QStringList& links) {
    for (const QString& link : links) {
        // Only the first "=" splits, so "a=b=c" makes link a with target b=c. Below /tmp/t,
        // "s/l=@/x" stores /tmp/t/x in s/l.
        const QString at = dir.filePath(link.section('=', 0, 0));
        const QString to = link.section('=', 1).replace('@', dir.path());
        if (!QDir().mkpath(QFileInfo(at).absolutePath()) ||
            ::symlink(QFile::encodeName(to).constData(), QFile::encodeName(at).constData()) != 0)
            return false;
    }
    return true;
}

QMap<QString, QString> link_targets(const QDir& dir) {
    QMap<QString, QString> out;
    QDirIterator it(dir.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        char buf[4096];
        const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buf, sizeof buf);
        // readlink fails on what is not a link, which drops plain files and folders. It adds no
        // terminating zero, hence the explicit length.
        if (n >= 0)
            out.insert(dir.relativeFilePath(path), QFile::decodeName(QByteArray(buf, qsizetype(n))));
    }
    return out;
}

} // namespace kolmo::test
