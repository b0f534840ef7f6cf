/*
 * Swaps an element's caption attribute between two stored strings: execute and undo share one
 * setter and differ in the string they pass. Once release_cache has dropped the element pointer,
 * the setter refuses instead of writing.
 */
#include "undo/rename_element_command.h"

#include "app/constants.h"

namespace kolmo {

RenameElementCommand::RenameElementCommand(UndoContext* /*context*/, xml::ElementPtr element, QString old_caption,
                                           QString new_caption, QString element_type)
    : element_(std::move(element)),
      old_caption_(std::move(old_caption)),
      new_caption_(std::move(new_caption)),
      element_type_(std::move(element_type)) {}

bool RenameElementCommand::_set(const QString& caption) {
    // Only a released step has no element, and the manager never runs one.
    if (!element_)
        return refuse(STEP_RELEASED);
    clear_error();
    element_->set(CAPTION_TAG, caption);
    return true;
}

// Built from the stored strings alone, so it still works after the element is released.
QString RenameElementCommand::get_description() const {
    return QStringLiteral("Переименование ") + element_type_ + QStringLiteral(": ") + old_caption_ +
           QStringLiteral(" → ") + new_caption_;
}

} // namespace kolmo
