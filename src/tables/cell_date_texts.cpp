#include "tables/cell_date_texts.h"

#include <QDate>

#include <cmath>
#include <limits>

namespace kolmo::tables {

namespace {

constexpr qint64 US_PER_DAY = 86'400'000'000LL;

// The digits of v (not negative), at least `width` of them; after them.
char16_t* put_digits(char16_t* out, qint64 v, int width) {
    char16_t digits[20];
    int n = 0;
    do {
        digits[n++] = char16_t(u'0' + v % 10);
        v /= 10;
    } while (v);
    for (int i = n; i < width; ++i)
        *out++ = u'0';
    while (n)
        *out++ = digits[--n];
    return out;
}

// Written into one buffer: a sheet of date-times makes these texts by the million.
char16_t* put_clock(char16_t* out, qint64 us_of_day, bool pad_hours) {
    const qint64 secs = us_of_day / 1'000'000, micro = us_of_day % 1'000'000;
    out = put_digits(out, secs / 3600, pad_hours ? 2 : 1);
    *out++ = u':';
    out = put_digits(out, secs / 60 % 60, 2);
    *out++ = u':';
    out = put_digits(out, secs % 60, 2);
    if (micro) {
        *out++ = u'.';
        out = put_digits(out, micro, 6);
    }
    return out;
}

QString buffer_text(const char16_t* begin, const char16_t* end) { return QString(reinterpret_cast<const QChar*>(begin), end - begin); }

QString clock_text(qint64 us_of_day, bool pad_hours) {
    char16_t buf[48];
    return buffer_text(buf, put_clock(buf, us_of_day, pad_hours));
}

// A number's fifteen significant digits, as the writers of workbooks keep a serial number: its
// decimal exponent and the digits as one integer, rounded from the double's exact value as printing
// it would round them. Nothing for zero and numbers below 1e-8, whose digits carry far below a
// microsecond of a day.
struct Digits {
    int exponent = 0;
    double digits = 0;
};

constexpr double POW10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// |v| times 10^(14 - e) rounded to a whole number, half to even, from the double's exact value;
// nothing where the power of ten is not exact.
std::optional<double> digits_at(double v, int e) {
    if (14 - e < 0 || 14 - e > 22)
        return std::nullopt;
    const double a = std::fabs(v);
    const double scale = POW10[14 - e];   // exact, so the product's error is exact too
    const double p = a * scale;
    const double err = std::fma(a, scale, -p);
    const double whole = std::floor(p);
    const double above_half = (p - whole - 0.5) + err;   // its sign is exact
    const bool up = above_half > 0 || (above_half == 0 && std::fmod(whole, 2) != 0);
    return up ? whole + 1 : whole;
}

std::optional<Digits> fifteen_digits(double v) {
    const double a = std::fabs(v);
    if (!(a >= 1e-8) || !std::isfinite(a))
        return std::nullopt;
    int e = int(std::floor(std::log10(a)));
    // log10 may miss by one next to a power of ten, and rounding may carry into a sixteenth digit.
    for (int tries = 0; tries < 3; ++tries) {
        const std::optional<double> k = digits_at(a, e);
        if (!k)
            return std::nullopt;
        if (*k >= 1e15)
            ++e;
        else if (*k < 1e14)
            --e;
        else
            return Digits{e, v < 0 ? -*k : *k};
    }
    return std::nullopt;
}

// Whole microseconds of a serial number as far as its fifteen significant digits carry them: the
// coarsest of whole seconds, tenths and so on down to `finest` that gives the same digits, so that a
// typed 08:29:00 stored as 45352.3534722222 does not read 08:28:59.999998. A serial stored as fifteen
// digits may be one off in the last: LibreOffice rounds the double's shortest form (16 or 17 digits)
// to fifteen, a double rounding, so 00:01:00 of 2024-03-01 is stored 45352.0006944445 where its
// digits are 45352.0006944444. Such a serial takes the coarsest time within one unit of its last
// digit (an exact match first among the two nearest of a unit); one unit is 8.64 us of a day at
// today's serials, which fifteen digits cannot tell apart anyway.
std::optional<qint64> carried_us(double serial, double us, qint64 finest) {
    const std::optional<Digits> digits = fifteen_digits(serial);
    if (!digits)
        return std::nullopt;
    // Whether the serial is its fifteen digits read back, as a writer of fifteen digits stores it;
    // one that holds more digits is matched exactly.
    const bool fifteen_stored = 14 - digits->exponent >= 0 && digits->digits / POW10[14 - digits->exponent] == serial;
    const double slack = fifteen_stored ? 1 : 0;
    const auto distance = [&](qint64 t) {
        const double s = double(t) / double(US_PER_DAY);
        const std::optional<double> k = digits_at(s, digits->exponent);
        return k ? std::fabs((s < 0 ? -*k : *k) - digits->digits) : std::numeric_limits<double>::infinity();
    };
    for (qint64 unit = 1'000'000; unit >= finest; unit /= 10) {
        const double units = us / double(unit);
        const qint64 lo = qint64(std::floor(units)) * unit, hi = qint64(std::ceil(units)) * unit;
        const bool lo_first = us - double(lo) <= double(hi) - us;
        const qint64 first = lo_first ? lo : hi, second = lo_first ? hi : lo;
        const double d_first = distance(first), d_second = distance(second);
        if (d_first == 0 || (d_second != 0 && d_first <= slack))
            return first;
        if (d_second <= slack)
            return second;
    }
    return std::nullopt;
}

// Whether v printed to the stored text's number of significant digits gives its digits: v's exact
// value within half a unit of the last digit, a bare 5 taken either way. 10^-exponent must be exact.
bool prints_as(double v, const StoredDigits& d) {
    const double scale = POW10[-d.exponent];
    const double a = std::fabs(v);
    const double p = a * scale;
    const double err = std::fma(a, scale, -p);   // the product's error, exactly
    const double whole = std::floor(p);
    if (!(whole < 9.0e18))
        return false;
    const qint64 off = qint64(whole) - d.digits;
    return off >= -64 && off <= 64 && std::fabs(double(off) + (p - whole) + err) <= 0.5;
}

// Whether a writer stores the time t (whole microseconds, not negative) as the stored digits: from
// the double nearest it, or from the one reckoned as days plus seconds over 86,400, as openpyxl,
// XlsxWriter and pandas reckon it, which may be one off the nearest (for a time of day alone often).
bool written_as(qint64 t, const StoredDigits& d) {
    if (prints_as(double(t) / double(US_PER_DAY), d))
        return true;
    const qint64 days = t / US_PER_DAY, rest = t % US_PER_DAY;
    const double seconds = double(rest / 1'000'000) + double(rest % 1'000'000) / 1e6;
    return prints_as(double(days) + seconds / 86400.0, d);
}

// The time a text of sixteen or seventeen digits states, which carry microseconds: the whole
// second nearest `us` when it is written so, else the whole millisecond, else (down to `finest`)
// the microsecond, the nearest first.
std::optional<qint64> stated_us(double us, const StoredDigits& d, qint64 finest) {
    for (const qint64 unit : {qint64(1'000'000), qint64(1'000), qint64(1)}) {
        if (unit < finest)
            break;
        const qint64 nearest = qint64(std::llround(us / double(unit))) * unit;
        if (written_as(nearest, d))
            return nearest;
        if (unit == 1) {
            const qint64 side = us >= double(nearest) ? 1 : -1;
            for (const qint64 t : {nearest + side, nearest - side})
                if (t >= 0 && written_as(t, d))
                    return t;
        }
    }
    return std::nullopt;
}

// The nearest whole millisecond of a serial number's magnitude, from its exact value.
qint64 nearest_ms(double serial) {
    const double a = std::fabs(serial), scale = double(US_PER_DAY / 1000);
    const double p = a * scale;
    const double err = std::fma(a, scale, -p);
    const double whole = std::floor(p);
    return qint64(whole) + ((p - whole) + err >= 0.5 ? 1 : 0);
}

qint64 to_table(qint64 us, CellTextTable table) {
    if (table == CellTextTable::ReadOnly)
        return qint64(std::llround(double(us) / 1000.0)) * 1000;
    return us;
}

// Whole microseconds of a serial number, at the table's precision, decided on its stored digits.
// A text of sixteen or more digits (as Python's shortest form or "%.16G" writes a double) carries
// the microseconds it states; one of fifteen or fewer what fifteen digits carry. The read-only
// table's millisecond is the serial's own nearest, never one of microseconds rounded already.
std::optional<qint64> serial_us(double serial, const StoredDigits& stored, CellTextTable table) {
    const double us = serial * double(US_PER_DAY);
    if (!std::isfinite(us) || std::fabs(us) > 9.0e18)
        return std::nullopt;
    const qint64 finest = table == CellTextTable::ReadOnly ? 1000 : 1;
    const bool stated = stored.count >= 16 && stored.exponent <= 0 && stored.exponent >= -22;
    const std::optional<qint64> found = stated ? stated_us(std::fabs(us), stored, finest) : carried_us(serial, us, finest);
    if (found)
        return stated && serial < 0 ? -*found : *found;
    if (table == CellTextTable::ReadOnly)
        return (serial < 0 ? -1000 : 1000) * nearest_ms(serial);
    return qint64(std::llround(us));
}

QString date_clock_text(QDate date, qint64 us_of_day) {
    char16_t buf[64];
    char16_t* out = put_digits(buf, date.year(), 4);
    *out++ = u'-';
    out = put_digits(out, date.month(), 2);
    *out++ = u'-';
    out = put_digits(out, date.day(), 2);
    *out++ = u' ';
    return buffer_text(buf, put_clock(out, us_of_day, true));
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

} // namespace

QString date_time_text(double serial, const StoredDigits& stored, CellTextTable table, bool date1904) {
    const QString invalid = QStringLiteral("#VALUE!");
    const auto total = serial_us(serial, stored, table);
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

QString duration_text(double serial, const StoredDigits& stored, CellTextTable table) {
    const auto total = serial_us(serial, stored, table);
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

} // namespace kolmo::tables
