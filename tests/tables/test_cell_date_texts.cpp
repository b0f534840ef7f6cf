// Date-times as the programs that write workbooks store them: every second of a day, whole and with
// a tail of a fraction of a second, its serial number written as each writer writes it, read back
// in both readings of cell values.
#include "libreoffice_date_texts.h"
#include "support/serial_writers.h"
#include "tables/xlsx_cells.h"

#include <QDate>
#include <QHash>
#include <QTest>
#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include <optional>
#include <random>
#include <span>

using namespace kolmo::tables;
using namespace kolmo::test;

namespace {

constexpr qint64 US_PER_DAY = 86'400'000'000LL;

using Texts = std::span<const LibreOfficeDateText>;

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
// hundredth and half a millisecond, and whole milliseconds, tenths, hundredths and half milliseconds.
constexpr int TAIL_KINDS = 15;
const char* const TAIL_NAMES[TAIL_KINDS] = {"random", "whole ms", "above a ms", "below a ms", "above a second",
                                            "below a second", "above a tenth", "below a tenth", "above a hundredth",
                                            "below a hundredth", "whole tenth", "whole hundredth", "below half a ms",
                                            "above half a ms", "half a ms"};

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
    case 13:
        return ms * 1000 + 501;
    default:
        return ms * 1000 + 500;
    }
}

// The finest power of ten of microseconds a text of fifteen digits or fewer carries: its fifteenth
// digit's unit (8.64 us at today's dates) or more.
int carried_exponent(const Significant& digits) {
    const int fifteenth = digits.last + digits.count - 15;   // 10^fifteenth days: 0.864 * 10^(fifteenth + 11) us
    return std::clamp(fifteenth + 11, 0, 6);
}

// Whether a writer of fifteen digits stores the time t (microseconds from the serial's day 0) as
// the text, from the double nearest it, from days plus seconds over 86,400 or as LibreOffice
// reckons its own.
bool fifteen_digits_write(qint64 t, int day, double text_value, int count) {
    const qint64 rest = t - day * US_PER_DAY;
    const int second = int(rest / 1'000'000), micro = int(rest % 1'000'000);
    for (const double v : {double(t) / double(US_PER_DAY), python_serial(day, second, micro), libreoffice_serial(day, second, micro)})
        for (const SerialWriter w : {SerialWriter::Fifteen, SerialWriter::LibreOffice}) {
            const SerialText written = written_serial(v, w);
            if (value(written) == text_value && significant(written.view()).count == count)
                return true;
        }
    return false;
}

} // namespace

