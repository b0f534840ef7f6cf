/*
 * Drives UndoManager through Qt Test and checks what it keeps, drops, journals and reports as
 * steps are recorded, undone, redone, jumped between or cleared. TestCommand stands in for a real
 * step: a test sets its flags, size and hooks, hands it to the manager, then reads back its
 * counters. The step objects stay in the test's hands as well, so a step evicted from both stacks
 * can still be inspected and its journal line looked up. Each test builds its own manager, so no
 * state passes from one test to another.
 */
#include "undo/undo_manager.h"

#include <QRegularExpression>
#include <QTest>

#include <functional>
#include <stdexcept>

using namespace kolmo;

namespace {

// Signed 64-bit, so size sums such as 500 * MB + 1 don't overflow and negative sizes can be
// written for the tests.
constexpr qint64 MB = 1024 * 1024;

// A step whose outcome, size and failures the test sets.
class TestCommand : public Command {
public:
    // Inside the initializers' parentheses the names mean the parameters, not the fields, so the
    // argument is what gets moved.
    explicit TestCommand(QString name, qint64 size = 0) : name(std::move(name)), size(size) {}

    // The counter rises first, so a refused or throwing attempt still counts. The hook runs before
    // the outcome is decided, which lets a test call back into the manager while the step is
    // executing. A throw wins over execute_result.
    bool execute() override {
        ++executes;
        if (on_execute)
            on_execute();
        if (execute_throws)
            throw std::runtime_error("execute failed");
        return execute_result;
    }
    // Same order as execute(): count the attempt, then throw if asked, and only then report
    // undo_result.
    bool undo() override {
        ++undos;
        if (undo_throws)
            throw std::runtime_error("undo failed");
        return undo_result;
    }
    QString get_description() const override { return name; }
    qint64 get_memory_size() const override {
        if (memory_throws)
            throw std::runtime_error("size failed");
        return size;
    }
    // Counts before running the hook, so the count is right even when the hook throws.
    void release_cache() override {
        ++releases;
        if (on_release)
            on_release();
    }

    QString name;
    // In bytes. It is read afresh on every get_memory_size() call, so a test can change it after
    // the step was recorded.
    qint64 size;
    bool execute_result = true;
    bool undo_result = true;
    bool execute_throws = false;
    bool undo_throws = false;
    bool memory_throws = false;
    int executes = 0;
    int undos = 0;
    int releases = 0;
    std::function<void()> on_execute;
    std::function<void()> on_release;
};

using TestPtr = std::shared_ptr<TestCommand>;

TestPtr make(const QString& name, qint64 size = 0) { return std::make_shared<TestCommand>(name, size); }

// Turns a stack into step names in stack order, so a test can compare content and order at once.
QStringList names(const QList<CommandPtr>& commands) {
    QStringList out;
    for (const auto& c : commands)
        out << c->get_description();
    return out;
}

// Returns the entry itself, not a copy, so it shows the line's current state; a caller that wants
// a snapshot has to copy it. A missing line aborts the run through qFatal, because QVERIFY expands
// to a bare return and can't be used in a function that returns a value.
const HistoryJournalEntry& line(const UndoManager& m, const CommandPtr& c) {
    const auto* e = m.entry_for_command(*c);
    if (!e)
        qFatal("command without a journal line");
    return *e;
}

// Records steps s1..sN of the given sizes (in bytes).
QList<TestPtr> record(UndoManager& m, const QList<qint64>& sizes) {
    // Numbering starts at s1 on every call, so a second call on the same manager repeats the
    // names. The returned list shares the step objects with the manager, and index i holds step
    // s(i+1).
    QList<TestPtr> out;
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        out << make(QStringLiteral("s%1").arg(i + 1), sizes[i]);
        if (!m.record_executed_command(out.last()))
            qFatal("recording refused");
    }
    return out;
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills a table instead,
// and the test of the same name then runs once per row, reading its columns with QFETCH.
class TestUndoManager : public QObject {
    Q_OBJECT
private slots:
    void new_manager() {
        int notified = 0;
        // The second argument is in megabytes while max_memory_bytes() answers in bytes: 128 *
        // 1024 * 1024 = 134217728.
        UndoManager m(50, 128, [&] { ++notified; });
        QCOMPARE(m.max_history(), 50);
        QCOMPARE(m.max_memory_bytes(), 134217728);
        // A limit of 0 MB is raised to 1 MB, not taken as "no memory" or "no limit".
        QCOMPARE(UndoManager(10, 0).max_memory_bytes(), 1048576);
        QCOMPARE(UndoManager().max_history(), 50);
        QVERIFY(!m.can_undo() && !m.can_redo());
        QVERIFY(m.available_branch().isEmpty());
        // An empty id means the point before the first step, which is position 0. A new manager is
        // already there, so the move succeeds with zero steps and no message.
        QCOMPARE(m.target_position(std::nullopt), std::optional<int>(0));
        const auto r = m.move_to(std::nullopt);
        QVERIFY(r.success);
        QCOMPARE(r.steps, 0);
        QVERIFY(r.message.isEmpty());
        QVERIFY(!m.undo());
        QVERIFY(!m.redo());
        // Calls that change nothing must not fire the change callback.
        QCOMPARE(notified, 0);
    }

