/*
 * Answers an action's prompts and message boxes from one shared queue and returns what they
 * showed. Windows draw on the queue in the order they open, but the two kinds differ: a prompt
 * uses up whatever stands first, a box only a Button answer.
 */
#include "support/widgets/scripted_answers.h"

#include "support/widgets/modal_driver.h"

#include <QInputDialog>
#include <QPushButton>

namespace kolmo::test {

QList<SeenModal> answer_modals(const std::function<void()>& action, QList<ScriptedAnswer> answers) {
    QList<SeenModal> seen;
    drive_modals(action, [&](QWidget* modal) {
        if (auto* prompt = qobject_cast<QInputDialog*>(modal)) {
            seen.append({QStringLiteral("prompt"), prompt->windowTitle(), prompt->labelText(), prompt->textValue(), QMessageBox::NoButton, {}});
            // With press(Yes), typed("a") in the queue, a first prompt takes press(Yes) and is
            // rejected, as that is no text; the second prompt gets "a".
            const ScriptedAnswer a = answers.isEmpty() ? ScriptedAnswer::cancel() : answers.takeFirst();
            if (a.kind == ScriptedAnswer::Kind::Text) {
                prompt->setTextValue(a.text);
                prompt->accept();
            } else {
                prompt->reject();
            }
            return;
        }
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            SeenModal s{QStringLiteral("box"), box->windowTitle(), box->text(), QString(), QMessageBox::NoButton, box->standardButtons()};
            if (QPushButton* d = box->defaultButton())
                s.default_button = box->standardButton(d);
            seen.append(s);
            QMessageBox::StandardButton b = s.default_button != QMessageBox::NoButton ? s.default_button : QMessageBox::Ok;
            // A Text or Cancel answer at the front stays there for the next prompt, and the box
            // takes its default button, or Ok when it has none.
            if (!answers.isEmpty() && answers.first().kind == ScriptedAnswer::Kind::Button)
                b = answers.takeFirst().button;
            // A box without the button b is still closed, with b as its result code.
            if (QAbstractButton* button = box->button(b))
                button->click();
            else
                box->done(b);
        }
    });
    return seen;
}

} // namespace kolmo::test