class TestCellDateTexts : public QObject {
    Q_OBJECT

private slots:
    // At dates of today, near 1900, 2000 and 2099, and as a time of day alone. Texts of fifteen
    // digits or fewer (correctly rounded, or LibreOffice's, one off in the last digit for some 2-5 %
    // of the seconds, of its own date-times some more) carry what fifteen digits carry, 10 us at
    // today's dates: a coarser time only where it is stored so. Texts of sixteen or seventeen
    // digits (Python's shortest form, "%.16G", "%.17G") carry their microseconds; Gnumeric's of 20
    // or 21 the typed time. The element import's millisecond is the text's own nearest.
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
        int one_off = 0, sixteen = 0, tails_stated = 0, shared = 0, long_texts = 0, coarser = 0;   // coarser: another time stored so
        // Each text once, with the writers that store it so.
        struct Written {
            SerialText text;
            double value = 0;
            Significant digits;
            QVarLengthArray<SerialWriter, 6> writers;
        };
        for (int s = 0; s < 86400; ++s) {
            const int kind = s % TAIL_KINDS;
            for (const int micro : {0, tail_us(kind, random)}) {
                const qint64 typed = s * 1'000'000LL + micro;
                const auto fail = [&](const Written& w, const char* problem, const QString& read) {
                    const QString what = QLatin1String(micro ? TAIL_NAMES[kind] : "whole second") + u'/' +
                                         QLatin1String(serial_writer_name(w.writers.first())) + QLatin1String(problem);
                    if (wrong[what]++ < 2 && examples.size() < 12)
                        examples << QStringLiteral("%1: %2 → %3 (typed %4 us)").arg(what, QString::fromLatin1(w.text.view()), read).arg(typed);
                };
                QVarLengthArray<Written, 6> texts;
                for (const SerialWriter w : serial_writers()) {
                    Written written{typed_serial(day, s, micro, w), 0, {}, {w}};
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
                    const int count = w.digits.count;
                    sixteen += count == 16 || count == 17;
                    long_texts += count > 17;
                    const QString whole = date_cell_text(w.text.view(), CellTextTable::Whole);
                    const std::optional<qint64> read = text_us(whole, date);
                    if (!read) {
                        fail(w, " unread", whole);
                    } else if (count > 17) {
                        // Far below a microsecond from the typed time, its own decimal's nearest.
                        const NearestUnits stated = nearest_units(w.text.view(), day, 0);
                        if (*read != typed || (!stated.tie && stated.units != typed))
                            fail(w, "", whole);
                    } else if (count <= 15) {
                        // The typed time where fifteen digits carry it, else the text's decimal to the
                        // unit they carry; another time only where it is stored so too (LibreOffice's
                        // digits one off at 2099 may be those of a neighbour 10 us away).
                        const int u = carried_exponent(w.digits);
                        const qint64 unit = qint64(std::pow(10, u));
                        if (*read != typed) {
                            const NearestUnits stated = nearest_units(w.text.view(), day, u);
                            const bool decimal = typed % unit != 0 && *read % unit == 0 &&
                                                 (*read == stated.units * unit || (stated.tie && *read == (stated.units - 1) * unit));
                            const bool stored_so = !decimal && fifteen_digits_write(*read + day * US_PER_DAY, day, w.value, count);
                            coarser += stored_so;
                            if (!decimal && !stored_so)
                                fail(w, " fifteen", whole);
                        }
                    } else if (micro % 1000 == 0 || *read == typed) {
                        if (*read != typed)
                            fail(w, "", whole);
                        tails_stated += micro % 1000 != 0;
                    } else {
                        // Another time only when its writer writes it so too: sixteen digits at
                        // today's dates, and any double from mid-2079 on, hold some neighbouring
                        // microseconds alike.
                        const qint64 r = *read;
                        const bool same = std::any_of(w.writers.begin(), w.writers.end(), [&](SerialWriter writer) {
                            return value(typed_serial(day + int(r / US_PER_DAY), int(r % US_PER_DAY / 1'000'000), int(r % 1'000'000), writer)) == w.value;
                        });
                        shared += same;
                        if (!same || std::abs(r - typed) > 2)
                            fail(w, "", whole);
                    }
                    const QString read_only = date_cell_text(w.text.view(), CellTextTable::ReadOnly);
                    const NearestUnits ms = nearest_units(w.text.view(), day, 3);
                    const auto clamped = [&](long long m) { return std::min(m * 1000, day ? m * 1000 : US_PER_DAY - 1); };
                    const std::optional<qint64> read_ms = text_us(read_only, date);
                    if (!read_ms || (*read_ms != clamped(ms.units) && !(ms.tie && *read_ms == clamped(ms.units - 1))))
                        fail(w, " read-only", read_only);
                }
            }
        }
        // Near 1900 and as a time of day alone the digits carry far below a microsecond: no two share a text.
        if (day < 60)
            QCOMPARE(shared + coarser, 0);
        if (day > 1)
            QVERIFY2(one_off > 1000, qPrintable(QString::number(one_off)));
        QVERIFY2(sixteen > 86400 && tails_stated > 10000 && long_texts > 86400,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(sixteen).arg(tails_stated).arg(long_texts)));
        QStringList counts;
        for (auto it = wrong.cbegin(); it != wrong.cend(); ++it)
            counts << QStringLiteral("%1: %2").arg(it.key()).arg(it.value());
        counts.sort();
        for (const QString& line : counts + examples)
            qWarning("%s", qPrintable(line));
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("%1 kinds of texts read wrong").arg(wrong.size())));
    }

    // Single texts as writers store them, read as the text states: a coarser time only where its
    // digits are those of the text, else the text's own decimal, never the double's.
    void stored_texts_read_as_they_state_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("whole");
        QTest::addColumn<QString>("read_only");
        // Gnumeric's long double of 2024-01-01 00:56:00, 21 digits.
        QTest::newRow("21 digits, a whole minute") << QByteArray("45292.0388888888888879") << QStringLiteral("2024-01-01 00:56:00")
                                                   << QStringLiteral("2024-01-01 00:56:00");
        // openpyxl's 04:32:48.743500: the text lies 0.128 us above the half millisecond, its double
        // 0.3 us below.
        QTest::newRow("17 digits, half a ms") << QByteArray("45352.18945304977") << QStringLiteral("2024-03-01 04:32:48.743500")
                                              << QStringLiteral("2024-03-01 04:32:48.744000");
        // Excel::Writer::XLSX's 00:47:10.930410: 00:47:10.930400 is one and a half units of the
        // fifteenth digit away.
        QTest::newRow("15 digits, 10 us") << QByteArray("73048.0327653983") << QStringLiteral("2099-12-29 00:47:10.930410")
                                          << QStringLiteral("2099-12-29 00:47:10.930000");
        // 04:32:48.743520 to fifteen digits, its last a zero left out: not the 04:32:48.743500
        // fourteen digits would carry.
        QTest::newRow("15 digits, a zero left out") << QByteArray("45352.18945305") << QStringLiteral("2024-03-01 04:32:48.743520")
                                                    << QStringLiteral("2024-03-01 04:32:48.744000");
        // LibreOffice's 00:01:00, one above its digits in the fifteenth.
        QTest::newRow("LibreOffice, one off") << QByteArray("45352.0006944445") << QStringLiteral("2024-03-01 00:01:00")
                                              << QStringLiteral("2024-03-01 00:01:00");
        // 00:01:04 typed into LibreOffice: its own reckoning lies a step of the double above, so one
        // above even the double rounding of the nearest double; 00:01:04.000010 it stores as ...7409.
        QTest::newRow("LibreOffice typed, one above") << QByteArray("45352.0007407408") << QStringLiteral("2024-03-01 00:01:04")
                                                      << QStringLiteral("2024-03-01 00:01:04");
        // openpyxl's 18:51:37.696001 ("%.16g"): the text's decimal is 67,897.696000608 s of the day;
        // the double nearest 18:51:37.696 prints so too, but 18:51:37.696 as openpyxl reckons it does not.
        QTest::newRow("16 digits, a us above a ms") << QByteArray("45352.78585296297") << QStringLiteral("2024-03-01 18:51:37.696001")
                                                    << QStringLiteral("2024-03-01 18:51:37.696000");
        // XlsxWriter's 2079-06-05 00:00:02 and 1944-11-08 00:00:01, a step of the double below days
        // plus seconds over 86,400: not the microsecond beside, whose double prints so.
        QTest::newRow("XlsxWriter, serial 65536") << QByteArray("65536.00002314814") << QStringLiteral("2079-06-05 00:00:02")
                                                  << QStringLiteral("2079-06-05 00:00:02");
        QTest::newRow("XlsxWriter, serial 16384") << QByteArray("16384.00001157408") << QStringLiteral("1944-11-08 00:00:01")
                                                  << QStringLiteral("1944-11-08 00:00:01");
        // 04:02:31.163908 typed into LibreOffice: 04:02:31.163910 as LibreOffice reckons it lies within
        // half a unit of the digits, but LibreOffice stores it as 50424.168416249.
        QTest::newRow("LibreOffice typed, 10 us off") << QByteArray("50424.1684162489") << QStringLiteral("2038-01-19 04:02:31.163900")
                                                      << QStringLiteral("2038-01-19 04:02:31.164000");
        // 13.5 ms exactly: the half goes the way the double lies, 1.1e-15 ms above.
        QTest::newRow("exactly half a ms") << QByteArray("1.5625E-07") << QStringLiteral("00:00:00.013500") << QStringLiteral("00:00:00.014000");
    }
    void stored_texts_read_as_they_state() {
        QFETCH(QByteArray, stored);
        QFETCH(QString, whole);
        QFETCH(QString, read_only);
        QCOMPARE(date_cell_text(stored, CellTextTable::Whole), whole);
        QCOMPARE(date_cell_text(stored, CellTextTable::ReadOnly), read_only);
    }

    // XlsxWriter (and pandas through it) counts the days from 1899-12-31 and adds the 1900 leap day
    // after the seconds: on a day whose serial is a power of two the sum crosses into the next
    // binade and is rounded twice, a step of the double off days plus seconds over 86,400. Its
    // whole seconds and milliseconds read as typed there and on the days beside, in both readings,
    // as "%.16G" (as it writes them) and the shortest form.
    void xlsxwriter_texts_read_as_typed_data() {
        QTest::addColumn<int>("day");
        for (const int power : {16384, 32768, 65536, 131072})
            for (const int day : {power - 1, power, power + 1})
                QTest::newRow(qPrintable(QDate(1899, 12, 30).addDays(day).toString(Qt::ISODate))) << day;
    }
    void xlsxwriter_texts_read_as_typed() {
        QFETCH(int, day);
        const QString date = QDate(1899, 12, 30).addDays(day).toString(Qt::ISODate) + u' ';
        std::mt19937 random(quint32(day) + 16);
        int wrong = 0, rounded_twice = 0;
        QStringList examples;
        for (int s = 0; s < 86400; ++s) {
            for (const int micro : {0, int(random() % 1000) * 1000}) {
                const double serial = xlsxwriter_serial(day, s, micro);
                rounded_twice += serial != python_serial(day, s, micro);
                QString typed = date + QString::asprintf("%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
                if (micro)
                    typed += QString::asprintf(".%06d", micro);
                const SerialText printf16 = written_serial(serial, SerialWriter::Printf16);
                const SerialText shortest = written_serial(serial, SerialWriter::PythonRepr);
                for (const SerialText& text : {printf16, shortest}) {
                    if (&text == &shortest && significant_digits(text.view()) == significant_digits(printf16.view()))
                        continue;
                    for (const CellTextTable table : {CellTextTable::Whole, CellTextTable::ReadOnly}) {
                        const QString read = date_cell_text(text.view(), table);
                        if (read != typed && wrong++ < 8)
                            examples << QStringLiteral("%1 → %2").arg(QLatin1String(text.view()), read);
                    }
                }
            }
        }
        const bool power = (day & (day - 1)) == 0;
        QVERIFY2(power ? rounded_twice > 10000 : rounded_twice == 0, qPrintable(QString::number(rounded_twice)));
        QVERIFY2(wrong == 0, qPrintable(QStringLiteral("%1 wrong: ").arg(wrong) + examples.join(QStringLiteral("; "))));
    }

    // LibreOffice's typed microseconds, which fifteen digits cannot carry at today's dates: each
    // reads as a time a writer of fifteen digits stores as that very text (LibreOffice its own
    // reckoning only as it prints it, the shortest form rounded half up), else as the text's decimal.
    void libreoffice_typed_microseconds_read_as_stored_data() {
        QTest::addColumn<int>("day");
        QTest::newRow("2038-01-19") << 50424;
        QTest::newRow("2024-03-01") << 45352;
        QTest::newRow("2099-12-29") << 73048;
    }
    void libreoffice_typed_microseconds_read_as_stored() {
        QFETCH(int, day);
        const QDate date = QDate(1899, 12, 30).addDays(day);
        std::mt19937 random(quint32(day) + 114);
        int wrong = 0;
        QStringList examples;
        for (int s = 0; s < 86400; ++s) {
            const int micro = 1 + int(random() % 999'999);
            const SerialText text = typed_serial(day, s, micro, SerialWriter::LibreOfficeTyped);
            const QByteArray digits = significant_digits(text.view());
            const QString whole = date_cell_text(text.view(), CellTextTable::Whole);
            const std::optional<qint64> read = text_us(whole, date);
            QVERIFY2(read, qPrintable(whole));
            const int second = int(*read / 1'000'000), read_micro = int(*read % 1'000'000);
            bool stored_so = false;
            for (const SerialWriter w : {SerialWriter::Fifteen, SerialWriter::LibreOffice, SerialWriter::LibreOfficeTyped}) {
                stored_so = stored_so || significant_digits(typed_serial(day, second, read_micro, w).view()) == digits;
                if (w != SerialWriter::LibreOfficeTyped)
                    stored_so = stored_so || significant_digits(written_serial(double(day * US_PER_DAY + *read) / double(US_PER_DAY), w).view()) == digits;
            }
            const int u = carried_exponent(significant(text.view()));
            const qint64 unit = qint64(std::pow(10, u));
            const NearestUnits stated = nearest_units(text.view(), day, u);
            const bool decimal = *read == stated.units * unit || (stated.tie && *read == (stated.units - 1) * unit);
            if (!stored_so && !decimal && wrong++ < 8)
                examples << QStringLiteral("typed %1.%2: %3 → %4").arg(s).arg(micro, 6, 10, QChar(u'0')).arg(QLatin1String(text.view()), whole);
        }
        QVERIFY2(wrong == 0, qPrintable(QStringLiteral("%1 wrong: ").arg(wrong) + examples.join(QStringLiteral("; "))));
    }

    // Texts Gnumeric's ssconvert stored for date-times it read from a CSV file: the long double of
    // days plus seconds over 86,400, "%.21Lg", as the every-second table makes them (for a time of
    // day alone one step of the long double off now and then). They read as typed; the element
    // import's millisecond is the text's nearest, 0.3 ns either side of a typed half.
    void gnumeric_texts_read_as_typed_data() {
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("second");
        QTest::addColumn<int>("micro");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("whole");
        QTest::addColumn<QString>("read_only");
        QTest::newRow("2024-01-01 00:56:00") << 45292 << 3360 << 0 << QByteArray("45292.0388888888888879") << QStringLiteral("2024-01-01 00:56:00") << QStringLiteral("2024-01-01 00:56:00");
        QTest::newRow("2024-01-01 22:40:44") << 45292 << 81644 << 0 << QByteArray("45292.9449537037037032") << QStringLiteral("2024-01-01 22:40:44") << QStringLiteral("2024-01-01 22:40:44");
        QTest::newRow("2024-01-01 01:03:21") << 45292 << 3801 << 0 << QByteArray("45292.043993055555557") << QStringLiteral("2024-01-01 01:03:21") << QStringLiteral("2024-01-01 01:03:21");
        QTest::newRow("2024-01-01 09:18:01.760000") << 45292 << 33481 << 760000 << QByteArray("45292.3875203703703711") << QStringLiteral("2024-01-01 09:18:01.760000") << QStringLiteral("2024-01-01 09:18:01.760000");
        QTest::newRow("2024-01-01 16:57:10.795000") << 45292 << 61030 << 795000 << QByteArray("45292.7063749421296279") << QStringLiteral("2024-01-01 16:57:10.795000") << QStringLiteral("2024-01-01 16:57:10.795000");
        QTest::newRow("2024-01-01 13:03:13.833821") << 45292 << 46993 << 833821 << QByteArray("45292.5439101136689821") << QStringLiteral("2024-01-01 13:03:13.833821") << QStringLiteral("2024-01-01 13:03:13.834000");
        QTest::newRow("2024-01-01 09:04:03.680500") << 45292 << 32643 << 680500 << QByteArray("45292.377820376157409") << QStringLiteral("2024-01-01 09:04:03.680500") << QStringLiteral("2024-01-01 09:04:03.681000");
        QTest::newRow("2024-01-01 23:44:23.543500") << 45292 << 85463 << 543500 << QByteArray("45292.9891613831018518") << QStringLiteral("2024-01-01 23:44:23.543500") << QStringLiteral("2024-01-01 23:44:23.543000");
        QTest::newRow("2024-01-01 01:53:16.161500") << 45292 << 6796 << 161500 << QByteArray("45292.0786592766203711") << QStringLiteral("2024-01-01 01:53:16.161500") << QStringLiteral("2024-01-01 01:53:16.162000");
        QTest::newRow("2024-03-01 18:06:37") << 45352 << 65197 << 0 << QByteArray("45352.7545949074074088") << QStringLiteral("2024-03-01 18:06:37") << QStringLiteral("2024-03-01 18:06:37");
        QTest::newRow("2024-03-01 16:14:01") << 45352 << 58441 << 0 << QByteArray("45352.6764004629629632") << QStringLiteral("2024-03-01 16:14:01") << QStringLiteral("2024-03-01 16:14:01");
        QTest::newRow("2024-03-01 14:27:57.801000") << 45352 << 52077 << 801000 << QByteArray("45352.6027523263888881") << QStringLiteral("2024-03-01 14:27:57.801000") << QStringLiteral("2024-03-01 14:27:57.801000");
        QTest::newRow("2024-03-01 11:08:21.656000") << 45352 << 40101 << 656000 << QByteArray("45352.4641395370370383") << QStringLiteral("2024-03-01 11:08:21.656000") << QStringLiteral("2024-03-01 11:08:21.656000");
        QTest::newRow("2024-03-01 02:11:22.050228") << 45352 << 7882 << 50228 << QByteArray("45352.0912274331944438") << QStringLiteral("2024-03-01 02:11:22.050228") << QStringLiteral("2024-03-01 02:11:22.050000");
        QTest::newRow("2024-03-01 01:52:09.917593") << 45352 << 6729 << 917593 << QByteArray("45352.0778925647337978") << QStringLiteral("2024-03-01 01:52:09.917593") << QStringLiteral("2024-03-01 01:52:09.918000");
        QTest::newRow("2024-03-01 09:17:59.418500") << 45352 << 33479 << 418500 << QByteArray("45352.3874932696759252") << QStringLiteral("2024-03-01 09:17:59.418500") << QStringLiteral("2024-03-01 09:17:59.418000");
        QTest::newRow("2024-03-01 01:22:08.995500") << 45352 << 4928 << 995500 << QByteArray("45352.0570485590277769") << QStringLiteral("2024-03-01 01:22:08.995500") << QStringLiteral("2024-03-01 01:22:08.995000");
        QTest::newRow("1999-12-31 21:32:35") << 36525 << 77555 << 0 << QByteArray("36525.8976273148148159") << QStringLiteral("1999-12-31 21:32:35") << QStringLiteral("1999-12-31 21:32:35");
        QTest::newRow("1999-12-31 19:05:48") << 36525 << 68748 << 0 << QByteArray("36525.7956944444444431") << QStringLiteral("1999-12-31 19:05:48") << QStringLiteral("1999-12-31 19:05:48");
        QTest::newRow("1999-12-31 03:22:44.044000") << 36525 << 12164 << 44000 << QByteArray("36525.1407875462962949") << QStringLiteral("1999-12-31 03:22:44.044000") << QStringLiteral("1999-12-31 03:22:44.044000");
        QTest::newRow("1999-12-31 19:42:04.739000") << 36525 << 70924 << 739000 << QByteArray("36525.8208881828703696") << QStringLiteral("1999-12-31 19:42:04.739000") << QStringLiteral("1999-12-31 19:42:04.739000");
        QTest::newRow("1999-12-31 02:26:00.750563") << 36525 << 8760 << 750563 << QByteArray("36525.1013975759606467") << QStringLiteral("1999-12-31 02:26:00.750563") << QStringLiteral("1999-12-31 02:26:00.751000");
        QTest::newRow("1999-12-31 02:31:30.674359") << 36525 << 9090 << 674359 << QByteArray("36525.1052161384143524") << QStringLiteral("1999-12-31 02:31:30.674359") << QStringLiteral("1999-12-31 02:31:30.674000");
        QTest::newRow("1999-12-31 16:45:31.665500") << 36525 << 60331 << 665500 << QByteArray("36525.6982831655092596") << QStringLiteral("1999-12-31 16:45:31.665500") << QStringLiteral("1999-12-31 16:45:31.666000");
        QTest::newRow("1999-12-31 09:57:09.415500") << 36525 << 35829 << 415500 << QByteArray("36525.4146923090277781") << QStringLiteral("1999-12-31 09:57:09.415500") << QStringLiteral("1999-12-31 09:57:09.416000");
        QTest::newRow("2099-12-29 05:21:54") << 73048 << 19314 << 0 << QByteArray("73048.2235416666666694") << QStringLiteral("2099-12-29 05:21:54") << QStringLiteral("2099-12-29 05:21:54");
        QTest::newRow("2099-12-29 08:46:46") << 73048 << 31606 << 0 << QByteArray("73048.3658101851851825") << QStringLiteral("2099-12-29 08:46:46") << QStringLiteral("2099-12-29 08:46:46");
        QTest::newRow("2099-12-29 04:22:29.760000") << 73048 << 15749 << 760000 << QByteArray("73048.1822888888888912") << QStringLiteral("2099-12-29 04:22:29.760000") << QStringLiteral("2099-12-29 04:22:29.760000");
        QTest::newRow("2099-12-29 22:22:21.499000") << 73048 << 80541 << 499000 << QByteArray("73048.9321932754629643") << QStringLiteral("2099-12-29 22:22:21.499000") << QStringLiteral("2099-12-29 22:22:21.499000");
        QTest::newRow("2099-12-29 02:56:05.969255") << 73048 << 10565 << 969255 << QByteArray("73048.1222913108217583") << QStringLiteral("2099-12-29 02:56:05.969255") << QStringLiteral("2099-12-29 02:56:05.969000");
        QTest::newRow("2099-12-29 00:14:26.877604") << 73048 << 866 << 877604 << QByteArray("73048.0100333056018513") << QStringLiteral("2099-12-29 00:14:26.877604") << QStringLiteral("2099-12-29 00:14:26.878000");
        QTest::newRow("2099-12-29 09:00:13.377500") << 73048 << 32413 << 377500 << QByteArray("73048.375154832175923") << QStringLiteral("2099-12-29 09:00:13.377500") << QStringLiteral("2099-12-29 09:00:13.377000");
        QTest::newRow("2099-12-29 00:04:13.970500") << 73048 << 253 << 970500 << QByteArray("73048.0029394733796266") << QStringLiteral("2099-12-29 00:04:13.970500") << QStringLiteral("2099-12-29 00:04:13.970000");
        QTest::newRow("03:30:46") << 0 << 12646 << 0 << QByteArray("0.14636574074074074074") << QStringLiteral("03:30:46") << QStringLiteral("03:30:46");
        QTest::newRow("00:56:10") << 0 << 3370 << 0 << QByteArray("0.0390046296296296296308") << QStringLiteral("00:56:10") << QStringLiteral("00:56:10");
        QTest::newRow("04:08:57.486000") << 0 << 14937 << 486000 << QByteArray("0.172887569444444444438") << QStringLiteral("04:08:57.486000") << QStringLiteral("04:08:57.486000");
        QTest::newRow("08:37:08.386000") << 0 << 31028 << 386000 << QByteArray("0.359124837962962962953") << QStringLiteral("08:37:08.386000") << QStringLiteral("08:37:08.386000");
        QTest::newRow("00:17:28.563240") << 0 << 1048 << 563240 << QByteArray("0.0121361486111111111108") << QStringLiteral("00:17:28.563240") << QStringLiteral("00:17:28.563000");
        QTest::newRow("12:47:37.119370") << 0 << 46057 << 119370 << QByteArray("0.533068511226851851842") << QStringLiteral("12:47:37.119370") << QStringLiteral("12:47:37.119000");
        QTest::newRow("08:36:58.473500") << 0 << 31018 << 473500 << QByteArray("0.359010109953703703711") << QStringLiteral("08:36:58.473500") << QStringLiteral("08:36:58.474000");
        QTest::newRow("01:27:44.115500") << 0 << 5264 << 115500 << QByteArray("0.0609272627314814814811") << QStringLiteral("01:27:44.115500") << QStringLiteral("01:27:44.115000");
        QTest::newRow("02:00:46.374776") << 0 << 7246 << 374776 << QByteArray("0.0838700784259259259236") << QStringLiteral("02:00:46.374776") << QStringLiteral("02:00:46.375000");
    }
    void gnumeric_texts_read_as_typed() {
        QFETCH(int, day);
        QFETCH(int, second);
        QFETCH(int, micro);
        QFETCH(QByteArray, stored);
        QFETCH(QString, whole);
        QFETCH(QString, read_only);
        const SerialText emulated = typed_serial(day, second, micro, SerialWriter::Gnumeric);
        const long double real = std::strtold(stored.constData(), nullptr);
        const long double made = std::strtold(emulated.view().toByteArray().constData(), nullptr);
        QVERIFY2(made == real || (!day && std::nextafter(made, real) == real), emulated.view().toByteArray().constData());
        QCOMPARE(date_cell_text(stored, CellTextTable::Whole), whole);
        QCOMPARE(date_cell_text(stored, CellTextTable::ReadOnly), read_only);
    }

    // Texts LibreOffice stored for date-times typed into it, converted to XLSX (made once by
    // make_libreoffice_date_texts.py): its own reckoning lies up to some steps of the double off
    // the nearest, so that a whole second or millisecond may be stored one above any other writer's
    // digits. Each reads as typed in both readings, and the every-second table's emulation of
    // LibreOffice's typed date-times gives the very text.
    void libreoffice_texts_read_as_typed_data() {
        QTest::addColumn<int>("day");   // 0: a time of day alone
        QTest::addColumn<Texts>("texts");
        QTest::newRow("2024-03-01") << 45352 << Texts(LIBREOFFICE_2024_03_01);
        QTest::newRow("1999-12-31") << 36525 << Texts(LIBREOFFICE_1999_12_31);
        QTest::newRow("2099-12-29") << 73048 << Texts(LIBREOFFICE_2099_12_29);
        QTest::newRow("time of day") << 0 << Texts(LIBREOFFICE_TIME_OF_DAY);
    }
    void libreoffice_texts_read_as_typed() {
        QFETCH(int, day);
        QFETCH(Texts, texts);
        const QString date = day ? QDate(1899, 12, 30).addDays(day).toString(Qt::ISODate) + u' ' : QString();
        int wrong = 0, tails = 0;
        QStringList examples;
        for (const LibreOfficeDateText& t : texts) {
            const QString typed = QString::fromLatin1(t.typed);
            const QString expected = typed.size() > 8 ? typed + QStringLiteral("000") : typed;   // milliseconds to six digits
            const std::optional<qint64> us = text_us(expected, {});
            QVERIFY2(us, t.typed);
            tails += *us % 1'000'000 != 0;
            const SerialText emulated = typed_serial(day, int(*us / 1'000'000), int(*us % 1'000'000), SerialWriter::LibreOfficeTyped);
            const QString whole = date_cell_text(t.stored, CellTextTable::Whole), read_only = date_cell_text(t.stored, CellTextTable::ReadOnly);
            if (whole != date + expected || read_only != date + expected || significant_digits(emulated.view()) != significant_digits(t.stored)) {
                if (wrong++ < 8)
                    examples << QStringLiteral("typed %1: %2 → %3, %4 (emulated %5)")
                                    .arg(typed, QLatin1String(t.stored), whole, read_only, QString::fromLatin1(emulated.view()));
            }
        }
        QCOMPARE(tails, int(texts.size() / 2));
        QVERIFY2(wrong == 0, qPrintable(QStringLiteral("%1 of %2 wrong: ").arg(wrong).arg(texts.size()) + examples.join(QStringLiteral("; "))));
    }
};

QTEST_GUILESS_MAIN(TestCellDateTexts)
#include "test_cell_date_texts.moc"
