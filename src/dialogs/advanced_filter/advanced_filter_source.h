#pragma once
#include <functional>
#include "app/filter_condition.h"
#include "library/xml_element.h"
#include "params/param_index.h"
#include "params/value_queries.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kolmo {

// What the advanced filter reads of the loaded libraries. The dialog is modal, so none of it
// changes while it is open.
struct FilterSource {
    const ParamIndex& params;
    const QList<xml::ElementPtr>& all_items;
    const QHash<QString, xml::ElementPtr>& guid_to_element;
    std::function<QString(const QString& guid)> guid_to_path;   // built on request
};

// The dialog's queries, each answered once per distinct set of rows above: typing in one row
// re-reads every row below it with the same conditions again and again.
class FilterQueries {
public:
    explicit FilterQueries(const FilterSource& source) : source_(source) {}

    const FilterSource& source() const { return source_; }

    // The elements that pass all the conditions (AND), in the order of all_items; every element
    // when there is no condition.
    const QList<xml::ElementPtr>& candidates(const QList<FilterCondition>& above);
    // The distinct (full name, tag text) pairs of the candidates of `above`.
    const QList<ParamTagPair>& pairs(const QList<FilterCondition>& above);
    // The values of a parameter among the candidates of `above` (all elements when none pass).
    const QStringList& values(const QList<FilterCondition>& above, const QString& param,
                              const std::optional<QString>& tag, bool semantic_tag);
    // The values over all elements, the fallback when the candidates cannot be had.
    QStringList all_values(const QString& param, const std::optional<QString>& tag, bool semantic_tag) const;

    static QString key_of(const QList<FilterCondition>& conditions);

private:
    // Different rows above often let the same elements through (every element, typically); the
    // lists drawn from them are kept by what passed, not by the conditions.
    struct Candidates {
        QList<xml::ElementPtr> elements;
        QString fingerprint;
        bool all = false;       // the very list of all_items
    };
    const Candidates& candidates_entry(const QList<FilterCondition>& above);
    static QString fingerprint_of(const QList<xml::ElementPtr>& elements);

    const FilterSource source_;
    QString all_fingerprint_;
    QHash<QString, Candidates> candidates_;
    QHash<QString, QList<ParamTagPair>> pairs_;
    QHash<QString, QStringList> values_;
};

} // namespace kolmo
