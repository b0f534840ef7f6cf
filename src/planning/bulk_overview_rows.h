#pragma once
#include "library/xml_element.h"
#include "params/value_editor_spec.h"

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// The rows of the bulk-edit overview: one per group and parameter name of a set of elements, with
// what their occurrences hold. Built in one walk over the elements' properties.
namespace kolmo {

// One occurrence of a parameter: the element, its <Property>, and the element's Guid and Caption
// as written (absent: empty).
struct BulkEntry {
    xml::ElementPtr element;
    xml::ElementPtr property;
    QString guid;
    QString caption;
    bool operator==(const BulkEntry&) const = default;
};

} // namespace kolmo

// Two shared pointers and two texts, none pointing into itself: a list of them grows and closes
// its gaps by moving bytes.
Q_DECLARE_TYPEINFO(kolmo::BulkEntry, Q_RELOCATABLE_TYPE);

namespace kolmo {

// Keys with their counts, in order of first occurrence: one hash look-up for each key met, none
// for a key repeating the one before (a row's tags mostly repeat one text).
template <typename Key>
class OrderedCounts {
public:
    void add(const Key& key, int by = 1) {
        if (last_ >= 0 && items_[last_].first == key) {
            items_[last_].second += by;
            return;
        }
        // A new key's slot is made holding 0: positions are kept one up.
        qsizetype& slot = pos_[key];
        if (slot == 0) {
            items_.append({key, 0});
            slot = items_.size();
        }
        last_ = slot - 1;
        items_[last_].second += by;
    }
    void reserve(qsizetype n) {
        items_.reserve(n);
        pos_.reserve(n);
    }
    void clear() {
        items_.clear();
        pos_.clear();
        last_ = -1;
    }
    int count(const Key& key) const {
        auto it = pos_.constFind(key);
        return it == pos_.cend() ? 0 : items_[*it - 1].second;
    }
    const QList<QPair<Key, int>>& items() const { return items_; }
    qsizetype size() const { return items_.size(); }
    bool isEmpty() const { return items_.isEmpty(); }
    bool operator==(const OrderedCounts& o) const { return items_ == o.items_; }

private:
    QList<QPair<Key, int>> items_;
    QHash<Key, qsizetype> pos_;   // key -> its position + 1
    qsizetype last_ = -1;
};

// Texts with their counts, in order of first occurrence.
class TextCounts : public OrderedCounts<QString> {
public:
    // The non-empty texts, in order.
    QStringList non_empty() const;
};

// What one overview row stands for. The group and parameter name are the row key; `full_name`
// is the Name a property of the row is written with (the bare name in NO_GROUP_TITLE).
struct ParamRowData {
    QString group;
    QString param_name;
    QString full_name;
    TextCounts values;           // stored value (trimmed) -> occurrences
    TextCounts display_values;   // display value -> occurrences
    TextCounts tags;             // tag text (trimmed) -> occurrences
    QList<BulkEntry> elements;   // occurrences: elements in list order, properties in document order
    // The distinct editors of the occurrences that have one, in the order met; at most two (two
    // already mean they differ).
    QList<KolmoValueEditorSpec> editors;
};
using ParamRowDataPtr = std::shared_ptr<const ParamRowData>;
// Whether two rows hold one copy of their occurrences, values and tags: a row carried over a
// rename holds the lists of the row it came from.
bool holds_same_lists(const ParamRowData& a, const ParamRowData& b);

// The row key of a Name: split at the first "|", else NO_GROUP_TITLE and the whole name.
struct ParamRowKey {
    QString group;
    QString param_name;
    bool operator==(const ParamRowKey&) const = default;
};
size_t qHash(const ParamRowKey& key, size_t seed = 0) noexcept;
ParamRowKey param_row_key(const QString& name);
// "group|param", or the bare parameter name in NO_GROUP_TITLE.
QString param_row_full_name(const ParamRowKey& key);

// The Names that fall into one row: "group|param", and in NO_GROUP_TITLE the bare name as well
// (unless it holds a "|" itself). Tells a Name without splitting it.
class ParamRowNames {
public:
    explicit ParamRowNames(const ParamRowKey& key);
    bool holds(const QString& name) const { return name == grouped_ || (!bare_.isEmpty() && name == bare_); }
    // Whether `name` is the row's Name written with its group in front.
    bool is_grouped(const QString& name) const { return name == grouped_; }
    const QString& grouped() const { return grouped_; }
    // Empty when the row has no bare Name.
    const QString& bare() const { return bare_; }

private:
    QString grouped_;
    QString bare_;
};

// The occurrences of every parameter of the elements, keyed by row key; a property whose parameter
// name is empty belongs to no row. In order of the first occurrence of each key.
QList<ParamRowDataPtr> collect_param_rows(const QList<xml::ElementPtr>& elements);
// The same over given occurrences only (in their order), for rows whose occurrences are known.
QList<ParamRowDataPtr> collect_param_rows_of_entries(const QList<BulkEntry>& entries);

// Whether the property's editor is decided by its Tag alone: it has no attribute but Name, Value
// and Tag (in any letter case).
bool editor_from_tag_alone(const xml::Element& prop);

// The editors and display values of many properties, worked out once per tag text where the tag
// alone decides (a property with no attribute but Name, Value and Tag).
class EditorCache {
public:
    std::optional<KolmoValueEditorSpec> spec(const xml::ElementPtr& prop);
    // Whether the property takes its editor from the very tag text `spec` was last asked about, so
    // that it has that editor.
    bool same_as_last(const xml::ElementPtr& prop) const;
    // The value shown for the stored (trimmed) value under the property's editor.
    QString display(const xml::ElementPtr& prop, const QString& stored, const std::optional<KolmoValueEditorSpec>& spec);
    QString display(const xml::ElementPtr& prop);
    // The stored form of a value given to the property.
    QString storage(const xml::ElementPtr& prop, const QString& value);

private:
    QHash<QString, std::optional<KolmoValueEditorSpec>> by_tag_;
    // The tag text last asked for, held so that its characters stay where they are.
    QString last_tag_;
    std::optional<KolmoValueEditorSpec> last_spec_;
    bool has_last_ = false;
};

// A summary cell: "РАЗНЫЕ* (N вариантов)" for several texts, the one text, or `none`.
QString cell_summary(const QStringList& non_empty, const QString& none);

// One row as the overview shows it.
struct OverviewRow {
    ParamRowDataPtr data;
    QString values_text;      // "РАЗНЫЕ* (N вариантов)", the one value, or "(пустые)"
    QString tags_text;        // likewise with "(без тега)"
    QString count_text;
    QString dups_text;        // empty without duplicate elements
    QString dups_tooltip;     // empty without duplicate elements
    std::optional<KolmoValueEditorSpec> spec;   // set when all occurrences with an editor share one
    QString frame_color;      // "#rrggbb", or empty
};

// The overview rows of the elements, sorted by group, then parameter name (code points). Rows
// built before over the same elements (`earlier`) lend the occurrence lists that are unchanged.
QList<OverviewRow> build_overview_rows(const QList<xml::ElementPtr>& elements, const QList<OverviewRow>& earlier = {});

// The row keys a change may alter: those of the Names its properties carry before it and after
// it, and of the Names it writes. A row whose properties were only renamed, all to one Name, is
// carried over under that Name with what it counted instead of being collected again.
class TouchedRows {
public:
    // A row that may have changed in any way.
    void add_name(const QString& name) { names_.insert(name); }
    // A property about to be changed or removed (null: one to be created) and the attributes it is
    // to be given: its Name now and the Name it gets.
    void add_change(const xml::ElementPtr& prop, const QList<xml::Attribute>& writes = {});
    // A property about to get the Name `new_name` and nothing else that the overview reads: its
    // Value at most trimmed, its Tag as it reads. A caller renaming many properties alike keeps a
    // slot per kind of property: a rename like the one before through it is not looked up again.
    struct RenameSlot {
        QString old_name;
        QString new_name;
        qsizetype entry = -1;
    };
    void add_rename(const xml::ElementPtr& prop, const QString& new_name, RenameSlot& slot);
    void add_rename(const xml::ElementPtr& prop, const QString& new_name) { add_rename(prop, new_name, last_); }
    QSet<ParamRowKey> keys() const;

