#pragma once
#include "library/zip_writer.h"

#include <QList>
#include <QString>

namespace kolmo::test {

// One entry of a fixture archive with full control of its record.
struct ArchiveFixtureEntry {
    ZipWriteRecord record;
    QByteArray data;
};

inline ArchiveFixtureEntry fixture_entry(const QString& name, const QByteArray& data, quint16 method = 8,
                                         quint32 dos_datetime = (quint32(0x5A21) << 16) | 0x6000) {
    ArchiveFixtureEntry e;
    e.record.name = name;
    e.record.method = method;
    e.record.dos_datetime = dos_datetime;
    e.data = data;
    return e;
}

// Writes the archive with our writer; throws on failure.
void write_fixture_archive(const QString& path, const QList<ArchiveFixtureEntry>& entries, const QByteArray& comment);

} // namespace kolmo::test
