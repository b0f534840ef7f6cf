/*
 * Shows the save's title and text in a plain-text box, its icon chosen by result.warning.
 */
#include "dialogs/save_result_box.h"

#include "dialogs/plain_message_box.h"

namespace kolmo {

void show_save_result(QWidget* parent, const SaveResult& result) {
    plain_box::show(parent, result.warning ? QMessageBox::Warning : QMessageBox::Information, result.title, result.text);
}

} // namespace kolmo
