#pragma once
#include <QList>
#include <QMessageBox>
#include <QString>

#include <functional>

namespace kolmo::test {

// A message box as the user saw it.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton default_button = QMessageBox::NoButton;
    Qt::TextFormat text_format = Qt::AutoText;
};

// Runs `action`; every message box it opens is recorded and answered by clicking the button that
// `answer` names for it (NoButton: the box's default button, else its escape button).
QList<SeenBox> answer_boxes(const std::function<void()>& action,
                            const std::function<QMessageBox::StandardButton(const SeenBox&)>& answer = {});

} // namespace kolmo::test
