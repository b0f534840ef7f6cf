/*
 * Builds a zip file on disk from a list of prepared records through ZipWriter.
 */
#include "support/archive_fixture.h"

#include "files/file_errors.h"

#include <QFile>

namespace kolmo::test {

void write_fixture_archive(const QString& path, const QList<ArchiveFixtureEntry>& entries, const QByteArray& comment) {
    QFile f(path);
    // Truncate drops the bytes of an earlier archive at path.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw OsError(f.errorString());
    ZipWriter w(f);
    for (const auto& e : entries)
        w.add(e.record, e.data);
    w.close(comment);
}

} // namespace kolmo::test
