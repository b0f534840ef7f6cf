#pragma once
#include <QObject>
#include <QPointer>
#include <QString>

class QProgressDialog;

namespace kolmo::test {

// A verb's progress shows, and from then lets events through at each step, once the run has taken
// its minimum duration, as over a large library. While this lives, each progress dialog whose
// label begins with `label` shows at its first value change, so no clock is waited on.
class ProgressShownAtOnce : public QObject {
public:
    explicit ProgressShownAtOnce(QString label);
    ~ProgressShownAtOnce() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString label_;
    QPointer<QProgressDialog> seen_;
};

} // namespace kolmo::test
