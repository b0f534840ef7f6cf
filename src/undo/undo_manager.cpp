/*
 * Keeps a linear undo and redo history on two stacks, with a journal whose lines stay when a
 * command is discarded. A new step goes through _append_executed, which drops the redo branch,
 * writes the journal line, pushes and trims; undo and redo move a command between the stacks and
 * restamp its line. A command finds its line through _history_id. While is_executing_ is set,
 * nested execute, record, undo and redo calls return false; move_to is built on undo and redo and
 * so meets the same guard.
 */
#include "undo/undo_manager.h"

#include <QDateTime>

#include <algorithm>

namespace kolmo {

namespace {

// Sets the re-entry guard for one scope, clearing it on every way out.
class ExecutingGuard {
public:
    // Ignores the flag's old value, so callers test is_executing_ first: a nested guard would
    // clear the flag while the outer scope still runs.
    explicit ExecutingGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~ExecutingGuard() { flag_ = false; }
    ExecutingGuard(const ExecutingGuard&) = delete;
    ExecutingGuard& operator=(const ExecutingGuard&) = delete;

private:
    bool& flag_;
};

} // namespace

// A memory limit below 1 MB is raised to 1 MB. Widening to qint64 before multiplying matters from
// 2048 MB up, where the byte count no longer fits an int.
UndoManager::UndoManager(int max_history, int max_memory_mb, std::function<void()> on_change)
    : max_history_(max_history),
      max_memory_bytes_(qint64(std::max(1, max_memory_mb)) * 1024 * 1024),
      on_change_(std::move(on_change)) {}

UndoManager::~UndoManager() = default;

QString UndoManager::_now() {
    return QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

void UndoManager::_notify_changed() {
    if (!on_change_)
        return;
    try {
        on_change_();
    } catch (...) {
        // A failing refresh of the actions must not break the step that notified.
    }
}

qint64 UndoManager::_command_memory(const Command& command) {
    try {
        return std::max<qint64>(0, command.get_memory_size());
    } catch (...) {
        // Such a command adds nothing to the memory total but still takes a place under the count
        // limit.
        return 0;
    }
}

void UndoManager::_release_command(Command& command) {
    try {
        command.release_cache();
    } catch (...) {
        // The step is gone either way; the remaining discards go on.
    }
}

// Relies on an entry's id being its list index plus one: id 3 is read at index 2, without a
// search. The result points into journal_, so use it before another line is appended.
HistoryJournalEntry* UndoManager::_entry_for_command(const Command& command) {
    if (!command._history_id)
        return nullptr;
    const int id = *command._history_id;
    if (id < 1 || id > journal_.size() || journal_[id - 1].entry_id != id)
        return nullptr;
    return &journal_[id - 1];
}

const HistoryJournalEntry* UndoManager::entry_for_command(const Command& command) const {
    return const_cast<UndoManager*>(this)->_entry_for_command(command);
}

// A command that already has a line gets that line back, with its id and description unchanged; a
// second line would split its history.
HistoryJournalEntry& UndoManager::_register_command(Command& command, const QString& now) {
    if (auto* existing = _entry_for_command(command))
        return *existing;
    const int id = next_entry_id_++;
    command._history_id = id;
    QString description = command.get_description();
    if (description.isEmpty())
        description = QStringLiteral("Действие");
    journal_.append(HistoryJournalEntry{id, now, now, description, HISTORY_STATE_APPLIED, true, QString(),
                                        HISTORY_KIND_OPERATION});
    return journal_.last();
}

void UndoManager::_set_command_state(Command& command, const QString& state, bool reversible,
                                     const QString& reason) {
    auto* entry = _entry_for_command(command);
    if (!entry)
        return;
    entry->changed_at = _now();
    entry->state = state;
    entry->reversible = reversible;
    entry->reason = reason;
}

void UndoManager::_discard_commands(const QList<CommandPtr>& commands, const QString& reason) {
    // Looping over a separate list keeps the iteration intact if the caller's list changes while a
    // command lets go of its data.
    const QList<CommandPtr> copy = commands;
    for (const auto& command : copy) {
        _set_command_state(*command, HISTORY_STATE_UNAVAILABLE, false, reason);
        _release_command(*command);
    }
}

void UndoManager::_append_executed(const CommandPtr& command) {
    const QString now = _now();
    if (!redo_stack_.isEmpty()) {
        // The stack is emptied first, so it holds no commands whose data is already released.
        const QList<CommandPtr> abandoned = std::exchange(redo_stack_, {});
        _discard_commands(abandoned, HISTORY_REASON_NEW_BRANCH);
    }
    HistoryJournalEntry& entry = _register_command(*command, now);
    // The line may be a reused one, left undone or unavailable, so its state, reversibility and
    // reason are all set again.
    entry.changed_at = now;
    entry.state = HISTORY_STATE_APPLIED;
    entry.reversible = true;
    entry.reason.clear();
    undo_stack_.append(command);
    _trim_undo_stack();
    _notify_changed();
}

// Applies the count limit, then the memory limit, dropping the oldest steps first. With a 128 MB
// limit, steps of 60, 50 and 40 MB total 150; dropping the first leaves 90 and the loop stops. The
// newest step survives the memory limit even when it alone exceeds it, but a max_history of 0
// drops it too.
void UndoManager::_trim_undo_stack() {
    while (undo_stack_.size() > std::max(0, max_history_)) {
        CommandPtr oldest = undo_stack_.takeFirst();
        _discard_commands({oldest}, HISTORY_REASON_COUNT_LIMIT);
    }
    qint64 total = 0;
    for (const auto& command : std::as_const(undo_stack_))
        total += _command_memory(*command);
    while (total > max_memory_bytes_ && undo_stack_.size() > 1) {
        CommandPtr oldest = undo_stack_.takeFirst();
        // Measured before the discard, because releasing the command's data may change its size.
        total -= _command_memory(*oldest);
        _discard_commands({oldest}, HISTORY_REASON_MEMORY_LIMIT);
    }
}

// When execute returns false or throws, both stacks and the journal stay as they were, so the redo
// branch is still usable.
bool UndoManager::execute_command(const CommandPtr& command) {
    if (is_executing_ || !command)
        return false;
    ExecutingGuard guard(is_executing_);
    if (!command->execute())
        return false;
    _append_executed(command);
    return true;
}

bool UndoManager::record_executed_command(const CommandPtr& command) {
    if (is_executing_ || !command)
        return false;
    _append_executed(command);
    return true;
}

// Draws its id from the same counter as commands, which keeps ids and list positions in step. An
// empty description falls back to the state text.
void UndoManager::record_event(const QString& description, const QString& state) {
    const QString now = _now();
    const int id = next_entry_id_++;
    journal_.append(HistoryJournalEntry{id, now, now, description.isEmpty() ? state : description, state,
                                        false, QString(), HISTORY_KIND_EVENT});
}

bool UndoManager::undo() {
    if (undo_stack_.isEmpty() || is_executing_)
        return false;
    ExecutingGuard guard(is_executing_);
    CommandPtr command = undo_stack_.takeLast();
    bool done = false;
    try {
        done = command->undo();
    } catch (...) {
        // Back on top, so a step that failed to undo still counts as applied and can be tried
        // again.
        undo_stack_.append(command);
        throw;
    }
    if (!done) {
        undo_stack_.append(command);
        return false;
    }
    redo_stack_.append(command);
    _set_command_state(*command, HISTORY_STATE_UNDONE);
    // The guard is still set here, so a callback that calls undo or redo gets false.
    _notify_changed();
    return true;
}

bool UndoManager::redo() {
    if (redo_stack_.isEmpty() || is_executing_)
        return false;
    ExecutingGuard guard(is_executing_);
    CommandPtr command = redo_stack_.takeLast();
    bool done = false;
    try {
        // Redo runs the same execute as the first time, so a command has to be able to run again
        // after its undo.
        done = command->execute();
    } catch (...) {
        redo_stack_.append(command);
        throw;
    }
    if (!done) {
        redo_stack_.append(command);
        return false;
    }
    undo_stack_.append(command);
    _set_command_state(*command, HISTORY_STATE_REDONE);
    // Trimming weighs the undo stack alone, so a step coming back from redo adds its size again
    // and may push out the oldest ones.
    _trim_undo_stack();
    _notify_changed();
    return true;
}

QList<CommandPtr> UndoManager::available_branch() const {
    QList<CommandPtr> branch = undo_stack_;
    branch.reserve(undo_stack_.size() + redo_stack_.size());
    // The step undone last sits at the end of the redo stack, hence the reverse walk. Undoing 4
    // and then 3 of four steps leaves undo [1, 2] and redo [4, 3], giving 1, 2, 3, 4.
    for (auto it = redo_stack_.crbegin(); it != redo_stack_.crend(); ++it)
        branch.append(*it);
    return branch;
}

std::optional<int> UndoManager::target_position(std::optional<int> entry_id) const {
    if (!entry_id)
        return 0;
    const QList<CommandPtr> branch = available_branch();
    for (qsizetype i = 0; i < branch.size(); ++i)
        if (branch[i]->_history_id == entry_id)
            return int(i + 1);
    return std::nullopt;
}

MoveToResult UndoManager::move_to(std::optional<int> entry_id) {
    const std::optional<int> target = target_position(entry_id);
    if (!target)
        return {false, 0, MOVE_TO_UNREACHABLE};
    const qsizetype start = undo_stack_.size();
    if (*target == start)
        return {true, 0, QString()};

    int steps = 0;
    bool success = true;
    // At most one of the two loops has work to do, depending on which side of the target the
    // history stands.
    while (undo_stack_.size() > *target) {
        if (!undo()) {
            success = false;
            break;
        }
        ++steps;
    }
    while (success && undo_stack_.size() < *target) {
        if (!redo()) {
            success = false;
            break;
        }
        ++steps;
    }
    if (success)
        return {true, steps, QString()};

    // Walks back to the starting size. From 5 towards 2, with the undo failing at 3, two redos
    // return to 5, while the result still reports 2 steps.
    bool rolled_back = true;
    while (undo_stack_.size() > start) {
        if (!undo()) {
            rolled_back = false;
            break;
        }
    }
    while (rolled_back && undo_stack_.size() < start) {
        if (!redo()) {
            rolled_back = false;
            break;
        }
    }
    return {false, steps, rolled_back ? MOVE_TO_ROLLED_BACK : MOVE_TO_ROLLBACK_FAILED};
}

void UndoManager::clear(const QString& reason, bool reset_journal) {
    QList<CommandPtr> cached = undo_stack_;
    cached.append(redo_stack_);
    _discard_commands(cached, reason);
    undo_stack_.clear();
    redo_stack_.clear();
    if (reset_journal) {
        journal_.clear();
        // Restarting at 1 has to go together with emptying the journal, since lookup depends on id
        // and position matching.
        next_entry_id_ = 1;
    } else if (!cached.isEmpty()) {
        record_event(reason, HISTORY_STATE_CACHE_CLEARED);
    }
    _notify_changed();
}

} // namespace kolmo
