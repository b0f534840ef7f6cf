#pragma once
#include "dialogs/plain_message_box.h"
#include "app/error.h"

#include <QMessageBox>
#include <QString>
#include <QWidget>

#include <exception>
#include <utility>

namespace kolmo {

// No exception may leave a Qt slot: runs the operation and shows a failure in a critical box with
// the operation's title.
template <class F>
void run_guarded(QWidget* parent, F&& operation, const QString& title = QStringLiteral("Ошибка")) {
    try {
        std::forward<F>(operation)();
    } catch (const std::exception& e) {
        plain_box::critical(parent, title, exception_text(e));
    }
}

} // namespace kolmo
