/*
 * Carries out one recorded move and describes it for display. Undo and redo share a single path,
 * _move_to, and differ only in the parent they hand it, so the context does the actual XML work in
 * both directions. Once release_cache has dropped the context and elements, every further move is
 * refused.
 */
#include "undo/move_element_command.h"

#include "app/constants.h"
#include "app/text.h"
#include "undo/undo_context.h"

namespace kolmo {

MoveElementCommand::MoveElementCommand(UndoContext* context, xml::ElementPtr element, xml::ElementPtr old_parent,
                                       xml::ElementPtr new_parent, QString element_type)
    : context_(context),
      element_(std::move(element)),
      old_parent_(std::move(old_parent)),
      new_parent_(std::move(new_parent)),
      element_type_(std::move(element_type)),
      element_caption_(element_ ? strip(element_->get(CAPTION_TAG)) : QString()) {}

bool MoveElementCommand::_move_to(const xml::ElementPtr& parent) {
    // Covers a released step and a command built with a null element or parent.
    if (!context_ || !element_ || !parent)
        return refuse(STEP_RELEASED);
    clear_error();
    const bool moved = element_type_ == QLatin1String("folder") ? context_->_move_folder_xml(element_, parent)
                                                                 : context_->_move_item_xml(element_, parent);
    return moved || refuse(QStringLiteral("Перенос невозможен: элемент уже не на прежнем месте"));
}

QString MoveElementCommand::get_description() const {
    // The caption was copied at construction, so this works after release_cache; without one, type
    // "folder" shows as "<folder>".
    const QString caption = element_caption_.isEmpty() ? QLatin1Char('<') + element_type_ + QLatin1Char('>')
                                                       : element_caption_;
    return QStringLiteral("Перенос ") + element_type_ + QStringLiteral(": ") + caption;
}

std::optional<ElementMove> MoveElementCommand::element_move(bool undone) const {
    if (!element_ || !old_parent_ || !new_parent_)
        return std::nullopt;
    return undone ? ElementMove{element_, new_parent_, old_parent_} : ElementMove{element_, old_parent_, new_parent_};
}

void MoveElementCommand::release_cache() {
    context_ = nullptr;
    element_.reset();
    old_parent_.reset();
    new_parent_.reset();
}

} // namespace kolmo
