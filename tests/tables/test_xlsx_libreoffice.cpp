// Our workbooks opened by another spreadsheet program: LibreOffice converts the template and the
// change log headless, and the converted files must still hold protected sheets of text cells with
// the very texts we wrote, which the import then reads back as no change.
#include "support/item_builder.h"
#include "support/serial_writers.h"
#include "support/template_values.h"
#include "support/xlsx_fixture.h"
#include "tables/change_log_workbook.h"
#include "tables/param_import.h"
#include "tables/param_template.h"
#include "tables/xlsx_reader.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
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

// Every cell's style must be the text format ("@", built in as 49) and not unlocked or hidden.
QString check_cell_styles(const QByteArray& sheet_xml, const QByteArray& styles_xml) {
    // Returns an empty string when the cells pass, and otherwise the reference and reason of the
    // first cell that fails, so a caller can compare with QString() and have QCOMPARE print the
    // reason.
    pugi::xml_document styles, sheet;
    if (!styles.load_buffer(styles_xml.constData(), size_t(styles_xml.size())) ||
        !sheet.load_buffer(sheet_xml.constData(), size_t(sheet_xml.size())))
        return QStringLiteral("unreadable XML");
    // Built-in formats have no numFmt element in the styles part, so 49 is seeded by hand. A
    // numFmt that declares the same id replaces the seeded code, because insert overwrites.
    QHash<int, QString> codes{{49, QStringLiteral("@")}};
    for (auto f : styles.document_element().child("numFmts").children("numFmt"))
        codes.insert(f.attribute("numFmtId").as_int(), QString::fromUtf8(f.attribute("formatCode").value()));
    // A cell's s attribute is a zero-based index into cellXfs, so the xf nodes are kept in
    // document order.
    QList<pugi::xml_node> xfs;
    for (auto xf : styles.document_element().child("cellXfs").children("xf"))
        xfs << xf;
    // Counted so that a sheet which lost its cells fails instead of passing with nothing checked.
    int cells = 0;
    for (auto row : sheet.document_element().child("sheetData").children("row"))
        for (auto c : row.children("c")) {
            ++cells;
            const QString ref = QString::fromUtf8(c.attribute("r").value());
            // A cell without s has style 0. An index past the end gives a null node, whose
            // numFmtId reads as -1; no code is stored for -1, so the cell is reported as not text.
            const auto xf = xfs.value(c.attribute("s").as_int(0));
            if (codes.value(xf.attribute("numFmtId").as_int(-1)) != QLatin1String("@"))
                return ref + QStringLiteral(": not the text format");
            const auto p = xf.child("protection");
            const QString locked = QString::fromUtf8(p.attribute("locked").value());
            const QString hidden = QString::fromUtf8(p.attribute("hidden").value());
            // Both spellings of an XML boolean are tested. An absent attribute passes, since a
            // cell is locked and visible unless its style says otherwise.
            if (locked == QLatin1String("false") || locked == QLatin1String("0") || hidden == QLatin1String("true") || hidden == QLatin1String("1"))
                return ref + QStringLiteral(": unlocked or hidden");
            const QString t = QString::fromUtf8(c.attribute("t").value());
            // Text may be shared ("s") or inline ("inlineStr"). A cell without a type passes only
            // when it has no value, as a styled blank; with a value it would be a number, which is
            // how a converted "0012" would show up.
            if (!(t == QLatin1String("s") || t == QLatin1String("inlineStr") || (t.isEmpty() && !c.child("v"))))
                return ref + QStringLiteral(": not a string cell");
        }
    return cells ? QString() : QStringLiteral("no cells");
}

// Uses the same convention as the style check: empty means passed. A sheet without a
// sheetProtection element gives an empty attribute text here and is reported as not protected.
QString check_protection(const QByteArray& sheet_xml) {
    pugi::xml_document sheet;
    sheet.load_buffer(sheet_xml.constData(), size_t(sheet_xml.size()));
    const auto p = sheet.document_element().child("sheetProtection");
    const QString on = QString::fromUtf8(p.attribute("sheet").value());
    if (on != QLatin1String("1") && on != QLatin1String("true"))
        return QStringLiteral("sheet not protected");
    // The presence of one of these attributes is enough to fail, even with an empty value, because
    // the test is on the attribute and not on its text.
    for (const char* a : {"password", "hashValue", "algorithmName", "saltValue"})
        if (p.attribute(a))
            return QStringLiteral("protected with a password");
    return {};
}

