#pragma once
#include <QStringList>

namespace kolmo {
class ParamEntriesTableModel;
}

namespace kolmo::test {

// The bulk-edit entries model as the table reads it: each row's cells with their tooltips, its
// duplicate level and note, and last the common editor's kind.
QStringList entries_model_seen(const ParamEntriesTableModel& m);

} // namespace kolmo::test
