/*
 * Checks the CSV import step by step: splitting text into records, choosing the delimiter,
 * decoding bytes, and the whole read from a file. Record and delimiter tests pass strings straight
 * to their functions, while encoding tests write raw bytes to a temporary file and read it back,
 * so the guess of the encoding, the delimiter choice and the record split work together there.
 */
#include "app/error.h"
#include "library/code_pages.h"
#include "support/file_bytes.h"
#include "tables/import_csv.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kolmo;
using namespace kolmo::tables;
using namespace kolmo::test;

using Rows = QList<QStringList>;
// QTest data columns accept only types known to the meta-type system; this declares the alias to
// it.
Q_DECLARE_METATYPE(Rows)

class TestImportCsv : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    Rows read_bytes(const QByteArray& bytes) {
        const QString p = dir.filePath(QStringLiteral("t.csv"));
        // A failed write gives no rows, which shows as a mismatch in each encodings row.
        if (!write_file(p, bytes))
            return {};
        return read_import_csv(p).to_rows();
    }

private slots:
    void records_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Rows>("rows");
        QTest::newRow("lf") << QStringLiteral("a;b\nc;d") << Rows{{"a", "b"}, {"c", "d"}};
        // The last line break ends a record without starting another, empty one.
        QTest::newRow("crlf and final break") << QStringLiteral("a;b\r\nc;d\r\n") << Rows{{"a", "b"}, {"c", "d"}};
        QTest::newRow("lone cr") << QStringLiteral("a\rb") << Rows{{"a"}, {"b"}};
        QTest::newRow("empty line is a row without cells") << QStringLiteral("a\n\nb\n") << Rows{{"a"}, {}, {"b"}};
        // Read as LF, CR LF and CR, which makes three breaks and three rows without cells.
        QTest::newRow("line breaks only") << QStringLiteral("\n\r\n\r") << Rows{{}, {}, {}};
        QTest::newRow("trailing delimiter gives an empty field") << QStringLiteral("a;\n") << Rows{{"a", ""}};
        QTest::newRow("blanks belong to the field") << QStringLiteral(" a ; b") << Rows{{" a ", " b"}};
        QTest::newRow("quoted delimiter and line break")
            << QStringLiteral("\"x;\r\ny\";z") << Rows{{"x;\r\ny", "z"}};
        QTest::newRow("doubled quotes") << QStringLiteral("\"say \"\"hi\"\"\";2") << Rows{{"say \"hi\"", "2"}};
        // After the closing quote the rest is taken literally up to the delimiter, a further quote
        // included.
        QTest::newRow("text after closing quote appended") << QStringLiteral("\"ab\"cd\"e;f") << Rows{{"abcd\"e", "f"}};
        // A quote opens a quoted field only as its first character.
        QTest::newRow("quote inside an unquoted field") << QStringLiteral("5\" pipe;x") << Rows{{"5\" pipe", "x"}};
        QTest::newRow("unclosed quote runs to the end") << QStringLiteral("a;\"b\nc;d") << Rows{{"a", "b\nc;d"}};
        QTest::newRow("empty quoted field") << QStringLiteral("\"\";x") << Rows{{"", "x"}};
        QTest::newRow("nothing") << QString() << Rows{};
    }
    void records() {
        QFETCH(QString, text);
        QFETCH(Rows, rows);
        QCOMPARE(parse_csv_records(text, u';').to_rows(), rows);
    }

    void delimiter_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("delimiter");
        // Presence decides, not frequency or position: a single semicolon beats two commas and a
        // tab, even inside quotes.
        QTest::newRow("semicolon wins even quoted") << QStringLiteral("a,\"b;c\",d\te") << QStringLiteral(";");
        QTest::newRow("tab before comma") << QStringLiteral("a,b\tc") << QStringLiteral("\t");
        QTest::newRow("comma otherwise") << QStringLiteral("a,b") << QStringLiteral(",");
        // The sample is 4096 characters. Here the x's fill indexes 0 to 4095, so the semicolon at
        // 4096 and the comma after it both go unseen and the comma is the fallback; the next row
        // has the semicolon at 4095.
        QTest::newRow("semicolon past the sample ignored")
            << QString(QString(4096, u'x') + QStringLiteral(";,")) << QStringLiteral(",");
        QTest::newRow("semicolon at the last sampled character")
            << QString(QString(4095, u'x') + QStringLiteral(";,")) << QStringLiteral(";");
    }
    void delimiter() {
        QFETCH(QString, text);
        QFETCH(QString, delimiter);
        QCOMPARE(QString(choose_csv_delimiter(text)), delimiter);
    }

    void encodings_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Rows>("rows");
        const QString cyr = QStringLiteral("Имя;Труба");
        QTest::newRow("utf-8") << cyr.toUtf8() << Rows{{"Имя", "Труба"}};
        QTest::newRow("utf-8 with a byte-order mark")
            << QByteArray("\xEF\xBB\xBF" + cyr.toUtf8()) << Rows{{"Имя", "Труба"}};
        QTest::newRow("windows-1251") << *encode_code_page(CodePage::Cp1251, cyr) << Rows{{"Имя", "Труба"}};
        // Every CP866 byte of "Имя;Труба" is a letter in Windows-1251 too, which is tried first; "Ш" is
        // 0x98 in CP866, unassigned in Windows-1251.
        QTest::newRow("cp866 read as windows-1251")
            << *encode_code_page(CodePage::Cp866, cyr)
            << Rows{decode_code_page(CodePage::Cp1251, *encode_code_page(CodePage::Cp866, cyr))->split(u';')};
        QTest::newRow("cp866") << *encode_code_page(CodePage::Cp866, QStringLiteral("Шина;Труба"))
                               << Rows{{"Шина", "Труба"}};
        // 0x98 is unassigned in Windows-1251 and invalid UTF-8: only CP866 reads it ("Ш").
        QTest::newRow("byte 0x98 goes to cp866") << QByteArray("a;\x98") << Rows{{"a", "Ш"}};
        // Valid UTF-8 for more than 4096 characters, then one bad byte: the whole file is read again
        // from the start as Windows-1251, where the first part means something else.
        const QByteArray body = QString(5000, QChar(u'ж')).toUtf8() + "\xC0";
        // The 5000 letters take 10000 bytes, and 0xC0 can never occur in valid UTF-8. As
        // Windows-1251 each byte becomes one character, so the second field is 10001 characters
        // long.
        QTest::newRow("utf-8 failure past the sample")
            << QByteArray("h;" + body) << Rows{{"h", *decode_code_page(CodePage::Cp1251, body)}};
    }
    void encodings() {
        QFETCH(QByteArray, bytes);
        QFETCH(Rows, rows);
        QCOMPARE(read_bytes(bytes), rows);
    }

    void byte_order_mark_dropped_once() {
        const auto text = decode_import_text(ImportTextEncoding::Utf8, QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx"));
        QVERIFY(text);
        // The first mark is dropped and the second stays in the text as U+FEFF.
        QCOMPARE(*text, QString(QChar(0xFEFF)) + u'x');
        QVERIFY(!decode_import_text(ImportTextEncoding::Utf8, QByteArray("\xED\xA0\x80")));   // a surrogate
    }

    void empty_file_gives_no_rows() { QCOMPARE(read_bytes(QByteArray()), Rows{}); }

    void unreadable_file_throws() {
        QVERIFY_THROWS_EXCEPTION(Error, read_import_csv(dir.filePath(QStringLiteral("missing.csv"))));
        // A folder exists but cannot be read as a file, so it must throw just as a missing file
        // does.
        QVERIFY_THROWS_EXCEPTION(Error, read_import_csv(dir.path()));
    }
};

QTEST_GUILESS_MAIN(TestImportCsv)
#include "test_import_csv.moc"
