/*
 * Answers the message boxes an action opens by clicking their own buttons through drive_modals,
 * and returns what they showed in the order they were met. A box is recorded before its answer is
 * asked for. Modal windows of another kind are passed over and left open.
 */
#include "support/widgets/message_box_answers.h"

#include "support/widgets/modal_driver.h"

#include <QAbstractButton>
#include <QPushButton>

namespace kolmo::test {

QList<SeenBox> answer_boxes(const std::function<void()>& action,
                            const std::function<QMessageBox::StandardButton(const SeenBox&)>& answer) {
    QList<SeenBox> seen;
    drive_modals(action, [&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            return;
        SeenBox s;
        s.title = box->windowTitle();
        s.text = box->text();
        s.icon = box->icon();
        s.buttons = box->standardButtons();
        s.default_button = box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton;
        s.text_format = box->textFormat();
        seen.append(s);
        const QMessageBox::StandardButton chosen = answer ? answer(s) : QMessageBox::NoButton;
        // button() gives null for a standard button the box does not have, so such an answer falls
        // back as NoButton does.
        QAbstractButton* button = chosen != QMessageBox::NoButton ? box->button(chosen) : nullptr;
        if (!button)
            button = box->defaultButton() ? box->defaultButton() : box->escapeButton();
        // With neither a default nor an escape button there is nothing to click; reject() still
        // ends the box's exec().
        if (button)
            button->click();
        else
            box->reject();
    });
    return seen;
}

} // namespace kolmo::test
