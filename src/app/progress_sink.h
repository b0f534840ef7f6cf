#pragma once
#include <QString>
#include <QtGlobal>

namespace kolmo {

// Where a long core pass tells how far it has got and learns whether the user wants it stopped.
// The core declares it and a view implements it (a progress dialog), so the core never learns how
// progress is shown. A pass reports steps at its own pace (see CheckpointPace) and asks cancelled()
// wherever it can stop cleanly.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    // The pass is at `done` of `total`; an empty label keeps the one shown.
    virtual void step(qsizetype done, qsizetype total, const QString& label) = 0;
    virtual bool cancelled() = 0;
};

} // namespace kolmo
