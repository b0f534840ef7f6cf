// A parameter step over a library-sized set of elements: records, counts and undoes correctly, and
// prints the times (figures only; the timing never fails the test).
#include "support/workspace_fixture.h"
#include "undo/parameter_snapshot_command.h"
#include "undo/properties_xml_codec.h"
#include "undo/undo_manager.h"

#include <QElapsedTimer>
#include <QTest>

using namespace kolmo;
using kolmo::xml::Element;
using kolmo::xml::ElementPtr;

namespace {

// Together with the next constant this gives 20000 * 30 = 600000 property nodes, each with three
// attributes.
constexpr int ELEMENTS = 20000;
constexpr int PARAMETERS = 30;

QList<ElementPtr> make_items() {
    QList<ElementPtr> items;
    items.reserve(ELEMENTS);
    for (int i = 0; i < ELEMENTS; ++i) {
        auto item = Element::create(QStringLiteral("Item"));
        item->set(QStringLiteral("Guid"), QStringLiteral("guid-%1").arg(i));
        item->set(QStringLiteral("Caption"), QStringLiteral("Элемент %1").arg(i));
        auto props = item->sub(QStringLiteral("Properties"));
        props->set(QStringLiteral("aType"), QStringLiteral("0"));
        props->setText(QStringLiteral("\n      "));
        for (int p = 0; p < PARAMETERS; ++p) {
            auto prop = props->sub(QStringLiteral("Property"));
            prop->set(QStringLiteral("Name"), QStringLiteral("Группа %1|Параметр %2").arg(p % 5).arg(p));
            // Values are unique over the whole set: element i holds i * 30 to i * 30 + 29. A
            // snapshot put back into the wrong element would therefore show up in the comparisons
            // after undo.
            prop->set(QStringLiteral("Value"), QString::number(i * PARAMETERS + p));
            prop->set(QStringLiteral("Tag"), QStringLiteral("Tag%1").arg(p));
            prop->setTail(QStringLiteral("\n      "));
        }
        items << item;
    }
    return items;
}

} // namespace

class TestLargeParameterStep : public QObject {
    Q_OBJECT
private slots:
    void record_and_undo_twenty_thousand_elements() {
        const QList<ElementPtr> items = make_items();
        test::RecordingWorkspace window;
        // The step's own cost is measured here; the parameter index has its own benchmark.
        window.index_parameters = false;
        UndoManager manager;

        QElapsedTimer timer;
        timer.start();
        QList<PropertiesSnapshot> before;
        before.reserve(ELEMENTS);
        // All snapshots are taken before the first edit, and the edited state is captured in a
        // separate pass below, so each change pairs an old and a new state of the same element.
        for (const auto& item : items)
            before << ParameterSnapshotCommand::capture(*item);
        for (const auto& item : items)
            item->find(u"Properties")->child(0)->set(QStringLiteral("Value"), QStringLiteral("изменено"));
        QList<ParameterSnapshotChange> changes;
        changes.reserve(ELEMENTS);
        qint64 expected_bytes = 0;
        for (qsizetype i = 0; i < items.size(); ++i) {
            changes.append({items[i], before[i], ParameterSnapshotCommand::capture(*items[i])});
            // Both sides of a change count towards the step's memory. The sum is built
            // independently here and must equal what the manager computes for the command.
            expected_bytes += before[i].xml()->size() + changes.last().after.xml()->size();
        }
        // The edits are already in the tree, so the step is recorded rather than executed. The
        // list is moved into the command; later checks use items and before instead.
        auto command = std::make_shared<ParameterSnapshotCommand>(&window, std::move(changes), QString());
        QVERIFY(manager.record_executed_command(command));
        // The size is counted before the timer restarts, so its cost is part of the first printed
        // figure.
        const qint64 memory = UndoManager::_command_memory(*command);
        const qint64 record_ms = timer.restart();
        QCOMPARE(memory, expected_bytes);

        QVERIFY(manager.undo());
        const qint64 undo_ms = timer.restart();
        QCOMPARE(window.reindexed.size(), ELEMENTS);
        // Comparing every element would serialise the whole set again. A stride of 997 checks 21
        // elements spread from index 0 to 19940, and the last element is checked separately below.
        for (qsizetype i = 0; i < items.size(); i += 997)
            QCOMPARE(ParameterSnapshotCommand::capture(*items[i]), before[i]);
        // The first property of the last element had the value 19999 * 30 = 599970 before the
        // edit.
        QCOMPARE(items.last()->find(u"Properties")->child(0)->get(u"Value"),
                 QString::number((ELEMENTS - 1) * PARAMETERS));

        QVERIFY(manager.redo());
        const qint64 redo_ms = timer.elapsed();
        qInfo("%d elements x %d parameters, %lld bytes: record+count %lld ms, undo %lld ms, redo %lld ms", ELEMENTS,
              PARAMETERS, memory, record_ms, undo_ms, redo_ms);
    }
};

QTEST_GUILESS_MAIN(TestLargeParameterStep)
#include "test_large_parameter_step.moc"
