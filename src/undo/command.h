#pragma once
#include <QString>

#include <memory>
#include <optional>

namespace kolmo {

class UndoManager;

// One undoable step: applies and reverses its own change. The undo manager holds steps by shared
// pointer, so a caller may keep its own reference (to read last_error after a refused step).
class Command {
public:
    Command() = default;
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;
    virtual ~Command() = default;

    // True when the change is in place; false when it did not take place.
    virtual bool execute() = 0;
    virtual bool undo() = 0;
    virtual QString get_description() const { return QStringLiteral("Действие"); }
    // The step has left the reversible cache for good: drop heavy data and element references.
    virtual void release_cache() {}
    // Bytes the step keeps for undo and redo; steps that keep nothing heavy count as 0.
    virtual qint64 get_memory_size() const { return 0; }
    // Why the last execute or undo returned false; empty when the command gives no reason.
    virtual QString last_error() const { return {}; }

    // Id of the step's journal line; only the manager assigns it.
    std::optional<int> history_id() const { return _history_id; }

private:
    friend class UndoManager;
    std::optional<int> _history_id;
};

using CommandPtr = std::shared_ptr<Command>;

} // namespace kolmo
