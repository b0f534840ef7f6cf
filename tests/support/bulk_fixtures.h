#pragma once
#include "library/xml_element.h"
#include "planning/bulk_parameter_ops.h"

#include <QList>
#include <QString>

namespace kolmo::test {

// An item's properties with their attributes in stored order: "Name=a,Value=1 | Name=b";
// "(нет Properties)" without a <Properties> child.
QString render_properties(const xml::ElementPtr& item);

// `n` refused elements "Э0 (g0)", "Э1 (g1)", … each with the reason "причина".
QList<ElementConflict> numbered_conflicts(int n);

} // namespace kolmo::test
