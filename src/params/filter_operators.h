#pragma once
#include <QString>
#include <QStringList>

#include <array>

// The advanced filter's operators: the codes a FilterCondition carries and the Russian labels the
// condition rows show, in the order of the rows' operator list.
namespace kolmo {

struct FilterOperator {
    const char16_t* code;
    const char16_t* label;
    bool needs_value;
};

inline constexpr std::array<FilterOperator, 8> FILTER_OPERATORS = {{
    {u"equals", u"равно", true},
    {u"not_equals", u"не равно", true},
    {u"contains", u"содержит", true},
    {u"not_contains", u"не содержит", true},
    {u"empty", u"пустое", false},
    {u"not_empty", u"не пустое", false},
    {u"param_exists", u"атрибут существует", false},
    {u"param_missing", u"атрибут отсутствует", false},
}};

const QStringList& filter_operator_labels();             // the eight labels in table order
const QStringList& value_free_operator_codes();          // empty, not_empty, param_exists, param_missing
const QStringList& value_free_operator_labels();
const QStringList& existence_operator_labels();          // "атрибут существует", "атрибут отсутствует"
const QStringList& text_operator_codes();                // contains, not_contains

// A label outside the table reads as "equals", so a row always names some operator.
QString operator_code_for_label(const QString& label);
// The label of a code; the empty text for a code outside the table.
QString operator_label_for_code(const QString& code);

bool is_value_free_operator_code(const QString& code);
bool is_value_free_operator_label(const QString& label);
bool is_existence_operator_label(const QString& label);

} // namespace kolmo
