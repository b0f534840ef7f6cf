#include "tables/xlsx_cells.h"

#include "app/text.h"

#include <QDate>

#include <charconv>
#include <optional>
#include <cmath>
#include <limits>

namespace kolmo::tables {

namespace {

constexpr qint64 US_PER_DAY = 86'400'000'000LL;

int hex_digit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

QString two(qint64 v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); }

QString clock_text(qint64 us_of_day, bool pad_hours) {
    const qint64 secs = us_of_day / 1'000'000, micro = us_of_day % 1'000'000;
    const qint64 h = secs / 3600, m = secs / 60 % 60, s = secs % 60;
    QString out = (pad_hours ? two(h) : QString::number(h)) + QLatin1Char(':') + two(m) + QLatin1Char(':') + two(s);
    if (micro)
        out += QLatin1Char('.') + QString::number(micro).rightJustified(6, QLatin1Char('0'));
    return out;
}

// A number's fifteen significant digits, as the writers of workbooks keep a serial number: its
// decimal exponent and the digits as one integer, rounded from the double's exact value as printing
// it would round them. Nothing for zero and numbers below 1e-8, whose digits carry far below a
// microsecond of a day.
struct Digits {
    int exponent = 0;
    double digits = 0;
    bool operator==(const Digits&) const = default;
};

std::optional<Digits> fifteen_digits(double v) {
    static constexpr double POW10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const double a = std::fabs(v);
    if (!(a >= 1e-8) || !std::isfinite(a))
        return std::nullopt;
    int e = int(std::floor(std::log10(a)));
    // log10 may miss by one next to a power of ten, and rounding may carry into a sixteenth digit.
    for (int tries = 0; tries < 3; ++tries) {
        if (14 - e < 0 || 14 - e > 22)
            return std::nullopt;
        const double scale = POW10[14 - e];   // exact, so the product's error is exact too
        const double p = a * scale;
        const double err = std::fma(a, scale, -p);
        const double whole = std::floor(p);
        const double above_half = (p - whole - 0.5) + err;   // its sign is exact
        const bool up = above_half > 0 || (above_half == 0 && std::fmod(whole, 2) != 0);
        const double k = up ? whole + 1 : whole;
        if (k >= 1e15)
            ++e;
        else if (k < 1e14)
            --e;
        else
            return Digits{e, v < 0 ? -k : k};
    }
    return std::nullopt;
}

// Whole microseconds of a serial number as far as its fifteen significant digits carry them: the
// coarsest of whole seconds, tenths and so on down to microseconds that gives the same digits, so
// that a typed 08:29:00 stored as 45352.3534722222 does not read 08:28:59.999998.
qint64 carried_us(double serial, double us) {
    const std::optional<Digits> digits = fifteen_digits(serial);
    if (!digits)
        return qint64(std::llround(us));
    for (qint64 unit = 1'000'000; unit >= 1; unit /= 10) {
        const double units = us / double(unit);
        const qint64 lo = qint64(std::floor(units)) * unit, hi = qint64(std::ceil(units)) * unit;
        const bool lo_first = us - double(lo) <= double(hi) - us;
        for (const qint64 t : {lo_first ? lo : hi, lo_first ? hi : lo})
            if (fifteen_digits(double(t) / double(US_PER_DAY)) == digits)
                return t;
    }
    return qint64(std::llround(us));
}

qint64 to_table(qint64 us, CellTextTable table) {
    if (table == CellTextTable::ReadOnly)
        return qint64(std::llround(double(us) / 1000.0)) * 1000;
    return us;
}

// Whole microseconds of a serial number, at the table's precision.
std::optional<qint64> serial_us(double serial, CellTextTable table) {
    const double us = serial * double(US_PER_DAY);
    if (!std::isfinite(us) || std::fabs(us) > 9.0e18)
        return std::nullopt;
    return to_table(carried_us(serial, us), table);
}

QString date_clock_text(QDate date, qint64 us_of_day) {
    return QString::number(date.year()).rightJustified(4, QLatin1Char('0')) + QLatin1Char('-') + two(date.month()) +
           QLatin1Char('-') + two(date.day()) + QLatin1Char(' ') + clock_text(us_of_day, true);
}

QString date_time_text(double serial, CellTextTable table, bool date1904) {
    const QString invalid = QStringLiteral("#VALUE!");
    const auto total = serial_us(serial, table);
    if (!total || *total < 0)
        return invalid;
    if (serial < 1)
        return clock_text(std::min(*total, US_PER_DAY - 1), true);
    const qint64 days = *total / US_PER_DAY;
    const qint64 us = *total % US_PER_DAY;
    QDate date;
    if (date1904) {
        date = QDate(1904, 1, 1).addDays(days);
    } else {
        // The 1900 system counts a 29 February 1900 that never was: serial 60.
        if (days == 60)
            return invalid;
        date = days < 60 ? QDate(1899, 12, 31).addDays(days) : QDate(1899, 12, 30).addDays(days);
    }
    if (!date.isValid() || date.year() > 9999)
        return invalid;
    return date_clock_text(date, us);
}

// Digits at s[at], exactly n of them; -1 otherwise.
int fixed_digits(QStringView s, qsizetype at, int n) {
    if (at + n > s.size())
        return -1;
    int v = 0;
    for (qsizetype i = at; i < at + n; ++i) {
        if (s[i] < u'0' || s[i] > u'9')
            return -1;
        v = v * 10 + (s[i].unicode() - u'0');
    }
    return v;
}

// "hh:mm[:ss[.fff...]]" from s[at] to the end, or to a closing "Z": microseconds of the day.
std::optional<qint64> iso_clock_us(QStringView s, qsizetype at) {
    if (s.endsWith(u'Z'))
        s.chop(1);
    const int h = fixed_digits(s, at, 2), m = s.size() > at + 2 && s[at + 2] == u':' ? fixed_digits(s, at + 3, 2) : -1;
    if (h < 0 || h > 23 || m < 0 || m > 59)
        return std::nullopt;
    qsizetype i = at + 5;
    int sec = 0;
    if (i < s.size()) {
        sec = s[i] == u':' ? fixed_digits(s, i + 1, 2) : -1;
        if (sec < 0 || sec > 59)
            return std::nullopt;
        i += 3;
    }
    qint64 micro = 0;
    if (i < s.size()) {
        if ((s[i] != u'.' && s[i] != u',') || i + 1 == s.size())
            return std::nullopt;
        double fraction = 0, scale = 0.1;
        for (++i; i < s.size(); ++i, scale /= 10) {
            if (s[i] < u'0' || s[i] > u'9')
                return std::nullopt;
            fraction += (s[i].unicode() - u'0') * scale;
        }
        micro = std::llround(fraction * 1e6);
    }
    return ((h * 60 + m) * 60 + sec) * 1'000'000LL + micro;
}

// An ISO 8601 date-time as the cells' date-time text: "2024-03-01T08:30:00" reads
// "2024-03-01 08:30:00", a date alone at midnight, a time alone as a time of day.
std::optional<QString> iso_date_time_text(QStringView s, CellTextTable table) {
    if (s.startsWith(u'T') || (s.size() > 2 && s[2] == u':')) {
        const auto us = iso_clock_us(s, s.startsWith(u'T') ? 1 : 0);
        if (!us)
            return std::nullopt;
        return clock_text(std::min(to_table(*us, table), US_PER_DAY - 1), true);
    }
    const int y = fixed_digits(s, 0, 4), mo = s.size() > 4 && s[4] == u'-' ? fixed_digits(s, 5, 2) : -1,
              d = s.size() > 7 && s[7] == u'-' ? fixed_digits(s, 8, 2) : -1;
    QDate date(y, mo, d);
    if (y < 0 || mo < 0 || d < 0 || !date.isValid())
        return std::nullopt;
    qint64 us = 0;
    if (s.size() > 10) {
        const auto clock = s[10] == u'T' ? iso_clock_us(s, 11) : std::nullopt;
        if (!clock)
            return std::nullopt;
        us = to_table(*clock, table);
    }
    date = date.addDays(us / US_PER_DAY);
    if (date.year() > 9999)
        return std::nullopt;
    return date_clock_text(date, us % US_PER_DAY);
}

QString duration_text(double serial, CellTextTable table) {
    const auto total = serial_us(serial, table);
    if (!total)
        return QStringLiteral("#VALUE!");
    // Floor division, so that a negative duration reads "-1 day, 23:00:00".
    qint64 days = *total / US_PER_DAY;
    qint64 rest = *total % US_PER_DAY;
    if (rest < 0) {
        rest += US_PER_DAY;
        --days;
    }
    QString out;
    if (days != 0)
        out = QString::number(days) + (std::llabs(days) == 1 ? QStringLiteral(" day, ") : QStringLiteral(" days, "));
    return out + clock_text(rest, false);
}

} // namespace

