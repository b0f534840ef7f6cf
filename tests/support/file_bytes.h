#pragma once
#include "support/file_bytes.h"
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace kolmo::test {

// The file's bytes; empty when it cannot be read.
QByteArray read_file(const QString& path);

// Writes the bytes, creating missing parent folders. A failure is recorded as a test failure and
// returned as false, so callers may also stop on it with QVERIFY.
bool write_file(const QString& path, const QByteArray& data);

// Every entry of the folder, hidden and system ones and links too (not followed), sorted.
QStringList listing(const QString& dir);

// Every entry below the folder by relative path: a file's bytes, "<folder>", or "-> <target>" for a
// link, which is not followed.
QMap<QString, QByteArray> tree_contents(const QString& folder);

} // namespace kolmo::test
