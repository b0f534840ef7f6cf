/*
 * Turns a date-time or a ready double into the text a given writer stores, and takes such texts
 * apart again as exact decimal digits. typed_serial chooses the arithmetic, long double, the
 * stepwise sum or python_serial, and passes the result to the formatting helpers, for most writers
 * through written_serial. The reading half rests on decimal(), whose digit string and power of ten
 * serve significant, significant_digits and nearest_units, so reading a text involves no floating
 * point and adds no rounding of its own.
 */
#include "support/serial_writers.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace kolmo::test {

const QList<SerialWriter>& serial_writers() {
    static const QList<SerialWriter> all{SerialWriter::Fifteen,    SerialWriter::LibreOffice, SerialWriter::LibreOfficeTyped,
                                         SerialWriter::PythonRepr, SerialWriter::Printf16,    SerialWriter::Printf17,
                                         SerialWriter::Gnumeric};
    return all;
}

const char* serial_writer_name(SerialWriter w) {
    switch (w) {
    case SerialWriter::Fifteen:
        return "15 digits";
    case SerialWriter::LibreOffice:
        return "LibreOffice";
    case SerialWriter::LibreOfficeTyped:
        return "LibreOffice typed";
    case SerialWriter::PythonRepr:
        return "Python repr";
    case SerialWriter::Printf16:
        return "%.16G";
    case SerialWriter::Printf17:
        return "%.17G";
    case SerialWriter::Gnumeric:
        return "Gnumeric";
    }
    return "";
}

double python_serial(int day, int second, int micro) { return day + (second + micro / 1e6) / 86400; }

// The sum is rounded to a double before the final 1 is added and again after it, so the last bit
// can differ from python_serial's. Folding the -1 and +1 together would lose that difference.
double xlsxwriter_serial(int day, int second, int micro) {
    return day > 59 ? (day - 1 + (second + micro / 1e6) / 86400) + 1 : python_serial(day, second, micro);
}

double libreoffice_serial(int day, int second, int micro) {
    double v = day;
    v += (second / 3600) / 24.0;
    // Splits the second of the day: 45296 gives 12 hours, 754 % 60 = 34 minutes and 56 seconds.
    // Each addition rounds, so the order of the steps is part of the result.
    v += (second / 60 % 60) / 1440.0;
    v += (second % 60) / 86400.0;
    return v + micro * 1000.0 / 8.64e13;
}

namespace {

// snprintf returns the length without the closing NUL, which is what size means. A double at 17
// digits takes at most 24 characters, well within the array.
SerialText printed(const char* format, double v) {
    SerialText t;
    t.size = std::snprintf(t.chars.data(), t.chars.size(), format, v);
    return t;
}

SerialText printed_long(long double v) {
    SerialText t;
    t.size = std::snprintf(t.chars.data(), t.chars.size(), "%.21Lg", v);
    return t;
}

// The shortest form's digits rounded half up to fifteen, written d.ddde±x.
SerialText libreoffice_digits(double v) {
    char buf[40];
    const char* end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific).ptr;
    const char* e_at = std::find(static_cast<const char*>(buf), end, 'e');
    int exponent = 0;
    // from_chars accepts a minus but no plus, so a '+' after the 'e' has to be stepped over.
    std::from_chars(e_at + 1 + (e_at[1] == '+'), end, exponent);
    char digits[24] = {};
    int n = 0;
    for (const char* c = buf; c != e_at; ++c)
        if (*c >= '0' && *c <= '9')
            digits[n++] = *c;
    const bool negative = buf[0] == '-';
    // Digits 4535202430555555 have a 5 in sixteenth place, so the first fifteen become
    // 453520243055556. A run of nines turns to zeros until a smaller digit takes the carry.
    if (n > 15) {
        const bool up = digits[15] >= '5';
        n = 15;
        int i = 14;
        for (; up && i >= 0 && digits[i] == '9'; --i)
            digits[i] = '0';
        if (up && i >= 0)
            ++digits[i];
        // All fifteen digits were nines: 9.999999999999999 becomes a 1 followed by zeros with the
        // exponent one higher, and ends up as "1e1".
        if (up && i < 0) {
            std::memmove(digits + 1, digits, 14);
            digits[0] = '1';
            ++exponent;
        }
    }
    while (n > 1 && digits[n - 1] == '0')
        --n;
    SerialText t;
    char* out = t.chars.data();
    if (negative)
        *out++ = '-';
    *out++ = digits[0];
    if (n > 1) {
        *out++ = '.';
        out = std::copy(digits + 1, digits + n, out);
    }
    out += std::snprintf(out, 8, "e%d", exponent);
    t.size = int(out - t.chars.data());
    return t;
}

// A number text's significant digits and the power of ten of its last.
struct Decimal {
    char digits[40];
    int count = 0;
    int last = 0;
};

