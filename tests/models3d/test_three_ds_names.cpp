// The 3DS reader's primitives: chunk headers, zero-terminated names and how their bytes are
// decoded, and the fixed-point numbers of its console lines.
#include "app/error.h"
#include "models3d/three_ds_chunks.h"
#include "models3d/three_ds_numbers.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace kolmo;
using namespace kolmo::three_ds;

// Checks the low-level readers under the 3DS file reader with short hand-written byte strings and
// numbers. Qt Test calls a function ending in _data first and then runs the slot of the same name
// once per row, so the paired names must stay in step, and so must the column names that QFETCH
// and QTEST look up. The slots share no state, so none depends on another having run.
class ThreeDsNamesTest : public QObject {
    Q_OBJECT

private slots:
    // A header is a two-byte ID and a four-byte length, both little-endian, so a header read at
    // offset 2 ends at 2 + 6 = 8.
    void read_chunk_needs_six_bytes() {
        const QByteArray bytes = QByteArray::fromHex("aaaa4d4d0c000000ff");
        const auto h = read_chunk(bytes, 2);
        QVERIFY(h.has_value());
        QCOMPARE(h->chunk_id, quint16(0x4D4D));
        QCOMPARE(h->chunk_len, quint32(12));
        QCOMPARE(h->header_end, qint64(8));
        QVERIFY(read_chunk(bytes, 3).has_value());    // exactly 6 bytes left
        QVERIFY(!read_chunk(bytes, 4).has_value());   // 5 left
        QVERIFY(!read_chunk(bytes, 100).has_value());
        // A length is taken as stored, even one far past the data.
        QCOMPARE(read_chunk(QByteArray::fromHex("0040ffffffff"), 0)->chunk_len, quint32(0xFFFFFFFF));
    }

