/*
 * Builds ZIP archives on disk from in-memory entries, storing name bytes unchanged. Entries go
 * through minizip one after another, and closing the archive writes its directory and end record.
 * For large archives that ask for ZIP64, the closed file is then reopened and its end rewritten in
 * place.
 */
#include "support/zip_fixture.h"

#include "library/zip_writer.h"

#include <QFile>
#include <QtEndian>

#include <minizip/zip.h>

namespace kolmo::test {

namespace {

// minizip ends the file with the classic record alone; put the ZIP64 records before it.
bool add_zip64_end(const QString& path, quint64 count, const QByteArray& comment) {
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    // The classic record is 22 bytes plus the trailing comment: a 1000-byte file with a 5-byte
    // comment has it at 973.
    const qint64 at = f.size() - 22 - comment.size();
    if (at < 0 || !f.seek(at))
        return false;
    const QByteArray classic = f.read(22);
    if (classic.size() != 22 || !classic.startsWith("PK\x05\x06"))
        return false;
    const auto* p = reinterpret_cast<const uchar*>(classic.constData());
    // Directory size and offset sit at bytes 12 and 16, little-endian.
    const QByteArray tail =
        _zip64_end_records(count, qFromLittleEndian<quint32>(p + 12), qFromLittleEndian<quint32>(p + 16), comment);
    return f.seek(at) && f.write(tail) == tail.size();
}

} // namespace

QList<ZipFixtureEntry> empty_entries(qsizetype n, const QByteArray& prefix) {
    QList<ZipFixtureEntry> out;
    out.reserve(n);
    // Padding never truncates: 7 gives "00007", 100000 keeps its six digits.
    for (qsizetype i = 0; i < n; ++i)
        out.append({prefix + QByteArray::number(i).rightJustified(5, '0'), QByteArray(), false, false});
    return out;
}

bool write_zip(const QString& path, const QList<ZipFixtureEntry>& entries, const QByteArray& comment,
               ZipEndForm form) {
    zipFile zf = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zf)
        return false;
    bool ok = true;
    for (const auto& e : entries) {
        zip_fileinfo zi{};
        zi.dosDate = (quint32(0x5A21) << 16) | 0x6000;   // 2025-01-01 12:00
        const QByteArray entry_comment = e.comment;
        // Negative window bits make raw deflate, as ZIP requires; 0x800 flags the name as UTF-8.
        const int rc = zipOpenNewFileInZip4_64(
            zf, e.raw_name.constData(), &zi, nullptr, 0, nullptr, 0,
            entry_comment.isEmpty() ? nullptr : entry_comment.constData(), e.deflate ? Z_DEFLATED : 0,
            e.deflate ? Z_DEFAULT_COMPRESSION : 0, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
            20, e.utf8_flag ? 0x800 : 0, 0);
        ok = ok && rc == ZIP_OK;
        if (rc != ZIP_OK)
            break;
        ok = ok && zipWriteInFileInZip(zf, e.data.constData(), unsigned(e.data.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zf) == ZIP_OK;
    }
    const QByteArray c = comment;
    // zipClose comes first so that it runs even after a failed entry.
    ok = (zipClose(zf, c.isEmpty() ? nullptr : c.constData()) == ZIP_OK) && ok;
    // 65,534 entries still fit the classic count; 65,535 is its ZIP64 marker.
    if (ok && form == ZipEndForm::Zip64 && entries.size() >= 0xFFFF)
        ok = add_zip64_end(path, quint64(entries.size()), c);
    return ok;
}

} // namespace kolmo::test
