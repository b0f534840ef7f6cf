/*
 * Passes progress to the dialog; the label timer is invalid until first started, so the first
 * non-empty label shows at once.
 */
#include "dialogs/paced_progress_dialog_sink.h"

#include <QProgressDialog>

namespace kolmo {

void PacedProgressDialogSink::step(qsizetype done, qsizetype, const QString& label) {
    dialog_.setValue(int(done));
    if (!label.isEmpty() && (!label_age_.isValid() || label_age_.elapsed() >= 25)) {
        dialog_.setLabelText(label);
        label_age_.start();
    }
}

bool PacedProgressDialogSink::cancelled() { return dialog_.wasCanceled(); }

} // namespace kolmo
