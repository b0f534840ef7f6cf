/*
 * Feeds hand-made workbooks to the two readings of a sheet, read_xlsx_sheet_texts ("whole") and
 * read_xlsx_active_sheet_texts ("read only"), and checks the cell texts or the refusal they give.
 * Tests build an XlsxFixture from raw cell XML, write it into a shared temporary directory and
 * read it back; where a part must be written in a special way, the archive is rewritten with that
 * part replaced. A slot ending in _data supplies the rows for the test of the same name, which
 * fetches them by column name, so names and types must agree. Refusals arrive as Error and are
 * recognised by pieces of their Russian text, so rewording a message means changing the tests too.
 */
#include "app/error.h"
#include "library/code_pages.h"
#include "support/file_bytes.h"
#include "support/xlsx_fixture.h"
#include "support/zip_fixture.h"
#include "tables/xlsx_reader.h"
#include "tables/xml_pieces.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTime>

using namespace kolmo;
using namespace kolmo::tables;
using namespace kolmo::test;

namespace {

// The number and the cells go in unchecked, which lets the refusal tests write rows beyond the
// last one or out of order.
QByteArray row(int r, const QByteArray& cells) { return "<row r=\"" + QByteArray::number(r) + "\">" + cells + "</row>"; }
// Writes a cell without a type, which makes it a number. The value is pasted as it stands, so "1x"
// can be stored too, and the style is an index into the list set up by styled().
QByteArray num(const char* ref, const char* v, int style = 0) {
    return QByteArray("<c r=\"") + ref + "\" s=\"" + QByteArray::number(style) + "\"><v>" + v + "</v></c>";
}

// Text in UTF-16, with or without its byte-order mark.
QByteArray utf16(const QString& text, bool big_endian, bool mark) {
    // Builds the bytes by hand so that the order does not depend on the machine running the test.
    QByteArray out;
    // Two bytes for each unit, with one unit more for the mark.
    out.reserve((text.size() + 1) * 2);
    // Splits a unit into its bytes and appends them in the wanted order: U+0422 becomes 04 22 in
    // big endian and 22 04 in little endian.
    const auto put = [&](char16_t u) {
        const char hi = char(u >> 8), lo = char(u & 0xFF);
        out.append(big_endian ? hi : lo).append(big_endian ? lo : hi);
    };
    // The mark goes through the same lambda as the text, so its bytes announce the order actually
    // used.
    if (mark)
        put(u'\uFEFF');
    // Works on UTF-16 units and not on characters, so a surrogate pair passes through as its two
    // units in their order.
    for (const QChar c : text)
        put(c.unicode());
    return out;
}

// How a sheet's part is written: UTF-8 as it is, after a byte-order mark, or UTF-16 with or without one.
enum class PartForm { Bytes, Utf8Mark, Utf16LeMark, Utf16BeMark, Utf16Le, Utf16Be };

// Text the code page cannot hold gives an empty array, which would then fail the comparison with
// the expected text.
QByteArray encoded(CodePage cp, const QString& text) { return encode_code_page(cp, text).value_or(QByteArray()); }

// Styles of the fixtures: 0 general, 1 built-in date, 2 custom date-time, 3 custom elapsed, 4 time,
// 5 a quoted "d" that is no date code, 6 built-in [h]:mm:ss.
XlsxFixture styled(const QByteArray& data, bool date1904 = false) {
    // Gives a workbook of one sheet whose cells may use the styles 0 to 6 listed above. The 1904
    // flag changes the day from which serials are counted.
    XlsxFixture f;
    f.sheets = {{QStringLiteral("Данные"), data}};
    f.date1904 = date1904;
    f.num_fmts_xml = "<numFmt numFmtId=\"164\" formatCode=\"yyyy\\-mm\\-dd hh:mm\"/>"
                     "<numFmt numFmtId=\"165\" formatCode=\"[h]:mm:ss\"/>"
                     "<numFmt numFmtId=\"166\" formatCode=\"hh:mm:ss.000\"/>"
                     "<numFmt numFmtId=\"167\" formatCode=\"0.00&quot; d&quot;\"/>";
    // The position in this list is the style number passed to num(). Ids 14 and 46 are built in
    // and so need no declaration above; 164 to 167 are the custom ones declared there.
    f.xf_num_fmt_ids = {0, 14, 164, 165, 166, 167, 46};
    return f;
}

} // namespace

// The tests share one temporary directory, removed with the object. Several reuse a file name
// within a test, and each write replaces the file before it is read.
class TestXlsxReader : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString path(const char* name) { return dir.filePath(QString::fromLatin1(name)); }

    // Returns the first cell as the whole reading gives it, then as the active-sheet reading does.
    // A missing row or cell becomes an empty string through value(), which is what the rows for
    // empty values expect. A fixture that cannot be written gives an empty list, which differs
    // from any expected pair.
    QStringList one_cell_both_ways(const XlsxFixture& f) {
        const QString p = path("cell.xlsx");
        if (!write_xlsx_fixture(p, f))
            return {};
        return {read_xlsx_sheet_texts(p, QString()).to_rows().value(0).value(0), read_xlsx_active_sheet_texts(p).to_rows().value(0).value(0)};
    }

    // The workbook of `f` with one part's XML replaced.
    bool write_with_part(const QString& p, const XlsxFixture& f, const char* part, const QByteArray& xml) {
        // The plain fixture is written first and its parts are read back from that file. They are
        // all in memory before write_zip replaces the file at the same path.
        if (!write_xlsx_fixture(p, f))
            return false;
        QList<ZipFixtureEntry> entries;
        // Only a part named in this list can be replaced; for any other name the workbook would be
        // written with its own parts.
        for (const char* name : {"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/styles.xml",
                                 "xl/sharedStrings.xml", "xl/worksheets/sheet1.xml"})
            entries << ascii_entry(name, qstrcmp(name, part) == 0 ? xml : xlsx_part(p, QString::fromLatin1(name)));
        return write_zip(p, entries);
    }

    // Returns the message of the refusal, or "accepted" when none came. That word contains none of
    // the messages the callers look for, so an accepted workbook fails their check.
    static QString refusal(const QString& p) {
        try {
            read_xlsx_sheet_texts(p, QString()).to_rows();
        } catch (const Error& e) {
            return e.message();
        }
        return QStringLiteral("accepted");
    }

