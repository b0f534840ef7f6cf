/*
 * Derives the label and code lists from the operator table and translates between the two columns
 * by scanning it. The derived lists are built on first call and then shared by reference, so
 * callers see table order and pay for the conversion once.
 */
#include "params/filter_operators.h"

namespace kolmo {

namespace {

// Picks one column of the table; value_free_only drops the rows that need a value, which leaves 4
// of the 8.
QStringList column(bool codes, bool value_free_only) {
    QStringList out;
    for (const FilterOperator& op : FILTER_OPERATORS) {
        if (value_free_only && op.needs_value)
            continue;
        out.append(QString::fromUtf16(codes ? op.code : op.label));
    }
    return out;
}

} // namespace

const QStringList& filter_operator_labels() {
    static const QStringList labels = column(false, false);
    return labels;
}

const QStringList& value_free_operator_codes() {
    static const QStringList codes = column(true, true);
    return codes;
}

const QStringList& value_free_operator_labels() {
    static const QStringList labels = column(false, true);
    return labels;
}

const QStringList& existence_operator_labels() {
    // Written out by hand, not derived: these texts must stay identical to the table's labels, or
    // is_existence_operator_label stops recognising them.
    static const QStringList labels = {QStringLiteral("атрибут существует"), QStringLiteral("атрибут отсутствует")};
    return labels;
}

const QStringList& text_operator_codes() {
    // Also a hand-kept copy, so a code renamed in the table has to be renamed here.
    static const QStringList codes = {QStringLiteral("contains"), QStringLiteral("not_contains")};
    return codes;
}

QString operator_code_for_label(const QString& label) {
    for (const FilterOperator& op : FILTER_OPERATORS)
        if (label == QStringView(op.label))
            return QString::fromUtf16(op.code);
    return QStringLiteral("equals");
}

QString operator_label_for_code(const QString& code) {
    for (const FilterOperator& op : FILTER_OPERATORS)
        if (code == QStringView(op.code))
            return QString::fromUtf16(op.label);
    return {};
}

// The three tests compare whole texts, case included.
bool is_value_free_operator_code(const QString& code) { return value_free_operator_codes().contains(code); }
bool is_value_free_operator_label(const QString& label) { return value_free_operator_labels().contains(label); }
bool is_existence_operator_label(const QString& label) { return existence_operator_labels().contains(label); }

} // namespace kolmo
