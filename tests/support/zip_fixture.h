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

// How the end of an archive of 65,535 entries or more records the count: ZIP64 end records, or
// minizip's classic record alone with the count saturated at 65,535, as older writers leave it.
enum class ZipEndForm { Zip64, SaturatedClassic };

// Writes a ZIP archive with minizip; returns false when it could not be written.
bool write_zip(const QString& path, const QList<ZipFixtureEntry>& entries, const QByteArray& comment = {},
               ZipEndForm form = ZipEndForm::Zip64);

// n stored empty entries "<prefix>00000", "<prefix>00001", … for archives of many entries.
QList<ZipFixtureEntry> empty_entries(qsizetype n, const QByteArray& prefix);

} // namespace kolmo::test
