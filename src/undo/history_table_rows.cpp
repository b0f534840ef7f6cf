/*
 * Builds the change-history table by joining two lists from the undo manager: the journal, which
 * gives the rows, and the branch of steps still in the cache, which gives positions and memory.
 * They meet at the history id. An entry without a step in the branch still gets a row, marked as
 * unreachable.
 */
#include "undo/history_table_rows.h"

#include <QHash>

namespace kolmo {

namespace {

constexpr double MEGABYTE = 1048576.0;

// A position is the number of steps applied in that state. With current 3, position 1 reads as 2
// steps to undo and position 5 as 2 to redo.
QString position_text(int position, int current) {
    if (position == current)
        return QStringLiteral("Текущее состояние");
    if (position < current)
        return QStringLiteral("Доступно: отменить ") + QString::number(current - position) + QStringLiteral(" шаг(а)");
    return QStringLiteral("Доступно: повторить ") + QString::number(position - current) + QStringLiteral(" шаг(а)");
}

} // namespace

QString history_memory_text(qint64 bytes) {
    // QString::number ignores the locale: the separator stays a point.
    if (bytes >= qint64(MEGABYTE))
        return QString::number(double(bytes) / MEGABYTE, 'f', 2) + QStringLiteral(" МБ");
    return QString::number(double(bytes) / 1024.0, 'f', 1) + QStringLiteral(" КБ");
}

HistoryTable history_table(const UndoManager& manager) {
    const QList<CommandPtr> branch = manager.available_branch();
    struct Reachable {
        int position;
        qint64 memory;
    };
    QHash<int, Reachable> by_id;
    qint64 total_memory = 0;
    for (qsizetype i = 0; i < branch.size(); ++i) {
        const qint64 memory = UndoManager::_command_memory(*branch[i]);
        total_memory += memory;
        // A step without an id still counts towards the total but has no row to match. If an id
        // repeats, the first step keeps it.
        if (const std::optional<int> id = branch[i]->history_id(); id && !by_id.contains(*id))
            by_id.insert(*id, {int(i + 1), memory});
    }
    // Compared with i + 1 from above, which relies on the branch listing the applied steps before
    // the undone ones.
    const int current = int(manager.undo_stack().size());

    HistoryTable table;
    const QList<HistoryJournalEntry>& journal = manager.journal();
    table.rows.reserve(journal.size() + 1);
    table.rows.append({{QStringLiteral("0"), position_text(0, current), QString(),
                        QStringLiteral("Начало доступного обратимого кэша"), QStringLiteral("—")},
                       0, 0, true});
    // With nothing applied the base row is the current one.
    if (current == 0)
        table.current_row = 0;

    for (const HistoryJournalEntry& entry : journal) {
        HistoryTableRow row;
        row.jump_value = entry.entry_id;
        row.entry_id = entry.entry_id;
        QString state;
        QString memory;
        if (const auto it = by_id.constFind(entry.entry_id); it != by_id.constEnd()) {
            state = position_text(it->position, current);
            memory = history_memory_text(it->memory);
            // Read before the row is appended, so the size is this row's index. If no entry
            // matches the current position, current_row stays unset.
            if (it->position == current)
                table.current_row = int(table.rows.size());
        } else {
            row.reachable = false;
            state = entry.reason.isEmpty() ? entry.state : entry.state + QStringLiteral(" — ") + entry.reason;
            memory = QStringLiteral("удалён");
        }
        row.cells = {QString::number(entry.entry_id), state, entry.changed_at, entry.description, memory};
        table.rows.append(std::move(row));
    }

    // The number of reachable steps is the size of the branch, so the base row is not counted.
    table.summary = QStringLiteral("Записей в журнале: ") + QString::number(journal.size()) +
                    QStringLiteral(" · доступно для перехода: ") + QString::number(branch.size()) +
                    QStringLiteral(" · обратимый кэш: ") + history_memory_text(total_memory);
    return table;
}

} // namespace kolmo
