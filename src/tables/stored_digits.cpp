#include "tables/stored_digits.h"

#include <algorithm>
#include <array>

namespace kolmo::tables {

namespace {

using Wide = unsigned __int128;

constexpr std::array<Wide, 39> POW10 = [] {
    std::array<Wide, 39> p{};
    p[0] = 1;
    for (size_t i = 1; i < p.size(); ++i)
        p[i] = p[i - 1] * 10;
    return p;
}();

} // namespace

StoredDigits stored_digits(QByteArrayView text) {
    constexpr int KEPT = 34;   // times 864 still fits the 128 bits
    const qsizetype n = text.size();
    qsizetype i = 0;
    if (i < n && (text[i] == '-' || text[i] == '+'))
        ++i;
    StoredDigits out;
    int scale = 0;   // the power of ten the kept digits are off by: digits after the point kept, less whole digits dropped
    quint64 head = 0;   // the digits while nineteen or fewer, in the cheaper arithmetic
    bool wide = false, point = false, round_up = false, dropped = false;
    for (; i < n; ++i) {
        const char c = text[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9')
            break;
        if (out.count == 0 && c == '0') {
            scale += point ? 1 : 0;
        } else if (out.count < KEPT) {
            scale += point ? 1 : 0;
            if (++out.count <= 19) {
                head = head * 10 + unsigned(c - '0');
            } else {
                if (!wide)
                    out.digits = head;
                wide = true;
                out.digits = out.digits * 10 + unsigned(c - '0');
            }
        } else {
            if (!dropped)
                round_up = c >= '5';
            dropped = true;
            scale -= point ? 0 : 1;
        }
    }
    if (out.count == 0)
        return {};
    int exponent = 0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        const bool negative = i < n && text[i] == '-';
        if (i < n && (text[i] == '-' || text[i] == '+'))
            ++i;
        for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i)
            exponent = std::min(exponent * 10 + (text[i] - '0'), 100000);
        exponent = negative ? -exponent : exponent;
    }
    if (i != n)
        return {};
    out.exponent = exponent - scale;
    // Rounding up gives 10^34 at most, which the zeros below take back to one digit.
    const auto drop_zeros = [&](auto& digits) {
        digits += round_up ? 1 : 0;
        while (digits % 10 == 0) {
            digits /= 10;
            ++out.exponent;
            --out.count;
        }
    };
    if (wide) {
        drop_zeros(out.digits);
    } else {
        drop_zeros(head);   // 10^19 at most, still 64 bits
        out.digits = head;
    }
    out.count = std::max(out.count, 1);
    return out;
}

std::optional<DayUnits> day_units(const StoredDigits& d, int unit_exponent) {
    // digits × 10^exponent days are digits × 864 × 10^(exponent + 8 - unit_exponent) units.
    constexpr Wide LIMIT = 9'000'000'000'000'000'000ULL;
    const Wide product = d.digits * 864;
    const int shift = d.exponent + 8 - unit_exponent;
    if (shift >= 0) {
        if (shift > 18 || product > LIMIT / POW10[shift])
            return std::nullopt;
        return DayUnits{qint64(product * POW10[shift]), false};
    }
    if (-shift >= int(POW10.size()))
        return DayUnits{};   // the product is below 10^37: far below half a unit
    const Wide divisor = POW10[-shift];
    const Wide whole = product / divisor, rest = product - whole * divisor;
    if (whole >= LIMIT)
        return std::nullopt;
    return DayUnits{qint64(whole) + (2 * rest >= divisor ? 1 : 0), 2 * rest == divisor};
}

} // namespace kolmo::tables
