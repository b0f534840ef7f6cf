// When a long loop looks at its cancel button: every tenth step, and sooner after a slow one.
#include "app/checkpoint_pace.h"

#include <QTest>
#include <QThread>

using namespace kolmo;

class TestCheckpointPace : public QObject {
    Q_OBJECT
private slots:
    void every_tenth_step_and_after_a_pause() {
        CheckpointPace pace;
        QList<qsizetype> looked;
        for (qsizetype i = 0; i < 25; ++i) {
            if (i == 13)
                QThread::msleep(60);    // step 12 was slow
            if (pace.due(i))
                looked << i;
        }
        QCOMPARE(looked, (QList<qsizetype>{0, 10, 13, 20}));
    }
};

QTEST_APPLESS_MAIN(TestCheckpointPace)
#include "test_checkpoint_pace.moc"
