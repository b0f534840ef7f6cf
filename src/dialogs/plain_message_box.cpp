
/*
 * Runs each message box modally from the stack with its text set to plain, then turns the clicked
 * button into the answer: a standard button from show(), a position in the caller's list from
 * choose().
 */
#include "dialogs/plain_message_box.h"

#include <QAbstractButton>
#include <QPushButton>

namespace kolmo::plain_box {

QMessageBox::StandardButton show(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                                 QMessageBox::StandardButtons buttons, QMessageBox::StandardButton default_button) {
    QMessageBox box(icon, title, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    if (default_button != QMessageBox::NoButton)
        box.setDefaultButton(default_button);
    const int answer = box.exec();
    // With no clicked button, standardButton() could only give NoButton, so the result of exec()
    // is returned instead.
    return box.clickedButton() ? box.standardButton(box.clickedButton()) : QMessageBox::StandardButton(answer);
}

int choose(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
           const QString& informative_text, const QList<std::pair<QString, QMessageBox::ButtonRole>>& buttons) {
    QMessageBox box(parent);
    box.setIcon(icon);
    box.setWindowTitle(title);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setInformativeText(informative_text);
    QList<QAbstractButton*> added;
    for (const auto& [caption, role] : buttons)
        added.append(box.addButton(caption, role));
    box.exec();
    // The list keeps the order of adding, so the third button gives 2; a null clickedButton() is
    // not in it and gives -1.
    return int(added.indexOf(box.clickedButton()));
}

} // namespace kolmo::plain_box
