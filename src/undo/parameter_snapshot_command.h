#pragma once
#include "library/xml_element.h"
#include "undo/command.h"
#include "undo/properties_snapshot.h"

#include <QList>
#include <QString>

#include <optional>

namespace kolmo {

class UndoContext;

// One element of a parameter step: the live <Item> and its properties before and after the edit.
struct ParameterSnapshotChange {
    xml::ElementPtr element;
    PropertiesSnapshot before;
    PropertiesSnapshot after;
};

// The undo step of every parameter edit: puts the before or after <Properties> of all its elements in
// place, all or nothing, and re-indexes them. An after state held rather than copied (see
// PropertiesSnapshot::held) is the node in the tree: the undo keeps the very node it takes out, and
// the redo puts that node back.
class ParameterSnapshotCommand : public Command {
public:
    ParameterSnapshotCommand(UndoContext* context, QList<ParameterSnapshotChange> changes,
                             const QString& description = QString());

    static PropertiesSnapshot capture(const xml::Element& element);
    // Whether capture(element) would give `snapshot`, without copying anything.
    static bool holds(const xml::Element& element, const PropertiesSnapshot& snapshot);
    // A held snapshot of the element's properties unless capture(element) would give `snapshot`;
    // nothing is copied.
    static std::optional<PropertiesSnapshot> hold_if_changed(const xml::Element& element,
                                                             const PropertiesSnapshot& snapshot);
    // Puts the snapshot in place of the element's first <Properties>; any later <Properties> stay.
    // The snapshot is parsed first, so a damaged one throws with the element unchanged.
    static void _replace_properties(xml::Element& element, const PropertiesSnapshot& snapshot);

    bool execute() override { return _apply(State::After); }
    bool undo() override { return _apply(State::Before); }
    QString get_description() const override { return description_; }
    qint64 get_memory_size() const override;
    void release_cache() override;

    QList<xml::ElementPtr> touched_elements() const override;
    bool changes_structure() const override { return false; }

    const QList<ParameterSnapshotChange>& changes() const { return changes_; }

private:
    enum class State { Before, After };
    bool _apply(State state_name);
    // `at`: where the element's first Properties is now (-1: it has none).
    static void _put_properties(xml::Element& element, qsizetype at, const xml::ElementPtr& parsed, int child_index);
    QList<xml::ElementPtr> elements() const;

    UndoContext* context_;
    QList<ParameterSnapshotChange> changes_;
    QString description_;
    // The snapshots never change, so their sum is taken once; the history asks at every step.
    mutable qint64 memory_size_ = -1;
};

} // namespace kolmo
