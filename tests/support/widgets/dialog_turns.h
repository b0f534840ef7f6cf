#pragma once
#include "support/widgets/message_box_answers.h"

#include <functional>

class QDialog;
class QWidget;

namespace kolmo::test {

// Shows the window and waits until it is the active one; a window that never becomes active ends
// the test.
void show_active(QWidget& window);

// Runs `turn` under the dialog's own event loop, as the window runs it, lets a few more turns go by
// and calls `after` before the loop ends (the dialog accepted). Message boxes are answered as
// answer_boxes answers them.
void run_in_dialog(QDialog& dialog, const std::function<void()>& turn, const std::function<void()>& after,
                   const std::function<QMessageBox::StandardButton(const SeenBox&)>& answer = {});

} // namespace kolmo::test