QString cell_text(const CellValue& v, CellTextTable table, bool date1904) {
    switch (v.kind) {
    case CellValue::Kind::Empty:
        return QString();
    case CellValue::Kind::Text:
    case CellValue::Kind::Error:
    case CellValue::Kind::Integer:
        return v.text;
    case CellValue::Kind::Real:
        return format_real(v.number);
    case CellValue::Kind::Boolean:
        return v.number != 0 ? QStringLiteral("True") : QStringLiteral("False");
    case CellValue::Kind::DateTime:
        return date_time_text(v.number, table, date1904);
    case CellValue::Kind::Duration:
        return duration_text(v.number, table);
    case CellValue::Kind::DateText:
        return iso_date_time_text(strip(v.text), table).value_or(v.text);
    }
    return QString();
}

QString cell_name(int row, int col) {
    QString letters;
    for (int c = col; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row);
}

NumberFormatKind builtin_format_kind(int id) {
    if (id == 46)
        return NumberFormatKind::Elapsed;   // [h]:mm:ss
    if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
        return NumberFormatKind::Date;
    return NumberFormatKind::Number;
}

NumberFormatKind format_code_kind(const QString& code) {
    // Only the first section decides; quoted texts, escaped characters and bracketed colours or
    // locales hold no date codes.
    bool date = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u';')
            break;
        if (c == u'"') {
            const qsizetype end = code.indexOf(u'"', i + 1);
            if (end < 0)
                break;
            i = end;
            continue;
        }
        if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
            continue;
        }
        if (c == u'[') {
            const qsizetype end = code.indexOf(u']', i + 1);
            if (end < 0)
                break;
            const QString inner = code.mid(i + 1, end - i - 1).toLower();
            if (!inner.isEmpty() && (inner.count(inner[0]) == inner.size()) &&
                (inner[0] == u'h' || inner[0] == u'm' || inner[0] == u's'))
                return NumberFormatKind::Elapsed;
            i = end;
            continue;
        }
        const QChar l = c.toLower();
        if (l == u'd' || l == u'm' || l == u'y' || l == u'h' || l == u's')
            date = true;
        if (l == u'g' && code.mid(i, 7).compare(QLatin1String("general"), Qt::CaseInsensitive) == 0)
            i += 6;
    }
    return date ? NumberFormatKind::Date : NumberFormatKind::Number;
}

