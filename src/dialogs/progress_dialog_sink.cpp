/*
 * Forwards a pass's steps to the progress dialog and reads back the cancel flag that a click
 * handled in processEvents() sets.
 */
#include "dialogs/progress_dialog_sink.h"

#include <QCoreApplication>
#include <QProgressDialog>

namespace kolmo {

void DialogProgressSink::step(qsizetype done, qsizetype, const QString& label) {
    if (!label.isEmpty())
        dialog_.setLabelText(label);
    dialog_.setValue(int(done));
    QCoreApplication::processEvents();
}

bool DialogProgressSink::cancelled() { return dialog_.wasCanceled(); }

} // namespace kolmo
