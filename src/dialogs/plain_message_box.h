#pragma once
#include <QMessageBox>
#include <QList>
#include <QString>

#include <utility>

// Message boxes of the editor. Their texts quote element captions, file names, values typed by the user
// and system errors, so they are always shown as plain text: a caption such as "<b>" or a link-like
// value is shown as typed, never interpreted. Same arguments and answers as QMessageBox's own functions.
namespace kolmo::plain_box {

QMessageBox::StandardButton show(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                                 QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                 QMessageBox::StandardButton default_button = QMessageBox::NoButton);

inline QMessageBox::StandardButton information(QWidget* parent, const QString& title, const QString& text,
                                               QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                               QMessageBox::StandardButton default_button = QMessageBox::NoButton) {
    return show(parent, QMessageBox::Information, title, text, buttons, default_button);
}

inline QMessageBox::StandardButton warning(QWidget* parent, const QString& title, const QString& text,
                                           QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                           QMessageBox::StandardButton default_button = QMessageBox::NoButton) {
    return show(parent, QMessageBox::Warning, title, text, buttons, default_button);
}

inline QMessageBox::StandardButton critical(QWidget* parent, const QString& title, const QString& text,
                                            QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                            QMessageBox::StandardButton default_button = QMessageBox::NoButton) {
    return show(parent, QMessageBox::Critical, title, text, buttons, default_button);
}

inline QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                            QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
                                            QMessageBox::StandardButton default_button = QMessageBox::NoButton) {
    return show(parent, QMessageBox::Question, title, text, buttons, default_button);
}

// A Yes/No question: true for Yes.
inline bool ask_yes_no(QWidget* parent, const QString& title, const QString& text,
                       QMessageBox::StandardButton default_button) {
    return question(parent, title, text, QMessageBox::Yes | QMessageBox::No, default_button) == QMessageBox::Yes;
}

// A box with buttons of its own (caption, role), added in order; no default or escape button is set,
// so Qt takes the single reject-role button (else the single no-role one) for Escape and closing.
// Returns the position of the button that closed it, or -1 when none did.
int choose(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
           const QString& informative_text, const QList<std::pair<QString, QMessageBox::ButtonRole>>& buttons);

} // namespace kolmo::plain_box
