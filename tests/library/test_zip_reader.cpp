/*
 * Exercises reading ZIP archives: the directory, unpacked and raw reads, size limits, error texts,
 * large entry counts and unpacking ahead on another thread. Most cases write an archive with
 * write_zip into a temporary directory, open it with ZipReader::open and compare what comes back
 * with what went in. Failures arrive as results that test false and carry an error text. Some
 * damage cases patch a finished file in place, and a slot whose name ends in _data supplies the
 * rows for the slot it is named after.
 */
#include "files/file_platform.h"
#include "library/zip_reader.h"
#include "library/zip_reader_ahead.h"
#include "support/zip_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include "support/verify_expected.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kolmo;
using namespace kolmo::test;

namespace {

// Unpacks with zlib alone, so a raw read is judged without the reader's own unpacking. Negative
// window bits tell zlib to expect neither header nor checksum, which is how ZIP holds deflated
// data. The single Z_FINISH call needs out_size to be the full unpacked length, because the buffer
// does not grow.
QByteArray inflate_raw(const QByteArray& in, qsizetype out_size) {
    QByteArray out(out_size, Qt::Uninitialized);
    z_stream zs{};
    inflateInit2(&zs, -MAX_WBITS);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    zs.avail_in = uInt(in.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    inflate(&zs, Z_FINISH);
    inflateEnd(&zs);
    return out;
}

// The stored entry holding payload no longer agrees with its CRC, and the deflate stream of the
// entry "d.txt" after it is broken.
bool break_crc_and_deflate(const QString& path, const QByteArray& payload) {
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = f.readAll();
    const qsizetype at = bytes.indexOf(payload);
    // Searching from the payload onwards meets the name in the local header of d.txt, and + 5
    // steps over it. A failed search gives -1 + 5 = 4, which the check below rejects as less than
    // 5.
    const qsizetype second = bytes.indexOf("d.txt", at) + 5;
    if (at <= 0 || second < 5)
        return false;
    bytes[at] = 'J';
    // The low three bits of the first 0xFF announce a final block of the reserved type 3, which is
    // invalid deflate. This relies on the data following the name directly, with no extra field in
    // the local header.
    for (int i = 0; i < 8; ++i)
        bytes[second + i] = char(0xFF);
    // The length is unchanged, so the offsets recorded in the directory still hold and the archive
    // can still be opened.
    return f.seek(0) && f.write(bytes) == bytes.size();
}

} // namespace

// Lets the enum be a column of a test table and be fetched by QFETCH. The macro has to stand at
// global scope, outside the namespaces.
Q_DECLARE_METATYPE(kolmo::test::ZipEndForm)

class TestZipReader : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    QString path(const char* name) { return dir.filePath(QString::fromLatin1(name)); }

private slots:
    void entries_in_directory_order_with_metadata() {
        const QString p = path("meta.libx");
        const QByteArray big(100000, 'x');
        // b.xml sits at indexes 0 and 3, which the lookup of a repeated name further down depends
        // on.
        QVERIFY(write_zip(p,
                          {ascii_entry("b.xml", "<b/>"), utf8_entry(QStringLiteral("Content/Шкаф.3ds"), big),
                           {QByteArray("stored.bin"), "raw", false, false, "entry note"}, ascii_entry("b.xml", "<second/>")},
                          "archive comment"));
        auto zr = zip::ZipReader::open(p);
        KOLMO_VERIFY_OK(zr);
        auto& r = **zr;
        QCOMPARE(r.comment(), QByteArray("archive comment"));
        QCOMPARE(r.entries().size(), 4);
        const auto& e = r.entries();
        QCOMPARE(e[0].name, QStringLiteral("b.xml"));
        QCOMPARE(e[1].name, QStringLiteral("Content/Шкаф.3ds"));
        QVERIFY(e[1].utf8());
        QVERIFY(!e[0].utf8());
        QCOMPARE(e[1].raw_name, QStringLiteral("Content/Шкаф.3ds").toUtf8());
        QCOMPARE(e[1].method, quint16(8));
        QCOMPARE(e[2].method, quint16(0));
        QCOMPARE(e[2].comment, QByteArray("entry note"));
        QCOMPARE(e[1].uncompressed_size, quint64(big.size()));
        QVERIFY(e[1].compressed_size < e[1].uncompressed_size);
        QCOMPARE(e[1].crc, quint32(crc32(0, reinterpret_cast<const Bytef*>(big.constData()), uInt(big.size()))));
        // A DOS date packs the years since 1980, the month and the day: 0x5A21 is 45, 1, 1, so
        // 2025-01-01. The time 0x6000 is hour 12 with zero minutes and seconds.
        QCOMPARE(e[0].dos_date, quint16(0x5A21));
        QCOMPARE(e[0].dos_time, quint16(0x6000));
        // Repeated names are addressed by index; a lookup by name gets the later one.
        QCOMPARE(*r.read(0), QByteArray("<b/>"));
        QCOMPARE(*r.read(3), QByteArray("<second/>"));
        QCOMPARE(r.index_of(QStringLiteral("b.xml")), 3);
        QCOMPARE(r.index_of(QStringLiteral("none")), -1);
        QCOMPARE(*r.read(1), big);
        QCOMPARE(*r.read(2), QByteArray("raw"));
        QVERIFY(r.test());
        // Four entries take indexes 0 to 3, so 4 is the first one out of range and must give an
        // error.
        QVERIFY(!r.read(4));
    }