StoredNumber parse_number_cell(const QString& stored, CellValue* out) {
    const QByteArray bytes = strip(stored).toLatin1();
    return parse_number_bytes(bytes, out);
}

StoredNumber parse_number_bytes(QByteArrayView bytes, CellValue* out) {
    if (bytes.isEmpty()) {
        out->kind = CellValue::Kind::Empty;
        return StoredNumber::Read;
    }
    const bool integral = !bytes.contains('.') && !bytes.contains('e') && !bytes.contains('E');
    const char* first = bytes.data();
    const char* last = first + bytes.size();
    if (*first == '+')
        ++first;
    double value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (end != last)
        return StoredNumber::Invalid;
    if (ec == std::errc::result_out_of_range && integral)
        value = std::numeric_limits<double>::infinity();   // exact digits kept below; no date
    else if (ec == std::errc::result_out_of_range)
        return StoredNumber::OutOfRange;
    else if (ec != std::errc() || !std::isfinite(value))
        return StoredNumber::Invalid;
    out->number = value;
    if (!integral) {
        out->kind = CellValue::Kind::Real;
        return StoredNumber::Read;
    }
    // Digits as stored, without leading zeros: integers of any length stay exact.
    const bool negative = *first == '-';
    const char* digits = negative ? first + 1 : first;
    for (const char* c = digits; c != last; ++c)
        if (*c < '0' || *c > '9')
            return StoredNumber::Invalid;
    while (last - digits > 1 && *digits == '0')
        ++digits;
    const bool zero = last - digits == 1 && *digits == '0';
    out->text = QString::fromLatin1(digits, last - digits);
    if (negative && !zero)
        out->text.prepend(u'-');
    out->kind = CellValue::Kind::Integer;
    return StoredNumber::Read;
}

QString decode_xml_escapes(const QString& s) {
    if (!s.contains(QLatin1String("_x")))
        return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'_' && i + 6 < s.size() && s[i + 1] == u'x' && s[i + 6] == u'_') {
            uint code = 0;
            bool hex = true;
            for (qsizetype k = i + 2; k < i + 6 && hex; ++k) {
                const int d = hex_digit(s[k]);
                hex = d >= 0;
                code = code * 16 + uint(d);
            }
            if (hex) {
                out += QChar(char16_t(code));
                i += 6;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

} // namespace kolmo::tables
