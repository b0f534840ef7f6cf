#pragma once
#include "library/xml_element.h"
#include "params/value_editor_spec.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// What the computed-parameter dialog knows of its elements' parameters: the catalogue of tags a
// formula can refer to, with availability counts, and the groups, names and tags that suggest the
// target parameter. Both are read straight from the elements' <Properties>; nothing is changed.
namespace kolmo {

// An element inside the dialog: its Guid, or "id:" and its never-reused serial number.
QString computed_element_key(const xml::ElementPtr& element);

// A property name split at its first "|": both parts trimmed; no "|" gives an empty group.
struct SplitParamName {
    QString group;
    QString name;
};
SplitParamName split_xml_name(QStringView raw_name);

// One distinct (group, display name, tag) met in the elements; the first property met fills it.
struct ComputedTagEntry {
    QString tag;            // semantic tag, never empty
    QString group;          // empty when the name has no group part
    QString raw_name;       // the whole trimmed Name
    QString display_name;   // name part, else the raw name, else the tag
    QString tag_definition; // the whole trimmed Tag
    std::optional<KolmoValueEditorSpec> editor_spec;
    int total_count = 0;     // distinct element keys of the source set carrying it
    int remaining_count = 0; // of those, keys of the working set
    bool operator==(const ComputedTagEntry&) const = default;
};

// The catalogue in order of first appearance, the caption pseudo-entry last unless a real
// property already gave its key. One pass over the properties; each distinct tag text is parsed once.
QList<ComputedTagEntry> _collect_available_tags(const QList<xml::ElementPtr>& all_elements,
                                                const QList<xml::ElementPtr>& remaining_elements);

// The existing parameters of the source set, as exact trimmed texts.
struct ComputedParameterMetadata {
    QSet<QString> groups;    // always holds NO_GROUP_TITLE
    QSet<QString> all_names;
    QSet<QString> all_tags;
    QHash<QString, QSet<QString>> group_to_names;
    QHash<QString, QSet<QString>> group_to_tags;
    QHash<QString, QHash<QString, QSet<QString>>> group_param_to_tags;
    QHash<QString, QHash<QString, QHash<QString, int>>> group_param_tag_counts; // properties, not elements
    QHash<QString, QSet<QString>> param_to_tags;
};
ComputedParameterMetadata _collect_parameter_metadata(const QList<xml::ElementPtr>& all_elements);

// Both in one pass over the properties, as the dialog builds them.
struct ComputedParameterSources {
    QList<ComputedTagEntry> tags;
    ComputedParameterMetadata metadata;
};
ComputedParameterSources collect_parameter_sources(const QList<xml::ElementPtr>& all_elements,
                                                   const QList<xml::ElementPtr>& remaining_elements);

// The members of a set in code-point order: the fixed order in which lookups walk a set.
QStringList sorted_codepoint(const QSet<QString>& values);

// The member equal to `value` after trimming and case folding, as stored; nothing for a blank
// value or no match. Members are tried in order.
std::optional<QString> _canonical_combo_value(const std::optional<QString>& value, const QStringList& choices);

// The most frequent tag of a parameter; among equal counts the first by case-folded code points.
// `tags` must not be empty.
QString _preferred_parameter_tag(const QHash<QString, int>& counts, const QSet<QString>& tags);

// Suggestions as an editable combo first shows them: trimmed, blanks dropped, code-point order,
// entries that trim equal kept apart.
QStringList setup_combo_suggestions(const QStringList& items);
// Suggestions as a refill shows them: trimmed, blanks and repeats dropped, case-folded order.
QStringList refill_combo_suggestions(const QStringList& values);

// Whether a plain fragment inserted right after `before` gets one space in front: not after white
// space nor after one of "([,+-*/".
bool fragment_needs_space(QChar before);

} // namespace kolmo
