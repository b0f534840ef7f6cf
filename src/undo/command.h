#pragma once
#include "library/xml_element.h"
#include "undo/element_move.h"
#include "undo/param_index_update.h"

#include <QList>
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
    virtual QString last_error() const { return last_error_; }
    // The elements whose contents the step changes, for the views to show; none when it changes
    // only where elements sit.
    virtual QList<xml::ElementPtr> touched_elements() const { return {}; }
    // Whether the step adds, removes, moves or renames elements, so the element tree needs rebuilding.
    virtual bool changes_structure() const { return true; }
    // What the last execute (undone false) or undo (true) did to the parameters the parameter
    // index files, for the rebuild after a structural step.
    virtual ParamIndexUpdate index_update(bool undone) const {
        (void)undone;
        return ParamIndexUpdate::rebuild();
    }
    // The one move the last execute (undone false) or undo (true) made, when moving one element to
    // another parent is all it did; none when the views must be rebuilt.
    virtual std::optional<ElementMove> element_move(bool undone) const {
        (void)undone;
        return std::nullopt;
    }

    // Id of the step's journal line; only the manager assigns it.
    std::optional<int> history_id() const { return _history_id; }

protected:
    // Keeps the reason of a refusal; returns false for the caller to hand on.
    bool refuse(QString reason) {
        last_error_ = std::move(reason);
        return false;
    }
    void clear_error() { last_error_.clear(); }

private:
    friend class UndoManager;
    QString last_error_;
    std::optional<int> _history_id;
};

using CommandPtr = std::shared_ptr<Command>;

// The refusal of a step whose data went with the reversible cache.
inline const QString STEP_RELEASED = QStringLiteral("Шаг истории больше не хранит своих данных");

} // namespace kolmo