    void count_limit_data() {
        QTest::addColumn<int>("max_history");
        QTest::addColumn<int>("pushes");
        QTest::newRow("51st step evicts the oldest") << 50 << 51;
        QTest::newRow("exactly the limit keeps all") << 3 << 3;
        QTest::newRow("several over") << 2 << 5;
        // With a limit of zero, recording still succeeds and writes a journal line, but the step
        // is evicted at once.
        QTest::newRow("zero keeps nothing") << 0 << 2;
    }
    void count_limit() {
        QFETCH(int, max_history);
        QFETCH(int, pushes);
        UndoManager m(max_history, 128);
        const auto steps = record(m, QList<qint64>(pushes, 0));
        // The oldest pushes - kept steps are the evicted ones. For a limit of 2 and 5 pushes, kept
        // is 2, so indexes 0 to 2 are evicted and step 3 sits at stack index 3 - 3 = 0.
        const int kept = std::min(max_history, pushes);
        QCOMPARE(m.undo_stack().size(), kept);
        for (int i = 0; i < pushes; ++i) {
            const bool evicted = i < pushes - kept;
            const auto& e = line(m, steps[i]);
            // Eviction releases a step exactly once and leaves its line in the journal, marked
            // unavailable and with the reason.
            QCOMPARE(steps[i]->releases, evicted ? 1 : 0);
            QCOMPARE(e.state, evicted ? HISTORY_STATE_UNAVAILABLE : HISTORY_STATE_APPLIED);
            QCOMPARE(e.reversible, !evicted);
            QCOMPARE(e.reason, evicted ? HISTORY_REASON_COUNT_LIMIT : QString());
            if (!evicted)
                QCOMPARE(m.undo_stack()[i - (pushes - kept)], CommandPtr(steps[i]));
        }
    }

