#pragma once
#include "params/value_queries.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace kolmo {

// The text a group-by pair is shown under: the full name, then "[[" tag "]]" for a non-empty tag.
QString _pair_to_label(const QString& param, const QString& tag);

// The pairs of the group-by list as the add rules read them.
struct GroupBySelection {
    QSet<ParamTagPair> pairs;
    QSet<QString> tags;   // non-empty tags only

    explicit GroupBySelection(const QList<ParamTagPair>& rows = {});
    void add(const ParamTagPair& pair);
    // The pair cannot be added: it is there already, or (merging by tag) its non-empty tag is.
    bool refuses(const ParamTagPair& pair, bool merge_by_tag) const;
};

// The pairs the report groups by, in list order: merging by tag, only the topmost pair of each
// non-empty tag.
QList<ParamTagPair> _selected_group_by(const QList<ParamTagPair>& rows, bool merge_by_tag);

// The pairs "add all" appends, in listed order: each listed pair the selection does not refuse
// once the pairs before it have been added.
QList<ParamTagPair> pairs_added_by_add_all(const QList<ParamTagPair>& listed, const QList<ParamTagPair>& rows,
                                           bool merge_by_tag);

inline const QStringList DUP_TAG_PALETTE = {
    QStringLiteral("#cc0000"), QStringLiteral("#0066cc"), QStringLiteral("#008000"), QStringLiteral("#8a2be2"),
    QStringLiteral("#ff8c00"), QStringLiteral("#00a0a0"), QStringLiteral("#c71585"), QStringLiteral("#2f4f4f")};
inline constexpr int DUP_TAG_TOOLTIP_NAMES = 20;

// Every group-by pair of the loaded libraries for one opening of the report dialog: the pairs in
// display order with their labels, the search over them, and the tags several parameters share
// with their frame colours and tooltips.
class GroupByPairCatalogue {
public:
    struct Listed {
        ParamTagPair pair;
        QString label;
        QString lower_label;
    };

    explicit GroupByPairCatalogue(QList<ParamTagPair> all_pairs);

    const QList<ParamTagPair>& all_pairs() const { return all_pairs_; }
    // Tag text -> the full names carrying it, in pair order; empty tags are no keys.
    const QHash<QString, QStringList>& tag_to_params() const { return tag_to_params_; }
    // Tags in the order of their first pair.
    QStringList tags() const;

    // Sorted by lower-cased full name, then lower-cased tag (code points, stable).
    const QList<Listed>& sorted() const { return sorted_; }
    // Indices into sorted() of the pairs whose lower-cased label holds the search text (trimmed,
    // lower-cased); all of them for an empty text.
    QList<qsizetype> matching(const QString& search_text) const;

    bool is_duplicate_tag(const QString& tag) const;
    // The tag's frame colour: palette entries in the order tags are first asked for, repeating
    // after the eighth; the empty text for an empty tag.
    QString dup_tag_color(const QString& tag);
    qsizetype colored_tags() const { return dup_tag_colors_.size(); }
    // "Одинаковый Tag используется у нескольких параметров:" and the first twenty names in
    // lower-cased order, then "…" when there are more.
    QString duplicate_tag_tooltip(const QString& tag) const;

private:
    QList<ParamTagPair> all_pairs_;
    QHash<QString, QStringList> tag_to_params_;
    QList<QString> tag_order_;
    QList<Listed> sorted_;
    QHash<QString, QString> dup_tag_colors_;
    mutable QHash<QString, QString> tooltips_;
};

} // namespace kolmo
