#pragma once
#include <QJsonObject>
#include <QString>

namespace kolmo::test {

// Reads an archive with Python's zipfile, a reader independent of ours: {"ok": testzip passed,
// "comment": hex, "entries": [{name, flags, method, date_time, system, version, internal,
// external, extra (hex), comment (hex), crc, size}]}. Empty when python3 is missing.
QJsonObject python_zip_listing(const QString& archive);

// Runs "unzip -t -q" on the archive; true when every entry tests fine.
bool unzip_test_passes(const QString& archive);

} // namespace kolmo::test
