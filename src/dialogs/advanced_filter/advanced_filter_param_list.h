#pragma once
#include "params/value_queries.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QStringList>

class QObject;
class QStandardItemModel;

// The condition rows' parameter lists: display pairs for the tag mode, flat labels with their
// label → pair map, and the grouped list model (bold headers, indented parameter rows).
namespace kolmo {

// Merged: one pair per (full name, case-folded semantic tag), written as the first pair of the key
// spells its semantic tag. Both ways: distinct and in code-point order of (full name, tag).
QList<ParamTagPair> _display_pairs_for_current_tag_mode(const QList<ParamTagPair>& pairs, bool merged);

struct ParamLabels {
    QStringList labels;                         // distinct, by _norm in code-point order
    QHash<QString, ParamTagPair> mapping;       // label -> the last pair that gives it
};
ParamLabels _labels_from_pairs(const QList<ParamTagPair>& pairs);

// The group (before the first "|", else NO_GROUP_TITLE) and the parameter name of a full name.
std::pair<QString, QString> split_param_full_name(const QString& full_name);

// A new one-column model with `parent` as its Qt parent; header rows carry folder_icon.
QStandardItemModel* _make_grouped_param_model(const QList<ParamTagPair>& pairs, QObject* parent,
                                              const QIcon& folder_icon);

} // namespace kolmo
