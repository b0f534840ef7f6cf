#include "support/widgets/progress_shown_at_once.h"

#include <QApplication>
#include <QProgressBar>
#include <QProgressDialog>

#include <utility>

namespace kolmo::test {

ProgressShownAtOnce::ProgressShownAtOnce(QString label) : label_(std::move(label)) { qApp->installEventFilter(this); }

ProgressShownAtOnce::~ProgressShownAtOnce() { qApp->removeEventFilter(this); }

bool ProgressShownAtOnce::eventFilter(QObject* watched, QEvent*) {
    auto* progress = qobject_cast<QProgressDialog*>(watched);
    if (!progress || progress == seen_ || !progress->labelText().startsWith(label_))
        return false;
    // The first events reach it while its children are made: it is taken once its bar is there.
    if (QProgressBar* bar = progress->findChild<QProgressBar*>()) {
        seen_ = progress;
        connect(bar, &QProgressBar::valueChanged, progress, [progress](int value) {
            // The slot its own timer runs once the minimum duration is past.
            if (value >= 0)
                QMetaObject::invokeMethod(progress, "forceShow", Qt::DirectConnection);
        });
    }
    return false;
}

} // namespace kolmo::test
