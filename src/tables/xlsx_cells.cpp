/*
 * Turns the stored form of workbook cells into values and then into display text. A number is
 * first parsed to Integer, Real or Empty; the reader may then change its kind to DateTime or
 * Duration by the cell's number format, which the two format functions classify, and cell_text
 * picks the final form by that kind. The parsed text, number and digits therefore have to survive
 * the change of kind. The remaining functions decode stored strings and name cells for messages.
 */
#include "tables/xlsx_cells.h"

#include "app/text.h"
#include "tables/cell_date_texts.h"

#include <QStringDecoder>

#include <charconv>
#include <cmath>
#include <limits>

namespace kolmo::tables {

namespace {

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

} // namespace

QString cell_text(const CellValue& v, CellTextTable table, bool date1904) {
    switch (v.kind) {
    case CellValue::Kind::Empty:
        return QString();
    case CellValue::Kind::Text:
    case CellValue::Kind::Error:
    // An integer's text already holds its digits and does not pass through the double, which would
    // round long ones.
    case CellValue::Kind::Integer:
        return v.text;
    case CellValue::Kind::Real:
        return format_real(v.number);
    case CellValue::Kind::Boolean:
        return v.number != 0 ? QStringLiteral("True") : QStringLiteral("False");
    case CellValue::Kind::DateTime:
        return date_time_text(v.number, v.digits, table, date1904);
    case CellValue::Kind::Duration:
        return duration_text(v.number, v.digits, table);
    case CellValue::Kind::DateText:
        // White space is stripped only for the date reading; when that fails, the text comes back
        // with its spaces.
        return iso_date_time_text(strip(v.text), table).value_or(v.text);
    }
    return QString();
}

QString utf8_text(QByteArrayView bytes) {
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes);
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    return decoder(bytes);
}

QString cell_name(int row, int col) {
    QString letters;
    // Letters count from A = 1 with no zero digit, hence the c - 1 in both places. Column 28 gives
    // 27 % 26 = 1, "B", then 27 / 26 = 1, "A", so "AB"; column 26 gives "Z" and stops.
    for (int c = col; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row);
}

NumberFormatKind builtin_format_kind(int id) {
    // Tested first because 46 also lies in the 45 to 47 range below, which would make it a plain
    // date.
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
            // An unclosed quote or bracket ends the scan, and date letters found before it still
            // count.
            if (end < 0)
                break;
            i = end;
            continue;
        }
        // Each of these signs takes the next character as its operand, so the "d" in "_d" is no
        // day code.
        if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
            continue;
        }
        if (c == u'[') {
            const qsizetype end = code.indexOf(u']', i + 1);
            if (end < 0)
                break;
            const QString inner = code.mid(i + 1, end - i - 1).toLower();
            // Only one letter repeated throughout counts: "[hh]" has two "h" in two characters and
            // is elapsed time, "[Red]" is skipped. Elapsed wins at once, even when date letters
            // came before it.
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
    // std::from_chars accepts a leading minus but no plus.
    if (*first == '+')
        ++first;
    double value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    // The whole text must be a number: "12abc" stops at "a". This comes before the range checks,
    // since an out-of-range number is also consumed to its end.
    if (end != last)
        return StoredNumber::Invalid;
    // An integer of 400 digits overflows the double but is still read, as its text carries the
    // value; "1e400" has no such text and is refused.
    if (ec == std::errc::result_out_of_range && integral)
        value = std::numeric_limits<double>::infinity();   // exact digits kept below; no date
    else if (ec == std::errc::result_out_of_range)
        return StoredNumber::OutOfRange;
    else if (ec != std::errc() || !std::isfinite(value))
        return StoredNumber::Invalid;
    out->number = value;
    if (!integral) {
        out->kind = CellValue::Kind::Real;
        // Only this branch fills digits; an integer leaves their count at 0, which means not
        // known.
        out->digits = stored_digits(QByteArrayView(first, last));
        return StoredNumber::Read;
    }
    // Digits as stored, without leading zeros: integers of any length stay exact.
    const bool negative = *first == '-';
    const char* digits = negative ? first + 1 : first;
    for (const char* c = digits; c != last; ++c)
        if (*c < '0' || *c > '9')
            return StoredNumber::Invalid;
    // At least one digit stays: "-007" becomes "-7" and "000" becomes "0".
    while (last - digits > 1 && *digits == '0')
        ++digits;
    const bool zero = last - digits == 1 && *digits == '0';
    out->text = QString::fromLatin1(digits, last - digits);
    // Minus zero loses its sign, so "-0" is stored as "0".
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
        // An escape is seven characters long, so its closing underscore at i + 6 must lie within
        // the string; anything shorter is copied as it stands.
        if (s[i] == u'_' && i + 6 < s.size() && s[i + 1] == u'x' && s[i + 6] == u'_') {
            uint code = 0;
            bool hex = true;
            for (qsizetype k = i + 2; k < i + 6 && hex; ++k) {
                const int d = hex_digit(s[k]);
                hex = d >= 0;
                // For a character that is no hex digit d is -1 and spoils code, but hex is then
                // false and code is not used.
                code = code * 16 + uint(d);
            }
            if (hex) {
                out += QChar(char16_t(code));
                // With the loop's own step this passes the closing underscore, and decoded
                // characters are not read again: "_x005F_x0041_" gives "_x0041_", not "A".
                i += 6;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

} // namespace kolmo::tables
