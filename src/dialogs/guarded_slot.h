#pragma once
#include "dialogs/plain_message_box.h"
#include "app/error.h"

#include <QMessageBox>
#include <QString>
#include <QWidget>

#include <exception>
#include <utility>

namespace kolmo {

// No exception may leave a Qt slot. Runs the operation and hands a failure to on_failure, for an
// operation whose failure has a report of its own (a progress to close first, its own box or
// text); true when the operation ran through.
template <class F, class OnFailure>
bool run_guarded_or(F&& operation, OnFailure&& on_failure) {
    try {
        std::forward<F>(operation)();
        return true;
    } catch (const std::exception& e) {
        std::forward<OnFailure>(on_failure)(e);
        return false;
    }
}

// The usual report: the failure in a critical box with the operation's title.
template <class F>
bool run_guarded(QWidget* parent, F&& operation, const QString& title = QStringLiteral("Ошибка")) {
    return run_guarded_or(std::forward<F>(operation), [&](const std::exception& e) {
        plain_box::critical(parent, title, exception_text(e));
    });
}

} // namespace kolmo