    void memory_limit_data() {
        QTest::addColumn<QList<qint64>>("sizes");
        QTest::addColumn<QStringList>("kept");
        // The total is 140 MB, over the 128 MB limit; dropping s1 leaves 80 MB, so eviction stops
        // there.
        QTest::newRow("60+60+20 over 128") << QList<qint64>{60 * MB, 60 * MB, 20 * MB} << QStringList{"s2", "s3"};
        // The limit is inclusive: 64 + 64 = 128 MB still fits, while one more byte in the next row
        // costs s1 its place.
        QTest::newRow("exactly the limit") << QList<qint64>{64 * MB, 64 * MB} << QStringList{"s1", "s2"};
        QTest::newRow("one byte over") << QList<qint64>{64 * MB, 64 * MB + 1} << QStringList{"s2"};
        // The newest step is never evicted for memory, even when it alone exceeds the limit, so
        // the last action can still be undone.
        QTest::newRow("a single huge step stays") << QList<qint64>{500 * MB} << QStringList{"s1"};
        // The 500 MB step is protected only while it is the newest. One more byte-sized step makes
        // it the oldest, and it goes.
        QTest::newRow("small after huge evicts huge") << QList<qint64>{500 * MB, 1} << QStringList{"s2"};
        QTest::newRow("huge after small ones stays alone")
            << QList<qint64>{MB, MB, MB, 200 * MB} << QStringList{"s4"};
        // The first step counts as 0, so the total is exactly 128 MB and both stay.
        QTest::newRow("negative counts as zero") << QList<qint64>{-5 * MB, 128 * MB} << QStringList{"s1", "s2"};
    }
    void memory_limit() {
        QFETCH(QList<qint64>, sizes);
        QFETCH(QStringList, kept);
        UndoManager m(50, 128);
        const auto steps = record(m, sizes);
        QCOMPARE(names(m.undo_stack()), kept);
        for (const auto& s : steps) {
            const bool evicted = !kept.contains(s->name);
            QCOMPARE(s->releases, evicted ? 1 : 0);
            QCOMPARE(line(m, s).reason, evicted ? HISTORY_REASON_MEMORY_LIMIT : QString());
        }
    }

    void memory_counts_failing_sizes_as_zero() {
        UndoManager m(50, 1);
        auto throwing = make("t", 100 * MB);
        // The limit here is 1 MB. Were the 100 MB counted, the next step would push this one out;
        // counted as zero, the total is exactly 1 MB and both remain.
        throwing->memory_throws = true;
        QVERIFY(m.record_executed_command(throwing));
        record(m, {MB});
        QCOMPARE(m.undo_stack().size(), 2);
        QCOMPARE(UndoManager::_command_memory(*throwing), 0);
        QCOMPARE(UndoManager::_command_memory(*make("n", -5)), 0);
    }

    void count_limit_before_memory() {
        // The count limit goes first; the memory total covers only what survived it.
        UndoManager m(2, 128);
        // The third step breaks both limits, with 3 steps over 2 and 140 MB over 128. Either limit
        // alone would evict s1, so only the recorded reason shows which one acted.
        const auto steps = record(m, {100 * MB, 20 * MB, 20 * MB});
        QCOMPARE(names(m.undo_stack()), QStringList({"s2", "s3"}));
        QCOMPARE(line(m, steps[0]).reason, HISTORY_REASON_COUNT_LIMIT);
    }

    void redo_trims_the_undo_stack() {
        UndoManager m(50, 128);
        const auto steps = record(m, {60 * MB, 60 * MB});
        QVERIFY(m.undo());
        // The redo brings the total to 60 + 100 = 160 MB, so sizes must be measured again at redo
        // and not remembered from recording. The oldest step is evicted and the redone one stays.
        steps[1]->size = 100 * MB;  // the step grew while undone
        QVERIFY(m.redo());
        QCOMPARE(names(m.undo_stack()), QStringList({"s2"}));
        QCOMPARE(line(m, steps[0]).reason, HISTORY_REASON_MEMORY_LIMIT);
        QCOMPARE(line(m, steps[1]).state, HISTORY_STATE_REDONE);
    }

