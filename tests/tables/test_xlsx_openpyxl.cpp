// A workbook openpyxl writes, as users' scripts and pandas make them: its date-times are stored as
// "%.16g" prints the serial (not Python's shortest form), as the every-second table over cell texts
// emulates it, and read back as written in both readings.
#include "support/openpyxl_python.h"
#include "support/serial_writers.h"
#include "support/xlsx_fixture.h"
#include "tables/xlsx_cells.h"
#include "tables/xlsx_reader.h"

#include <QDateTime>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <pugixml.hpp>

using namespace kolmo::tables;
using namespace kolmo::test;

namespace {

// Column A: every second of 2024-03-01; column B, every fifth row: the same second with a tail.
const char* const WRITE = R"PY(
import datetime, sys, openpyxl
wb = openpyxl.Workbook(write_only=True)
ws = wb.create_sheet("Время")
day = datetime.datetime(2024, 3, 1)
for s in range(86400):
    whole = day + datetime.timedelta(seconds=s)
    ws.append([whole, whole + datetime.timedelta(microseconds=1 + s * 7919 % 999999)] if s % 5 == 0 else [whole])
wb.save(sys.argv[1])
)PY";

constexpr int DAY = 45352;   // 2024-03-01

int tail_us(int s) { return s % 5 == 0 ? 1 + s * 7919 % 999999 : 0; }

QString typed_text(int s, int micro) {
    const QString text = QDateTime(QDate(2024, 3, 1), QTime(0, 0).addSecs(s)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return micro ? text + QStringLiteral(".%1").arg(micro, 6, 10, QLatin1Char('0')) : text;
}

// The text of a serial stored as `digits` in a cell with a date format.
QString date_cell_text(QByteArrayView digits, CellTextTable table) {
    CellValue v;
    if (parse_number_bytes(digits, &v) != StoredNumber::Read)
        return QStringLiteral("unread");
    v.kind = CellValue::Kind::DateTime;
    return cell_text(v, table, false);
}

} // namespace

class TestXlsxOpenpyxl : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString python;

private slots:
    void initTestCase() {
        python = python_with_openpyxl();
        if (python.isEmpty())
            QSKIP("openpyxl is not installed; scripts/install-deps.sh --with-test-tools installs python3-openpyxl");
    }

    void date_times_read_as_written() {
        const QString path = dir.filePath(QStringLiteral("times.xlsx"));
        QProcess p;
        p.start(python, {QStringLiteral("-c"), QString::fromUtf8(WRITE), path});
        QVERIFY(p.waitForFinished(240000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());

        // The stored digits are those the table emulates.
        const QByteArray sheet_xml = xlsx_part(path, QStringLiteral("xl/worksheets/sheet1.xml"));
        pugi::xml_document sheet;
        QVERIFY(sheet.load_buffer(sheet_xml.constData(), size_t(sheet_xml.size())));
        QList<QList<QByteArray>> stored(86400);   // each row's texts
        int mismatched = 0, cells = 0;
        QString first_mismatch;
        for (const pugi::xml_node row : sheet.document_element().child("sheetData").children("row")) {
            const int s = row.attribute("r").as_int() - 1;
            if (s < 0 || s >= 86400)
                QFAIL("a row out of place");
            int column = 0;
            for (const pugi::xml_node c : row.children("c")) {
                const QByteArray v = c.child_value("v");
                const SerialText emulated = written_serial(python_serial(DAY, s, column ? tail_us(s) : 0), SerialWriter::Printf16);
                if (significant_digits(v) != significant_digits(emulated.view()) && mismatched++ == 0)
                    first_mismatch = QStringLiteral("%1: %2, emulated %3").arg(s).arg(QString::fromLatin1(v), QString::fromLatin1(emulated.view()));
                stored[s] << v;
                ++column;
                ++cells;
            }
        }
        QCOMPARE(cells, 86400 + 86400 / 5);
        QVERIFY2(mismatched == 0, qPrintable(QStringLiteral("%1 cells, first %2").arg(mismatched).arg(first_mismatch)));

        // Both readings give the typed whole seconds, and each cell what its text reads alone.
        const QList<QStringList> whole = read_xlsx_sheet_texts(path, QString()).to_rows();
        const QList<QStringList> read_only = read_xlsx_active_sheet_texts(path).to_rows();
        QCOMPARE(whole.size(), 86400);
        QCOMPARE(read_only.size(), 86400);
        QStringList wrong;
        for (int s = 0; s < 86400; ++s) {
            for (int column = 0; column < stored[s].size(); ++column) {
                const QByteArray& v = stored[s][column];
                const QString expected_whole = column ? date_cell_text(v, CellTextTable::Whole) : typed_text(s, 0);
                const QString expected_read_only = column ? date_cell_text(v, CellTextTable::ReadOnly) : typed_text(s, 0);
                const QString got_whole = whole[s].value(column), got_read_only = read_only[s].value(column);
                if ((got_whole != expected_whole || got_read_only != expected_read_only) && wrong.size() < 5)
                    wrong << QStringLiteral("%1: %2 / %3").arg(QString::fromLatin1(v), got_whole, got_read_only);
            }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    }
};

QTEST_GUILESS_MAIN(TestXlsxOpenpyxl)
#include "test_xlsx_openpyxl.moc"