    // A row that may be carried over: the one Name all its properties were renamed to, and those
    // properties in the order they were declared.
    struct RenamedRow {
        QString new_name;
        const std::vector<const xml::Element*>* properties;
    };
    // The rows whose only changes are renames of their one Name to one new Name, when nothing
    // else touched that row or the row it goes to; by row key.
    QHash<ParamRowKey, RenamedRow> renamed_rows() const;

private:
    struct Renamed {
        QString old_name;
        QString new_name;
        std::vector<const xml::Element*> properties;   // compared only, while the rows hold them
    };
    QSet<QString> names_;   // a plan of many elements names the same few again and again
    QHash<QString, qsizetype> renamed_index_;   // old Name -> its entry in renamed_
    std::vector<Renamed> renamed_;
    RenameSlot last_;
};

// The overview rows after a change of the touched rows only: `previous` was built over the same
// elements, its other rows are kept and the touched ones collected again. The same rows, colours
// and order as a fresh `build_overview_rows`.
QList<OverviewRow> update_overview_rows(const QList<OverviewRow>& previous, const QList<xml::ElementPtr>& elements,
                                        const TouchedRows& touched);

// The full list of a cell: "text — count" per line, sorted by _norm of the text. Worked out when
// a tooltip is shown: a row of 20,000 distinct values would otherwise cost its build dearly.
QString occurrences_tooltip(const TextCounts& counts, const QString& empty_label);
QString values_tooltip(const ParamRowData& data);   // display values, "(пустое значение)"
QString tags_tooltip(const ParamRowData& data);     // tags, "(без тега)"

inline const QStringList TAG_FRAME_PALETTE = {
    QStringLiteral("#ff5722"), QStringLiteral("#4caf50"), QStringLiteral("#2196f3"), QStringLiteral("#ff9800"),
    QStringLiteral("#9c27b0"), QStringLiteral("#009688"), QStringLiteral("#e91e63"), QStringLiteral("#8bc34a")};
inline const QString DUPLICATE_FRAME_COLOR = QStringLiteral("#ab8a72");
inline const QString FULL_DUPLICATE_FRAME_COLOR = QStringLiteral("#ef5350");

// What a row covers, apart from its name: the element keys of its occurrences (Guid, else
// "xml::" and the element's serial number), its stored values and its tags with their counts, each
// sorted. Lets a renamed parameter be found again.
struct RowSignature {
    QStringList element_keys;
    QList<QPair<QString, int>> values;
    QList<QPair<QString, int>> tags;
    bool operator==(const RowSignature&) const = default;
};
size_t qHash(const RowSignature& s, size_t seed = 0) noexcept;
RowSignature _params_row_signature(const ParamRowData& data);
// The texts with their counts, sorted by text (code points), then count: the signature's order.
QList<QPair<QString, int>> sorted_text_counts(const TextCounts& counts);

} // namespace kolmo

Q_DECLARE_METATYPE(kolmo::ParamRowDataPtr)
