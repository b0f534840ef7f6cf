// Freeing on the release thread: off the caller's thread, never waited for by the caller, one
// release after the other, and waited for by the owner's destructor.
#include "app/background_release.h"

#include <QTest>

#include <atomic>
#include <chrono>
#include <latch>
#include <memory>
#include <thread>
#include <utility>

using namespace kolmo;

namespace {

// What a payload saw when it was freed.
struct Seen {
    std::atomic<bool> freed{false};
    std::atomic<bool> earlier_freed_first{false};
    std::thread::id thread;
};

// Frees once its gate opens (or after a pause), noting where, and whether the payload handed
// over before it was gone already.
struct Payload {
    std::shared_ptr<Seen> seen;
    std::shared_ptr<Seen> earlier;
    std::shared_ptr<std::latch> gate;
    Payload(std::shared_ptr<Seen> s, std::shared_ptr<Seen> e, std::shared_ptr<std::latch> g)
        : seen(std::move(s)), earlier(std::move(e)), gate(std::move(g)) {}
    Payload(Payload&&) = default;
    ~Payload() {
        if (!seen)
            return;   // moved from
        if (earlier)
            seen->earlier_freed_first = earlier->freed.load();
        if (gate)
            gate->wait();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
        seen->thread = std::this_thread::get_id();
        seen->freed = true;
    }
};

} // namespace

class TestBackgroundRelease : public QObject {
    Q_OBJECT
private slots:
    // The second release is handed over while the first cannot finish: neither call waits (else
    // the gate would never open), and the second is freed only after the first.
    void a_release_while_another_runs() {
        BackgroundRelease release;
        auto first = std::make_shared<Seen>();
        auto second = std::make_shared<Seen>();
        auto gate = std::make_shared<std::latch>(1);
        release.release(Payload{first, nullptr, gate});
        release.release(Payload{second, first, nullptr});
        QVERIFY(!first->freed);
        gate->count_down();
        release.wait();
        QVERIFY(first->freed);
        QVERIFY(second->freed);
        QVERIFY(second->earlier_freed_first);
        QVERIFY(first->thread != std::this_thread::get_id());
        QVERIFY(second->thread != std::this_thread::get_id());
        release.wait();   // nothing running: returns at once
    }

    void the_owner_waits_for_the_running_release() {
        auto first = std::make_shared<Seen>();
        auto second = std::make_shared<Seen>();
        {
            BackgroundRelease release;
            release.release(Payload{first, nullptr, nullptr});
            release.release(Payload{second, first, nullptr});
        }
        QVERIFY(first->freed);
        QVERIFY(second->freed);
    }
};

QTEST_GUILESS_MAIN(TestBackgroundRelease)
#include "test_background_release.moc"
