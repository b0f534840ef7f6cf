#include "library/deflate_blocks.h"

#include <QRandomGenerator>
#include <QTest>

#include <zlib.h>

using namespace kolmo;

namespace {

constexpr qsizetype BLOCK = qsizetype(1) << 15;  // the smallest block, so small inputs cross many

// Text that repeats at distances across block boundaries, with random runs that keep blocks from
// being all alike.
QByteArray sample(qsizetype size) {
    QByteArray out;
    out.reserve(size);
    QRandomGenerator rng(7);
    while (out.size() < size) {
        out.append("<Property Name=\"Группа 1|Параметр ").append(QByteArray::number(rng.bounded(40))).append("\" Value=\"");
        for (int i = 0, n = int(rng.bounded(12)); i < n; ++i)
            out.append(char(rng.bounded(256)));
        out.append("\" />\r\n");
    }
    out.truncate(size);
    return out;
}

// The raw stream inflated by zlib, which must reach its end exactly at the last byte.
std::optional<QByteArray> inflated(const QByteArray& stream, qsizetype expected_size) {
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return std::nullopt;
    QByteArray out(expected_size + 1, Qt::Uninitialized);  // one spare byte shows any excess
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.constData()));
    z.avail_in = uInt(stream.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = inflate(&z, Z_FINISH);
    const bool whole = rc == Z_STREAM_END && z.avail_in == 0;
    out.truncate(qsizetype(z.total_out));
    inflateEnd(&z);
    if (!whole)
        return std::nullopt;
    return out;
}

} // namespace

class TestDeflateBlocks : public QObject {
    Q_OBJECT

private slots:
    void inflates_to_the_input_data() {
        QTest::addColumn<qsizetype>("size");
        QTest::newRow("empty") << qsizetype(0);
        QTest::newRow("one byte") << qsizetype(1);
        QTest::newRow("one short of a block") << BLOCK - 1;
        QTest::newRow("one block") << BLOCK;
        QTest::newRow("one past a block") << BLOCK + 1;
        QTest::newRow("two blocks") << 2 * BLOCK;
        QTest::newRow("many blocks and a bit") << 37 * BLOCK + 513;
    }
    void inflates_to_the_input() {
        QFETCH(qsizetype, size);
        const QByteArray data = sample(size);
        const DeflatedBytes one = _deflate_in_blocks(data, BLOCK, 1);
        const DeflatedBytes many = _deflate_in_blocks(data, BLOCK, 8);
        QCOMPARE(many.data, one.data);  // the threads change nothing in the stream
        QCOMPARE(many.crc32, one.crc32);
        const auto back = inflated(many.data, size);
        QVERIFY(back);
        QCOMPARE(back->size(), size);
        QVERIFY(*back == data);
        QCOMPARE(many.crc32, quint32(crc32_z(0, reinterpret_cast<const Bytef*>(data.constData()), size_t(size))));
    }

    // Deflated while the caller goes on: the stream the caller's own thread would make.
    void background_deflate_gives_the_same_stream() {
        const QByteArray data = sample(3 * DEFLATE_BLOCK_SIZE + 77);
        BackgroundDeflate deflating(data);
        const DeflatedBytes taken = deflating.take();
        const DeflatedBytes direct = _deflate_in_blocks(data);
        QCOMPARE(taken.data, direct.data);
        QCOMPARE(taken.crc32, direct.crc32);
    }

    // Each block refers back into the one before, so cutting costs almost nothing.
    void blocks_cost_little_in_size() {
        const QByteArray data = sample(40 * BLOCK);
        uLongf whole = compressBound(uLong(data.size()));
        QByteArray serial(qsizetype(whole), Qt::Uninitialized);
        QCOMPARE(compress2(reinterpret_cast<Bytef*>(serial.data()), &whole,
                           reinterpret_cast<const Bytef*>(data.constData()), uLong(data.size()), Z_DEFAULT_COMPRESSION),
                 Z_OK);
        const qsizetype blocks = _deflate_in_blocks(data, BLOCK, 4).data.size();
        QVERIFY2(double(blocks) < double(whole) * 1.02, qPrintable(QStringLiteral("%1 against %2").arg(blocks).arg(whole)));
    }
};

QTEST_GUILESS_MAIN(TestDeflateBlocks)
#include "test_deflate_blocks.moc"
