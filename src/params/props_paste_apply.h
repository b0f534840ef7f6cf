#pragma once
#include "library/xml_element.h"
#include "params/props_paste_plan.h"

#include <QList>

namespace kolmo {

// Carries out one target's planned operations on its <Properties> node, in order. The records of
// an operation take the place of the first property of that name (the others of that name go),
// or are appended when there is none; every other child keeps its place. An empty Tag is left out.
void _apply_props_paste_operations(xml::Element& props_node, const QList<PropsPasteOperation>& operations);

} // namespace kolmo
