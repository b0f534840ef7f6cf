/*
 * Checks archives produced by ZipWriter: record fields, raw copies, the switch to ZIP64 end
 * records, block-wise deflate and refusals. Most cases add records to an open QFile, call close()
 * with the archive comment, let the file go out of scope and then read the result back through
 * ZipReader. Python and unzip serve as outside judges, so a mistake shared by writer and reader
 * would still show. Unlike the reader, the writer reports failure by throwing Error.
 */
#include "app/error.h"
#include "library/deflate_blocks.h"
#include "library/zip_reader.h"
#include "library/zip_writer.h"
#include "support/independent_zip.h"
#include "support/verify_expected.h"
#include "support/file_bytes.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include <zlib.h>

using namespace kolmo;
using kolmo::test::read_file;
using kolmo::test::write_file;

namespace {

} // namespace

// The slots share one temporary directory, so each writes under file names of its own.
class TestZipWriter : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    void records_round_trip() {
        const QString path = dir_.filePath("records.libx");
        const QByteArray model(5000, 'm');
        ZipWriteRecord stored;
        stored.name = QString::fromUtf8("Content/Модель.3ds");
        stored.method = 0;
        stored.flags = 0x0008;  // a data-descriptor bit from the old record is not kept
        stored.version_made_by = 0x031E;
        stored.internal_attr = 1;
        stored.external_attr = 0x81A40000;
        // The date takes the high 16 bits and the time the low 16, so this is 2025-01-01 12:00:00,
        // the value Python is expected to list below.
        stored.dos_datetime = (quint32(0x5A21) << 16) | 0x6000;
        // Two extra blocks, each a little-endian id and length followed by its data: the first has
        // id 0xCAFE and 2 bytes, the second id 0x0001, which is ZIP64, and 8 bytes. Only the first
        // may survive.
        stored.extra = QByteArray::fromHex("feca0200aabb") + QByteArray::fromHex("01000800") + QByteArray(8, '\0');
        stored.comment = "entry note";
        // Only the name is set, so the checks on e[1] pin the defaults: method 8, deflate, and the
        // earliest DOS date.
        ZipWriteRecord fresh;
        fresh.name = "Library.xml";
        {
            QFile f(path);
            // NewOnly makes the open fail if the file already exists. The enclosing block destroys
            // the writer before the file, and closes the file before the reader opens it.
            QVERIFY(f.open(QIODevice::ReadWrite | QIODevice::NewOnly));
            ZipWriter w(f);
            w.add(stored, model);
            w.add(fresh, "<Stg><Body/></Stg>");
            w.close("archive note");
        }

        auto reader = zip::ZipReader::open(path);
        KOLMO_VERIFY_OK(reader);
        const auto& e = (*reader)->entries();
        QCOMPARE(e.size(), 2);
        QCOMPARE((*reader)->comment(), QByteArray("archive note"));
        QCOMPARE(e[0].name, stored.name);
        // The 0x0008 bit is dropped and 0x0800, the mark of a UTF-8 name, is set. The plain ASCII
        // name of the second entry gets the same mark.
        QCOMPARE(e[0].flags, quint16(0x0800));
        QCOMPARE(e[0].method, quint16(0));
        QCOMPARE(e[0].version_made_by, quint16(0x031E));
        QCOMPARE(e[0].internal_attr, quint16(1));
        QCOMPARE(e[0].external_attr, quint32(0x81A40000));
        QCOMPARE(e[0].dos_date_time(), stored.dos_datetime);
        QCOMPARE(e[0].extra, QByteArray::fromHex("feca0200aabb"));  // the ZIP64 block is gone
        QCOMPARE(e[0].comment, QByteArray("entry note"));
        QCOMPARE(e[1].flags, quint16(0x0800));
        QCOMPARE(e[1].method, quint16(8));
        QCOMPARE(e[1].dos_date_time(), EARLIEST_DOS_DATETIME);
        QCOMPARE((*reader)->read(0).value(), model);
        KOLMO_VERIFY_OK((*reader)->test());

        // No ZIP64 end records or extra blocks in a small archive.
        QVERIFY(!read_file(path).contains(QByteArray("PK\x06\x06", 4)));

