#pragma once
#include <QProgressDialog>

#include <memory>

namespace kolmo {

// The window-modal "В процессе" dialog of the opening commands, shown at once. The cancel button
// is shown only where the command looks at it.
std::unique_ptr<QProgressDialog> open_load_progress(QWidget* parent, const QString& label, int maximum,
                                                    bool cancellable);

// Label (unless empty) and value, then one pass of the event loop.
void load_progress_step(QProgressDialog& progress, const QString& label, int value);

} // namespace kolmo