private slots:
    void cell_texts_data() {
        QTest::addColumn<QByteArray>("cell");
        QTest::addColumn<bool>("date1904");
        QTest::addColumn<QString>("whole");
        QTest::addColumn<QString>("read_only");
        // Adds a row for which both readings must agree. Rows where they differ call newRow
        // directly with two texts.
        const auto same = [](const char* name, const QByteArray& c, const QString& t, bool d1904 = false) {
            QTest::newRow(name) << c << d1904 << t << t;
        };
        same("integer", num("A1", "42"), QStringLiteral("42"));
        same("negative integer", num("A1", "-7"), QStringLiteral("-7"));
        // More digits than a 64-bit integer or a double can carry, so the text has to be kept
        // digit by digit.
        same("integer beyond 64 bits", num("A1", "123456789012345678901234567890"), QStringLiteral("123456789012345678901234567890"));
        same("real", num("A1", "5.5"), QStringLiteral("5.5"));
        same("whole real", num("A1", "5.0"), QStringLiteral("5.0"));
        // An exponent makes the value a real even when it is whole, hence "1000.0", whereas the
        // stored "42" stays an integer without a decimal part.
        same("exponent stored", num("A1", "1E3"), QStringLiteral("1000.0"));
        // This row and the next hold the sizes at which the text of a real turns to exponent form,
        // with a sign and at least two digits in the exponent.
        same("small real", num("A1", "0.00001"), QStringLiteral("1e-05"));
        same("big real", num("A1", "1e16"), QStringLiteral("1e+16"));
        same("zero", num("A1", "0"), QStringLiteral("0"));
        same("true", "<c r=\"A1\" t=\"b\"><v>1</v></c>", QStringLiteral("True"));
        same("false", "<c r=\"A1\" t=\"b\"><v>0</v></c>", QStringLiteral("False"));
        same("error", "<c r=\"A1\" t=\"e\"><v>#N/A</v></c>", QStringLiteral("#N/A"));
        // The escape _x000D_ is decoded to a carriage return in a formula's text result too, not
        // only in shared and inline strings.
        same("formula string result", "<c r=\"A1\" t=\"str\"><f>A2&amp;\"x\"</f><v>ab_x000D_</v></c>", QStringLiteral("ab\r"));
        same("formula number result", "<c r=\"A1\"><f>1+1</f><v>2</v></c>", QStringLiteral("2"));
        // Without a stored result the cell reads as empty; the formula itself is not shown.
        same("formula never calculated", "<c r=\"A1\"><f>1+1</f></c>", QString());
        // As openpyxl writes every formula: an empty value, which is no number.
        same("formula with an empty value", "<c r=\"A1\"><f>B1*2</f><v></v></c>", QString());
        same("formula with a closed value", "<c r=\"A1\"><f>B1*2</f><v/></c>", QString());
        same("number with an empty value", "<c r=\"A1\"><v></v></c>", QString());
        same("date with a blank value", "<c r=\"A1\" s=\"1\"><v> </v></c>", QString());
        same("boolean with an empty value", "<c r=\"A1\" t=\"b\"><v/></c>", QString());
        // Two marks in a row, because a decoder that drops one leading mark would still leave the
        // other and look nearly right. Both belong to the cell's text.
        same("text beginning with a byte-order mark", "<c r=\"A1\" t=\"inlineStr\"><is><t>\xEF\xBB\xBF\xEF\xBB\xBFx</t></is></c>",
             QStringLiteral("\uFEFF\uFEFFx"));
        same("formula text beginning with a byte-order mark", "<c r=\"A1\" t=\"str\"><v>\xEF\xBB\xBFx</v></c>", QStringLiteral("\uFEFFx"));
        // The strict form's dates, written as ISO 8601 text.
        same("ISO date-time", "<c r=\"A1\" t=\"d\"><v>2024-03-01T08:30:00</v></c>", QStringLiteral("2024-03-01 08:30:00"));
        same("ISO date-time in UTC", "<c r=\"A1\" t=\"d\"><v>2024-03-01T08:30:00Z</v></c>", QStringLiteral("2024-03-01 08:30:00"));
        same("ISO date-time without seconds", "<c r=\"A1\" t=\"d\"><v>2024-03-01T08:30</v></c>", QStringLiteral("2024-03-01 08:30:00"));
        same("ISO date", "<c r=\"A1\" t=\"d\"><v>2024-03-01</v></c>", QStringLiteral("2024-03-01 00:00:00"));
        same("ISO time", "<c r=\"A1\" t=\"d\"><v>08:30:05</v></c>", QStringLiteral("08:30:05"));
        // The 1904 setting shifts serials only. A date stored as text already names its day and
        // must not move by it.
        same("ISO date-time in the 1904 system", "<c r=\"A1\" t=\"d\"><v>2024-03-01T08:30:00</v></c>", QStringLiteral("2024-03-01 08:30:00"), true);
        same("ISO with an offset stays as stored", "<c r=\"A1\" t=\"d\"><v>2024-03-01T08:30:00+03:00</v></c>",
             QStringLiteral("2024-03-01T08:30:00+03:00"));
        // February 2024 has 29 days, so this has the form of a date but is none, and the stored
        // text is returned.
        same("no ISO date stays as stored", "<c r=\"A1\" t=\"d\"><v>2024-02-30</v></c>", QStringLiteral("2024-02-30"));
        same("empty ISO value", "<c r=\"A1\" t=\"d\"><v></v></c>", QString());
        // The whole reading rounds to microseconds, the other to milliseconds: .1234567 s is
        // 123456.7 microseconds and becomes 123457, while 123.4567 milliseconds become 123.
        QTest::newRow("ISO fraction") << QByteArray("<c r=\"A1\" t=\"d\"><v>2024-03-01T08:30:00.1234567</v></c>") << false
                                      << QStringLiteral("2024-03-01 08:30:00.123457") << QStringLiteral("2024-03-01 08:30:00.123000");
        // Rounding can carry through every field: 59.9999 s is 59.999900 to the microsecond, but
        // 999.9 milliseconds round to 1000, which moves the minute, the hour and, at this time of
        // day, the date to the first of March.
        QTest::newRow("ISO fraction to the next day") << QByteArray("<c r=\"A1\" t=\"d\"><v>2024-02-29T23:59:59.9999</v></c>") << false
                                                      << QStringLiteral("2024-02-29 23:59:59.999900") << QStringLiteral("2024-03-01 00:00:00");
        // The runs are joined in order with their blanks kept, and the phonetic text in rPh is
        // left out.
        same("inline rich string", "<c r=\"A1\" t=\"inlineStr\"><is><r><t>Тру</t></r><r><rPr/><t xml:space=\"preserve\">ба </t></r>"
                                   "<rPh><t>фонетика</t></rPh></is></c>", QStringLiteral("Труба "));
        // _x005F_ is an escaped underscore. The first word therefore decodes to the literal
        // "_x0041_" and must not be decoded a second time, while the plain escape after it becomes
        // "A".
        same("inline escaped", "<c r=\"A1\" t=\"inlineStr\"><is><t>_x005F_x0041_ _x0041_</t></is></c>", QStringLiteral("_x0041_ A"));
        same("date", num("A1", "45352", 1), QStringLiteral("2024-03-01 00:00:00"));
        // The two date systems are 1462 days apart: 45352 - 1462 = 43890, so this is the same day
        // as in the row above.
        same("date 1904", num("A1", "43890", 1), QStringLiteral("2024-03-01 00:00:00"), true);
        same("early 1900 date", num("A1", "59", 1), QStringLiteral("1900-02-28 00:00:00"));
        // Spreadsheets count a 29 February 1900, which did not exist. Serial 60 stands for it and
        // has no date to show, while 59 and 61 are the real days on either side.
        same("the day that never was", num("A1", "60", 1), QStringLiteral("#VALUE!"));
        same("first of March 1900", num("A1", "61", 1), QStringLiteral("1900-03-01 00:00:00"));
        same("custom date-time", num("A1", "45352.354166666664", 2), QStringLiteral("2024-03-01 08:30:00"));
        // Fifteen significant digits, as LibreOffice stores them: the digits carry whole seconds
        // and milliseconds, not the microseconds their double would give.
        same("date-time of fifteen digits", num("A1", "45352.3534722222", 2), QStringLiteral("2024-03-01 08:29:00"));
        same("date-time of fifteen digits past noon", num("A1", "45352.5020833333", 2), QStringLiteral("2024-03-01 12:03:00"));
        // 0.3534736458 of a day is 30540.122997 s. The text is .123000, the millisecond those
        // digits can carry, and not .122997.
        same("milliseconds of fifteen digits", num("A1", "45352.3534736458", 2), QStringLiteral("2024-03-01 08:29:00.123000"));
        same("duration of fifteen digits", num("A1", "1.00208333333333", 3), QStringLiteral("1 day, 0:03:00"));
        // A serial below 1 has no day, so even the date style shows a time of day only.
        same("time of day", num("A1", "0.354166666666667", 1), QStringLiteral("08:30:00"));
        // The elapsed style gives a duration, whose hours have no leading zero: 0.0854166666666667
        // of a day is 2.05 hours, or 2:03:00.
        same("duration", num("A1", "0.0854166666666667", 3), QStringLiteral("2:03:00"));
        same("duration over a day", num("A1", "1.08546296296296", 6), QStringLiteral("1 day, 2:03:04"));
        same("days", num("A1", "3.02083333333333", 3), QStringLiteral("3 days, 0:30:00"));
        same("quoted d is no date", num("A1", "2.5", 5), QStringLiteral("2.5"));
        // A date before the start of the calendar is an error text, whereas a negative serial in
        // the elapsed style is a valid duration, as a row below shows.
        same("negative date", num("A1", "-1", 1), QStringLiteral("#VALUE!"));
        same("date past 9999", num("A1", "3000000", 1), QStringLiteral("#VALUE!"));
        // Fractions of a second: to the microsecond in the whole reading, to the millisecond in the other.
        QTest::newRow("fraction of a second") << num("A1", "0.0000115856481481481", 4) << false
                                              << QStringLiteral("00:00:01.001000") << QStringLiteral("00:00:01.001000");
        // The serial is 1.0006 s. The whole reading shows the 600 microseconds, and the other
        // rounds 0.6 of a millisecond up to .001000.
        QTest::newRow("microseconds") << num("A1", "1.158101851851852e-05", 4) << false
                                      << QStringLiteral("00:00:01.000600") << QStringLiteral("00:00:01.001000");
        // A time of day alone has digits enough for its microseconds.
        QTest::newRow("microseconds of fifteen digits") << num("A1", "0.524268391342593", 4) << false
                                                        << QStringLiteral("12:34:56.789012") << QStringLiteral("12:34:56.789000");
        // With a single digit before the point, fourteen decimals remain, so an early date keeps
        // its milliseconds: 0.00000001157407 of a day is 0.001 s.
        QTest::newRow("milliseconds of an early date") << num("A1", "1.50000001157407", 2) << false
                                                       << QStringLiteral("1900-01-01 12:00:00.001000")
                                                       << QStringLiteral("1900-01-01 12:00:00.001000");
        // Sixteen digits, as XlsxWriter and openpyxl store them ("%.16G"): a whole second whose
        // sixteenth digit is a bare 5, and the microseconds such digits carry.
        same("whole second of sixteen digits", num("A1", "45292.02430555555", 2), QStringLiteral("2024-01-01 00:35:00"));
        // The days are rounded down and the clock part stays positive: minus one day and one hour
        // is written as -2 days plus 23:00:00.
        same("negative duration of sixteen digits", num("A1", "-1.041666666666667", 3), QStringLiteral("-2 days, 23:00:00"));
        // Eleven decimals have a step of about 0.86 microseconds, against 8.6 for ten, so here
        // microseconds are shown: 0.35347365111 of a day is 30540.123456 s.
        QTest::newRow("microseconds of sixteen digits") << num("A1", "45352.35347365111", 2) << false
                                                        << QStringLiteral("2024-03-01 08:29:00.123456")
                                                        << QStringLiteral("2024-03-01 08:29:00.123000");
        // The millisecond is the serial's nearest, not that of the microseconds fifteen digits carry.
        QTest::newRow("millisecond of the serial") << num("A1", "36525.0167503067", 2) << false
                                                   << QStringLiteral("1999-12-31 00:24:07.226500")
                                                   << QStringLiteral("1999-12-31 00:24:07.226000");
    }
    void cell_texts() {
        QFETCH(QByteArray, cell);
        QFETCH(bool, date1904);
        QFETCH(QString, whole);
        QFETCH(QString, read_only);
        // The fixture writes the cell in row 1 with the styles of styled(), so the style numbers
        // in the data are the ones listed there.
        QCOMPARE(one_cell_both_ways(styled(row(1, cell), date1904)), (QStringList{whole, read_only}));
    }

    // Every whole minute of a day, and every second of some minutes, as a spreadsheet program stores
    // them (fifteen significant digits), read back exactly as typed in both readings; with a date
    // and as a time of day alone.
    void typed_times_read_as_typed_data() {
        QTest::addColumn<bool>("with_date");
        QTest::newRow("date and time") << true;
        QTest::newRow("time of day") << false;
    }
    void typed_times_read_as_typed() {
        QFETCH(bool, with_date);
        QList<int> seconds;
        // Gives 1440 whole minutes, from 00:00 to 23:59.
        for (int m = 0; m < 24 * 60; ++m)
            seconds << m * 60;
        // These minutes are 00:00, 00:03, 08:29, 12:01 and 23:59. Seconds start at 1 because
        // second 0 is already in the list above; a total of 1735 rows results.
        for (int m : {0, 3, 509, 721, 1439})
            for (int s = 1; s < 60; ++s)
                seconds << m * 60 + s;
        QByteArray data;
        QList<QStringList> expected;
        for (qsizetype i = 0; i < seconds.size(); ++i) {
            // The division is done in double, and the rounding to fifteen digits comes only when
            // the number is printed, as in a real file.
            const double serial = (with_date ? 45352 : 0) + seconds[i] / 86400.0;
            const QByteArray r = QByteArray::number(i + 1);
            // The temporaries behind the constData() calls live until the end of the statement,
            // and num() has copied their bytes by then. Very small times of day print with an
            // exponent, for instance 1.15740740740741e-05 for one second, so that form is read
            // here too.
            data += row(int(i + 1), num(("A" + r).constData(), QByteArray::number(serial, 'g', 15).constData(), with_date ? 2 : 4));
            const QString clock = QTime(0, 0).addSecs(seconds[i]).toString(QStringLiteral("HH:mm:ss"));
            expected << QStringList{with_date ? QStringLiteral("2024-03-01 ") + clock : clock};
        }
        const QString p = path("times.xlsx");
        QVERIFY(write_xlsx_fixture(p, styled(data)));
        // The complete list is compared, so a missing or additional row fails as well as a wrong
        // text.
        QCOMPARE(read_xlsx_sheet_texts(p, QString()).to_rows(), expected);
        QCOMPARE(read_xlsx_active_sheet_texts(p).to_rows(), expected);
    }

    void shared_strings_rich_runs_and_blanks_kept() {
        XlsxFixture f;
        // Four items for one risk each: outer blanks, a string split into runs, a line feed given
        // as a character reference beside a no-break space, and a leading byte-order mark that
        // belongs to the text.
        f.shared_strings_xml = "<si><t xml:space=\"preserve\"> GUID </t></si><si><r><t>Раз</t></r><r><t>ное</t></r></si>"
                               "<si><t>a&#10;b\u00a0</t></si><si><t>\xEF\xBB\xBFz</t></si>";
        f.sheets = {{QStringLiteral("S"), row(1, "<c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                                             "<c r=\"C1\" t=\"s\"><v>2</v></c><c r=\"D1\" t=\"s\"><v>3</v></c>")}};
        const QString p = path("sst.xlsx");
        QVERIFY(write_xlsx_fixture(p, f));
        QCOMPARE(read_xlsx_sheet_texts(p, QString()).to_rows().value(0),
                 (QStringList{QStringLiteral(" GUID "), QStringLiteral("Разное"), QStringLiteral("a\nb\u00a0"),
                              QStringLiteral("\uFEFFz")}));
    }

    // Parts declared in a single-byte encoding are decoded as declared, or refused; never read with
    // replacement characters.
    void parts_in_other_encodings_data() {
        QTest::addColumn<QByteArray>("sheet_encoding");
        QTest::addColumn<QByteArray>("sheet_text");
        QTest::addColumn<QByteArray>("strings_encoding");
        QTest::addColumn<QByteArray>("string_text");
        // One column serves both outcomes: a readable workbook compares it with the joined row, a
        // refused one looks for it in the message.
        QTest::addColumn<QString>("expected");   // the row's two cells joined by "|", or the message's part
        const QString cyr = QStringLiteral("Труба №5"), other = QStringLiteral("Шкаф «Ё»");
        QTest::newRow("windows-1251 sheet") << QByteArray("windows-1251") << encoded(CodePage::Cp1251, cyr) << QByteArray("UTF-8")
                                            << other.toUtf8() << cyr + u'|' + other;
        // Here the string table is the part in the single-byte encoding, and its name is written
        // with a capital, so names must match without regard to case.
        QTest::newRow("windows-1251 strings") << QByteArray("UTF-8") << cyr.toUtf8() << QByteArray("Windows-1251")
                                              << encoded(CodePage::Cp1251, other) << cyr + u'|' + other;
        const QString plain = QStringLiteral("Шкаф Ё");   // cp866 has no guillemets
        // The two parts name the same code page by different names, and both have to be
        // recognised.
        QTest::newRow("cp866 both") << QByteArray("cp866") << encoded(CodePage::Cp866, cyr) << QByteArray("IBM866")
                                    << encoded(CodePage::Cp866, plain) << cyr + u'|' + plain;
        QTest::newRow("latin-1 sheet") << QByteArray("ISO-8859-1") << QByteArray("caf\xE9 \xA7") << QByteArray("UTF-8")
                                       << other.toUtf8() << QStringLiteral("café §|") + other;
        // Some writers name their strings' encoding in the declaration of a part they write in UTF-8.
        QTest::newRow("UTF-8 sheet declared UTF-16") << QByteArray("utf-16") << cyr.toUtf8() << QByteArray("UTF-8") << other.toUtf8()
                                                     << cyr + u'|' + other;
        // The sheet text is left empty because the test builds this part itself. A fixture would
        // only write the declaration and leave the bytes as they are.
        QTest::newRow("UTF-16 sheet") << QByteArray("UTF-16") << QByteArray() << QByteArray("UTF-8") << other.toUtf8()
                                      << cyr + u'|' + other;
        // Byte 0x98 has no character in windows-1251, so the part is refused instead of showing a
        // replacement character.
        QTest::newRow("byte windows-1251 leaves out") << QByteArray("windows-1251") << QByteArray("\x98") << QByteArray("UTF-8")
                                                      << other.toUtf8() << QStringLiteral("не соответствует объявленной кодировке windows-1251");
        QTest::newRow("unknown encoding") << QByteArray("x-made-up-42") << QByteArray("a") << QByteArray("UTF-8")
                                          << other.toUtf8() << QStringLiteral("Неизвестная кодировка XML: x-made-up-42");
    }
    void parts_in_other_encodings() {
        QFETCH(QByteArray, sheet_encoding);
        QFETCH(QByteArray, sheet_text);
        QFETCH(QByteArray, strings_encoding);
        QFETCH(QByteArray, string_text);
        QFETCH(QString, expected);
        XlsxFixture f;
        f.shared_strings_xml = "<si><t>" + string_text + "</t></si>";
        f.shared_strings_encoding = strings_encoding;
        const QByteArray cells = "<c r=\"A1\" t=\"inlineStr\"><is><t>" + sheet_text + "</t></is></c><c r=\"B1\" t=\"s\"><v>0</v></c>";
        f.sheets = {{QStringLiteral("S"), row(1, cells), {}, sheet_encoding}};
        const QString p = path("encoded.xlsx");
        QVERIFY(write_xlsx_fixture(p, f));
        // The fixture written above supplies the other parts; only the sheet is exchanged for a
        // real UTF-16 one.
        if (sheet_encoding == "UTF-16") {
            // The whole part in UTF-16 with its byte-order mark, which the parser reads itself.
            const QString xml = QStringLiteral("\uFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?><worksheet><sheetData>") +
                                QString::fromUtf8(row(1, "<c r=\"A1\" t=\"inlineStr\"><is><t>" + QStringLiteral("Труба №5").toUtf8() +
                                                             "</t></is></c><c r=\"B1\" t=\"s\"><v>0</v></c>")) +
                                QStringLiteral("</sheetData></worksheet>");
            QList<ZipFixtureEntry> entries;
            for (const char* name : {"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                                     "xl/styles.xml", "xl/sharedStrings.xml"})
                entries << ascii_entry(name, xlsx_part(p, QString::fromLatin1(name)));
            // The units are copied in the machine's own byte order, and the U+FEFF at the front
            // tells the reader which order that is. The length is in bytes, two for each unit,
            // without the closing zero.
            entries << ascii_entry("xl/worksheets/sheet1.xml",
                                   QByteArray(reinterpret_cast<const char*>(xml.utf16()), xml.size() * 2));
            QVERIFY(write_zip(p, entries));
        }
        // Both readings must give the same outcome. A wrong outcome fails either way: a text read
        // where a refusal is due does not equal the message part, and a refusal where text is due
        // does not contain that text.
        for (int mode = 0; mode < 2; ++mode) {
            try {
                const SheetTexts rows = mode == 0 ? read_xlsx_sheet_texts(p, QString()) : read_xlsx_active_sheet_texts(p);
                QCOMPARE(rows.row(0).join(u'|'), expected);
            } catch (const Error& e) {
                QVERIFY2(e.message().contains(expected) && e.message().startsWith(QStringLiteral("Файл не является книгой XLSX")),
                         qPrintable(e.message()));
            }
        }
    }

    // The named sheet is used only when its title matches exactly, including case and trailing
    // blanks; otherwise the active sheet is read. Each title is also its sheet's first cell, so
    // "whole" names the sheet that must be chosen.
    void sheet_choice_data() {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<int>("active");
        QTest::addColumn<QString>("whole");
        QTest::newRow("template not active") << QStringList{QStringLiteral("Другой"), QStringLiteral("шаблон")} << 0 << QStringLiteral("шаблон");
        QTest::newRow("other case is not the template") << QStringList{QStringLiteral("Шаблон"), QStringLiteral("Другой")} << 1 << QStringLiteral("Другой");
        QTest::newRow("trailing blank is not the template") << QStringList{QStringLiteral("шаблон "), QStringLiteral("Другой")} << 0 << QStringLiteral("шаблон ");
    }
    void sheet_choice() {
        QFETCH(QStringList, titles);
        QFETCH(int, active);
        QFETCH(QString, whole);
        XlsxFixture f;
        f.active_tab = active;
        f.shared_strings = titles;
        // Cell A1 of sheet i points to shared string i, which is its title, so the text read back
        // tells which sheet it came from.
        for (int i = 0; i < titles.size(); ++i)
            f.sheets << XlsxFixtureSheet{titles[i], row(1, "<c r=\"A1\" t=\"s\"><v>" + QByteArray::number(i) + "</v></c>")};
        const QString p = path("choice.xlsx");
        QVERIFY(write_xlsx_fixture(p, f));
        QCOMPARE(read_xlsx_sheet_texts(p, QStringLiteral("шаблон")).to_rows().value(0).value(0), whole);
        // The other reading takes no title and has to return the active sheet, even where one
        // named as the template exists.
        QCOMPARE(read_xlsx_active_sheet_texts(p).to_rows().value(0).value(0), titles[active]);
    }

    void row_ranges_of_the_two_readings() {
        // Row 1 empty, row 2 missing, row 3 with a gap, cells without references follow on.
        const QByteArray data = row(3, num("B3", "1") + "<c><v>2</v></c>") + "<row><c r=\"A4\"><v>4</v></c></row>";
        XlsxFixture f = styled(data);
        const QString p = path("ranges.xlsx");
        QVERIFY(write_xlsx_fixture(p, f));
        // The rows before the first stored one appear as empty lists, so row numbers are kept. The
        // cell without a reference follows B3 and lands in C3; the row without a number follows
        // row 3 and becomes row 4.
        QCOMPARE(read_xlsx_sheet_texts(p, QString()).to_rows(), (QList<QStringList>{{}, {}, {QString(), QStringLiteral("1"), QStringLiteral("2")},
                                                                          {QStringLiteral("4")}}));
        QCOMPARE(read_xlsx_active_sheet_texts(p).to_rows(), read_xlsx_sheet_texts(p, QString()).to_rows());

        // The recorded range is larger than the data, by a column and a row. The active-sheet
        // reading fills it up: five rows of four cells, with blanks wherever nothing is stored.
        f.sheets[0].dimension = "A1:D5";
        QVERIFY(write_xlsx_fixture(p, f));
        const QStringList blank(4, QString());
        QCOMPARE(read_xlsx_active_sheet_texts(p).to_rows(), (QList<QStringList>{blank, blank,
                 {QString(), QStringLiteral("1"), QStringLiteral("2"), QString()},
                 {QStringLiteral("4"), QString(), QString(), QString()}, blank}));
        // The whole reading ignores the recorded range.
        QCOMPARE(read_xlsx_sheet_texts(p, QString()).to_rows().size(), 4);

        // A stale range smaller than the data never cuts data off.
        f.sheets[0].dimension = "A1:A1";
        // Rewritten with the small range in place; the active-sheet reading must then give the
        // size of the data, without blanks added on the right.
        QVERIFY(write_xlsx_fixture(p, f));
        const auto rows = read_xlsx_active_sheet_texts(p).to_rows();
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[2], (QStringList{QString(), QStringLiteral("1"), QStringLiteral("2")}));
    }

    // A sheet of several megabytes, and the same rows with comments, CDATA or processing
    // instructions among them, read as written in both readings: every row, every cell, in order.
    void a_large_sheet_reads_every_row_data() {
        // "unusual" puts one CDATA value and one comment into the sheet, while "between_cells" is
        // inserted twice into each row.
        QTest::addColumn<bool>("unusual");
        QTest::addColumn<QByteArray>("between_cells");
        QTest::newRow("plain") << false << QByteArray();
        QTest::newRow("comment and CDATA") << true << QByteArray();
        // The comment holds something that looks like a cell. If it were counted, the cells after
        // it would move one column to the right, since none of them has a reference.
        QTest::newRow("comments between cells") << false << QByteArray("<!-- <c><v>0</v></c> -->");
        QTest::newRow("instructions between cells") << true << QByteArray("<?mso-note <c/> ?>");
    }
    void a_large_sheet_reads_every_row() {
        QFETCH(bool, unusual);
        QFETCH(QByteArray, between_cells);
        constexpr int rows = 30000;
        QByteArray data;
        QList<QStringList> expected;
        for (int r = 1; r <= rows; ++r) {
            const QByteArray n = QByteArray::number(r);
            // The middle row, 15000, stores its number as CDATA, which has to read like plain
            // text.
            const QByteArray v = unusual && r == rows / 2 ? "<![CDATA[" + n + "]]>" : n;
            // Four cells in the order string, integer, real and inline text. None has a reference,
            // so their columns depend on counting the cells correctly.
            data += row(r, "<c t=\"s\"><v>" + QByteArray::number(r % 2) + "</v></c>" + between_cells + "<c><v>" + v + "</v></c><c><v>" + n +
                               ".5</v></c>" + between_cells + "<c t=\"inlineStr\"><is><t>т" + n + "</t></is></c>");
            if (unusual && r == rows / 3)
                data += "<!-- a note -->";
            expected << QStringList{r % 2 ? QStringLiteral("один") : QStringLiteral("ноль"), QString::fromLatin1(n),
                                    QString::fromLatin1(n + ".5"), QStringLiteral("т") + QString::fromLatin1(n)};
        }
        XlsxFixture f;
        f.shared_strings = {QStringLiteral("ноль"), QStringLiteral("один")};
        // The recorded range equals the data, so the active-sheet reading adds no blanks and both
        // readings can be held against one list.
        f.sheets = {{QStringLiteral("S"), data, "A1:D" + QByteArray::number(rows)}};
        const QString p = path("large.xlsx");
        QVERIFY(write_xlsx_fixture(p, f));
        // A guard on the fixture: below 2 MiB the sheet would no longer be cut into enough pieces
        // for the test to mean anything.
        QVERIFY(data.size() > 2 << 20);   // three pieces at least
        QCOMPARE(read_xlsx_sheet_texts(p, QString()).to_rows(), expected);
        QCOMPARE(read_xlsx_active_sheet_texts(p).to_rows(), expected);
    }

    // A string table of many pieces, with comments and CDATA among its items, gives every string at
    // its index; a damaged or hostile one is refused like a sheet.
    void shared_strings_in_pieces_data() {
        QTest::addColumn<QByteArray>("between");
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<QString>("message");
        QTest::newRow("plain") << QByteArray() << QByteArray() << QString();
        // The commented item must not take an index, but the CDATA item after it must. Its "<c>"
        // is text and not a tag.
        QTest::newRow("comments and CDATA") << QByteArray("<!-- <si><t>x</t></si> --><si><t><![CDATA[<c>]]></t></si>") << QByteArray() << QString();
        QTest::newRow("damaged at the end") << QByteArray() << QByteArray("<si><t>a</si>") << QStringLiteral("XML");
        // A single item with 1.1 million children: cutting the table into pieces cannot make it
        // smaller, so the bound on nodes has to stop it.
        QTest::newRow("an item of too many nodes") << QByteArray() << "<si>" + QByteArray("<r/>").repeated(1100000) + "</si>"
                                                   << QStringLiteral("узлов XML");
    }
    void shared_strings_in_pieces() {
        QFETCH(QByteArray, between);
        QFETCH(QByteArray, tail);
        QFETCH(QString, message);
        constexpr int strings = 120000;
        XlsxFixture f;
        for (int i = 0; i < strings; ++i) {
            // Each string has two runs, the second beginning with a blank, so a wrong join shows
            // at once: string 0 is "с0 ж".
            f.shared_strings_xml += "<si><r><t>с" + QByteArray::number(i) + "</t></r><r><rPr/><t xml:space=\"preserve\"> ж</t></r></si>";
            if (i % 1000 == 0)
                f.shared_strings_xml += between;
        }
        f.shared_strings_xml += tail;
        const bool every_1000 = !between.isEmpty();   // a CDATA item after every thousandth one
        // Turns a string's number into its index, adding the CDATA items before it. These follow
        // strings 0, 1000, 2000 and so on, so for 60000 there are 59999 / 1000 + 1 = 60 and the
        // index is 60060. The formula holds from 1 upwards; string 0 is therefore referred to
        // directly as index 0.
        const auto index = [&](int i) { return i + (every_1000 ? (i - 1) / 1000 + 1 : 0); };
        // Looks at the first, the middle and the last string, which lie in different parts of the
        // table. D1 asks for index 1, the CDATA item inserted right after string 0.
        f.sheets = {{QStringLiteral("S"), row(1, "<c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>" + QByteArray::number(index(strings / 2)) +
                                                 "</v></c><c r=\"C1\" t=\"s\"><v>" + QByteArray::number(index(strings - 1)) + "</v></c>" +
                                                 (every_1000 ? "<c r=\"D1\" t=\"s\"><v>1</v></c>" : ""))}};
        const QString p = path("sst_pieces.xlsx");
        QVERIFY(write_xlsx_fixture(p, f));
        // Keeps the table above 4 MiB, so that reading in pieces is really exercised.
        QVERIFY(f.shared_strings_xml.size() > 4 << 20);
        // For the damaged tables the refusal is the whole result, and the test ends here.
        if (!message.isEmpty()) {
            const QString m = refusal(p);
            QVERIFY2(m.contains(message) && m.startsWith(QStringLiteral("Файл не является книгой XLSX")), qPrintable(m));
            return;
        }
        QStringList expected{QStringLiteral("с0 ж"), QStringLiteral("с%1 ж").arg(strings / 2), QStringLiteral("с%1 ж").arg(strings - 1)};
        if (every_1000)
            expected << QStringLiteral("<c>");
        QCOMPARE(read_xlsx_sheet_texts(p, QString()).to_rows().value(0), expected);
    }

    // A part the pieces do not follow is parsed whole, within a bound on the nodes it may build.
    void a_part_parsed_whole_is_bounded_data() {
        QTest::addColumn<QByteArray>("part");
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("first_cell");   // empty: refused for too many nodes
        const QByteArray sheet = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>5</v></c></row></sheetData></worksheet>";
        // One and a half million elements, each with an attribute: little text but more nodes than
        // the bound allows.
        const QByteArray many = QByteArray("<x a=\"1\"/>").repeated(1500000);
        // A second root is what sends the part to the whole parse. While small it is accepted, and
        // the cell comes from the first root.
        QTest::newRow("sheet with a second root") << QByteArray("xl/worksheets/sheet1.xml") << sheet + "<x/>" << QStringLiteral("5");
        QTest::newRow("sheet with a large second root") << QByteArray("xl/worksheets/sheet1.xml") << sheet + "<more>" + many + "</more>" << QString();
        // A part in UTF-16 is held to the same bounds once it is converted.
        QTest::newRow("sheet in UTF-16 with a large second root")
            << QByteArray("xl/worksheets/sheet1.xml") << utf16(QString::fromLatin1(sheet + "<more>" + many + "</more>"), false, true) << QString();
        QTest::newRow("sheet in UTF-16 with an element of too many nodes")
            << QByteArray("xl/worksheets/sheet1.xml")
            << utf16(QString::fromLatin1("<worksheet><sheetData><row><c t=\"inlineStr\"><is>" + QByteArray("<r/>").repeated(1100000) +
                                         "</is></c></row></sheetData></worksheet>"),
                     true, true)
            << QString();
        // The styles are bounded as well, although the sheet in that workbook is an ordinary one
        // with a single number.
        QTest::newRow("large styles") << QByteArray("xl/styles.xml") << "<styleSheet>" + many + "</styleSheet>" << QString();
        QTest::newRow("string table with a second root") << QByteArray("xl/sharedStrings.xml") << "<sst><si><t>a</t></si></sst><more>" + many + "</more>"
                                                          << QString();
    }
    void a_part_parsed_whole_is_bounded() {
        QFETCH(QByteArray, part);
        QFETCH(QByteArray, xml);
        QFETCH(QString, first_cell);
        XlsxFixture f;
        // This sheet stays in use only when another part is replaced; otherwise the XML from the
        // data row takes its place.
        f.sheets = {{QStringLiteral("S"), row(1, num("A1", "5"))}};
        const QString p = path("whole.xlsx");
        QVERIFY(write_with_part(p, f, part.constData(), xml));
        if (first_cell.isEmpty()) {
            const QString m = refusal(p);
            QVERIFY2(m.contains(QStringLiteral("слишком много узлов XML")), qPrintable(m));
            return;
        }
        QCOMPARE(read_xlsx_sheet_texts(p, QString()).to_rows(), (QList<QStringList>{{first_cell}}));
    }

    // A sheet in any encoding the reader takes is read in pieces: one past the node bound of a whole
    // parse reads every row as written, and only the reader's cell bound holds it.
    void large_sheets_in_every_encoding_read_in_pieces_data() {
        // The declared name and the form of the bytes are separate columns, so that they can
        // disagree, as in the last row, where UTF-8 bytes are declared as UTF-16.
        QTest::addColumn<QByteArray>("declared");   // empty: no declaration
        QTest::addColumn<int>("form");
        QTest::addColumn<QString>("text");
        const QString cyr = QStringLiteral("Труба №5"), ascii = QStringLiteral("Tube 5");
        QTest::newRow("US-ASCII") << QByteArray("US-ASCII") << int(PartForm::Bytes) << ascii;
        QTest::newRow("ascii") << QByteArray("ascii") << int(PartForm::Bytes) << ascii;
        QTest::newRow("utf8") << QByteArray("utf8") << int(PartForm::Bytes) << cyr;
        QTest::newRow("UTF-8 with a byte-order mark") << QByteArray("UTF-8") << int(PartForm::Utf8Mark) << cyr;
        QTest::newRow("UTF-16LE with a byte-order mark") << QByteArray("UTF-16") << int(PartForm::Utf16LeMark) << cyr;
        QTest::newRow("UTF-16BE with a byte-order mark") << QByteArray("UTF-16") << int(PartForm::Utf16BeMark) << cyr;
        QTest::newRow("UTF-16LE declared") << QByteArray("UTF-16LE") << int(PartForm::Utf16Le) << cyr;
        QTest::newRow("UTF-16BE declared") << QByteArray("UTF-16BE") << int(PartForm::Utf16Be) << cyr;
        QTest::newRow("UTF-8 declared UTF-16") << QByteArray("utf-16") << int(PartForm::Bytes) << cyr;
    }
    void large_sheets_in_every_encoding_read_in_pieces() {
        QFETCH(QByteArray, declared);
        QFETCH(int, form);
        QFETCH(QString, text);
        // Rows of empty cells, the most nodes for the bytes, then a text and a number.
        constexpr int rows = 20000, empty = 100;
        // The shortest possible cell, so that the count of nodes grows much faster than the size
        // of the file.
        const QByteArray empties = QByteArray("<c/>").repeated(empty);
        QByteArray data;
        // Room for the empty cells and about 80 bytes for the rest of a row, so that the buffer is
        // not moved again and again while it grows.
        data.reserve(qsizetype(rows) * (empties.size() + 80));
        for (int r = 1; r <= rows; ++r)
            data += "<row r=\"" + QByteArray::number(r) + "\">" + empties + "<c t=\"inlineStr\"><is><t>" + text.toUtf8() +
                    "</t></is></c><c><v>" + QByteArray::number(r) + "</v></c></row>";
        const QByteArray declaration = declared.isEmpty() ? QByteArray() : "<?xml version=\"1.0\" encoding=\"" + declared + "\"?>";
        const QByteArray xml = declaration + "<worksheet><sheetData>" + data + "</sheetData></worksheet>";
        // The precondition of this test: the sheet must exceed 4194304 nodes, the bound of a whole
        // parse. Only then does a successful reading show that it went piece by piece. Fewer rows
        // or empty cells would fail here.
        QVERIFY(xml_node_bound(std::string_view(xml.constData(), size_t(xml.size()))) > size_t(4) << 20);   // the whole parse's bound
        QByteArray part = xml;
        // The content is built once in UTF-8 and converted last, so the forms differ in their
        // bytes and not in their cells.
        if (PartForm(form) == PartForm::Utf8Mark)
            part.prepend("\xEF\xBB\xBF");
        else if (PartForm(form) != PartForm::Bytes)
            part = utf16(QString::fromUtf8(xml), PartForm(form) == PartForm::Utf16BeMark || PartForm(form) == PartForm::Utf16Be,
                         PartForm(form) == PartForm::Utf16LeMark || PartForm(form) == PartForm::Utf16BeMark);
        XlsxFixture f;
        f.sheets = {{QStringLiteral("S"), row(1, num("A1", "5"))}};
        const QString p = path("encoded_large.xlsx");
        QVERIFY(write_with_part(p, f, "xl/worksheets/sheet1.xml", part));
        const SheetTexts read = read_xlsx_sheet_texts(p, QString());
        QCOMPARE(read.size(), qsizetype(rows));
        // Checks every 997th row, 21 in all from the first to row 19941, because comparing two
        // million cells one by one would be slow.
        for (int r = 0; r < rows; r += 997) {
            // The 100 empty cells count towards the row's size, which puts the text at index 100
            // and the number at 101.
            QCOMPARE(read.row_size(r), qsizetype(empty + 2));
            QCOMPARE(read.cell(r, empty).toString(), text);
            QCOMPARE(read.cell(r, empty + 1).toString(), QString::number(r + 1));
        }
        XlsxLimits limits;
        // At 102 cells a row the limit is passed in the tenth row, long before the end of the
        // sheet.
        limits.max_cells = 1000;
        try {
            read_xlsx_sheet_texts(p, QString(), limits);
            QFAIL("read beyond the cell bound");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(QStringLiteral("больше 1000 ячеек")), qPrintable(e.message()));
        }
    }

    // A row element without cells leaves no trace when nothing follows it, unlike the empty rows
    // in front of stored data, which are kept.
    void an_empty_sheet_has_no_rows() {
        XlsxFixture f;
        f.sheets = {{QStringLiteral("S"), "<row r=\"1\"/>"}};
        const QString p = path("empty.xlsx");
        QVERIFY(write_xlsx_fixture(p, f));
        QVERIFY(read_xlsx_sheet_texts(p, QString()).to_rows().isEmpty());
    }

    void hostile_workbooks_are_refused_data() {
        QTest::addColumn<QByteArray>("sheet_data");
        QTest::addColumn<QByteArray>("dimension");
        QTest::addColumn<QString>("message");
        // XFD, the 16384th, is the last column a sheet may have; XFE is the one after it.
        QTest::newRow("column beyond XFD") << row(1, num("XFE1", "1")) << QByteArray() << QStringLiteral("XFE1");
        QTest::newRow("row beyond the last") << row(1048577, num("A1048577", "1")) << QByteArray() << QStringLiteral("1048577");
        // A row without a number takes the one after its predecessor. After 1048576, the last
        // allowed, that is one too many even though no number was written.
        QTest::newRow("rows without numbers beyond the last") << row(1048576, "") + "<row><c><v>1</v></c></row>" << QByteArray()
                                                              << QStringLiteral("1048577");
        QTest::newRow("reference of another row") << row(2, num("A3", "1")) << QByteArray() << QStringLiteral("A3");
        QTest::newRow("cells out of order") << row(1, num("C1", "1") + num("B1", "1")) << QByteArray()
                                            << QStringLiteral("лист «S», ячейка B1: ячейки идут не по порядку");
        // The same case for columns: the cell after XFD has no reference, so the message can name
        // only the row and the limit.
        QTest::newRow("a row of more than XFD") << row(4, num("XFD4", "1") + "<c><v>2</v></c>") << QByteArray()
                                                << QStringLiteral("лист «S»: в строке 4 больше 16384 ячеек");
        QTest::newRow("rows out of order") << row(2, num("A2", "1")) + row(1, num("A1", "1")) << QByteArray() << QStringLiteral("порядку");
        // The test gives the workbook a single shared string, so index 0 is the only valid one.
        QTest::newRow("shared string out of range") << row(1, "<c r=\"A1\" t=\"s\"><v>7</v></c>") << QByteArray()
                                                    << QStringLiteral("лист «S», ячейка A1: ссылка на общую строку 7");
        QTest::newRow("negative shared string") << row(1, "<c r=\"A1\" t=\"s\"><v>-1</v></c>") << QByteArray() << QStringLiteral("общую строку");
        QTest::newRow("not a number") << row(1, num("A1", "1x")) << QByteArray() << QStringLiteral("лист «S», ячейка A1: недопустимое число «1x»");
        // The cell has no reference of its own; the message must still locate it by counting on
        // from A7 to B7.
        QTest::newRow("not a number, cell without reference") << row(7, num("A7", "1") + "<c><v>-</v></c>") << QByteArray()
                                                              << QStringLiteral("лист «S», ячейка B7: недопустимое число «-»");
        // Well formed as a number but beyond what a double can hold, so it gets a message of its
        // own and does not become infinity.
        QTest::newRow("number above the largest double") << row(2, num("C2", "1.5e400")) << QByteArray()
                                                         << QStringLiteral("лист «S», ячейка C2: число «1.5e400» вне пределов");
        // The message names the sheet and the kind of XML error in words, so both are part of what
        // is checked.
        QTest::newRow("bad XML") << QByteArray("<row r=\"1\"><c r=\"A1\"><v>1</c></row>") << QByteArray()
                                 << QStringLiteral("лист «S»: ошибка XML (закрывающий тег не соответствует открывающему)");
        QTest::newRow("bad attribute") << QByteArray("<row r=\"1\"><c r=A1><v>1</v></c></row>") << QByteArray()
                                       << QStringLiteral("лист «S»: ошибка XML (ошибка в атрибуте)");
        QTest::newRow("bad range") << row(1, num("A1", "1")) << QByteArray("A1:ZZZZ9") << QStringLiteral("ZZZZ9");
        QTest::newRow("huge recorded range") << row(1, num("A1", "1")) << QByteArray("A1:XFD1048576") << QStringLiteral("ячеек");
        // Only two cells are stored, but each row reaches to XFD. Counted to that width they make
        // 2 * 16384 = 32768 cells, above the limit of 20000 set in the test.
        QTest::newRow("too many cells") << row(1, num("XFD1", "1")) + row(2, num("XFD2", "1")) << QByteArray() << QStringLiteral("ячеек");
        // Rows are read piece by piece and their cells counted as they come, so a row of more cells
        // than a sheet has columns is refused before it is built whole.
        QTest::newRow("a row wider than the sheet") << row(1, QByteArray("<c/>").repeated(300000)) << QByteArray() << QStringLiteral("лист «S»");
        QTest::newRow("a cell of too many nodes") << row(1, "<c r=\"A1\" t=\"inlineStr\"><is>" + QByteArray("<r/>").repeated(1100000) + "</is></c>")
                                                  << QByteArray() << QStringLiteral("узлов XML");
        // A comment before the first row must not lead the reader past the checks; this row and
        // the next two repeat earlier errors behind one.
        QTest::newRow("damaged behind a comment") << QByteArray("<!-- note --><row r=\"1\"><c r=\"A1\"><v>1</c></row>") << QByteArray()
                                                  << QStringLiteral("XML");
        QTest::newRow("rows out of order behind a comment") << row(2, num("A2", "1")) + "<!-- note -->" + row(1, num("A1", "1"))
                                                            << QByteArray() << QStringLiteral("порядку");
        // The sheet has two errors, a bad range and rows in the wrong order. The message must name
        // the range, so that one has to be found first.
        QTest::newRow("bad range with rows behind a comment") << "<!-- note -->" + row(2, num("A2", "1")) + row(1, num("A1", "1"))
                                                              << QByteArray("A1:ZZZZ9") << QStringLiteral("ZZZZ9");
    }
    void hostile_workbooks_are_refused() {
        QFETCH(QByteArray, sheet_data);
        QFETCH(QByteArray, dimension);
        QFETCH(QString, message);
        XlsxFixture f;
        f.shared_strings = {QStringLiteral("a")};
        f.sheets = {{QStringLiteral("S"), sheet_data, dimension}};
        const QString p = path("hostile.xlsx");
        QVERIFY(write_xlsx_fixture(p, f));
        XlsxLimits limits;
        // Above the 16384 cells of one full row, so a single row up to XFD passes, and low enough
        // that two such rows do not.
        limits.max_cells = 20000;
        for (int mode = 0; mode < 2; ++mode) {
            try {
                if (mode == 0)
                    read_xlsx_sheet_texts(p, QString(), limits).to_rows();
                else
                    read_xlsx_active_sheet_texts(p, limits).to_rows();
                // Reached only when no error was thrown. The whole reading may accept a sheet
                // whose recorded range is the thing at fault, so acceptance is excused for rows
                // with a range; the active-sheet reading gets no such excuse.
                if (mode == 0 && dimension.size() > 2)
                    continue;   // the whole reading never looks at the recorded range's size
                QFAIL("the workbook was accepted");
            } catch (const Error& e) {
                // Beside the particular message, the common beginning is checked, so that an error
                // from elsewhere cannot pass as the refusal expected here.
                QVERIFY2(e.message().contains(message) && e.message().startsWith(QStringLiteral("Файл не является книгой XLSX")),
                         qPrintable(e.message()));
            }
        }
    }

    void declarations_and_damaged_archives_are_refused_data() {
        QTest::addColumn<QByteArray>("sheet_xml");
        QTest::addColumn<QString>("message");
        // The declaration defines an entity but the sheet does not use it: the DTD alone is reason
        // enough to refuse.
        QTest::newRow("DTD in the sheet") << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY a \"aaaa\">]><worksheet><sheetData/></worksheet>")
                                          << QStringLiteral("DTD");
    }
    void declarations_and_damaged_archives_are_refused() {
        QFETCH(QByteArray, sheet_xml);
        QFETCH(QString, message);
        XlsxFixture f;
        f.sheets = {{QStringLiteral("S"), {}}};
        const QString p = path("dtd.xlsx");
        QVERIFY(write_xlsx_fixture(p, f));
        // Replace the sheet part with the hostile one.
        QList<ZipFixtureEntry> entries;
        for (const char* name : {"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/styles.xml"})
            entries << ascii_entry(name, xlsx_part(p, QString::fromLatin1(name)));
        entries << ascii_entry("xl/worksheets/sheet1.xml", sheet_xml);
        QVERIFY(write_zip(p, entries));
        // The whole reading is only required to throw; the wording is looked at for the
        // active-sheet reading that follows.
        QVERIFY_THROWS_EXCEPTION(Error, read_xlsx_sheet_texts(p, QString()).to_rows());
        try {
            read_xlsx_active_sheet_texts(p).to_rows();
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }

        // A DTD in the workbook part is refused by the other parser.
        entries[2] = ascii_entry("xl/workbook.xml", "<?xml version=\"1.0\"?><!DOCTYPE x><workbook/>");
        // The sheet entry from before is still in the list. The message about the DTD therefore
        // has to be raised for either part, whichever is read first.
        QVERIFY(write_zip(p, entries));
        try {
            read_xlsx_active_sheet_texts(p).to_rows();
            QFAIL("accepted");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(QLatin1String("DTD")), qPrintable(e.message()));
        }
    }

    void zip_bombs_and_foreign_files_are_refused() {
        // A sheet part that unpacks beyond the cap.
        XlsxFixture f;
        // Four mebibytes of blanks compress to very little, so the file is small and only the
        // unpacked size gives it away.
        f.sheets = {{QStringLiteral("S"), QByteArray(4 << 20, ' ')}};
        const QString p = path("bomb.xlsx");
        QVERIFY(write_xlsx_fixture(p, f));
        XlsxLimits small;
        // A cap of 1 MiB against a part of 4 MiB. The limit is lowered for this call so that the
        // test needs no huge file.
        small.max_part_size = 1 << 20;
        try {
            read_xlsx_sheet_texts(p, QString(), small).to_rows();
            QFAIL("accepted");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(QStringLiteral("слишком большой")), qPrintable(e.message()));
        }
        // A string table longer than any sheet may use.
        XlsxFixture strings;
        strings.sheets = {{QStringLiteral("S"), row(1, "<c r=\"A1\" t=\"s\"><v>0</v></c>")}};
        // An empty item still counts as a string, so 64 of them are enough to pass a lowered
        // limit.
        strings.shared_strings_xml = QByteArray("<si/>").repeated(64);
        QVERIFY(write_xlsx_fixture(p, strings));
        XlsxLimits few;
        // The limit on cells also bounds the string table: 64 strings are refused at 32 and
        // accepted at 64, so the limit itself is still allowed.
        few.max_cells = 32;
        QVERIFY_THROWS_EXCEPTION(Error, read_xlsx_sheet_texts(p, QString(), few).to_rows());
        few.max_cells = 64;
        // The accepted table gives the empty text of item 0, as a row with one empty cell and not
        // as a row without cells.
        QCOMPARE(read_xlsx_sheet_texts(p, QString(), few).to_rows().value(0), QStringList{QString()});

        // Three more ways of not being a workbook: a file that is no archive, an archive without a
        // workbook part, and a path where there is no file. Each must surface as Error, and for
        // the foreign archive the message must say that the workbook's description is what it
        // lacks.
        QVERIFY(write_file(path("text.xlsx"), "просто текст"));
        QVERIFY_THROWS_EXCEPTION(Error, read_xlsx_sheet_texts(path("text.xlsx"), QString()).to_rows());
        QVERIFY(write_zip(path("foreign.xlsx"), {ascii_entry("readme.txt", "x")}));
        try {
            read_xlsx_sheet_texts(path("foreign.xlsx"), QString()).to_rows();
            QFAIL("accepted");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(QStringLiteral("описания книги")), qPrintable(e.message()));
        }
        QVERIFY_THROWS_EXCEPTION(Error, read_xlsx_sheet_texts(path("missing.xlsx"), QString()).to_rows());
    }
};

// Runs the slots in the order of their declaration, each test once for every row its _data slot
// added.
QTEST_GUILESS_MAIN(TestXlsxReader)
#include "test_xlsx_reader.moc"
