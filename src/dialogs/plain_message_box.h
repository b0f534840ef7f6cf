#pragma once
#include <QMessageBox>
#include <QString>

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

} // namespace kolmo::plain_box
