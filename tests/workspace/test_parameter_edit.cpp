// A parameter change as one scoped transaction over the real workspace and its undo manager.
#include "app/error.h"
#include "support/item_builder.h"
#include "support/small_tree_library.h"
#include "support/workspace_access.h"
#include "support/workspace_fixture.h"
#include "undo/parameter_snapshot_command.h"
#include "workspace/parameter_edit.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kolmo;
using namespace kolmo::test;
using kolmo::xml::ElementPtr;

namespace {

QString value_of(const ElementPtr& item) { return properties_of(item).first()->get(u"Value"); }
void set_value(const ElementPtr& item, const QString& value) {
    properties_of(item).first()->set(QStringLiteral("Value"), value);
}

// Enough elements for what a step replaces to be freed on the release thread, each with one
// parameter, indexed; then one step sets every value from 1 to 2.
QList<ElementPtr> large_step(RecordingWorkspace& ws) {
    const auto body = xml::Element::create(QStringLiteral("Body"));
    const auto items = body->sub(QStringLiteral("Items"));
    QList<ElementPtr> elements;
    for (int i = 0; i < 600; ++i) {
        elements << make_item(QStringLiteral("g%1").arg(i), QStringLiteral("Элемент %1").arg(i),
                              {{QStringLiteral("Г|Длина"), QStringLiteral("1"), QString()}});
        items->append(elements.last());
    }
    adopt_libraries(ws, {body});
    ParameterEdit edit(ws, elements, QStringLiteral("Изменение значения"));
    for (const ElementPtr& e : elements)
        set_value(e, QStringLiteral("2"));
    if (!edit.commit())
        qFatal("the large step was not recorded");
    return elements;
}

// The small tree library read from disk, with one parameter added to e1, e2 and e3 (indexed).
struct Fixture {
    QTemporaryDir dir;
    RecordingWorkspace ws;
    ElementPtr e1, e2, e3;
    Fixture() {
        const QString path = dir.filePath(QStringLiteral("lib.xml"));
        if (!write_small_tree_library(path) || !load_library_file(ws, path))
            qFatal("fixture library not loaded");
        e1 = ws.guid_to_element().value("e1");
        e2 = ws.guid_to_element().value("e2");
        e3 = ws.guid_to_element().value("e3");
        for (const ElementPtr& e : {e1, e2, e3})
            add_property(e, {QStringLiteral("Г|Длина"), QStringLiteral("1"), QString()});
        static_cast<UndoContext&>(ws)._reindex_elements({e1, e2, e3});
        ws.reindexed.clear();
    }
    QStringList indexed_values(const ElementPtr& e) const {
        QStringList out;
        if (const auto triples = ws.params().find_triples(e->get(u"Guid"), QStringLiteral("Г|Длина")))
            for (const ValueTriple& t : *triples)
                out << t.raw;
        return out;
    }
};

} // namespace

class TestParameterEdit : public QObject {
    Q_OBJECT
private slots:
    void commit_reindexes_the_changed_elements_and_records_one_step() {
        Fixture f;
        QSignalSpy recorded(&f.ws, &LibraryWorkspace::parameter_step_recorded);
        {
            ParameterEdit edit(f.ws, {f.e1, f.e2, f.e3, f.e1}, QStringLiteral("Изменение значения"));
            set_value(f.e1, QStringLiteral("5"));
            set_value(f.e3, QStringLiteral("7"));
            QVERIFY(edit.commit());
        }
        // Only the two that changed, once each, in the given order.
        QCOMPARE(f.ws.reindexed, (QList<quint64>{f.e1->id(), f.e3->id()}));
        QCOMPARE(f.indexed_values(f.e1), QStringList{"5"});
        QCOMPARE(f.indexed_values(f.e3), QStringList{"7"});
        QCOMPARE(recorded.size(), 1);
        QCOMPARE(recorded[0][0].toString(), QStringLiteral("Изменение значения"));
        const UndoManager& history = f.ws.undo_manager();
        QCOMPARE(history.undo_stack().size(), 1);
        auto* step = dynamic_cast<ParameterSnapshotCommand*>(history.undo_stack().first().get());
        QVERIFY(step);
        QCOMPARE(step->get_description(), QStringLiteral("Изменение значения"));

        // The committed change stays after the edit is gone, and undoes as one step.
        QCOMPARE(value_of(f.e1), QStringLiteral("5"));
        QVERIFY(f.ws.undo());
        QCOMPARE(value_of(f.e1), QStringLiteral("1"));
        QCOMPARE(value_of(f.e3), QStringLiteral("1"));
        QCOMPARE(f.indexed_values(f.e1), QStringList{"1"});
    }

