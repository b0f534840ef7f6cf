#pragma once
#include "library/xml_element.h"
#include "tables/param_import.h"

#include <QList>
#include <QString>

namespace kolmo::test {

// Two small libraries for the verbs that meet their targets leaving: "Lib" (f1 holding e1, whose
// nodes leave) and "Other" (g1 holding o1, which stays, and the empty g2). Both elements hold
// "Г|Высота" (tagged H) and "Г|Ширина".
extern const QString TWO_LIBRARIES_LIB;
extern const QString TWO_LIBRARIES_OTHER;

// The XLSX import's plan that sets "Г|Высота" of each element to `value`, in that order.
tables::ImportPlan height_import_plan(const QList<xml::ElementPtr>& elements, const QString& value);

} // namespace kolmo::test
