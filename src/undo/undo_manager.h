#pragma once
#include "undo/command.h"
#include "undo/history_journal_entry.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace kolmo {

// Outcome of a jump through the history.
struct MoveToResult {
    bool success = false;
    int steps = 0;        // successful forward steps, also when the jump failed
    QString message;
};

inline const QString MOVE_TO_UNREACHABLE = QStringLiteral("Выбранное состояние уже отсутствует в обратимом кэше");
inline const QString MOVE_TO_ROLLED_BACK = QStringLiteral("Переход прерван; исходное состояние восстановлено");
inline const QString MOVE_TO_ROLLBACK_FAILED =
    QStringLiteral("Переход прерван, аварийное восстановление завершилось с ошибкой");

// The reversible cache of the running program (undo and redo stacks of commands, bounded by a count
// and a memory limit) and the journal of every step and system event beside it.
class UndoManager {
public:
    explicit UndoManager(int max_history = 50, int max_memory_mb = 128, std::function<void()> on_change = {});
    UndoManager(const UndoManager&) = delete;
    UndoManager& operator=(const UndoManager&) = delete;
    ~UndoManager();

    // Runs the command and records it when it returned true. Errors of execute pass on.
    bool execute_command(const CommandPtr& command);
    // Records a command whose change the caller has already performed.
    bool record_executed_command(const CommandPtr& command);

    void record_event(const QString& description, const QString& state = HISTORY_STATE_SYSTEM_EVENT);
    bool undo();
    bool redo();
    bool can_undo() const { return !undo_stack_.isEmpty(); }
    bool can_redo() const { return !redo_stack_.isEmpty(); }
    // Applied steps oldest first, then the undone ones in the order redo would apply them.
    QList<CommandPtr> available_branch() const;
    // Number of applied steps in the state after the journal line; absent id gives 0, a line with
    // no command in the branch gives nothing.
    std::optional<int> target_position(std::optional<int> entry_id) const;
    MoveToResult move_to(std::optional<int> entry_id);
    void clear(const QString& reason = HISTORY_REASON_CLEARED, bool reset_journal = false);

    const QList<CommandPtr>& undo_stack() const { return undo_stack_; }
    const QList<CommandPtr>& redo_stack() const { return redo_stack_; }
    const QList<HistoryJournalEntry>& journal() const { return journal_; }
    int max_history() const { return max_history_; }
    qint64 max_memory_bytes() const { return max_memory_bytes_; }
    bool is_executing() const { return is_executing_; }

    // Replaces the change callback; its owner sets it once its handler can run.
    void set_on_change(std::function<void()> on_change) { on_change_ = std::move(on_change); }

    const HistoryJournalEntry* entry_for_command(const Command& command) const;
    // Size of a step as the memory limit sees it: never negative, 0 when the command cannot tell.
    static qint64 _command_memory(const Command& command);
    static QString _now();

private:
    HistoryJournalEntry* _entry_for_command(const Command& command);
    HistoryJournalEntry& _register_command(Command& command, const QString& now);
    void _set_command_state(Command& command, const QString& state, bool reversible = true,
                            const QString& reason = QString());
    void _discard_commands(const QList<CommandPtr>& commands, const QString& reason);
    static void _release_command(Command& command);
    void _append_executed(const CommandPtr& command);
    void _trim_undo_stack();
    void _notify_changed();

    QList<CommandPtr> undo_stack_;
    QList<CommandPtr> redo_stack_;
    QList<HistoryJournalEntry> journal_;   // entry ids run 1, 2, 3 … in list order
    int next_entry_id_ = 1;
    int max_history_;
    qint64 max_memory_bytes_;
    std::function<void()> on_change_;
    bool is_executing_ = false;
};

} // namespace kolmo
