// The grouped report workbook on real files: sheet, formats, locks, protection and frozen pane,
// the guard in header and data cells, the long-text rules, cancel and failure, and the file as
// LibreOffice reads it back.
#include "app/error.h"
#include "support/file_bytes.h"
#include "support/xlsx_fixture.h"
#include "tables/cancelled.h"
#include "tables/group_report_workbook.h"
#include "tables/xlsx_reader.h"
#include "tables/xlsx_writer.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <pugixml.hpp>

using namespace kolmo;
using namespace kolmo::tables;
using namespace kolmo::test;

namespace {

using Rows = QList<QStringList>;

// One cell as the sheet XML stores it. Tests need this raw view because the text reader gives the
// same string for a guarded formula and for a plain text.
struct Cell {
    QString type;      // the t attribute
    QString formula;   // <f>, empty when none
    QString cached;    // <v> or the inline text
    int style = 0;
};

QHash<QString, Cell> sheet_cells(const QString& path) {
    const QByteArray xml = xlsx_part(path, QStringLiteral("xl/worksheets/sheet1.xml"));
    pugi::xml_document doc;
    doc.load_buffer(xml.constData(), size_t(xml.size()));
    QHash<QString, Cell> out;
    // pugixml answers a missing node or attribute with an empty one, so a cell without f or v
    // yields empty strings here rather than an error.
    for (auto row : doc.document_element().child("sheetData").children("row"))
        for (auto c : row.children("c"))
            out.insert(QString::fromUtf8(c.attribute("r").value()),
                       {QString::fromUtf8(c.attribute("t").value()), QString::fromUtf8(c.child("f").text().get()),
                        QString::fromUtf8(c.child("v").text().get()), c.attribute("s").as_int()});
    return out;
}

// Records what the export reported and cancels before the given row.
struct Progress : ExportProgress {
    // Rows are counted from 1, so -1 matches no row and the export runs to its end.
    qsizetype cancel_before = -1;
    QStringList seen;
    void rows_start(qsizetype n) override { seen << QStringLiteral("start %1").arg(n); }
    bool before_row(qsizetype k, qsizetype n) override {
        // Leaves before the row is recorded: with cancel_before 2 and three rows, seen ends at
        // 1/3.
        if (k == cancel_before)
            return false;
        seen << QStringLiteral("%1/%2").arg(k).arg(n);
        return true;
    }
    void saving(qsizetype n) override { seen << QStringLiteral("save %1").arg(n); }
};

// Hidden files count too, so a temporary file with a leading dot would show up in the comparison.
QStringList leftovers(const QString& dir) { return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot); }

} // namespace

// Drives write_group_report on files in a temporary folder and reads them back through the
// library's reader, the raw XML or LibreOffice. The shared folder serves tests that each use their
// own file name; tests that compare the whole folder listing make a folder of their own.
class TestGroupReportWorkbook : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void sheet_layout_formats_locks_protection_and_pane() {
        const QString path = dir.filePath("layout.xlsx");
        const QStringList headers{"Г|М", "Группа", "Параметр", "Tag", "Значения"};
        const Rows rows{{"a", "Г", "М", "", "a"}, {"[[None]]", "Разное", "Имя по библиотеке", "", "Стол | Шкаф"}};
        Progress progress;
        const GroupReportExportResult result = write_group_report(path, headers, rows, progress);
        QCOMPARE(result.rows, 2);
        QCOMPARE(result.cut_cells, 0);
        QCOMPARE(progress.seen, (QStringList{"start 2", "1/2", "2/2", "save 2"}));
        QCOMPARE(group_report_done_text(result), QStringLiteral("Экспортировано строк: 2"));

        const auto wb = XlsxWorkbook::open(path);
        QCOMPARE(wb->sheet_titles(), QStringList{"GroupReport"});
        QCOMPARE(read_xlsx_sheet_texts(path, "GroupReport").to_rows(), (Rows{headers} + Rows{{"a", "Г", "М", "", "a"}, rows[1]}));

