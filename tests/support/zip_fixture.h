#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

namespace kolmo::test {

// One entry of a test archive: the name bytes exactly as they are to be stored.
struct ZipFixtureEntry {
    QByteArray raw_name;
    QByteArray data;
    bool utf8_flag = false;
    bool deflate = true;
    QByteArray comment = {};
};

inline ZipFixtureEntry utf8_entry(const QString& name, const QByteArray& data) {
    return {name.toUtf8(), data, true};
}
inline ZipFixtureEntry ascii_entry(const char* name, const QByteArray& data) {
    return {QByteArray(name), data, false};
}

// Writes a ZIP archive with minizip; returns false when it could not be written.
bool write_zip(const QString& path, const QList<ZipFixtureEntry>& entries, const QByteArray& comment = {});

} // namespace kolmo::test
