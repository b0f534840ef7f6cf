// Work split over threads by ranges: every item once, ranges in order, errors passed on.
#include "app/parallel_ranges.h"

#include <QTest>

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

using namespace kolmo;

class TestParallelRanges : public QObject {
    Q_OBJECT
private slots:
    // Each row gives an item count and the smallest range size asked for.
    void ranges_cover_every_item_once_in_order_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("least");
        // Zero items must still give one call, with the range (0, 0), as the test below rejects an
        // empty list of ranges.
        QTest::newRow("none") << 0 << 10;
        QTest::newRow("fewer than one range") << 7 << 10;
        // Two ranges of 19 items would leave one with at most 9, below the least of 10, so one
        // range must take them all; 20 is the first count that can be split in two.
        QTest::newRow("under two ranges") << 19 << 10;
        QTest::newRow("two ranges") << 20 << 10;
        // 1001 divides by neither 2, 3 nor 4, so any split leaves ranges of unequal size and the
        // remainder must not be lost.
        QTest::newRow("more ranges than threads") << 1001 << 10;
        QTest::newRow("no least") << 5 << 0;
    }
    void ranges_cover_every_item_once_in_order() {
        QFETCH(int, count);
        QFETCH(int, least);
        std::vector<int> hits(size_t(count), 0);
        std::vector<std::pair<size_t, size_t>> ranges;
        std::mutex lock;
        for_each_range(size_t(count), size_t(least), [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i)
                ++hits[i];   // each range writes its own items only
            // Ranges may run on several threads at once, and the vector of ranges is shared by
            // them, unlike the items.
            const std::lock_guard<std::mutex> guard(lock);
            ranges.emplace_back(begin, end);
        });
        QCOMPARE(hits, std::vector<int>(size_t(count), 1));
        // Ranges may finish in any order; sorting by begin lets neighbours be compared.
        std::sort(ranges.begin(), ranges.end());
        QVERIFY(!ranges.empty());
        QCOMPARE(ranges.front().first, size_t(0));
        QCOMPARE(ranges.back().second, size_t(count));
        for (size_t k = 0; k < ranges.size(); ++k) {
            // Each range must start where the one before it ended, which rules out both gaps and
            // overlaps.
            if (k > 0)
                QCOMPARE(ranges[k].first, ranges[k - 1].second);
            // A single range may be shorter than the least, as with 7 items and a least of 10.
            if (ranges.size() > 1 && !kForceParallel)
                QVERIFY(ranges[k].second - ranges[k].first >= size_t(least));
        }
        QVERIFY(ranges.size() <= 4);
        // The race-test build splits even a few items, whatever the machine.
        if constexpr (kForceParallel)
            QCOMPARE(ranges.size(), std::clamp<size_t>(size_t(count), 1, 4));
    }

    void the_first_range_error_is_passed_on_after_all_ranges_ran() {
        std::vector<int> hits(4000, 0);
        bool thrown = false;
        try {
            for_each_range(hits.size(), 100, [&](size_t begin, size_t end) {
                for (size_t i = begin; i < end; ++i)
                    ++hits[i];
                // The end is tested first, so a sole range from 0 to 4000 and the last of several
                // both throw "last"; the throw comes after the counting loop, so the hits are
                // complete either way.
                if (end == hits.size())
                    throw std::runtime_error("last");
                if (begin > 0)
                    throw std::runtime_error("middle");
            });
        } catch (const std::runtime_error& e) {
            thrown = true;
            // With three ranges or more a middle one fails first; with one or two only the last.
            const bool middle = kForceParallel || std::thread::hardware_concurrency() >= 3;
            // The error passed on is the first by position, even if the last range happens to
            // throw earlier in time.
            QCOMPARE(QString::fromUtf8(e.what()), middle ? QStringLiteral("middle") : QStringLiteral("last"));
        }
        QVERIFY(thrown);
        QCOMPARE(hits, std::vector<int>(hits.size(), 1));
    }

    void a_wider_cap_splits_into_as_many_ranges_as_cores_allow() {
        std::vector<int> hits(8000, 0);
        std::mutex lock;
        size_t ranges = 0;
        for_each_range(hits.size(), 100, [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i)
                ++hits[i];
            const std::lock_guard<std::mutex> guard(lock);
            ++ranges;
        }, kMostMemoryBoundThreads);
        QCOMPARE(hits, std::vector<int>(hits.size(), 1));
        // hardware_concurrency() may return 0 when the count is unknown, which here counts as one
        // core.
        const size_t cores = kForceParallel ? kMostMemoryBoundThreads : std::max(1u, std::thread::hardware_concurrency());
        // 8000 items with a least of 100 would allow 80 ranges, so only the cap and the cores set
        // the number here.
        QCOMPARE(ranges, std::min<size_t>(kMostMemoryBoundThreads, cores));
    }
};

QTEST_GUILESS_MAIN(TestParallelRanges)
#include "test_parallel_ranges.moc"