        const QString sheet = QString::fromUtf8(xlsx_part(path, "xl/worksheets/sheet1.xml"));
        QVERIFY(sheet.contains(QLatin1String("<pane ySplit=\"1\" topLeftCell=\"A2\"")));
        QVERIFY(sheet.contains(QLatin1String("state=\"frozen\"")));
        // Locked cell styles take effect only while the sheet itself is protected, so both are
        // checked.
        QVERIFY(sheet.contains(QLatin1String("<sheetProtection sheet=\"1\"/>")));
        // Every cell, the empty ones included, has a style whose format is text (49) and is locked.
        const QByteArray styles_xml = xlsx_part(path, "xl/styles.xml");
        pugi::xml_document styles;
        styles.load_buffer(styles_xml.constData(), size_t(styles_xml.size()));
        QList<pugi::xml_node> xfs;
        for (auto xf : styles.document_element().child("cellXfs").children("xf"))
            xfs << xf;
        const auto cells = sheet_cells(path);
        // Three rows, header included, by five columns; the two empty texts must have cells as
        // well.
        QCOMPARE(cells.size(), 15);
        for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
            // An index past the end gives an empty node whose numFmtId reads as 0, so the format
            // check fails instead of crashing.
            const pugi::xml_node xf = xfs.value(it->style);
            QVERIFY2(xf.attribute("numFmtId").as_int() == 49, qPrintable(it.key()));
            // Cells are locked by default in this format, so a missing protection element or
            // attribute passes and an explicit 0 does not.
            QVERIFY2(QByteArray(xf.child("protection").attribute("locked").value()) != "0", qPrintable(it.key()));
        }
    }

    void the_guard_writes_formulas_showing_their_text_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("formula");
        QTest::newRow("leading zero") << "0123" << true;
        QTest::newRow("date-like") << "3.14" << true;
        QTest::newRow("fraction") << "12/5" << true;
        QTest::newRow("time") << "10:30" << true;
        QTest::newRow("long number") << "123456789012" << true;
        QTest::newRow("exponent") << "1E5" << true;
        QTest::newRow("equals") << "=SUM(A1)" << true;
        QTest::newRow("plus") << "+7 (999)" << true;
        QTest::newRow("minus with quotes") << "-\"x\"" << true;
        QTest::newRow("at") << "@home" << true;
        // One equals sign and 254 letters make 255 characters, the most a string literal in an
        // Excel formula may hold; the next row is one longer.
        QTest::newRow("255 characters") << "=" + QString(254, 'z') << true;
        QTest::newRow("256 characters stay text") << "=" + QString(255, 'z') << false;
        // _excel_protect wraps this same text, but the workbook writer keeps it as a plain text
        // cell.
        QTest::newRow("line feed stays text") << "0123\n" << false;
        // The _xHHHH_ pattern is the workbook format's escape for a character code, and this text
        // stays out of a formula despite its equals sign.
        QTest::newRow("escape-like stays text") << "=_x0041_" << false;
        QTest::newRow("plain") << "Сталь" << false;
        QTest::newRow("none marker") << "[[None]]" << false;
        QTest::newRow("empty") << "" << false;
    }
    void the_guard_writes_formulas_showing_their_text() {
        QFETCH(QString, text);
        QFETCH(bool, formula);
        const QString path = dir.filePath("guard.xlsx");
        Progress quiet;
        write_group_report(path, {text, "h2"}, {{"v1", text}}, quiet);
        const auto cells = sheet_cells(path);
        for (const QString& ref : {QStringLiteral("A1"), QStringLiteral("B2")}) {
            const Cell c = cells.value(ref);
            QCOMPARE(!c.formula.isEmpty(), formula);
            if (formula) {
                // The type str marks a string computed by a formula, and the cached value lets a
                // reader that calculates nothing show the bare text.
                QCOMPARE(c.type, QStringLiteral("str"));
                QCOMPARE(c.cached, text);
                QString quoted = text;
                quoted.replace("\"", "\"\"");
                // No equals sign here, because the f element holds the formula without it: -"x" is
                // stored as "-""x""".
                QCOMPARE(c.formula, "\"" + quoted + "\"");
            }
        }
        const Rows back = read_xlsx_sheet_texts(path, "GroupReport").to_rows();
        QCOMPARE(back.value(0).value(0), text);
        QCOMPARE(back.value(1).value(1), text);
    }

    void texts_longer_than_a_cell_are_cut_and_counted() {
        const QString path = dir.filePath("long.xlsx");
        const qsizetype max = XlsxSheetWriter::MAX_CELL_TEXT;
        const QString huge(max + 10, 'w');
        // The cut must not split a surrogate pair: one sits across the cut point.
        QString pair_at_cut = QString(max - 2, 'p') + QString::fromUtf8("😀") + "tail";
        Progress quiet;
        const GroupReportExportResult result =
            write_group_report(path, {"h", "=" + huge}, {{huge, QString(max, 'x')}, {pair_at_cut, "ok"}}, quiet);
        // The header B1, A2 and A3 are cut; the x text is exactly at the limit and stays whole.
        QCOMPARE(result.cut_cells, 3);
        QCOMPARE(group_report_done_text(result),
                 QStringLiteral("Экспортировано строк: 2\nОбрезано ячеек длиннее 32767 символов: 3"));
        const Rows back = read_xlsx_sheet_texts(path, "GroupReport").to_rows();
        QCOMPARE(back[0][1], "=" + QString(max - 2, 'w') + "…");
        QCOMPARE(back[1][0], QString(max - 1, 'w') + "…");
        QCOMPARE(back[1][1], QString(max, 'x'));
        QCOMPARE(back[2][0], QString(max - 2, 'p') + "…");
        // Even after the cut this text is far over 255 characters, so its equals sign does not
        // make it a formula.
        QVERIFY(sheet_cells(path).value("B1").formula.isEmpty());
    }

    void a_cancel_writes_no_file_and_keeps_the_old_one() {
        QTemporaryDir here;
        const QString path = here.filePath("old.xlsx");
        QVERIFY(write_file(path, "old bytes"));
        Progress progress;
        progress.cancel_before = 2;
        try {
            write_group_report(path, {"h"}, {{"1"}, {"2"}, {"3"}}, progress);
            QFAIL("the export was not cancelled");
        } catch (const Cancelled& e) {
            QCOMPARE(e.message(), EXPORT_CANCELLED_TEXT);
        }
        QCOMPARE(progress.seen, (QStringList{"start 3", "1/3"}));
        QCOMPARE(read_file(path), QByteArray("old bytes"));
        QCOMPARE(leftovers(here.path()), QStringList{"old.xlsx"});
        // progress still has cancel_before at 2, so this export stops as well; with no old file,
        // none may appear.
        QVERIFY_THROWS_EXCEPTION(Cancelled, write_group_report(here.filePath("new.xlsx"), {"h"}, {{"1"}, {"2"}}, progress));
        QCOMPARE(leftovers(here.path()), QStringList{"old.xlsx"});
    }

    void a_failure_keeps_the_old_file_byte_for_byte() {
        QTemporaryDir here;
        const QString path = here.filePath("old.xlsx");
        QVERIFY(write_file(path, "old bytes"));
        Progress quiet;
        try {
            // A high surrogate on its own is not valid Unicode text and cannot be encoded in the
            // XML, which makes the writer fail at this cell.
            write_group_report(path, {"h", "h2"}, {{"ok", QString(QChar(0xD800))}}, quiet);
            QFAIL("the text was accepted");
        } catch (const Cancelled&) {
            QFAIL("a failure reported as a cancel");
        } catch (const Error& e) {
            // The header is row 1, so the second text of the first data row is B2, and the message
            // must name it.
            QVERIFY2(e.message().contains("B2"), qPrintable(e.message()));
        }
        QCOMPARE(read_file(path), QByteArray("old bytes"));
        QCOMPARE(leftovers(here.path()), QStringList{"old.xlsx"});
    }

    void libreoffice_reads_the_texts_back() {
        const QString soffice = QStandardPaths::findExecutable("soffice");
        if (soffice.isEmpty())
            QSKIP("LibreOffice (soffice) is not installed; scripts/test.sh installs libreoffice-calc-nogui");
        const QString path = dir.filePath("report.xlsx");
        const QStringList headers{"0123", "Tag[[L]]", "Группа", "Параметр", "Tag", "Значения"};
        const Rows rows{{"12/5", "10:30", "=A1+1", "+7", "-x", "1e5 | 2"}, {"[[None]]", "", "@a", "123456789012", "3.14", "<EMPTY>"}};
        Progress quiet;
        write_group_report(path, headers, rows, quiet);
        const QString out = dir.filePath("converted");
        QVERIFY(QDir().mkpath(out));
        QProcess p;
        p.setProgram(soffice);
        // A profile inside the temporary folder keeps the run apart from the user's LibreOffice
        // settings and from an instance already open.
        p.setArguments({"-env:UserInstallation=" + QUrl::fromLocalFile(dir.filePath("profile")).toString(), "--headless",
                        "--convert-to", "xlsx:Calc MS Excel 2007 XML", "--outdir", out, path});
        p.start();
        QVERIFY(p.waitForFinished(240000));
        QCOMPARE(p.exitCode(), 0);
        const QString converted = out + "/report.xlsx";
        QCOMPARE(XlsxWorkbook::open(converted)->sheet_titles(), QStringList{"GroupReport"});
        Rows back = read_xlsx_sheet_texts(converted, "GroupReport").to_rows();
        // Makes rows as wide as the headers, so blank cells at a row's end do not decide the
        // comparison.
        for (QStringList& r : back)
            r.resize(headers.size());
        QCOMPARE(back, Rows{headers} + rows);
        QVERIFY(QString::fromUtf8(xlsx_part(converted, "xl/worksheets/sheet1.xml")).contains("<sheetProtection"));
    }
};

QTEST_GUILESS_MAIN(TestGroupReportWorkbook)
#include "test_group_report_workbook.moc"