    void nothing_changed_records_nothing() {
        Fixture f;
        const ElementPtr node = f.e1->find(u"Properties");
        {
            ParameterEdit edit(f.ws, {f.e1}, QStringLiteral("Изменение значения"));
            set_value(f.e1, QStringLiteral("1"));   // the same value
            QVERIFY(!edit.commit());
        }
        QVERIFY(f.ws.reindexed.isEmpty());
        QVERIFY(!f.ws.undo_manager().can_undo());
        QCOMPARE(f.e1->find(u"Properties"), node);
    }

    void abandoned_edit_puts_the_changed_elements_back() {
        Fixture f;
        const ElementPtr untouched = f.e2->find(u"Properties");
        const PropertiesSnapshot e1_before = ParameterSnapshotCommand::capture(*f.e1);
        {
            ParameterEdit edit(f.ws, {f.e1, f.e2}, QStringLiteral("Изменение значения"));
            set_value(f.e1, QStringLiteral("9"));
            add_property(f.e1, {QStringLiteral("Г|Новый"), QStringLiteral("x"), QString()});
        }   // no commit: an early return or an exception on the way
        QCOMPARE(ParameterSnapshotCommand::capture(*f.e1), e1_before);
        QCOMPARE(f.indexed_values(f.e1), QStringList{"1"});
        QCOMPARE(f.e2->find(u"Properties"), untouched);   // an unchanged element keeps its very nodes
        QVERIFY(!f.ws.undo_manager().can_undo());
    }

    void failing_reindex_or_restore_data() {
        QTest::addColumn<int>("failures");   // re-indexes that throw, from the first one on
        QTest::addColumn<bool>("restore_fails");
        QTest::newRow("re-index fails, restore works") << 1 << false;
        QTest::newRow("re-index and restore fail") << 1000 << true;
    }
    void failing_reindex_or_restore() {
        QFETCH(int, failures);
        QFETCH(bool, restore_fails);
        Fixture f;
        const PropertiesSnapshot e1_before = ParameterSnapshotCommand::capture(*f.e1);
        const PropertiesSnapshot e3_before = ParameterSnapshotCommand::capture(*f.e3);
        int left = failures;
        f.ws.reindex_hook = [&](const ElementPtr&) {
            if (left > 0) {
                --left;
                throw Error(QStringLiteral("Сбой индекса"));
            }
        };
        QString error;
        {
            ParameterEdit edit(f.ws, {f.e1, f.e3}, QStringLiteral("Изменение значения"));
            set_value(f.e1, QStringLiteral("5"));
            set_value(f.e3, QStringLiteral("6"));
            try {
                edit.commit();
            } catch (const std::exception& e) {
                error = exception_text(e);
            }
        }
        QVERIFY(error.startsWith(QStringLiteral("Сбой индекса")));
        QCOMPARE(error.contains(QStringLiteral("Не удалось восстановить параметры: Сбой индекса")), restore_fails);
        // The XML is back exactly as before either way; no step was recorded.
        QCOMPARE(ParameterSnapshotCommand::capture(*f.e1), e1_before);
        QCOMPARE(ParameterSnapshotCommand::capture(*f.e3), e3_before);
        QVERIFY(!f.ws.undo_manager().can_undo());
        if (!restore_fails)
            QCOMPARE(f.indexed_values(f.e1), QStringList{"1"});
    }

    // The views learn of a change that stands and of each step taken back or again: the elements
    // it changed, in order. An edit that changed nothing and a step not taken say nothing.
    void commit_undo_and_redo_name_the_changed_elements() {
        Fixture f;
        QSignalSpy changed(&f.ws, &LibraryWorkspace::parameters_changed);
        {
            ParameterEdit unchanged(f.ws, {f.e1}, QStringLiteral("Изменение значения"));
            QVERIFY(!unchanged.commit());
        }
        QVERIFY(changed.isEmpty());
        {
            ParameterEdit edit(f.ws, {f.e1, f.e2, f.e3}, QStringLiteral("Изменение значения"));
            set_value(f.e3, QStringLiteral("7"));
            set_value(f.e1, QStringLiteral("7"));
            QVERIFY(edit.commit());
        }
        QVERIFY(f.ws.undo());
        QCOMPARE(value_of(f.e1), QStringLiteral("1"));
        QVERIFY(f.ws.redo());
        QVERIFY(!f.ws.redo());
        QCOMPARE(changed.size(), 3);
        for (const QList<QVariant>& signal : std::as_const(changed))
            QCOMPARE(signal[0].value<QList<ElementPtr>>(), (QList<ElementPtr>{f.e1, f.e3}));
        QCOMPARE(value_of(f.e1), QStringLiteral("7"));
    }

