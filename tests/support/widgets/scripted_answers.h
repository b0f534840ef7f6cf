#pragma once
#include <QList>
#include <QMessageBox>
#include <QString>

#include <functional>

namespace kolmo::test {

// One answer to the next text prompt or message box that opens.
struct ScriptedAnswer {
    enum class Kind { Text, Cancel, Button };
    Kind kind = Kind::Cancel;
    QString text;
    QMessageBox::StandardButton button = QMessageBox::NoButton;

    static ScriptedAnswer typed(const QString& t) { return {Kind::Text, t, QMessageBox::NoButton}; }
    static ScriptedAnswer cancel() { return {}; }
    static ScriptedAnswer press(QMessageBox::StandardButton b) { return {Kind::Button, QString(), b}; }
};

// What a prompt or a box showed: "prompt" (label, pre-filled text) or "box" (text, default button).
struct SeenModal {
    QString kind;
    QString title;
    QString text;      // box text, or the prompt's label
    QString offered;   // the prompt's pre-filled text
    QMessageBox::StandardButton default_button = QMessageBox::NoButton;
    QMessageBox::StandardButtons buttons;
};

// Runs action and answers each QInputDialog and QMessageBox it opens with the next answer; a box
// met when no answer is left takes its default button, a prompt is cancelled. Other modal windows
// (progress dialogs) are left alone.
QList<SeenModal> answer_modals(const std::function<void()>& action, QList<ScriptedAnswer> answers);

} // namespace kolmo::test