    void read_cstring_finds_the_zero_byte_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("pos");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("next");
        QTest::newRow("two letters") << QByteArray::fromHex("414200") << qint64(0) << QStringLiteral("AB") << qint64(3);
        QTest::newRow("lone zero") << QByteArray::fromHex("00") << qint64(0) << QString() << qint64(1);
        // Without a terminator the text is empty and next stays at the start position. That sets
        // this case apart from the lone zero, which also gives empty text but moves next on by
        // one.
        QTest::newRow("no zero up to the end") << QByteArray::fromHex("4142") << qint64(0) << QString() << qint64(0);
        QTest::newRow("from the middle") << QByteArray::fromHex("0041420043") << qint64(1) << QStringLiteral("AB")
                                         << qint64(4);
        // Position 2 equals the size, so there is no byte to look at, and the result is the same
        // unmoved one as for a missing terminator.
        QTest::newRow("at the end of the data") << QByteArray::fromHex("4100") << qint64(2) << QString() << qint64(2);
    }
    void read_cstring_finds_the_zero_byte() {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, pos);
        const CString s = read_cstring(bytes, pos);
        QTEST(s.text, "text");
        QTEST(s.next, "next");
    }

    // The rows pin which decoder wins: valid UTF-8 first, otherwise Windows-1251, code page 866
    // when such bytes hold 0x98, and Latin-1 as soon as a question mark is present.
    void names_decode_in_order_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ASCII") << QByteArray("Box01") << QStringLiteral("Box01");
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("UTF-8") << QByteArray::fromHex("d09f") << QStringLiteral("\u041F");
        // 0x98 has no character in Windows-1251, but here it is the second byte of a valid UTF-8
        // pair, so it must not lead to code page 866.
        QTest::newRow("UTF-8 holding 0x98 stays UTF-8") << QByteArray::fromHex("d098") << QStringLiteral("\u0418");
        QTest::newRow("UTF-8 four bytes") << QByteArray::fromHex("f09f9982") << QStringLiteral("\U0001F642");
        QTest::newRow("leading BOM kept") << QByteArray::fromHex("efbbbf41") << QStringLiteral("\uFEFFA");
        QTest::newRow("Windows-1251") << QByteArray::fromHex("c0c1") << QStringLiteral("\u0410\u0411");
        // A lenient decoder would read C0 AF as a two-byte spelling of "/". Strict UTF-8 forbids
        // that, so each byte becomes a Windows-1251 letter.
        QTest::newRow("overlong form is no UTF-8") << QByteArray::fromHex("c0af") << QStringLiteral("\u0410\u0407");
        QTest::newRow("encoded surrogate is no UTF-8") << QByteArray::fromHex("eda080")
                                                       << QStringLiteral("\u043D\u00A0\u0402");
        QTest::newRow("sequence cut off at the end") << QByteArray::fromHex("41d0") << QStringLiteral("A\u0420");
        QTest::newRow("above U+10FFFF is no UTF-8") << QByteArray::fromHex("f4908080")
                                                    << QStringLiteral("\u0444\u0452\u0402\u0402");
        QTest::newRow("0x98 gives code page 866") << QByteArray::fromHex("9880") << QStringLiteral("\u0428\u0410");
        // D0 9F alone decodes as UTF-8 in a row above; the 3F in front turns each byte into a
        // character of its own.
        QTest::newRow("question mark gives Latin-1") << QByteArray::fromHex("3fd09f") << QStringLiteral("?\u00D0\u009F");
        QTest::newRow("Latin-1 over 0x98 too") << QByteArray::fromHex("98803f") << QStringLiteral("\u0098\u0080?");
    }
    void names_decode_in_order() {
        QFETCH(QByteArray, bytes);
        QTEST(decode_3ds_name(bytes), "text");
        // The same bytes as a name in the data decode the same way.
        QTEST(read_cstring(bytes + '\0', 0).text, "text");
    }

    void payload_reads_stop_at_the_end_of_the_data() {
        const QByteArray bytes = QByteArray::fromHex("0100cdcc8c3f");
        QCOMPARE(u16_at(bytes, 0, CHUNK_VERTICES), quint16(1));
        QCOMPARE(f32_at(bytes, 2, CHUNK_VERTICES), 1.1f);
        // Offset 3 leaves three of the six bytes and a float needs four. The ID passed in serves
        // the message, which must name the chunk being read.
        try {
            (void)f32_at(bytes, 3, CHUNK_COLOR_F);
            QFAIL("a float crossing the end was read");
        } catch (const Error& e) {
            QCOMPARE(e.message(), QStringLiteral("Файл 3DS повреждён: данные обрываются внутри чанка 0x0010"));
        }
        // 4 + 3 = 7 goes one byte past the six there are.
        QVERIFY_THROWS_EXCEPTION(Error, require_bytes(bytes, 4, 3, CHUNK_VERTICES));
        QCOMPARE(truncated_chunk_text(CHUNK_MAT_ENTRY),
                 QStringLiteral("Файл 3DS повреждён: данные обрываются внутри чанка 0xAFFF"));
    }

    void fixed_decimals_round_exactly_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        // 0.125 and 0.375 are exact in binary, so both are true ties at two decimals and go to the
        // even last digit: 0.12 and 0.38.
        QTest::newRow("tie to even down") << 0.125 << 2 << QStringLiteral("0.12");
        QTest::newRow("tie to even up") << 0.375 << 2 << QStringLiteral("0.38");
        QTest::newRow("200/255") << 200 / 255.0 << 2 << QStringLiteral("0.78");
        QTest::newRow("one") << 1.0 << 2 << QStringLiteral("1.00");
        QTest::newRow("negative zero") << -0.0 << 2 << QStringLiteral("-0.00");
        QTest::newRow("0.1 as a float, widened") << double(0.1f) << 2 << QStringLiteral("0.10");
        // The double nearest to 2.675 lies slightly below it, so this is no tie and rounds down.
        QTest::newRow("2.675 is below the half") << 2.675 << 2 << QStringLiteral("2.67");
        // 1e20 does not fit a 64-bit integer, so scaling through one would break this row.
        QTest::newRow("large") << 1e20 << 2 << QStringLiteral("100000000000000000000.00");
        QTest::newRow("nan") << nan << 2 << QStringLiteral("nan");
        QTest::newRow("negative nan") << -nan << 2 << QStringLiteral("nan");
        QTest::newRow("inf") << inf << 2 << QStringLiteral("inf");
        QTest::newRow("-inf") << -inf << 2 << QStringLiteral("-inf");
        QTest::newRow("det -1") << -1.0 << 4 << QStringLiteral("-1.0000");
        QTest::newRow("det almost 1") << 0.99999 << 4 << QStringLiteral("1.0000");
    }
    void fixed_decimals_round_exactly() {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QTEST(fixed_decimals(value, decimals), "text");
    }

    void points_print_as_reals() {
        // Unlike fixed_decimals, coordinates keep the digits needed to read the same double back,
        // with at least ".0" on whole numbers.
        QCOMPARE(bracketed_point({1.0, 2.5, -3.0}), QStringLiteral("[1.0 2.5 -3.0]"));
        QCOMPARE(bracketed_point({double(0.1f), -0.0, 1e-5}), QStringLiteral("[0.10000000149011612 -0.0 1e-05]"));
    }
};

QTEST_GUILESS_MAIN(ThreeDsNamesTest)
#include "test_three_ds_names.moc"
