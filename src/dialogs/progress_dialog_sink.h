#pragma once
#include "app/progress_sink.h"

class QProgressDialog;

namespace kolmo {

// A core pass's progress in a progress dialog the caller opened (with its range): each step shows
// its label (unless empty) and value and lets pending events run once, so the cancel button works.
class DialogProgressSink : public ProgressSink {
public:
    explicit DialogProgressSink(QProgressDialog& dialog) : dialog_(dialog) {}
    void step(qsizetype done, qsizetype total, const QString& label) override;
    bool cancelled() override;

private:
    QProgressDialog& dialog_;
};

} // namespace kolmo
