#include "tables/cell_date_texts.h"

#include <QDate>

#include <algorithm>
#include <charconv>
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

constexpr double POW10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// How far v's exact value lies from the stored digits, in units of their last: v printed to as many
// digits gives them when it is within half a unit, a bare 5 taken either way. 10^-exponent must be
// exact; far (more than 64 units) reads as infinity.
double units_off(double v, const StoredDigits& d) {
    const double scale = POW10[-d.exponent];
    const double a = std::fabs(v);
    const double p = a * scale;
    const double err = std::fma(a, scale, -p);   // the product's error, exactly
    const double whole = std::floor(p);
    if (!(whole < 9.0e18))
        return std::numeric_limits<double>::infinity();
    const qint64 off = qint64(whole) - qint64(d.digits);
    return off >= -64 && off <= 64 ? double(off) + (p - whole) + err : std::numeric_limits<double>::infinity();
}

// Whether LibreOffice stores v as the stored fifteen digits: it rounds the double's shortest form
// half up to fifteen digits, a double rounding that stores one more than v's own digits where that
// form ends in a 5, so v just below the half under the stored digits.
bool shortest_rounds_to(double v, const StoredDigits& fifteen) {
    char buf[40];
    const char* const end = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific).ptr;
    const char* const e_at = std::find(static_cast<const char*>(buf), end, 'e');
    int exponent = 0;
    std::from_chars(e_at + 1 + (e_at[1] == '+'), end, exponent);
    qint64 digits = 0;
    int n = 0;
    bool up = false;
    for (const char* c = buf; c != e_at; ++c) {
        if (*c < '0' || *c > '9')
            continue;
        if (n < 15)
            digits = digits * 10 + (*c - '0');
        else if (n == 15)
            up = *c >= '5';
        ++n;
    }
    for (; n < 15; ++n)
        digits *= 10;
    exponent -= 14;
    if (up && ++digits == 1'000'000'000'000'000LL) {
        digits /= 10;
        ++exponent;
    }
    return qint64(fifteen.digits) == digits && fifteen.exponent == exponent;
}

// The doubles writers hold for a time t (whole microseconds, not negative): the one nearest it,
double nearest_double(qint64 t) { return double(t) / double(US_PER_DAY); }

// days plus seconds over 86,400, as openpyxl, XlsxWriter and pandas reckon it (and LibreOffice a
// date-time it reads from a CSV file), which may be one off the nearest (for a time of day alone
// often),
double days_plus_seconds(qint64 t) {
    const qint64 days = t / US_PER_DAY, rest = t % US_PER_DAY;
    const double seconds = double(rest / 1'000'000) + double(rest % 1'000'000) / 1e6;
    return double(days) + seconds / 86400.0;
}

// XlsxWriter's (and so pandas'), which counts the days from 1899-12-31 and adds the 1900 leap day
// after the seconds: on a day whose serial is a power of two the sum crosses into the next binade
// and is rounded twice, one step of the double off days plus seconds over 86,400,
double xlsxwriter_reckoned(qint64 t) {
    const qint64 days = t / US_PER_DAY, rest = t % US_PER_DAY;
    const double seconds = double(rest / 1'000'000) + double(rest % 1'000'000) / 1e6;
    return days > 59 ? (double(days - 1) + seconds / 86400.0) + 1.0 : double(days) + seconds / 86400.0;
}

// and LibreOffice's for a date-time of its own (typed into a cell, an ODS's date value): the days,
// then hours over 24, minutes over 1,440, seconds over 86,400 and nanoseconds over 8.64e13, added
// in turn, which may lie some steps of the double off the nearest.
double libreoffice_reckoned(qint64 t) {
    const qint64 rest = t % US_PER_DAY, secs = rest / 1'000'000;
    double v = double(t / US_PER_DAY);
    v += double(secs / 3600) / 24.0;
    v += double(secs / 60 % 60) / 1440.0;
    v += double(secs % 60) / 86400.0;
    return v + double(rest % 1'000'000 * 1000) / 8.64e13;
}

// Whether LibreOffice stores v as the stored fifteen digits, `off` units from them. Its rounding
// differs from the correct one only within half a double's step (at most 0.11 of a fifteenth
// digit) below the half, where it rounds up.
bool libreoffice_prints(double v, double off, const StoredDigits& fifteen) {
    if (off > -0.5 && off < 0.25)
        return true;
    return off > -0.75 && off <= 0.5 && shortest_rounds_to(v, fifteen);
}

// Whether v printed to the stored text's number of digits gives its digits; for fifteen digits also
// as LibreOffice rounds it.
bool prints(double v, const StoredDigits& d, bool fifteen) {
    const double off = units_off(v, d);
    return std::fabs(off) <= 0.5 || (fifteen && libreoffice_prints(v, off, d));
}

// Whether a writer of fifteen digits stores the time t as the stored digits, from any double a
// writer holds for it; LibreOffice's own reckoning only as LibreOffice prints it.
bool fifteen_written_as(qint64 t, const StoredDigits& fifteen) {
    const double own = libreoffice_reckoned(t);
    return prints(nearest_double(t), fifteen, true) || prints(days_plus_seconds(t), fifteen, true) ||
           libreoffice_prints(own, units_off(own, fifteen), fifteen);
}