        const QJsonObject py = test::python_zip_listing(path);
        // An empty listing is taken to mean that Python is missing. The skip comes after the
        // checks through our own reader, but it also leaves out the unzip check at the end.
        if (py.isEmpty())
            QSKIP("python3 is not available");
        QVERIFY(py["ok"].toBool());
        QCOMPARE(py["comment"].toString(), QString::fromLatin1(QByteArray("archive note").toHex()));
        const QJsonArray entries = py["entries"].toArray();
        QCOMPARE(entries[0].toObject()["name"].toString(), stored.name);
        QCOMPARE(entries[0].toObject()["flags"].toInt(), 0x0800);
        // The system is the high byte of version_made_by: 0x031E gives 3.
        QCOMPARE(entries[0].toObject()["system"].toInt(), 3);
        QCOMPARE(entries[0].toObject()["date_time"].toArray(), (QJsonArray{2025, 1, 1, 12, 0, 0}));
        QCOMPARE(entries[1].toObject()["date_time"].toArray(), (QJsonArray{1980, 1, 1, 0, 0, 0}));
        QCOMPARE(entries[1].toObject()["method"].toInt(), 8);
        QVERIFY(test::unzip_test_passes(path));
    }

    void raw_copy_is_byte_identical() {
        const QString src = dir_.filePath("src.libx");
        const QString dst = dir_.filePath("dst.libx");
        QByteArray data;
        for (int i = 0; i < 20000; ++i)
            data += QByteArray::number(i) + ' ';
        {
            QFile f(src);
            QVERIFY(f.open(QIODevice::WriteOnly));
            ZipWriter w(f);
            ZipWriteRecord r;
            r.name = "Content/a.3ds";
            w.add(r, data);
            w.close({});
        }
        auto in = zip::ZipReader::open(src);
        KOLMO_VERIFY_OK(in);
        const auto info = (*in)->entries()[0];
        const QByteArray raw = (*in)->read_raw(0).value();
        {
            QFile f(dst);
            QVERIFY(f.open(QIODevice::WriteOnly));
            ZipWriter w(f);
            ZipWriteRecord r;
            r.name = info.name;
            r.method = info.method;
            r.flags = info.flags;
            // The bytes are already deflated, so the CRC and the unpacked size come from the
            // source directory, and the method must match the one they were packed with.
            w.add_raw(r, raw, info.crc, info.uncompressed_size);
            w.close({});
        }
        auto out = zip::ZipReader::open(dst);
        KOLMO_VERIFY_OK(out);
        // Comparing the raw bytes shows that nothing was packed again; comparing the unpacked data
        // below shows that the method, CRC and size still fit them.
        QCOMPARE((*out)->read_raw(0).value(), raw);
        QCOMPARE((*out)->entries()[0].crc, info.crc);
        QCOMPARE((*out)->read(0).value(), data);
        QVERIFY(test::unzip_test_passes(dst));
    }

    void raw_copy_with_wrong_crc_is_caught_by_test() {
        const QString path = dir_.filePath("badcrc.libx");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            ZipWriter w(f);
            ZipWriteRecord r;
            r.name = "x.bin";
            r.method = 0;
            // add_raw takes the CRC as given, and this one does not belong to "abc". Writing and
            // opening both succeed, so the mismatch comes to light only when test() reads the
            // data.
            w.add_raw(r, "abc", 0x12345678, 3);
            w.close({});
        }
        auto reader = zip::ZipReader::open(path);
        KOLMO_VERIFY_OK(reader);
        QVERIFY(!(*reader)->test());
    }

    // The classic end record counts 16 bits; from 65,535 entries on the count goes into ZIP64 records.
    void many_entries_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("zip64");
        QTest::newRow("65534") << 65534 << false;
        // 65,535 is 0xFFFF, the value that in the classic record points to ZIP64, so it already
        // needs the larger records although it would fit into 16 bits.
        QTest::newRow("65535") << 65535 << true;
        QTest::newRow("65536") << 65536 << true;
    }
    void many_entries() {
        QFETCH(int, count);
        QFETCH(bool, zip64);
        const QString path = dir_.filePath(QStringLiteral("many%1.libx").arg(count));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ZipWriter w(f);
            ZipWriteRecord r;
            r.method = 0;
            for (int i = 0; i < count; ++i) {
                // One record is reused with a new name each time. The names are digits and the
                // data is empty, so the signatures searched for below cannot come from an entry.
                r.name = QString::number(i);
                w.add(r, {});
            }
            w.close("note");
        }
        const QByteArray bytes = read_file(path);
        // These are the signatures of the ZIP64 end record and of its locator. They belong
        // together: both are there or neither is.
        QCOMPARE(bytes.contains(QByteArray("PK\x06\x06", 4)), zip64);
        QCOMPARE(bytes.contains(QByteArray("PK\x06\x07", 4)), zip64);
        QVERIFY(bytes.endsWith("note"));
        auto reader = zip::ZipReader::open(path);
        KOLMO_VERIFY_OK(reader);
        QCOMPARE((*reader)->entries().size(), qsizetype(count));
        QCOMPARE((*reader)->entries().last().name, QString::number(count - 1));
        QCOMPARE((*reader)->comment(), QByteArray("note"));
        QVERIFY(test::unzip_test_passes(path));
    }

    // A deflated entry is written in blocks: it must read back whole through our reader (CRC
    // checked), pass the archive test and unzip's, and carry zlib's CRC of the data in the directory.
    void deflated_entries_read_back_data() {
        QTest::addColumn<qsizetype>("size");
        QTest::newRow("empty") << qsizetype(0);
        QTest::newRow("one byte") << qsizetype(1);
        QTest::newRow("one block") << DEFLATE_BLOCK_SIZE;
        // Three full blocks and a last one of a single byte, which covers both the joins between
        // blocks and a short tail.
        QTest::newRow("across blocks") << 3 * DEFLATE_BLOCK_SIZE + 1;
    }
    void deflated_entries_read_back() {
        QFETCH(qsizetype, size);
        QByteArray xml;
        xml.reserve(size);
        // The loop may run past size by part of an item, and truncate() cuts it back to the exact
        // length. For size 0 it does not run at all.
        for (int i = 0; xml.size() < size; ++i)
            xml.append("<Item Guid=\"").append(QByteArray::number(i * 7919 % 100003)).append("\" />\r\n");
        xml.truncate(size);
        const QString path = dir_.filePath(QStringLiteral("deflated%1.libx").arg(size));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ZipWriter w(f);
            // The document stands between two other entries, so a wrong compressed size or offset
            // for it would also spoil the entry that follows.
            ZipWriteRecord before;
            before.name = "[Content_Types].xml";
            w.add(before, "<Types />");
            ZipWriteRecord doc;
            doc.name = "Library.xml";
            w.add(doc, xml);
            ZipWriteRecord after;
            after.name = "Content/a.3ds";
            w.add(after, QByteArray(70000, 'm'));
            w.close({});
        }
        auto reader = zip::ZipReader::open(path);
        KOLMO_VERIFY_OK(reader);
        const auto& e = (*reader)->entries();
        QCOMPARE(e.size(), 3);
        QCOMPARE(e[1].method, quint16(8));
        QCOMPARE(e[1].uncompressed_size, quint64(size));
        QCOMPARE(e[1].crc, quint32(crc32_z(0, reinterpret_cast<const Bytef*>(xml.constData()), size_t(size))));
        QVERIFY((*reader)->read(1).value() == xml);
        QCOMPARE((*reader)->read(2).value(), QByteArray(70000, 'm'));
        KOLMO_VERIFY_OK((*reader)->test());
        QVERIFY(test::unzip_test_passes(path));
    }

    void refuses_what_it_cannot_write() {
        QFile f(dir_.filePath("refuse.libx"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        ZipWriter w(f);
        ZipWriteRecord bzip;
        bzip.name = "a";
        bzip.method = 12;
        // Method 12 is neither stored (0) nor deflate (8), the two methods the other cases write.
        QVERIFY_THROWS_EXCEPTION(Error, w.add(bzip, "x"));
        ZipWriteRecord encrypted;
        encrypted.name = "b";
        // Bit 0 marks an encrypted entry. It is tried through add_raw, where the bytes would
        // otherwise go into the archive as they are.
        encrypted.flags = 0x0001;
        QVERIFY_THROWS_EXCEPTION(Error, w.add_raw(encrypted, "x", 0, 1));
    }

    void write_failure_throws() {
        // A device that refuses writes, like a full disk.
        QFile f(dir_.filePath("readonly.libx"));
        // Opening for writing first creates the file, since opening a missing file read-only would
        // fail before the writer is reached.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The block spans both add() and close(), so the error may surface at either call.
        // Reaching QFAIL means that neither of them threw.
        try {
            ZipWriter w(f);
            ZipWriteRecord r;
            r.name = "a";
            w.add(r, QByteArray(100000, 'x'));
            w.close({});
            QFAIL("no error");
        } catch (const Error&) {
        }
    }
};

// Needs only a QCoreApplication, as no slot uses a window.
QTEST_GUILESS_MAIN(TestZipWriter)
#include "test_zip_writer.moc"
