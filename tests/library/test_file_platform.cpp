/*
 * Counts the tries of retry_briefly and times its waits, with lambdas standing in for the file
 * operation and for the question whether a failure may pass.
 */
#include "library/file_platform.h"

#include <QElapsedTimer>
#include <QTest>

using namespace kolmo;

// The brief retry that lets a replace wait out a file another program holds open for a moment.
class TestFilePlatform : public QObject {
    Q_OBJECT

private slots:
    void retry_briefly_data() {
        QTest::addColumn<int>("succeeds_at");  // 0: never
        QTest::addColumn<bool>("transient");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("tries");
        QTest::newRow("at once") << 1 << true << true << 1;
        QTest::newRow("after a held file is let go") << 3 << true << true << 3;
        // The count starts at 1 and never equals 0, so all 5 tries are used up.
        QTest::newRow("held too long") << 0 << true << false << 5;
        QTest::newRow("a lasting failure is not retried") << 3 << false << false << 1;
    }
    void retry_briefly() {
        QFETCH(int, succeeds_at);
        QFETCH(bool, transient);
        QFETCH(bool, result);
        QFETCH(int, tries);
        int n = 0;
        QElapsedTimer clock;
        clock.start();
        const bool ok = kolmo::retry_briefly([&] { return ++n == succeeds_at; }, [&] { return transient; }, 5, 20);
        QCOMPARE(ok, result);
        QCOMPARE(n, tries);
        // Waits fall only between tries: 3 tries take at least 40 ms, one try none.
        QVERIFY(clock.elapsed() >= 20 * (tries - 1));
    }
};

QTEST_GUILESS_MAIN(TestFilePlatform)
#include "test_file_platform.moc"
