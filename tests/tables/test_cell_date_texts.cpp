// Date-times as spreadsheet programs store them: every second of a day, its serial number written in
// fifteen significant digits, read back as typed in both readings of cell values.
#include "tables/xlsx_cells.h"

#include <QDate>
#include <QTest>
#include <QTime>

#include <charconv>

using namespace kolmo::tables;

namespace {

// A serial as LibreOffice writes it: the double's shortest form rounded half up to fifteen
// significant digits, so that the fifteenth digit is one off where the shortest form ends in a 5
// that correct rounding would have taken down.
QByteArray libreoffice_digits(double v) {
    char buf[64];
    const auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific).ptr;
    const QByteArray shortest(buf, end - buf);   // d.ddde+XX
    const qsizetype e_at = shortest.indexOf('e');
    int exponent = shortest.mid(e_at + 1).toInt();
    QByteArray digits = shortest.left(e_at).replace(".", "");
    if (digits.size() > 15) {
        const bool up = digits[15] >= '5';
        digits.truncate(15);
        qsizetype i = 14;
        for (; up && i >= 0 && digits[i] == '9'; --i)
            digits[i] = '0';
        if (up && i >= 0)
            ++digits[i];
        if (up && i < 0) {
            digits = "1" + digits;
            ++exponent;
        }
    }
    return digits.left(1) + (digits.size() > 1 ? "." + digits.mid(1) : QByteArray()) + 'e' + QByteArray::number(exponent);
}

// The text of a serial stored as `digits` in a cell with a date format.
QString date_cell_text(const QByteArray& digits, CellTextTable table) {
    CellValue v;
    if (parse_number_bytes(digits, &v) != StoredNumber::Read)
        return QStringLiteral("unread");
    v.kind = CellValue::Kind::DateTime;
    return cell_text(v, table, false);
}

} // namespace

class TestCellDateTexts : public QObject {
    Q_OBJECT

private slots:
    // Correctly rounded digits, and LibreOffice's (one off in the last digit for some 2-5 % of the
    // seconds), at dates of today, near 1900 and near 2099, and as a time of day alone; the
    // parameter import's microseconds and the element import's milliseconds.
    void typed_seconds_read_as_typed_data() {
        QTest::addColumn<int>("day");   // the serial's whole days; 0: a time of day alone
        QTest::newRow("2024-03-01") << 45352;
        QTest::newRow("1900-01-02") << 2;
        QTest::newRow("2099-12-29") << 73048;
        QTest::newRow("time of day") << 0;
    }
    void typed_seconds_read_as_typed() {
        QFETCH(int, day);
        const QDate date = day < 60 ? QDate(1899, 12, 31).addDays(day) : QDate(1899, 12, 30).addDays(day);
        int one_off = 0;
        QStringList wrong;
        for (int s = 0; s < 86400; ++s) {
            const double serial = day + s / 86400.0;
            const QString clock = QTime(0, 0).addSecs(s).toString(QStringLiteral("HH:mm:ss"));
            const QString typed = day ? date.toString(QStringLiteral("yyyy-MM-dd ")) + clock : clock;
            const QByteArray rounded = QByteArray::number(serial, 'g', 15), libreoffice = libreoffice_digits(serial);
            QList<QByteArray> written{rounded};
            if (libreoffice.toDouble() != rounded.toDouble()) {
                ++one_off;
                written << libreoffice;   // the same digits read the same
            }
            for (const QByteArray& digits : written)
                for (const CellTextTable table : {CellTextTable::Whole, CellTextTable::ReadOnly}) {
                    const QString text = date_cell_text(digits, table);
                    if (text != typed && wrong.size() < 5)
                        wrong << QString::fromLatin1(digits) + QStringLiteral(" → ") + text;
                }
        }
        QVERIFY2(one_off > 1000, qPrintable(QString::number(one_off)));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    }
};

QTEST_GUILESS_MAIN(TestCellDateTexts)
#include "test_cell_date_texts.moc"
