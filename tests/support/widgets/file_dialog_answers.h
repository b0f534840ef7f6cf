#pragma once
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

namespace kolmo::test {

// A file dialog ("file: " and its caption) or a message box as the user saw it.
struct SeenFileOrBox {
    QString title;
    QString text;
    bool plain = false;   // a box shown as plain text
};

// Drives one command: each file dialog gets the next path (empty: cancelled; no overwrite question
// of its own), each message box the next button (none left: its default), and all are recorded.
// Other modal windows (progress dialogs) are left alone.
QList<SeenFileOrBox> answer_files_and_boxes(const std::function<void()>& action, QStringList paths,
                                            QList<QMessageBox::StandardButton> buttons = {});

QStringList titles_of(const QList<SeenFileOrBox>& seen);

} // namespace kolmo::test