// Signs are skipped and leading zeros are not stored, though zeros after the point still count as
// places. "0.00120" gives digits 120 with last -5, then the trailing zero goes: 12 with last -4. A
// zero has count 0.
Decimal decimal(QByteArrayView text) {
    Decimal d;
    int after = 0, exponent = 0;
    bool point = false;
    const char* c = text.data();
    const char* const end = c + text.size();
    for (; c != end && *c != 'e' && *c != 'E'; ++c) {
        if (*c == '.') {
            point = true;
        } else if (*c >= '0' && *c <= '9') {
            after += point;
            if (d.count || *c != '0')
                d.digits[d.count++] = *c;
        }
    }
    if (c != end)
        std::from_chars(c + 1 + (c + 1 != end && c[1] == '+'), end, exponent);
    d.last = exponent - after;
    while (d.count && d.digits[d.count - 1] == '0') {
        --d.count;
        ++d.last;
    }
    return d;
}

} // namespace

SerialText written_serial(double serial, SerialWriter w) {
    switch (w) {
    case SerialWriter::Fifteen:
        return printed("%.15G", serial);
    case SerialWriter::LibreOffice:
    case SerialWriter::LibreOfficeTyped:
        return libreoffice_digits(serial);
    case SerialWriter::PythonRepr: {
        SerialText t;
        t.size = int(std::to_chars(t.chars.data(), t.chars.data() + t.chars.size(), serial).ptr - t.chars.data());
        // view() reads size, so size must be set before this test. 45352 becomes "45352.0", while
        // a form with an exponent stays as it is.
        if (!t.view().contains('.') && !t.view().contains('e')) {
            std::memcpy(t.chars.data() + t.size, ".0", 2);   // repr keeps a float a float
            t.size += 2;
        }
        return t;
    }
    case SerialWriter::Printf16:
        return printed("%.16G", serial);
    case SerialWriter::Printf17:
        return printed("%.17G", serial);
    case SerialWriter::Gnumeric:
        return printed_long(serial);
    }
    return {};
}

SerialText typed_serial(int day, int second, int micro, SerialWriter w) {
    // Gnumeric's sum stays in long double from the start; going through python_serial would
    // already have rounded it to a double.
    if (w == SerialWriter::Gnumeric)
        return printed_long(day + (second + micro / 1e6L) / 86400.0L);
    if (w == SerialWriter::LibreOfficeTyped)
        return libreoffice_digits(libreoffice_serial(day, second, micro));
    return written_serial(python_serial(day, second, micro), w);
}

Significant significant(QByteArrayView text) {
    const Decimal d = decimal(text);
    return {d.count, d.last};
}

QByteArray significant_digits(QByteArrayView text) {
    const Decimal d = decimal(text);
    return QByteArray(d.digits, d.count) + 'e' + QByteArray::number(d.last);
}

// Works on digits with integers, since a double could not tell an exact tie from a near one. "1.5"
// with day 1 and unit_exponent 6: f = 5, product 4320, shift -1, so 43200 seconds.
NearestUnits nearest_units(QByteArrayView text, int day, int unit_exponent) {
    const Decimal d = decimal(text);
    // The digits below the point, f, count f / 10^below of a day: f * 864 / 10^(below - 8 + u) units.
    const int below = std::max(-d.last, 0);
    // Negative when zeros follow the point directly, as in 0.001; the loops below then find no
    // whole days and take every digit as fraction.
    const int whole_digits = d.count - below;
    long long days = 0;
    for (int i = 0; i < whole_digits; ++i)
        days = days * 10 + (d.digits[i] - '0');
    for (int i = 0; i < d.last; ++i)
        days *= 10;
    char product[48];
    int n = 0;
    int carry = 0;
    for (int i = d.count - 1; i >= std::max(whole_digits, 0); --i) {
        const int v = (d.digits[i] - '0') * 864 + carry;
        product[n++] = char('0' + v % 10);   // lowest first
        carry = v / 10;
    }
    for (; carry; carry /= 10)
        product[n++] = char('0' + carry % 10);
    const int shift = below - 8 + unit_exponent;   // digits of the product below a unit
    long long units = 0;
    for (int i = n - 1; i >= std::max(shift, 0); --i)
        units = units * 10 + (product[i] - '0');
    for (int i = shift; i < 0; ++i)
        units *= 10;
    // A shift beyond the product's length means the first dropped digit is a leading zero.
    const int first_below = shift - 1 >= 0 && shift - 1 < n ? product[shift - 1] - '0' : 0;
    bool rest_zero = true;
    for (int i = 0; i < std::min(shift - 1, n); ++i)
        rest_zero = rest_zero && product[i] == '0';
    // The division is exact for unit_exponent up to 8. Whole days are taken relative to `day`, so
    // a text just under it gives a count near zero, not near a full day.
    long long per_day = 86'400'000'000LL;
    for (int i = 0; i < unit_exponent; ++i)
        per_day /= 10;
    return {units + (days - day) * per_day + (first_below >= 5 ? 1 : 0), first_below == 5 && rest_zero};
}

} // namespace kolmo::test