    void failed_restore_of_an_abandoned_edit_is_reported() {
        Fixture f;
        QSignalSpy failed(&f.ws, &LibraryWorkspace::parameter_restore_failed);
        {
            ParameterEdit edit(f.ws, {f.e1}, QStringLiteral("Изменение значения"));
            set_value(f.e1, QStringLiteral("5"));
            f.ws.reindex_hook = [](const ElementPtr&) { throw Error(QStringLiteral("Сбой индекса")); };
        }
        QVERIFY(failed.isEmpty());   // not from the destructor: on the next turn of the event loop
        QCoreApplication::processEvents();
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed[0][0].toString(), QStringLiteral("Не удалось восстановить параметры: Сбой индекса"));
        QCOMPARE(value_of(f.e1), QStringLiteral("1"));   // the XML went back all the same

        // The same through an explicit roll-back: the reason comes back as the error.
        ParameterEdit again(f.ws, {f.e1}, QStringLiteral("Изменение значения"));
        set_value(f.e1, QStringLiteral("6"));
        QVERIFY_THROWS_EXCEPTION(Error, again.rollback());
        QCOMPARE(value_of(f.e1), QStringLiteral("1"));
    }

    void large_step_lets_go_of_the_nodes_it_replaced() {
        RecordingWorkspace ws;
        const QList<ElementPtr> elements = large_step(ws);
        for (int round = 0; round < 2; ++round) {
            QVERIFY(ws.undo());
            // A parameter of the undone state that a view still holds, and one whole node.
            const ElementPtr held_property = properties_of(elements[7]).first();
            const ElementPtr held_node = elements[8]->find(u"Properties");
            QVERIFY(ws.redo());
            test::access(ws).wait_for_releases();
            QCOMPARE(held_property->parent(), nullptr);
            QCOMPARE(held_property->get(u"Value"), QStringLiteral("1"));
            QCOMPARE(held_node->childCount(), 1);
            QCOMPARE(held_node->child(0)->get(u"Value"), QStringLiteral("1"));
            for (const ElementPtr& e : {elements.first(), elements[7], elements.last()})
                QCOMPARE(value_of(e), QStringLiteral("2"));
            QCOMPARE(ws.params().find_triples(QStringLiteral("g7"), QStringLiteral("Г|Длина"))->first().raw,
                     QStringLiteral("2"));
        }
    }

    void dropped_large_step_lets_go_of_its_snapshots() {
        RecordingWorkspace ws;
        const QList<ElementPtr> elements = large_step(ws);
        const UndoManager& history = ws.undo_manager();
        // A parameter of the step's state that a view still holds, and a node only the step keeps.
        const ElementPtr held_property = properties_of(elements[7]).first();
        const std::weak_ptr<xml::Element> step_node = elements[8]->find(u"Properties");
        QVERIFY(ws.undo());
        {
            // A new step drops the undone one.
            ParameterEdit edit(ws, {elements[0]}, QStringLiteral("Изменение значения"));
            set_value(elements[0], QStringLiteral("3"));
            QVERIFY(edit.commit());
        }
        QVERIFY(!history.can_redo());
        test::access(ws).wait_for_releases();
        QVERIFY(step_node.expired());
        QCOMPARE(held_property->parent(), nullptr);
        QCOMPARE(held_property->get(u"Value"), QStringLiteral("2"));
        QCOMPARE(value_of(elements[0]), QStringLiteral("3"));
        QCOMPARE(value_of(elements[7]), QStringLiteral("1"));
        QCOMPARE(ws.params().find_triples(QStringLiteral("g7"), QStringLiteral("Г|Длина"))->first().raw,
                 QStringLiteral("1"));
        // The kept step still goes back and forth.
        QVERIFY(ws.undo());
        QCOMPARE(value_of(elements[0]), QStringLiteral("1"));
    }
};

QTEST_GUILESS_MAIN(TestParameterEdit)
#include "test_parameter_edit.moc"