    void new_step_drops_redo_branch() {
        int notified = 0;
        UndoManager m(50, 128, [&] { ++notified; });
        const auto steps = record(m, {0, 0, 0});
        QVERIFY(m.undo());
        QVERIFY(m.undo());
        // The abandoned steps are released before the new step gets its line.
        qsizetype lines_at_release = -1;
        // The hook reads the journal length at the moment s3 is released. Three lines means the
        // new step has no line yet; the starting -1 would show that the hook never ran.
        steps[2]->on_release = [&] { lines_at_release = m.journal().size(); };
        // Recording and undoing have already notified, so the count restarts to isolate the next
        // call.
        notified = 0;
        auto fresh = make("fresh");
        QVERIFY(m.execute_command(fresh));
        QCOMPARE(lines_at_release, 3);
        QVERIFY(!m.can_redo());
        QCOMPARE(names(m.undo_stack()), QStringList({"s1", "fresh"}));
        for (const auto& s : {steps[1], steps[2]}) {
            QCOMPARE(s->releases, 1);
            QCOMPARE(line(m, s).state, HISTORY_STATE_UNAVAILABLE);
            QVERIFY(!line(m, s).reversible);
            QCOMPARE(line(m, s).reason, HISTORY_REASON_NEW_BRANCH);
        }
        // Ids go on from the three existing lines; dropping the redo branch frees none of them.
        QCOMPARE(line(m, fresh).entry_id, 4);
        // Dropping two steps and adding one is reported as a single change.
        QCOMPARE(notified, 1);
    }

    void failed_or_throwing_execute_records_nothing() {
        int notified = 0;
        UndoManager m(50, 128, [&] { ++notified; });
        record(m, {0, 0});
        QVERIFY(m.undo());
        notified = 0;

        auto refused = make("refused");
        // A refused step must leave everything as it was: no history id, no journal line, no
        // notification, and the redo branch still usable.
        refused->execute_result = false;
        QVERIFY(!m.execute_command(refused));
        QVERIFY(!refused->history_id());
        QCOMPARE(m.redo_stack().size(), 1);
        QCOMPARE(m.journal().size(), 2);
        QCOMPARE(notified, 0);

        auto throwing = make("throwing");
        throwing->execute_throws = true;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, m.execute_command(throwing));
        // The executing flag must be cleared even when the step throws, or every later call would
        // be refused. The successful execute below confirms it.
        QVERIFY(!m.is_executing());
        QCOMPARE(m.redo_stack().size(), 1);
        QVERIFY(m.execute_command(make("after")));
        // The stack holds s1 and the new step; s2 was on the redo branch, which this success
        // discards.
        QCOMPARE(m.undo_stack().size(), 2);
    }

    void guard_refuses_nested_calls() {
        UndoManager m;
        auto outer = make("outer");
        // All three start as true, so a false afterwards proves that the call was made and
        // refused.
        bool nested_record = true, nested_execute = true, nested_undo = true;
        outer->on_execute = [&] {
            QVERIFY(m.is_executing());
            nested_record = m.record_executed_command(make("inner"));
            nested_execute = m.execute_command(make("inner2"));
            nested_undo = m.undo();
        };
        // Gives the nested undo() something to undo, so its refusal comes from the guard and not
        // from an empty stack.
        record(m, {0});
        QVERIFY(m.execute_command(outer));
        QVERIFY(!nested_record && !nested_execute && !nested_undo);
        QCOMPARE(names(m.undo_stack()), QStringList({"s1", "outer"}));
        QVERIFY(!m.is_executing());
    }

    void callback_and_release_errors_are_ignored() {
        // With a limit of 1, the second step evicts the first, so the release error and the
        // callback error both occur within one call that must still succeed.
        UndoManager m(1, 128, [] { throw std::runtime_error("refresh failed"); });
        auto first = make("first");
        first->on_release = [] { throw std::runtime_error("release failed"); };
        QVERIFY(m.execute_command(first));
        QVERIFY(m.execute_command(make("second")));
        QCOMPARE(first->releases, 1);
        QCOMPARE(names(m.undo_stack()), QStringList({"second"}));
        QVERIFY(m.undo());
    }

    void callback_set_later_replaces_the_first() {
        int first = 0, second = 0;
        UndoManager m(50, 128, [&] { ++first; });
        m.set_on_change([&] { ++second; });
        QVERIFY(m.execute_command(make("s1")));
        QVERIFY(m.undo());
        QCOMPARE(first, 0);
        // One notification for the execute and one for the undo.
        QCOMPARE(second, 2);
    }

