#include "files/file_platform.h"

#include <QElapsedTimer>
#include <QTest>

#include <barrier>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#include <cstdio>
#include <cstdlib>
#endif

using namespace kolmo;

// The brief retry that lets a replace wait out a file another program holds open for a moment, and
// the heap's arenas kept few.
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
        QVERIFY(clock.elapsed() >= 20 * (tries - 1));
    }

    // Sixteen threads allocating at once, after the limit, share at most eight arenas.
    void heap_arenas_limited() {
#if defined(__GLIBC__)
        limit_heap_arenas();
        constexpr int threads = 16;
        std::barrier all_allocated(threads + 1);
        std::barrier counted(threads + 1);
        std::vector<std::jthread> running;
        for (int i = 0; i < threads; ++i)
            running.emplace_back([&] {
                // More than the thread's own cache holds, so that it takes an arena.
                std::vector<void*> held(20000);
                for (void*& p : held)
                    p = std::malloc(100);
                all_allocated.arrive_and_wait();
                counted.arrive_and_wait();
                for (void* p : held)
                    std::free(p);
            });
        all_allocated.arrive_and_wait();
        char* text = nullptr;
        size_t size = 0;
        FILE* out = open_memstream(&text, &size);
        QVERIFY(out);
        malloc_info(0, out);
        std::fclose(out);
        const int heaps = int(QByteArray(text, qsizetype(size)).count("<heap nr="));
        std::free(text);
        counted.arrive_and_wait();
        QVERIFY2(heaps >= 1 && heaps <= 8, qPrintable(QString::number(heaps)));
#else
        QSKIP("the limit concerns glibc's allocator");
#endif
    }
};

QTEST_GUILESS_MAIN(TestFilePlatform)
#include "test_file_platform.moc"
