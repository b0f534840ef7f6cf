#include "formula/formula_value.h"

#include "app/text.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kolmo::formula {

BigInt integer_of(const Value& v) {
    if (const bool* b = std::get_if<bool>(&v))
        return BigInt(*b ? 1 : 0);
    return std::get<BigInt>(v);
}

// By chunks of 18 digits rather than through Boost's str(), which GCC 12 at -O3 cannot compile without a
// false -Wrestrict report.
QString decimal_text(const BigInt& i) {
    if (i.is_zero())
        return QStringLiteral("0");
    static const BigInt chunk_base(std::uint64_t(1'000'000'000'000'000'000));
    // Most integers fit one chunk: no division then (a run of calls prints thousands of them).
    if (i < chunk_base && i > -chunk_base)
        return QString::number(i.convert_to<long long>());
    std::vector<std::uint64_t> chunks;   // least significant first
    BigInt rest = abs(i);
    BigInt quotient;
    BigInt remainder;
    while (!rest.is_zero()) {
        divide_qr(rest, chunk_base, quotient, remainder);
        chunks.push_back(remainder.convert_to<std::uint64_t>());
        rest.swap(quotient);
    }
    std::string out = i.sign() < 0 ? "-" : "";
    out += std::to_string(chunks.back());
    char digits[24];
    for (auto it = chunks.rbegin() + 1; it != chunks.rend(); ++it) {
        std::snprintf(digits, sizeof digits, "%018llu", static_cast<unsigned long long>(*it));
        out += digits;
    }
    return QString::fromLatin1(out);
}

bool truthy(const Value& v) {
    struct Visitor {
        bool operator()(bool b) const { return b; }
        bool operator()(const BigInt& i) const { return !i.is_zero(); }
        bool operator()(double d) const { return d != 0.0; }
        bool operator()(const QString& s) const { return !s.isEmpty(); }
    };
    return std::visit(Visitor{}, v);
}

QString text_form(const Value& v) {
    struct Visitor {
        QString operator()(bool b) const { return b ? QStringLiteral("True") : QStringLiteral("False"); }
        QString operator()(const BigInt& i) const { return decimal_text(i); }
        QString operator()(double d) const { return format_real(d); }
        QString operator()(const QString& s) const { return s; }
    };
    return std::visit(Visitor{}, v);
}

} // namespace kolmo::formula
