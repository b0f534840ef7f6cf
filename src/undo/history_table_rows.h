#pragma once
#include "undo/undo_manager.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kolmo {

// One row of the change-history table: the five cell texts and the jump value every cell carries
// (0 for the state before the reversible cache, else the journal entry's id).
struct HistoryTableRow {
    QStringList cells;        // "№", "Состояние", "Время", "Операция", "Кэш"
    int jump_value = 0;
    int entry_id = 0;         // 0 for the base row
    bool reachable = true;    // false: the step left the cache, or the line is an event (shown grey)
};

struct HistoryTable {
    QList<HistoryTableRow> rows;      // the base row, then one per journal entry in order
    std::optional<int> current_row;   // the row of the state the libraries are in, when listed
    QString summary;
};

// The whole table as the undo manager stands now; reads the branch once and changes nothing.
HistoryTable history_table(const UndoManager& manager);

// Bytes a step keeps, as the table's "Кэш" column shows them: kilobytes with one decimal below
// one megabyte, megabytes with two decimals from there on; always with a decimal point.
QString history_memory_text(qint64 bytes);

} // namespace kolmo