// Brings the rows to the width of the longest one, filling with null strings, which compare equal
// to empty ones. Rows of 3 and 5 cells both become 5 wide, so trailing blank cells that one file
// records and the other does not make no difference. The number of rows is left alone and must
// still match.
QList<QStringList> padded(QList<QStringList> rows) {
    qsizetype width = 0;
    for (const auto& r : rows)
        width = std::max(width, r.size());
    for (auto& r : rows)
        r.resize(width);
    return rows;
}

} // namespace

class TestXlsxLibreOffice : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Set by initTestCase; convert depends on it.
    QString soffice;

    // `in_filter`: how LibreOffice reads the inputs, when not by their own kind.
    bool convert(const QStringList& inputs, const QString& out_dir, const QString& in_filter = {}) {
        // Runs one conversion to its end and tells whether it succeeded. The result speaks for the
        // process alone, so the callers open the converted files to learn what was written.
        QProcess p;
        p.setProgram(soffice);
        // A profile inside the temporary directory keeps the run apart from the user's own
        // LibreOffice settings and from an instance already open. The option takes a file URL,
        // hence the conversion from a path.
        QStringList args{QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString(),
                         QStringLiteral("--headless")};
        if (!in_filter.isEmpty())
            args << QStringLiteral("--infilter=") + in_filter;
        // The input files come last, after the options, so several can be converted by a single
        // start of the program.
        p.setArguments(args + QStringList{QStringLiteral("--convert-to"), QStringLiteral("xlsx:Calc MS Excel 2007 XML"),
                                          QStringLiteral("--outdir"), out_dir} + inputs);
        p.start();
        // Waits up to four minutes for start and conversion together. The call also returns false
        // when the program could not be started, so that case ends here as well.
        if (!p.waitForFinished(240000)) {
            p.kill();
            return false;
        }
        // The exit code has a meaning only after a normal exit, so a crash is ruled out first.
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

private slots:
    // Qt Test runs this before the other slots, and a skip here skips them too, so none of them
    // runs with an empty program path.
    void initTestCase() {
        soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (soffice.isEmpty())
            QSKIP("LibreOffice (soffice) is not installed; scripts/test.sh installs libreoffice-calc-nogui");
    }

    // Writes both workbooks, converts them in one run and checks each result for title,
    // protection, cell styles and texts. At the end the converted template goes through the
    // import, with the elements it was written from as the lookup.
    void template_and_change_log_survive_a_libreoffice_round_trip() {
        QHash<QString, xml::ElementPtr> by_guid;
        // The values are ones a spreadsheet would alter if their cells were not text: leading
        // zeros, a formula, a fraction, a date, outer blanks. The "_x0041_" has the form of an
        // escape for "A" and has to come back as seven literal characters.
        const QList<xml::ElementPtr> elements{
            make_item(QStringLiteral("{g-1}"), QStringLiteral("Стул"),
                      {{QStringLiteral("Габариты|Длина"), QStringLiteral("0012"), QStringLiteral("L info float|мм|false")},
                       {QStringLiteral("Формула"), QStringLiteral("=A1+1"), {}},
                       {QStringLiteral("Дробь"), QStringLiteral("1/2"), {}},
                       {QStringLiteral("Пробелы"), QStringLiteral("  с пробелами "), {}},
                       {QStringLiteral("Пусто"), QString(), {}},
                       {QStringLiteral("Экран"), QStringLiteral("_x0041_"), {}}}),
            make_item(QStringLiteral("{g-2}"), QStringLiteral("Стол"), {{QStringLiteral("Дата"), QStringLiteral("2024-05-12"), {}}}),
        };
        // The same element objects serve the template writer and the import lookup, so any
        // difference found later comes from the trip through the files.
        for (const auto& e : elements) {
            e->set(QStringLiteral("ModelFileName"), QStringLiteral("m.3ds"));
            by_guid.insert(e->get(u"Guid"), e);
        }
        const QString template_path = dir.filePath(QStringLiteral("template.xlsx"));
        ExportProgress quiet;
        write_param_template(template_path, elements, quiet);
        const QString log_path = dir.filePath(QStringLiteral("log.xlsx"));
        // The old and new values repeat the risky kinds, "=A1+1", "007" and "1/2", and some fields
        // are empty, so the log is tested with blank cells as well.
        write_change_log(log_path, {{QStringLiteral("{g-1}"), QStringLiteral("Стул"), QStringLiteral("Формула"), QStringLiteral("update-ok"),
                                     QStringLiteral("=A1+1"), QStringLiteral("007")},
                                    {QStringLiteral("{g-2}"), QString(), QStringLiteral("Дата"), QStringLiteral("delete-ok"),
                                     QStringLiteral("1/2"), QString(), DELETED_MISSING_NOTE}});
        // The converted files keep the names of their sources. A directory of their own keeps the
        // originals in place for the comparison of texts below.
        const QString out = dir.filePath(QStringLiteral("converted"));
        QVERIFY(QDir().mkpath(out));
        QVERIFY(convert({template_path, log_path}, out));

        const QList<std::pair<QString, QString>> files{{QStringLiteral("template.xlsx"), QStringLiteral("шаблон")},
                                                       {QStringLiteral("log.xlsx"), QStringLiteral("Отчёт")}};
        for (const auto& [name, sheet] : files) {
            const QString converted = out + u'/' + name;
            const auto wb = XlsxWorkbook::open(converted);
            // Comparing the whole list also proves that the conversion left exactly one sheet,
            // which is why sheet1.xml is the part to inspect next.
            QCOMPARE(wb->sheet_titles(), QStringList{sheet});
            const QByteArray sheet_xml = xlsx_part(converted, QStringLiteral("xl/worksheets/sheet1.xml"));
            QCOMPARE(check_protection(sheet_xml), QString());
            QCOMPARE(check_cell_styles(sheet_xml, xlsx_part(converted, QStringLiteral("xl/styles.xml"))), QString());
            // The original is read by the same reader as the converted file, so the comparison is
            // between two readings and not against texts listed by hand.
            QCOMPARE(padded(read_xlsx_sheet_texts(converted, sheet).to_rows()), padded(read_xlsx_sheet_texts(dir.filePath(name), sheet).to_rows()));
        }

        // The converted template imports as no change.
        const GuidLookup& lookup = by_guid;
        const ImportTable table = prepare_import_table(read_xlsx_sheet_texts(out + QStringLiteral("/template.xlsx"), QStringLiteral("шаблон")), {});
        const HeaderAnalysis analysis = analyse_headers(table, lookup);
        // Checked apart from the operations: a header the conversion had damaged could show as a
        // parameter to delete before any cell is compared.
        QVERIFY(analysis.params_to_delete.isEmpty());
        QVERIFY(plan_import(table, analysis, true, lookup, {}).ops.isEmpty());
    }

    // Every second of a day typed into LibreOffice (a CSV it converts) reads back as typed in both
    // readings, though LibreOffice stores some 3 % of the serials one off in their fifteenth digit,
    // as the every-second table over cell texts emulates its digits.
    void typed_date_times_read_as_typed() {
        QString csv = QStringLiteral("Время\n");
        QList<QStringList> expected{{QStringLiteral("Время")}};
        // Both days have serials of five integer digits, which leaves ten decimals out of fifteen
        // digits. One unit in the last of them is about 8.6 microseconds, so a digit that is one
        // off must still read as the typed second.
        for (const QDate& day : {QDate(2024, 3, 1), QDate(2099, 12, 29)}) {
            for (int s = 0; s < 86400; ++s) {
                const QString text = QDateTime(day, QTime(0, 0).addSecs(s)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                csv += text + u'\n';
                expected << QStringList{text};
            }
        }
        const QString csv_path = dir.filePath(QStringLiteral("times.csv"));
        QFile f(csv_path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(csv.toUtf8()) > 0);
        // Closing flushes the buffered text to disk; the other process would otherwise see an
        // incomplete file.
        f.close();
        const QString out = dir.filePath(QStringLiteral("times-converted"));
        QVERIFY(QDir().mkpath(out));
        // Comma-separated UTF-8 from line 1, English (USA), dates and times recognised.
        QVERIFY(convert({csv_path}, out, QStringLiteral("CSV:44,34,76,1,,1033,false,true")));
        const QString converted = out + QStringLiteral("/times.xlsx");
        pugi::xml_document sheet;
        const QByteArray sheet_xml = xlsx_part(converted, QStringLiteral("xl/worksheets/sheet1.xml"));
        QVERIFY(sheet.load_buffer(sheet_xml.constData(), size_t(sheet_xml.size())));
        int cells = 0, mismatched = 0, one_off = 0;
        QString first_mismatch;
        for (const pugi::xml_node row : sheet.document_element().child("sheetData").children("row")) {
            // Row 2 holds the first time, so i is 0 there; the header in row 1 gives -1 and is
            // skipped.
            const int i = row.attribute("r").as_int() - 2;   // below the header
            const QByteArray v = row.child("c").child_value("v");
            if (i < 0 || v.isEmpty())
                continue;
            ++cells;
            // Rebuilds the serial from the row alone: i = 86400 is midnight of the second day and
            // gives 73048 + 0, and i = 43200 gives 45352.5. The remainder is taken before the
            // division, so the fraction stays below 1.
            const double serial = (i < 86400 ? 45352 : 73048) + i % 86400 / 86400.0;
            const SerialText emulated = written_serial(serial, SerialWriter::LibreOffice);
            // Counts the cells whose digits differ from plain rounding to fifteen digits. The
            // check below that there are over a thousand shows that the file really holds the odd
            // digits which the emulation is meant to reproduce.
            one_off += significant_digits(v) != significant_digits(written_serial(serial, SerialWriter::Fifteen).view());
            // The counter stands behind the && and so grows only on a difference; its old value 0
            // picks out the first one for the message.
            if (significant_digits(v) != significant_digits(emulated.view()) && mismatched++ == 0)
                first_mismatch = QStringLiteral("%1, emulated %2").arg(QString::fromLatin1(v), QString::fromLatin1(emulated.view()));
        }
        // Blank rows are passed over in the loop, so the count of 172800 is what proves that no
        // time went missing.
        QCOMPARE(cells, 2 * 86400);
        QVERIFY2(mismatched == 0, qPrintable(QStringLiteral("%1 cells, first %2").arg(mismatched).arg(first_mismatch)));
        QVERIFY(one_off > 1000);
        QCOMPARE(read_xlsx_sheet_texts(converted, QString()).to_rows(), expected);
        QCOMPARE(read_xlsx_active_sheet_texts(converted).to_rows(), expected);
    }

    // Values the import's clean-up would change, and others a spreadsheet likes to convert, re-saved
    // by LibreOffice: the import plans nothing but for the one change LibreOffice makes itself, a
    // CR LF inside a cell saved as LF.
    void tricky_values_survive_a_libreoffice_round_trip() {
        QList<PropFields> props;
        QStringList expected;
        for (const auto& [name, value] : tricky_template_values()) {
            // Every value gets a parameter of its own under one group. The expected updates are
            // collected in this order, and the final comparison needs the plan to list them in the
            // same order.
            props.append({QStringLiteral("Г|") + name, value, {}});
            if (value.contains(QLatin1String("\r\n")))
                expected << QStringLiteral("update Г|%1 → %2").arg(name, QString(value).replace(QLatin1String("\r\n"), QLatin1String("\n")));
        }
        const xml::ElementPtr with = make_item(QStringLiteral("{t-1}"), QStringLiteral("Все"), props);
        // This item has none of the parameters. No operation is expected for it, so its blank
        // cells have to stay blank through the conversion.
        const xml::ElementPtr without = make_item(QStringLiteral("{t-2}"), QStringLiteral("Без"), {});
        QHash<QString, xml::ElementPtr> by_guid;
        for (const auto& e : {with, without}) {
            e->set(QStringLiteral("ModelFileName"), QStringLiteral("m.3ds"));
            by_guid.insert(e->get(u"Guid"), e);
        }
        const QString template_path = dir.filePath(QStringLiteral("tricky.xlsx"));
        ExportProgress quiet;
        write_param_template(template_path, {with, without}, quiet);
        const QString out = dir.filePath(QStringLiteral("tricky-converted"));
        QVERIFY(QDir().mkpath(out));
        QVERIFY(convert({template_path}, out));

        const GuidLookup& lookup = by_guid;
        const ImportTable table = prepare_import_table(read_xlsx_sheet_texts(out + QStringLiteral("/tricky.xlsx"), QStringLiteral("шаблон")), {});
        const HeaderAnalysis analysis = analyse_headers(table, lookup);
        QVERIFY(analysis.params_to_delete.isEmpty());
        QStringList planned;
        // An operation that is not an update is labelled "other", which no expected line begins
        // with, so it fails the comparison. The new value is cut to 80 characters but the expected
        // one is not, so a tricky value with CR LF has to stay within that length.
        for (const ImportOp& op : plan_import(table, analysis, true, lookup, {}).ops)
            planned << QStringLiteral("%1 %2 → %3").arg(op.op == ImportOp::Kind::Update ? QStringLiteral("update") : QStringLiteral("other"),
                                                       op.param_key, op.new_value.left(80));
        QCOMPARE(planned, expected);
    }
};

// Starts a QCoreApplication, so no display is needed. The moc file is included below because the
// Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestXlsxLibreOffice)
#include "test_xlsx_libreoffice.moc"
