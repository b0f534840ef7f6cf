#pragma once
#include "planning/bulk_overview_rows.h"

#include <QList>

namespace kolmo {

class LibraryWorkspace;

// Whether every occurrence still stands in a loaded library: its <Property> under its element's
// <Properties>, the element under one of the workspace's <Body>s. A view that keeps nodes may hold
// some no longer there: an undo or a redo puts new <Properties> in place of the old, a deletion
// takes the element out. An edit of those would change nothing the library holds.
bool entries_in_document(const LibraryWorkspace& workspace, const QList<BulkEntry>& entries);

// An element as a plan found it, with the <Properties> node it planned over (null: none yet).
struct PlannedElement {
    xml::ElementPtr element;
    xml::ElementPtr properties;
};
// Whether each element still stands in a loaded library and holds that very <Properties> node: an
// undo or a redo puts new ones in place, a deletion takes the element out. A plan over either
// would write into nodes the library no longer holds.
bool planned_elements_in_document(const LibraryWorkspace& workspace, const QList<PlannedElement>& planned);
template <class Plan>
QList<PlannedElement> planned_elements_of(const QList<Plan>& plans, xml::ElementPtr Plan::*properties) {
    QList<PlannedElement> planned;
    planned.reserve(plans.size());
    for (const Plan& plan : plans)
        planned.append({plan.elem, plan.*properties});
    return planned;
}

// The <Property> that stands now where the occurrence's did in its element: the same Name, after as
// many of that Name; null when there is none.
xml::ElementPtr property_standing_for(const BulkEntry& entry);

} // namespace kolmo
