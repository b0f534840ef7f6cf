#pragma once
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace kolmo::test {

struct ShownBox {
    QString title;
    QString text;
    bool operator==(const ShownBox&) const = default;
};

// Runs `action`; whenever a modal window opens meanwhile, `handler` is given it and must close it.
// Lets a test drive exec()-run dialogs and message boxes without blocking.
void drive_modals(const std::function<void()>& action, const std::function<void(QWidget*)>& handler);

// Runs `action`, records every message box it shows and closes each with its default button.
QList<ShownBox> boxes_shown_by(const std::function<void()>& action);

} // namespace kolmo::test
