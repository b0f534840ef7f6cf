/*
 * Holds one filter condition as plain values that can be copied and compared. The constructor with
 * arguments corrects an unknown tag match mode, but the fields are public, so a mode assigned
 * directly is kept unchecked.
 */
#pragma once
#include <QString>

namespace kolmo {

// One advanced-filter condition. Operator codes: "equals", "not_equals", "contains",
// "not_contains", "empty", "not_empty", "param_exists", "param_missing".
struct FilterCondition {
    QString param;
    QString op = QStringLiteral("contains");
    QString value;
    QString tag;
    QString tag_match_mode = QStringLiteral("exact");

    FilterCondition() = default;
    FilterCondition(QString param_, QString operator_ = QStringLiteral("contains"), QString value_ = {},
                    QString tag_ = {}, const QString& mode = QStringLiteral("exact"))
        : param(std::move(param_)), op(std::move(operator_)), value(std::move(value_)), tag(std::move(tag_)),
          tag_match_mode(normalized_mode(mode)) {}

    // The comparison is case-sensitive: "any" is kept, while "Any" or an empty text becomes
    // "exact".
    static QString normalized_mode(const QString& mode) {
        if (mode == u"exact" || mode == u"any" || mode == u"base")
            return mode;
        return QStringLiteral("exact");
    }

    // Compares all five fields, even those the operator may not need.
    bool operator==(const FilterCondition&) const = default;
};

} // namespace kolmo
