#pragma once
#include "app/progress_sink.h"

#include <QElapsedTimer>

class QProgressDialog;

namespace kolmo {

// A core pass's progress in a progress dialog the caller opened (with its range), for passes that
// report often: the value follows every step, the label at most every 25 ms. A new text re-lays out
// and repaints the dialog, which at every tenth element cost a pass more than a tenth of its time,
// faster than anyone can read it.
class PacedProgressDialogSink : public ProgressSink {
public:
    explicit PacedProgressDialogSink(QProgressDialog& dialog) : dialog_(dialog) {}
    void step(qsizetype done, qsizetype total, const QString& label) override;
    bool cancelled() override;

private:
    QProgressDialog& dialog_;
    QElapsedTimer label_age_;
};

} // namespace kolmo