    void journal_lines() {
        UndoManager m;
        // Two-digit day and month fields, a four-digit year, then a 24-hour style time with
        // seconds, all anchored so that extra text fails.
        const QRegularExpression time(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d$"));
        auto unnamed = make(QString());
        QVERIFY(m.record_executed_command(unnamed));
        m.record_event(QString());
        m.record_event(QStringLiteral("Загружена библиотека"), QStringLiteral("Своё"));
        auto step = make("step");
        QVERIFY(m.record_executed_command(step));

        const auto& j = m.journal();
        QCOMPARE(j.size(), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(j[i].entry_id, i + 1);
            QVERIFY(time.match(j[i].created_at).hasMatch());
            QCOMPARE(j[i].changed_at, j[i].created_at);
        }
        // A step without a description gets a default one, while an event without text takes its
        // state as the description.
        QCOMPARE(j[0].description, QStringLiteral("Действие"));
        QCOMPARE(j[0].kind, HISTORY_KIND_OPERATION);
        QVERIFY(j[0].reversible);
        QCOMPARE(j[1].description, HISTORY_STATE_SYSTEM_EVENT);
        QCOMPARE(j[1].state, HISTORY_STATE_SYSTEM_EVENT);
        QCOMPARE(j[1].kind, HISTORY_KIND_EVENT);
        QVERIFY(!j[1].reversible);
        QCOMPARE(j[2].description, QStringLiteral("Загружена библиотека"));
        QCOMPARE(j[2].state, QStringLiteral("Своё"));
        // Steps and events draw ids from one counter, so the step recorded after one step and two
        // events gets 4.
        QCOMPARE(step->history_id(), std::optional<int>(4));

        // Recording the same object again keeps its line and id, and puts the line back to applied.
        m.clear(QStringLiteral("сброс"));
        QCOMPARE(line(m, step).reason, QStringLiteral("сброс"));
        QVERIFY(m.record_executed_command(step));
        QCOMPARE(step->history_id(), std::optional<int>(4));
        QCOMPARE(line(m, step).state, HISTORY_STATE_APPLIED);
        QVERIFY(line(m, step).reversible);
        QVERIFY(line(m, step).reason.isEmpty());
        // Four lines plus the event line written by clear(); recording the step again added none.
        QCOMPARE(m.journal().size(), 5);
    }

    void undo_and_redo_states() {
        int notified = 0;
        UndoManager m(50, 128, [&] { ++notified; });
        const auto steps = record(m, {0, 0});
        notified = 0;
        QVERIFY(m.undo());
        QCOMPARE(line(m, steps[1]).state, HISTORY_STATE_UNDONE);
        QVERIFY(m.redo());
        QCOMPARE(line(m, steps[1]).state, HISTORY_STATE_REDONE);
        QCOMPARE(notified, 2);

        steps[1]->undo_result = false;
        // A copy, not a reference: a reference would compare the line with itself after the failed
        // undo.
        const auto before = line(m, steps[1]);
        QVERIFY(!m.undo());
        // The failed step stays on top of the undo stack, so the undo can be tried again. An
        // exception, checked next, leaves it there too.
        QCOMPARE(m.undo_stack().last(), CommandPtr(steps[1]));
        QCOMPARE(line(m, steps[1]), before);
        QCOMPARE(notified, 2);

        steps[1]->undo_throws = true;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, m.undo());
        QCOMPARE(m.undo_stack().last(), CommandPtr(steps[1]));
        QVERIFY(!m.is_executing());

        steps[1]->undo_throws = false;
        steps[1]->undo_result = true;
        QVERIFY(m.undo());
        steps[1]->execute_result = false;
        QVERIFY(!m.redo());
        // The mirror case: a refused redo keeps the step on top of the redo stack and its line
        // stays undone.
        QCOMPARE(m.redo_stack().last(), CommandPtr(steps[1]));
        QCOMPARE(line(m, steps[1]).state, HISTORY_STATE_UNDONE);
        steps[1]->execute_throws = true;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, m.redo());
        QCOMPARE(m.redo_stack().size(), 1);
        QVERIFY(!m.is_executing());
    }

    void move_to_jumps() {
        UndoManager m;
        const auto s = record(m, {0, 0, 0});
        const int id1 = *s[0]->history_id(), id3 = *s[2]->history_id();
        // A position is the number of steps applied once the move is done, so the third step's id
        // gives 3 and the first gives 1.
        QCOMPARE(m.target_position(id3), std::optional<int>(3));
        QCOMPARE(m.target_position(id1), std::optional<int>(1));

        auto r = m.move_to(id1);
        QVERIFY(r.success);
        QCOMPARE(r.steps, 2);
        QVERIFY(r.message.isEmpty());
        // The branch lists applied steps first and then undone ones in the order they were made,
        // so moving along it doesn't change the list.
        QCOMPARE(names(m.available_branch()), QStringList({"s1", "s2", "s3"}));
        QCOMPARE(m.undo_stack().size(), 1);
        QCOMPARE(line(m, s[1]).state, HISTORY_STATE_UNDONE);
        QCOMPARE(line(m, s[2]).state, HISTORY_STATE_UNDONE);

        r = m.move_to(id3);
        QVERIFY(r.success);
        QCOMPARE(r.steps, 2);
        QCOMPARE(line(m, s[1]).state, HISTORY_STATE_REDONE);
        QCOMPARE(line(m, s[2]).state, HISTORY_STATE_REDONE);

        // Moving to the current position counts as success with zero steps, not as unreachable.
        r = m.move_to(id3);
        QVERIFY(r.success);
        QCOMPARE(r.steps, 0);

        r = m.move_to(std::nullopt);
        QVERIFY(r.success);
        QCOMPARE(r.steps, 3);
        QVERIFY(!m.can_undo());
    }

    void move_to_unreachable_lines() {
        UndoManager m(1, 128);
        const auto s = record(m, {0, 0});  // s1 evicted
        m.record_event(QStringLiteral("событие"));
        const int event_id = m.journal().last().entry_id;
        // Three ids that no move can reach: an evicted step, an event that has no step behind it,
        // and an id that was never given out.
        for (const std::optional<int> id : {std::optional<int>(*s[0]->history_id()), std::optional<int>(event_id),
                                            std::optional<int>(999)}) {
            QCOMPARE(m.target_position(id), std::nullopt);
            const auto r = m.move_to(id);
            QVERIFY(!r.success);
            QCOMPARE(r.steps, 0);
            QCOMPARE(r.message, MOVE_TO_UNREACHABLE);
        }
        QCOMPARE(m.undo_stack().size(), 1);
    }

    void move_to_rolls_back_data() {
        QTest::addColumn<bool>("backward");
        QTest::addColumn<bool>("rollback_fails");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("end_position");
        // The end position is where the stack stands after the rollback. Going back from 4, s4 is
        // undone and the stack is at 3; a good rollback returns it to 4, a failed one leaves it at
        // 3. Going forward from 1, the same logic gives 1 or 2.
        QTest::newRow("back, restored") << true << false << MOVE_TO_ROLLED_BACK << 4;
        QTest::newRow("back, rollback fails") << true << true << MOVE_TO_ROLLBACK_FAILED << 3;
        QTest::newRow("forward, restored") << false << false << MOVE_TO_ROLLED_BACK << 1;
        QTest::newRow("forward, rollback fails") << false << true << MOVE_TO_ROLLBACK_FAILED << 2;
    }
    void move_to_rolls_back() {
        QFETCH(bool, backward);
        QFETCH(bool, rollback_fails);
        QFETCH(QString, message);
        QFETCH(int, end_position);
        UndoManager m;
        const auto s = record(m, {0, 0, 0, 0});
        if (backward) {
            // From 4 back to 1: s4 undoes, s3 refuses; the rollback redoes s4 (or fails to).
            s[2]->undo_result = false;
            s[3]->execute_result = !rollback_fails;
            const auto r = m.move_to(*s[0]->history_id());
            QVERIFY(!r.success);
            // Counts the step that went through before the refusal, whether or not it was rolled
            // back afterwards.
            QCOMPARE(r.steps, 1);
            QCOMPARE(r.message, message);
        } else {
            // From 1 forward to 4: s2 redoes, s3 refuses; the rollback undoes s2 (or fails to).
            QVERIFY(m.move_to(*s[0]->history_id()).success);
            s[2]->execute_result = false;
            s[1]->undo_result = !rollback_fails;
            const auto r = m.move_to(*s[3]->history_id());
            QVERIFY(!r.success);
            QCOMPARE(r.steps, 1);
            QCOMPARE(r.message, message);
        }
        QCOMPARE(m.undo_stack().size(), end_position);
        QCOMPARE(names(m.available_branch()), QStringList({"s1", "s2", "s3", "s4"}));
        // Journal lines must agree with the stacks: with an end position of 3, only index 3, which
        // is s4, reads as undone.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(line(m, s[i]).state == HISTORY_STATE_UNDONE, i >= end_position);
    }

    void move_to_passes_errors_on() {
        UndoManager m;
        const auto s = record(m, {0, 0, 0});
        // s3 undoes normally and s2 then throws, so the move stops midway. Unlike a refusal, an
        // exception reaches the caller.
        s[1]->undo_throws = true;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, m.move_to(*s[0]->history_id()));
        QCOMPARE(m.undo_stack().size(), 2);  // s3 stays undone, no rollback
        QVERIFY(!m.is_executing());
    }

    void clear_keeping_journal() {
        int notified = 0;
        UndoManager m(50, 128, [&] { ++notified; });
        const auto s = record(m, {0, 0, 0});
        // Puts s3 on the redo stack, so the checks below cover the clearing of both stacks.
        QVERIFY(m.undo());
        notified = 0;
        m.clear(HISTORY_REASON_SAVED_DELETIONS);
        QVERIFY(!m.can_undo() && !m.can_redo());
        QCOMPARE(notified, 1);
        for (const auto& c : s) {
            QCOMPARE(c->releases, 1);
            QCOMPARE(line(m, c).state, HISTORY_STATE_UNAVAILABLE);
            QVERIFY(!line(m, c).reversible);
            QCOMPARE(line(m, c).reason, HISTORY_REASON_SAVED_DELETIONS);
        }
        // Three step lines, kept but marked unavailable, plus one event line that carries the
        // reason.
        QCOMPARE(m.journal().size(), 4);
        QCOMPARE(m.journal().last().state, HISTORY_STATE_CACHE_CLEARED);
        QCOMPARE(m.journal().last().description, HISTORY_REASON_SAVED_DELETIONS);
        QCOMPARE(m.journal().last().kind, HISTORY_KIND_EVENT);

        // An empty cache writes no event line but still notifies; an empty reason names the state.
        m.clear();
        QCOMPARE(m.journal().size(), 4);
        QCOMPARE(notified, 2);
        record(m, {0});
        m.clear(QString());
        QCOMPARE(m.journal().last().description, HISTORY_STATE_CACHE_CLEARED);
    }

    void clear_resetting_journal() {
        UndoManager m;
        const auto s = record(m, {0, 0});
        QVERIFY(m.undo());
        m.clear(QStringLiteral("Загрузка"), true);
        // With the reset flag set, the journal ends up empty: old lines go and no event line is
        // written. Steps on both stacks are still released, and ids start again from 1.
        QVERIFY(m.journal().isEmpty());
        QCOMPARE(s[0]->releases, 1);
        QCOMPARE(s[1]->releases, 1);
        auto next = make("next");
        QVERIFY(m.record_executed_command(next));
        QCOMPARE(next->history_id(), std::optional<int>(1));
        QCOMPARE(m.journal().size(), 1);
    }
};

// Supplies main() with a QCoreApplication, so the tests need no display. The moc file is included
// below because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TestUndoManager)
#include "test_undo_manager.moc"
