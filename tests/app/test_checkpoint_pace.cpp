// When a long loop looks at its cancel button: every tenth step, and sooner after a slow one.
#include "app/checkpoint_pace.h"

#include <QTest>
#include <QThread>

using namespace kolmo;

namespace {

// The steps looked at in a loop of `steps` where the listed steps take `slow_ms` and the others no
// time; the clock is read once per step, at its start.
QList<qsizetype> looks(qsizetype steps, const QSet<qsizetype>& slow, qint64 slow_ms) {
    qint64 now = 1'000'000;
    qsizetype reading = 0;
    CheckpointPace pace([&] {
        const qint64 at = now;
        now += slow.contains(reading++) ? slow_ms : 0;
        return at;
    });
    QList<qsizetype> out;
    for (qsizetype i = 0; i < steps; ++i)
        if (pace.due(i))
            out << i;
    return out;
}

} // namespace

class TestCheckpointPace : public QObject {
    Q_OBJECT
private slots:
    void looks_data() {
        QTest::addColumn<QSet<qsizetype>>("slow");
        QTest::addColumn<qint64>("slow_ms");
        QTest::addColumn<QList<qsizetype>>("expected");
        QTest::newRow("quick steps") << QSet<qsizetype>{} << qint64(1) << QList<qsizetype>{0, 10, 20, 30};
        QTest::newRow("one slow step") << QSet<qsizetype>{12} << qint64(60) << QList<qsizetype>{0, 10, 13, 20, 30};
        QTest::newRow("just under the pause") << QSet<qsizetype>{12} << qint64(49) << QList<qsizetype>{0, 10, 20, 30};
        QTest::newRow("the pause exactly") << QSet<qsizetype>{12} << qint64(50) << QList<qsizetype>{0, 10, 13, 20, 30};
        QTest::newRow("slow steps in a row") << QSet<qsizetype>{4, 5, 6, 19} << qint64(50)
                                             << QList<qsizetype>{0, 5, 6, 7, 10, 20, 30};
        // Shorter steps add up: the look comes once 50 ms have passed since the last.
        QTest::newRow("short steps add up") << QSet<qsizetype>{1, 2, 3} << qint64(17)
                                            << QList<qsizetype>{0, 4, 10, 20, 30};
        QTest::newRow("every step slow") << QSet<qsizetype>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11} << qint64(50)
                                         << QList<qsizetype>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 20, 30};
    }
    void looks() {
        QFETCH(QSet<qsizetype>, slow);
        QFETCH(qint64, slow_ms);
        QFETCH(QList<qsizetype>, expected);
        QCOMPARE(::looks(35, slow, slow_ms), expected);
    }

    // The steady clock by default: a step after a pause of more than 50 ms is looked at.
    void steady_clock_after_a_pause() {
        CheckpointPace pace;
        QVERIFY(pace.due(0));
        QThread::msleep(60);
        QVERIFY(pace.due(1));
        QVERIFY(pace.due(10));
    }
};

QTEST_APPLESS_MAIN(TestCheckpointPace)
#include "test_checkpoint_pace.moc"