// Whether XlsxWriter prints t as the stored digits where its double is not days plus seconds over
// 86,400, which is only on a day whose serial is a power of two.
bool xlsxwriter_prints(qint64 t, const StoredDigits& d) {
    const qint64 days = t / US_PER_DAY;
    if (days & (days - 1))
        return false;
    const double x = xlsxwriter_reckoned(t);
    return x != days_plus_seconds(t) && prints(x, d, false);
}

// The time a text of fifteen digits or fewer carries, as its digits padded to fifteen (`fifteen`):
// the coarsest of whole seconds, tenths and so on down to `finest` that a writer of fifteen digits
// stores so, the nearest first, so that a typed 08:29:00 stored as 45352.3534722222 does not read
// 08:28:59.999998; no time farther than `reach` microseconds from the digits.
std::optional<qint64> carried_us(double us, const StoredDigits& fifteen, qint64 finest, double reach) {
    for (qint64 unit = 1'000'000; unit >= finest; unit /= 10) {
        const double units = us / double(unit);
        const qint64 lo = qint64(std::floor(units)) * unit, hi = qint64(std::ceil(units)) * unit;
        const bool lo_first = us - double(lo) <= double(hi) - us;
        for (const qint64 t : {lo_first ? lo : hi, lo_first ? hi : lo})
            if (std::fabs(double(t) - us) <= reach && fifteen_written_as(t, fifteen))
                return t;
    }
    return std::nullopt;
}

// The time a text of sixteen or seventeen digits states, which carry microseconds: the whole
// second nearest `us` when it is written so, else the whole millisecond, else (down to `finest`)
// the microsecond, the nearest first. Written so means printed so ("%.16G", "%.17G", the shortest
// form) from the double its writers hold, days plus seconds over 86,400, a whole second or
// millisecond also from XlsxWriter's reckoning of it (not a microsecond: XlsxWriter's double of
// one may print as the text days plus seconds gives a neighbour); only where no time is written so
// from those, from the double nearest it: a millisecond's nearest double may print as a
// neighbouring microsecond's text.
std::optional<qint64> stated_us(double us, const StoredDigits& d, qint64 finest) {
    for (const bool nearest_pass : {false, true}) {
        const auto reckoned = nearest_pass ? &nearest_double : &days_plus_seconds;
        for (const qint64 unit : {qint64(1'000'000), qint64(1'000), qint64(1)}) {
            if (unit < finest)
                break;
            const qint64 nearest = qint64(std::llround(us / double(unit))) * unit;
            if (prints(reckoned(nearest), d, false) || (!nearest_pass && unit > 1 && xlsxwriter_prints(nearest, d)))
                return nearest;
            if (unit == 1) {
                const qint64 side = us >= double(nearest) ? 1 : -1;
                for (const qint64 t : {nearest + side, nearest - side})
                    if (t >= 0 && prints(reckoned(t), d, false))
                        return t;
            }
        }
    }
    return std::nullopt;
}

// The nearest whole unit (of `per_day` a day) of a serial number's magnitude, from the double's
// exact value, half up.
qint64 double_nearest(double serial, qint64 per_day) {
    const double a = std::fabs(serial), scale = double(per_day);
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
// A text of sixteen or seventeen digits (as Python's shortest form or "%.16G" writes a double)
// carries the microseconds it states; one of fifteen or fewer what fifteen digits carry, 10 us at
// today's dates; one of more (Gnumeric's long doubles, to 21 digits) states its time to far below a
// microsecond. What no whole unit is written as is what the text's own decimal states, to the
// finest unit it carries, and a text exactly halfway goes the way its double lies. The read-only
// table's millisecond is the text's own nearest, never one of microseconds rounded already.
std::optional<qint64> serial_us(double serial, const StoredDigits& stored, CellTextTable table) {
    const double us = std::fabs(serial * double(US_PER_DAY));
    if (!std::isfinite(us) || us > 9.0e18)
        return std::nullopt;
    const qint64 sign = serial < 0 ? -1 : 1;
    if (stored.count == 0)   // an integer or zero, which the double holds exactly
        return sign * qint64(std::llround(us));
    qint64 finest = table == CellTextTable::ReadOnly ? 1000 : 1;
    int finest_exponent = finest == 1 ? 0 : 3;
    std::optional<qint64> found;
    if (stored.count <= 15) {
        const int pad = 15 - stored.count;
        const StoredDigits fifteen{stored.digits * static_cast<unsigned __int128>(POW10[pad]), stored.exponent - pad, 15};
        // The fifteenth digit's unit is 0.864 * 10^(exponent + 11) us; the text carries the finest
        // power of ten of microseconds at least that large. No writer stores a time farther than
        // one and a half of those units from its digits.
        const int unit_exponent = fifteen.exponent + 11;
        const int carried = std::clamp(unit_exponent, 0, 6);
        if (carried > finest_exponent) {
            finest_exponent = carried;
            finest = qint64(POW10[carried]);
        }
        if (fifteen.exponent >= -22 && fifteen.exponent <= 0) {
            const double reach = 1.3 * (unit_exponent >= 0 ? POW10[unit_exponent] : 1 / POW10[-unit_exponent]);
            found = carried_us(us, fifteen, finest, reach);
        }
    } else if (stored.count <= 17 && stored.exponent <= 0 && stored.exponent >= -22) {
        found = stated_us(us, stored, finest);
    }
    if (found)
        return sign * *found;
    const std::optional<DayUnits> units = day_units(stored, finest_exponent);
    if (!units)
        return std::nullopt;
    return sign * finest * (units->tie ? double_nearest(serial, US_PER_DAY / finest) : units->units);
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
