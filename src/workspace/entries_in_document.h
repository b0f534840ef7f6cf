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

// The <Property> that stands now where the occurrence's did in its element: the same Name, after as
// many of that Name; null when there is none.
xml::ElementPtr property_standing_for(const BulkEntry& entry);

} // namespace kolmo
