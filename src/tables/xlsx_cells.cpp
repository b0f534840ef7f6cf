#include "tables/xlsx_cells.h"

#include "app/text.h"

#include <QDate>

#include <charconv>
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

// Whole microseconds of a serial number, rounded to the table's precision.
std::optional<qint64> serial_us(double serial, CellTextTable table) {
    const double us = serial * double(US_PER_DAY);
    if (!std::isfinite(us) || std::fabs(us) > 9.0e18)
        return std::nullopt;
    if (table == CellTextTable::ReadOnly)
        return qint64(std::llround(us / 1000.0)) * 1000;
    return qint64(std::llround(us));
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
    return QString::number(date.year()).rightJustified(4, QLatin1Char('0')) + QLatin1Char('-') + two(date.month()) +
           QLatin1Char('-') + two(date.day()) + QLatin1Char(' ') + clock_text(us, true);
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
    }
    return QString();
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

bool parse_number_cell(const QString& stored, CellValue* out) {
    const QByteArray bytes = strip(stored).toLatin1();
    return parse_number_bytes(bytes, out);
}

bool parse_number_bytes(QByteArrayView bytes, CellValue* out) {
    if (bytes.isEmpty())
        return false;
    const bool integral = !bytes.contains('.') && !bytes.contains('e') && !bytes.contains('E');
    const char* first = bytes.data();
    const char* last = first + bytes.size();
    if (*first == '+')
        ++first;
    double value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (end != last)
        return false;
    if (ec == std::errc::result_out_of_range && integral)
        value = std::numeric_limits<double>::infinity();   // exact digits kept below; no date
    else if (ec != std::errc() || !std::isfinite(value))
        return false;
    out->number = value;
    if (!integral) {
        out->kind = CellValue::Kind::Real;
        return true;
    }
    // Digits as stored, without leading zeros: integers of any length stay exact.
    const bool negative = *first == '-';
    const char* digits = negative ? first + 1 : first;
    for (const char* c = digits; c != last; ++c)
        if (*c < '0' || *c > '9')
            return false;
    while (last - digits > 1 && *digits == '0')
        ++digits;
    const bool zero = last - digits == 1 && *digits == '0';
    out->text = QString::fromLatin1(digits, last - digits);
    if (negative && !zero)
        out->text.prepend(u'-');
    out->kind = CellValue::Kind::Integer;
    return true;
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