    // An archive whose path was given another file after its status was taken, before or while it is
    // read, is told as a file that changed while it was read, not as the system's stale handle or a
    // damaged archive.
    void a_path_turned_while_read_says_so() {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.libx");
        QVERIFY(kolmo::test::write_zip(path, {kolmo::test::utf8_entry("lib.xml", "<Stg/>")}));
        // The status has to be taken before the rename: it describes the first file, while path
        // leads to the second one when the reader opens it.
        const auto status = kolmo::file_status(path);
        QVERIFY(status);
        const QString other = dir.filePath("b.libx");
        QVERIFY(kolmo::test::write_zip(other, {kolmo::test::utf8_entry("other.xml", "<Stg/>")}));
        // On POSIX systems std::rename replaces an existing target in one step, whereas
        // QFile::rename refuses to overwrite.
        QVERIFY(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) == 0);
        const auto opened = kolmo::zip::ZipReader::open(path, nullptr, kolmo::same_file_opener(path, *status));
        QVERIFY(!opened);
        QCOMPARE(opened.error(), QStringLiteral("Не удалось открыть файл %1: файл изменился во время чтения").arg(path));
    }

    void raw_read_gives_stored_bytes() {
        const QString p = path("raw.libx");
        QByteArray data;
        for (int i = 0; i < 5000; ++i)
            data += QByteArray::number(i);
        QVERIFY(write_zip(p, {ascii_entry("a.bin", data), {QByteArray("s.bin"), "plain", false, false}}));
        auto zr = zip::ZipReader::open(p);
        QVERIFY(zr);
        auto raw = (*zr)->read_raw(0);
        QVERIFY(raw);
        QCOMPARE(quint64(raw->size()), (*zr)->entries()[0].compressed_size);
        // The numbers 0 to 4999 written out make 18,890 bytes, and that known length is what
        // inflate_raw needs as its output size.
        QCOMPARE(inflate_raw(*raw, data.size()), data);
        QCOMPARE(*(*zr)->read_raw(1), QByteArray("plain"));
    }

    void size_bound_refuses_zip_bomb() {
        const QString p = path("bomb.libx");
        // 4 MiB of zeros deflate to a few kilobytes, so only the unpacked size can trip the 1 MiB
        // bound used below. The same entry must still be readable under the default bound.
        QVERIFY(write_zip(p, {ascii_entry("zeros.xml", QByteArray(4 << 20, '\0'))}));
        auto zr = zip::ZipReader::open(p);
        QVERIFY(zr);
        auto r = (*zr)->read(0, 1 << 20);
        QVERIFY(!r);
        QVERIFY(r.error().contains(QStringLiteral("слишком большой")));
        QVERIFY(!(*zr)->test(1 << 20));
        QVERIFY((*zr)->read(0));
    }

    void damaged_archives_give_russian_errors_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("not a zip") << "garbage";
        QTest::newRow("truncated") << "truncated";
        QTest::newRow("empty file") << "empty";
    }

    void damaged_archives_give_russian_errors() {
        QFETCH(QString, kind);
        const QString good = path("good.libx");
        QVERIFY(write_zip(good, {ascii_entry("a.xml", QByteArray(20000, 'a'))}));
        QFile g(good);
        QVERIFY(g.open(QIODevice::ReadOnly));
        const QByteArray bytes = g.readAll();
        const QString p = dir.filePath(kind + ".libx");
        // The "missing" row creates no file, and the "empty" row creates one and writes nothing.
        // Cutting the archive in half loses its end record, which a ZIP file keeps at its very
        // end.
        if (kind != "missing") {
            QFile f(p);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (kind == "garbage")
                f.write(QByteArray(3000, 'z'));
            else if (kind == "truncated")
                f.write(bytes.left(bytes.size() / 2));
        }
        auto zr = zip::ZipReader::open(p);
        QVERIFY(!zr);
        QVERIFY(zr.error().contains(QStringLiteral("Файл")));
    }

    // Both ends a writer may leave on a large archive: ZIP64 records, or the classic record alone
    // whose 16-bit count is exact at 65,535 or saturated above it.
    void many_entries_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<ZipEndForm>("form");
        QTest::newRow("65534") << 65534 << ZipEndForm::Zip64;
        QTest::newRow("65535 zip64") << 65535 << ZipEndForm::Zip64;
        QTest::newRow("65535 classic") << 65535 << ZipEndForm::SaturatedClassic;
        QTest::newRow("65536 zip64") << 65536 << ZipEndForm::Zip64;
        QTest::newRow("65536 saturated") << 65536 << ZipEndForm::SaturatedClassic;
        QTest::newRow("100002 zip64") << 100002 << ZipEndForm::Zip64;
    }
    void many_entries() {
        QFETCH(int, count);
        QFETCH(ZipEndForm, form);
        const QString p = path("many.libx");
        // The empty entries are numbered from 0, so the last of them is count - 2 and last.xml
        // takes index count - 1.
        QList<ZipFixtureEntry> entries = empty_entries(count - 1, "e");
        entries.append(ascii_entry("last.xml", "<Stg/>"));
        QVERIFY(write_zip(p, entries, "c", form));
        auto zr = zip::ZipReader::open(p);
        KOLMO_VERIFY_OK(zr);
        QCOMPARE((*zr)->entries().size(), qsizetype(count));
        // The number is padded to at least five digits: 65534 entries give e65532 here, and 100002
        // give the six-digit e100000.
        QCOMPARE((*zr)->entries()[count - 2].name, QStringLiteral("e%1").arg(count - 2, 5, 10, QLatin1Char('0')));
        QCOMPARE((*zr)->read(count - 1).value(), QByteArray("<Stg/>"));
        QCOMPARE((*zr)->comment(), QByteArray("c"));
    }

    // A 65,535 count does not excuse a directory that breaks off before its end record.
    void saturated_count_with_a_broken_header_is_damage() {
        const QString p = path("broken.libx");
        QVERIFY(write_zip(p, empty_entries(65536, "e"), {}, ZipEndForm::SaturatedClassic));
        QFile f(p);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        // The last directory header is the one damaged, which leaves 65,535 good ones, exactly the
        // saturated count. A reader that stopped there and trusted the count would accept the
        // archive.
        const qsizetype last = bytes.lastIndexOf(QByteArray("PK\x01\x02", 4));
        bytes[last + 3] = 'X';
        QVERIFY(f.seek(0) && f.write(bytes) == bytes.size());
        // Closing flushes the buffered write, so the reader opens the patched bytes.
        f.close();
        auto zr = zip::ZipReader::open(p);
        QVERIFY(!zr);
        QVERIFY2(zr.error().startsWith(QStringLiteral("Оглавление ZIP-архива повреждено")), qPrintable(zr.error()));
    }

    void corrupt_data_and_crc_are_caught() {
        const QString p = path("crc.libx");
        const QByteArray payload = "hello hello hello";
        // plain.txt has to come before d.txt, because break_crc_and_deflate looks for the second
        // name after the payload.
        QVERIFY(write_zip(p, {{QByteArray("plain.txt"), payload, false, false}, ascii_entry("d.txt", QByteArray(5000, 'q'))}));
        QVERIFY(break_crc_and_deflate(p, payload));
        // Opening still succeeds: the damage is in the entries' data, not in the directory, so it
        // shows only when an entry is read or tested.
        auto zr = zip::ZipReader::open(p);
        QVERIFY(zr);
        auto r = (*zr)->read(0);
        QVERIFY(!r);
        QVERIFY(r.error().contains(QStringLiteral("Контрольная сумма")));
        QVERIFY(!(*zr)->read(1));
        QVERIFY(!(*zr)->test());
    }

    // Unpacked ahead on a thread of its own: the bytes or the error read() gives, arriving in order
    // up to the whole entry.
    void read_ahead_gives_what_read_gives() {
        const QString p = path("ahead.libx");
        QByteArray big;
        for (int i = 0; i < 150000; ++i)
            big += "<Item Guid=\"" + QByteArray::number(i * 7919) + "\"/>\r\n";
        const QByteArray payload = "hello hello hello";
        // Indexes 0 to 2 stay readable, including an empty entry; 3 fails its CRC and 4 fails to
        // unpack, so the loop below covers both outcomes.
        QVERIFY(write_zip(p, {ascii_entry("big.xml", big),
                              {QByteArray("stored.xml"), big.left(700000), false, false},
                              ascii_entry("empty.xml", {}),
                              {QByteArray("plain.txt"), payload, false, false},
                              ascii_entry("d.txt", QByteArray(5000, 'q'))}));
        QVERIFY(break_crc_and_deflate(p, payload));
        auto reader = zip::ZipReader::open(p);
        QVERIFY(reader);
        for (qsizetype i = 0; i < (*reader)->entries().size(); ++i) {
            const auto expected = (*reader)->read(i);
            // The entry is unpacked ahead from a second reader, apart from the one that gave the
            // expected result. The reader, seen and last are declared before ahead and therefore
            // outlive it.
            auto zr = zip::ZipReader::open(p);
            std::vector<size_t> seen;
            bool last = false;
            auto ahead = zip::EntryAhead::start(**zr, i, zip::DEFAULT_MAX_ENTRY_SIZE,
                                                [&](const char*, size_t n, bool is_last) {
                                                    seen.push_back(n);
                                                    last = last || is_last;
                                                });
            QVERIFY(ahead);
            const size_t size = ahead->size();
            const size_t there = ahead->wait_for(size);
            // The callback fills seen and last without a lock, so they are looked at only after
            // finish() has returned.
            auto bytes = ahead->finish();
            QCOMPARE(bool(bytes), bool(expected));
            if (!expected) {
                QCOMPARE(bytes.error(), expected.error());
                // A failed entry must never be reported as complete, even if some of its bytes had
                // already arrived.
                QVERIFY(!last);
                continue;
            }
            QCOMPARE(*bytes, *expected);
            QCOMPARE(there, size);
            // last is set only inside the callback, so this also proves that seen is not empty
            // before back() is used, even for the empty entry. The sizes passed in are running
            // totals: they never fall and end at the whole size.
            QVERIFY(last);
            QVERIFY(std::is_sorted(seen.begin(), seen.end()));
            QCOMPARE(seen.back(), size);
        }
        QVERIFY((*reader)->entries()[0].uncompressed_size > quint64(3) << 20);   // many blocks
    }

    // Not read ahead: a size beyond the bound (read() refuses it), an entry that is not there. An
    // owner that goes before the end stops the unpacking.
    void read_ahead_refusals_and_early_end() {
        const QString p = path("ahead_bomb.libx");
        QVERIFY(write_zip(p, {ascii_entry("zeros.xml", QByteArray(4 << 20, '\0'))}));
        auto zr = zip::ZipReader::open(p);
        QVERIFY(zr);
        QVERIFY(!zip::EntryAhead::start(**zr, 0, 1 << 20));
        // The archive has one entry, so index 5 does not exist.
        QVERIFY(!zip::EntryAhead::start(**zr, 5, 1 << 20));
        {
            auto ahead = zip::EntryAhead::start(**zr, 0, zip::DEFAULT_MAX_ENTRY_SIZE);
            QVERIFY(ahead);
            // Leaving the block right after the first bytes destroys ahead without a call to
            // finish(), which is the early end being tested.
            QVERIFY(ahead->wait_for(1) >= 1);
        }
        // The reader is free again.
        auto again = (*zr)->read(0);
        QVERIFY(again);
        QCOMPARE(again->size(), qsizetype(4 << 20));
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The .moc include below is
// required because a class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestZipReader)
#include "test_zip_reader.moc"
