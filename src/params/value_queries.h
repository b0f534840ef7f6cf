#pragma once
#include "library/xml_element.h"
#include "params/param_index.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace kolmo {

using ParamTagPair = std::pair<QString, QString>;   // (full name, tag text)

// Every (full name, tag text) the index holds, in the index's insertion order; pairs whose
// elements have all gone are listed too.
QList<ParamTagPair> collect_all_params_with_tags(const ParamIndex& index);

// The distinct pairs the elements carry (looked up by their Guid), sorted by full name, then tag
// text, by code points.
QList<ParamTagPair> collect_params_with_tags_from_elements_fast(const ParamIndex& index,
                                                                const QList<xml::ElementPtr>& elements);

// The distinct values of a parameter as the user sees them: under one tag text (shown through
// it), or under every tag text with the same tag key when semantic_tag is set, or under all tags
// (as stored); restricted to the given elements when there are any. The semantic branch sorts by
// normalised form, the others by the texts themselves (code points).
QStringList collect_values_for_param(const ParamIndex& index, const QString& param_name,
                                     const QList<xml::ElementPtr>& filtered_elements = {},
                                     const std::optional<QString>& tag = std::nullopt, bool semantic_tag = false);

} // namespace kolmo
