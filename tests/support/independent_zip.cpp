/*
 * Judges an archive through two outside programs, so a fault in our own zip code cannot hide
 * itself. Python's zipfile gives the entries' metadata as JSON, and unzip gives a plain pass or
 * fail. Each call starts one child process and waits up to a minute for it.
 */
#include "support/independent_zip.h"

#include <QJsonDocument>
#include <QProcess>

namespace kolmo::test {

namespace {
const char* const LISTING = R"PY(
import json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    entries = [dict(name=i.filename, flags=i.flag_bits, method=i.compress_type, date_time=list(i.date_time),
                    system=i.create_system, version=i.create_version, internal=i.internal_attr,
                    external=i.external_attr, extra=i.extra.hex(), comment=i.comment.hex(), crc=i.CRC,
                    size=i.file_size) for i in z.infolist()]
    print(json.dumps(dict(ok=z.testzip() is None, comment=z.comment.hex(), entries=entries)))
)PY";
} // namespace

QJsonObject python_zip_listing(const QString& archive) {
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(LISTING), archive});
    // A python3 that cannot start makes waitForFinished return false, and an archive zipfile
    // cannot open ends the script with a nonzero code. Both give the empty object.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

bool unzip_test_passes(const QString& archive) {
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-t"), QStringLiteral("-q"), archive});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace kolmo::test
