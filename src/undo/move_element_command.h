#pragma once
#include "library/xml_element.h"
#include "undo/command.h"

#include <QString>

namespace kolmo {

class UndoContext;

// Moves an element or a folder (with its subtree) between two logical parents of one library: a
// folder's <Item> or the library's <Body>. Both directions append it last in the parent's container.
class MoveElementCommand : public Command {
public:
    MoveElementCommand(UndoContext* context, xml::ElementPtr element, xml::ElementPtr old_parent,
                       xml::ElementPtr new_parent, QString element_type);

    bool execute() override { return _move_to(new_parent_); }
    bool undo() override { return _move_to(old_parent_); }
    QString get_description() const override;
    void release_cache() override;
    // A move changes no parameter of any element, either way.
    ParamIndexUpdate index_update(bool) const override { return ParamIndexUpdate::keep(); }
    std::optional<ElementMove> element_move(bool undone) const override;

    const xml::ElementPtr& element() const { return element_; }
    const QString& element_type() const { return element_type_; }

private:
    bool _move_to(const xml::ElementPtr& parent);

    UndoContext* context_;
    xml::ElementPtr element_;
    xml::ElementPtr old_parent_;
    xml::ElementPtr new_parent_;
    QString element_type_;
    QString element_caption_;
};

} // namespace kolmo
