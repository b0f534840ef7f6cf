/*
 * Reduces a formula value, held as a variant, to an integer, a truth or a display text.
 */
#include "params/formula_value.h"

#include "app/text.h"

namespace kolmo::formula {

// Precondition: v holds a bool or a BigInt; with a double or a QString std::get throws
// std::bad_variant_access. True becomes 1.
BigInt integer_of(const Value& v) {
    if (const bool* b = std::get_if<bool>(&v))
        return BigInt(*b ? 1 : 0);
    return std::get<BigInt>(v);
}

bool truthy(const Value& v) {
    struct Visitor {
        bool operator()(bool b) const { return b; }
        bool operator()(const BigInt& i) const { return !i.is_zero(); }
        // NaN counts as true, since it compares unequal to 0.0; -0.0 counts as false.
        bool operator()(double d) const { return d != 0.0; }
        bool operator()(const QString& s) const { return !s.isEmpty(); }
    };
    return std::visit(Visitor{}, v);
}

QString text_form(const Value& v) {
    struct Visitor {
        QString operator()(bool b) const { return b ? QStringLiteral("True") : QStringLiteral("False"); }
        QString operator()(const BigInt& i) const { return QString::fromStdString(i.str()); }
        QString operator()(double d) const { return format_real(d); }
        QString operator()(const QString& s) const { return s; }
    };
    return std::visit(Visitor{}, v);
}

} // namespace kolmo::formula
