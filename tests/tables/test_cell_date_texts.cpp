// Date-times as the programs that write workbooks store them: every second of a day, whole and with
// a tail of a fraction of a second, its serial number written as each writer writes it, read back
// in both readings of cell values.
#include "support/serial_writers.h"
#include "tables/xlsx_cells.h"

#include <QDate>
#include <QHash>
#include <QTest>
#include <QVarLengthArray>

#include <charconv>
#include <cmath>

#include <optional>
#include <random>

using namespace kolmo::tables;
using namespace kolmo::test;

namespace {

constexpr qint64 US_PER_DAY = 86'400'000'000LL;

// The text of a serial stored as `digits` in a cell with a date format.
QString date_cell_text(QByteArrayView digits, CellTextTable table) {
    CellValue v;
    if (parse_number_bytes(digits, &v) != StoredNumber::Read)
        return QStringLiteral("unread");
    v.kind = CellValue::Kind::DateTime;
    return cell_text(v, table, false);
}

double value(const SerialText& t) {
    double v = 0;
    std::from_chars(t.view().data(), t.view().data() + t.size, v);
    return v;
}

// Microseconds from midnight of `date` of a date-time text ("2024-03-01 08:30:00.000001"), or of a
// time of day alone when `date` is null; nothing when it is neither.
std::optional<qint64> text_us(const QString& text, const QDate& date) {
    const char16_t* const chars = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype size = text.size();
    const auto number = [&](qsizetype at, int n) {
        int v = 0;
        for (qsizetype i = at; i < at + n; ++i) {
            if (i >= size || chars[i] < u'0' || chars[i] > u'9')
                return -1;
            v = v * 10 + (chars[i] - u'0');
        }
        return v;
    };
    qint64 days = 0;
    qsizetype at = 0;
    if (date.isValid()) {
        const QDate read(number(0, 4), number(5, 2), number(8, 2));
        if (!read.isValid())
            return std::nullopt;
        days = date.daysTo(read);
        at = 11;
    }
    const int h = number(at, 2), m = number(at + 3, 2), s = number(at + 6, 2);
    const int micro = size == at + 8 ? 0 : size == at + 15 ? number(at + 9, 6) : -1;
    if (h < 0 || m < 0 || s < 0 || micro < 0)
        return std::nullopt;
    return days * US_PER_DAY + ((h * 60 + m) * 60 + s) * 1'000'000LL + micro;
}

// The tails of a second: a random one, and those next to a millisecond, a second, a tenth, a
// hundredth and half a millisecond, and whole milliseconds, tenths and hundredths.
constexpr int TAIL_KINDS = 14;
const char* const TAIL_NAMES[TAIL_KINDS] = {"random", "whole ms", "above a ms", "below a ms", "above a second",
                                            "below a second", "above a tenth", "below a tenth", "above a hundredth",
                                            "below a hundredth", "whole tenth", "whole hundredth", "below half a ms",
                                            "above half a ms"};

int tail_us(int kind, std::mt19937& random) {
    const int ms = 1 + int(random() % 998), tenth = 1 + int(random() % 9), hundredth = 1 + int(random() % 99);
    switch (kind) {
    case 0:
        return 1 + int(random() % 999'999);
    case 1:
        return ms * 1000;
    case 2:
        return ms * 1000 + 1;
    case 3:
        return ms * 1000 - 1;
    case 4:
        return 1;
    case 5:
        return 999'999;
    case 6:
        return tenth * 100'000 + 1;
    case 7:
        return tenth * 100'000 - 1;
    case 8:
        return hundredth * 10'000 + 1;
    case 9:
        return hundredth * 10'000 - 1;
    case 10:
        return tenth * 100'000;
    case 11:
        return hundredth * 10'000;
    case 12:
        return ms * 1000 + 499;
    default:
        return ms * 1000 + 501;
    }
}

} // namespace

class TestCellDateTexts : public QObject {
    Q_OBJECT

private slots:
    // At dates of today, near 1900, 2000 and 2099, and as a time of day alone. Texts of fifteen
    // digits (correctly rounded, or LibreOffice's, one off in the last digit for some 2-5 % of the
    // seconds) carry what fifteen digits carry; texts of sixteen or seventeen digits (Python's
    // shortest form, "%.16G", "%.17G") their microseconds. Whole seconds and milliseconds read
    // without a tail from every writer; the element import's millisecond is the stored serial's
    // nearest.
    void written_date_times_read_as_written_data() {
        QTest::addColumn<int>("day");   // the serial's whole days; 0: a time of day alone
        QTest::newRow("2024-03-01") << 45352;
        QTest::newRow("1900-01-02") << 2;
        QTest::newRow("1999-12-31") << 36525;
        QTest::newRow("2099-12-29") << 73048;
        QTest::newRow("time of day") << 0;
    }
    void written_date_times_read_as_written() {
        QFETCH(int, day);
        const QDate date = !day ? QDate() : day < 60 ? QDate(1899, 12, 31).addDays(day) : QDate(1899, 12, 30).addDays(day);
        std::mt19937 random(quint32(day) + 96);
        QHash<QString, int> wrong;   // what went wrong, with how many
        QStringList examples;
        int one_off = 0, sixteen = 0, tails_stated = 0, shared = 0;
        // Each text once, with the writers that store it so.
        struct Written {
            SerialText text;
            double value = 0;
            Significant digits;
            QVarLengthArray<SerialWriter, 5> writers;
        };
        for (int s = 0; s < 86400; ++s) {
            const int kind = s % TAIL_KINDS;
            for (const int micro : {0, tail_us(kind, random)}) {
                const qint64 typed = s * 1'000'000LL + micro;
                const double serial = python_serial(day, s, micro);
                const auto fail = [&](const Written& w, const char* problem, const QString& read) {
                    const QString what = QLatin1String(micro ? TAIL_NAMES[kind] : "whole second") + u'/' +
                                         QLatin1String(serial_writer_name(w.writers.first())) + QLatin1String(problem);
                    if (wrong[what]++ < 2 && examples.size() < 12)
                        examples << QStringLiteral("%1: %2 → %3 (typed %4 us)").arg(what, QString::fromLatin1(w.text.view()), read).arg(typed);
                };
                QVarLengthArray<Written, 5> texts;
                for (const SerialWriter w : serial_writers()) {
                    Written written{written_serial(serial, w), 0, {}, {w}};
                    written.value = value(written.text);
                    written.digits = significant(written.text.view());
                    // The same digits read the same, whatever their form.
                    auto same = std::find_if(texts.begin(), texts.end(), [&](const Written& t) {
                        return t.value == written.value && t.digits.count == written.digits.count;
                    });
                    if (same == texts.end())
                        texts.append(written);
                    else
                        same->writers << w;
                }
                one_off += texts.size() > 1 && texts[1].writers.first() == SerialWriter::LibreOffice;
                for (const Written& w : texts) {
                    const bool states_us = w.digits.count >= 16;
                    sixteen += states_us;
                    const QString whole = date_cell_text(w.text.view(), CellTextTable::Whole);
                    const std::optional<qint64> read = text_us(whole, date);
                    if (!read) {
                        fail(w, " unread", whole);
                    } else if (micro % 1000 == 0 || (states_us && *read == typed)) {
                        if (*read != typed)
                            fail(w, "", whole);
                        tails_stated += micro % 1000 != 0;
                    } else if (states_us) {
                        // Another time only when its writer writes it so too: sixteen digits at
                        // today's dates, and any double from mid-2079 on, hold some neighbouring
                        // microseconds alike.
                        const qint64 r = *read;
                        const double back = python_serial(day + int(r / US_PER_DAY), int(r % US_PER_DAY / 1'000'000), int(r % 1'000'000));
                        const bool same = std::any_of(w.writers.begin(), w.writers.end(),
                                                      [&](SerialWriter writer) { return value(written_serial(back, writer)) == w.value; });
                        shared += same;
                        if (!same || std::abs(r - typed) > 2)
                            fail(w, "", whole);
                    } else if (std::abs(double(*read - typed)) > 3 * std::pow(10.0, w.digits.last) * double(US_PER_DAY)) {
                        fail(w, " far", whole);
                    }
                    const QString read_only = date_cell_text(w.text.view(), CellTextTable::ReadOnly);
                    const NearestMs ms = nearest_ms(w.text.view(), day);
                    const qint64 expected = std::min(ms.ms * 1000, day ? ms.ms * 1000 : US_PER_DAY - 1);
                    const std::optional<qint64> read_ms = text_us(read_only, date);
                    if (!read_ms || (*read_ms != expected && !(ms.near_half && std::abs(*read_ms - expected) == 1000)))
                        fail(w, " read-only", read_only);
                }
            }
        }
        // Near 1900 and as a time of day alone the digits carry far below a microsecond: no two share a text.
        if (day < 60)
            QCOMPARE(shared, 0);
        if (day > 1)
            QVERIFY2(one_off > 1000, qPrintable(QString::number(one_off)));
        QVERIFY2(sixteen > 86400 && tails_stated > 10000, qPrintable(QStringLiteral("%1 %2").arg(sixteen).arg(tails_stated)));
        QStringList counts;
        for (auto it = wrong.cbegin(); it != wrong.cend(); ++it)
            counts << QStringLiteral("%1: %2").arg(it.key()).arg(it.value());
        counts.sort();
        for (const QString& line : counts + examples)
            qWarning("%s", qPrintable(line));
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("%1 kinds of texts read wrong").arg(wrong.size())));
    }
};

QTEST_GUILESS_MAIN(TestCellDateTexts)
#include "test_cell_date_texts.moc"
