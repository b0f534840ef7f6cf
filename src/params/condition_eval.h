#pragma once
#include "app/filter_condition.h"
#include "library/xml_element.h"
#include "params/param_index.h"

#include <QHash>
#include <QList>

namespace kolmo {

// GUIDs of the elements that satisfy the conditions, answered from the index alone: all of them
// (use_and_logic) or any one. The result is a new set; the index is only read, never extended.
// Unknown parameters, tags and operator codes give the operator table's results, never an error.
GuidSet filter_guids_by_conditions(const ParamIndex& index, const QList<FilterCondition>& conditions,
                                   bool use_and_logic = true);

// The elements of guid_to_element for the matching GUIDs, one per GUID, in the order of
// all_items (GUIDs not met there follow in GUID order); GUIDs without an element are skipped.
QList<xml::ElementPtr> get_elements_matching_conditions(const ParamIndex& index,
                                                        const QList<xml::ElementPtr>& all_items,
                                                        const QHash<QString, xml::ElementPtr>& guid_to_element,
                                                        const QList<FilterCondition>& conditions,
                                                        bool use_and_logic = true);

} // namespace kolmo
