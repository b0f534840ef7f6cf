#pragma once
#include "app/checkpoint_pace.h"
#include "library/xml_element.h"
#include "params/computed_parameter_info.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

#include <optional>

// Which target a computed parameter writes, whether an element already holds it, and the
// bookkeeping of the elements a computed-parameter cycle works on.
namespace kolmo {

class ProgressSink;

// Two infos designate the same target when their keys are equal: every caption-mode info has one
// key; otherwise group (NO_GROUP_TITLE for a blank one), name, tag and the only-empty flag.
struct ComputedTargetKey {
    bool caption = false;
    QString group;
    QString name;
    QString tag;
    bool only_empty = false;
    bool operator==(const ComputedTargetKey&) const = default;
};
ComputedTargetKey _target_parameter_key(const ComputedParameterInfo& info);

// The Name the target is stored under: "group|name", or the bare name for NO_GROUP_TITLE.
QString _target_parameter_xml_name(const ComputedParameterInfo& info);

// Whether the first property stored under the target's Name holds a non-blank value. Goes by the
// name only, never by the tag; a caption is never filled.
bool _has_filled_target_value(const xml::ElementPtr& element, const ComputedParameterInfo& info);
// The same test for a target property name already worked out.
bool has_filled_named_value(const xml::ElementPtr& element, const QString& target_name);

// (valid, message) for one formula result: any result counts in parameter mode; a caption must be
// non-blank and a valid Windows name.
QPair<bool, QString> _validate_test_result(const std::optional<QString>& result, const QString& error,
                                           bool apply_to_caption);

// One element of a formula test: "skipped" (only-empty mode, target already filled; the formula is
// not evaluated), "success" or "error".
struct FormulaTestRow {
    xml::ElementPtr element;
    QString status;
    QString result;   // the result text of a success
    QString message;  // why it failed or was skipped
};
// The formula tried on each element in order. Before the elements `pace` picks (every tenth, and
// any that follows 50 ms without a look), `progress` (if any) is told the count reached and asked
// whether to stop; a stop ends the run there, so fewer rows than elements come back.
QList<FormulaTestRow> formula_test_rows(const QString& formula, const ComputedParameterInfo& info,
                                        const QList<xml::ElementPtr>& elements,
                                        ProgressSink* progress, CheckpointPace pace = CheckpointPace());

// What the tag catalogue and the metadata are built from: per source element its key and its
// properties' (Name, Tag) as stored, then the keys of the working set. Values are not part of it.
struct ParameterSourcesSignature {
    QList<QPair<QString, QList<QPair<QString, QString>>>> structure;
    QStringList remaining;
    bool operator==(const ParameterSourcesSignature&) const = default;
};
ParameterSourcesSignature _parameter_sources_signature(const QList<xml::ElementPtr>& all_elements,
                                                       const QList<xml::ElementPtr>& remaining);

// When a signature was taken: the trees' change count read first and the lists it was taken
// over. While both are as they were, the signature is what working it out again would give.
struct ParameterSourcesLook {
    quint64 changes = 0;
    QList<xml::ElementPtr> all_elements;
    QList<xml::ElementPtr> remaining;
    bool operator==(const ParameterSourcesLook&) const = default;
};

// `remaining` without the applied elements, matched by non-empty Guid or by identity.
QList<xml::ElementPtr> without_applied(const QList<xml::ElementPtr>& remaining, const QList<xml::ElementPtr>& applied);

} // namespace kolmo
