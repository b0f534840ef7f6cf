#pragma once
#include "library/xml_element.h"

#include <QList>
#include <QString>

#include <optional>

namespace kolmo {

// The computed-parameter dialog's settings as one record: the target, the formula and the modes.
// The texts are trimmed and not checked; whoever applies them does that.
struct ComputedParameterInfo {
    QString group;           // never empty: NO_GROUP_TITLE for a blank field
    QString name;
    QString tag;             // the whole tag text, editor description included
    QString formula;
    bool apply_to_caption = false;
    bool only_empty_values = false; // never true together with apply_to_caption
    std::optional<QList<xml::ElementPtr>> target_elements; // the elements to write; nothing: the filtered ones
};

// What the editor did with a hand-over: whether it wrote, and which targets it reached (all of
// them unless the user stopped it part-way).
struct ComputedApplyOutcome {
    bool applied = false;
    QList<xml::ElementPtr> reached;
};

} // namespace kolmo
