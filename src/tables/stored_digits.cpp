#include "tables/stored_digits.h"

#include <algorithm>

namespace kolmo::tables {

StoredDigits stored_digits(QByteArrayView text) {
    constexpr int KEPT = 17;
    const qsizetype n = text.size();
    qsizetype i = 0;
    if (i < n && (text[i] == '-' || text[i] == '+'))
        ++i;
    StoredDigits out;
    int scale = 0;   // the power of ten the kept digits are off by: digits after the point kept, less whole digits dropped
    bool point = false, round_up = false, dropped = false;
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
            out.digits = out.digits * 10 + (c - '0');
            ++out.count;
            scale += point ? 1 : 0;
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
    if (round_up)
        ++out.digits;   // 10^17 at most, which the zeros below take back to one digit
    while (out.digits % 10 == 0) {
        out.digits /= 10;
        ++out.exponent;
        --out.count;
    }
    out.count = std::max(out.count, 1);
    return out;
}

} // namespace kolmo::tables
