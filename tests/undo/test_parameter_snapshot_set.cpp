// Capturing the properties of the elements an edit may touch, finding what changed and putting a
// failed edit back.
#include "support/workspace_fixture.h"
#include "support/item_builder.h"
#include "undo/parameter_snapshot_set.h"
#include "undo/properties_xml_codec.h"
#include "undo/undo_manager.h"

#include <QTest>

#include <stdexcept>

using namespace kolmo;
using namespace kolmo::test;
using kolmo::xml::Element;
using kolmo::xml::ElementPtr;

namespace {

// The item carries a single property, so properties_of(item).first() in the tests below is the
// property whose Value was passed in here.
ElementPtr item_with_value(const QString& guid, const QString& value) {
    return make_item(guid, QStringLiteral("Элемент ") + guid,
                     {{QStringLiteral("Г|П"), value, QStringLiteral("T")}});
}

// The result of find is dereferenced unchecked, so the item must have a Properties container when
// this is called. Comparing the serialised bytes catches a difference in attributes or nesting
// that comparing a single value would miss.
QByteArray props_bytes(const ElementPtr& item) { return serialize_xml_fragment(*item->find(u"Properties")); }

} // namespace

// Qt Test runs each private slot as a test of its own, except that changes_data supplies the rows
// for changes. The class has no fields, so a test builds its own elements and workspace and does
// not depend on the order of the slots.
class TestParameterSnapshotSet : public QObject {
    Q_OBJECT
private slots:
    // Entries are told apart by element object, not by GUID. Two objects with one GUID both need
    // an entry, since either may be edited on its own.
    void one_entry_per_element_object() {
        const ElementPtr a = item_with_value(QStringLiteral("g1"), QStringLiteral("1"));
        const ElementPtr twin = item_with_value(QStringLiteral("g1"), QStringLiteral("1"));   // same GUID
        // Five list items give two entries: the null is skipped, the second and third mention of a
        // add nothing, and twin stays although its GUID and content equal those of a.
        const ParameterSnapshotSet set = capture_parameter_snapshots({a, nullptr, a, twin, a});
        QCOMPARE(set.size(), 2);
        QCOMPARE(set.entries()[0].element, a);
        QCOMPARE(set.entries()[1].element, twin);
        QVERIFY(set.contains(*a) && set.contains(*twin));
        QCOMPARE(set.entries()[0].snapshot, ParameterSnapshotCommand::capture(*a));
        // An empty list is valid input and gives an empty set.
        QVERIFY(capture_parameter_snapshots({}).isEmpty());
    }

    // Lists long enough to be split over threads give what one element at a time gives: one
    // entry per element in list order, and the changed ones in that order with their states.
    void long_lists_give_what_one_element_at_a_time_gives() {
        // This list stays free of repeats and nulls, so its indexes serve as the expected entry
        // order further down.
        QList<ElementPtr> items;
        for (int i = 0; i < 5000; ++i) {
            items.append(item_with_value(QString::number(i), QString::number(i % 13)));
            // Items 0, 7, 14 and so on lose their container before the capture, so the set also
            // has to record elements that have no properties at all.
            if (i % 7 == 0)
                items.last()->remove(items.last()->find(u"Properties").get());
        }
        // The copy shares the element pointers with items, so the two insertions below change the
        // list handed to the capture but not the reference list.
        QList<ElementPtr> listed = items;
        // Element 3 already stands at index 3, so this later mention must be dropped without
        // moving the first one. With the null, 5002 list items have to come out as 5000 entries.
        listed.insert(100, items[3]);    // listed again
        listed.insert(4000, nullptr);
        const ParameterSnapshotSet before = capture_parameter_snapshots(listed);
        QCOMPARE(before.size(), items.size());
        // Comparing with a capture of each element alone shows that splitting the work neither
        // mixes up the entries nor changes a snapshot.
        for (qsizetype i = 0; i < items.size(); ++i) {
            QCOMPARE(before.entries()[i].element, items[i]);
            QCOMPARE(before.entries()[i].snapshot, ParameterSnapshotCommand::capture(*items[i]));
        }
        // Filled in ascending order, which is also the order of the set, so position k here must
        // match position k in the result.
        QList<int> expected;   // indexes of the elements changed
        for (int i = 0; i < items.size(); ++i) {
            // Even multiples of 7, such as 0 and 14, had no container when captured and gain one
            // here. Odd ones, such as 7 and 21, stay without one and must not be reported.
            if (i % 7 == 0 && i % 2 == 0) {
                add_property(items[i], {QStringLiteral("Г|Н"), QStringLiteral("x"), {}});
                expected.append(i);
            } else if (i % 7 != 0 && i % 3 == 0) {
                // Items such as 3, 6 and 9 get a new value. The captured values are the numbers 0
                // to 12, so the text "new" differs from any of them.
                properties_of(items[i]).first()->set(QStringLiteral("Value"), QStringLiteral("new"));
                expected.append(i);
            } else if (i % 7 != 0 && i % 5 == 0) {
                // Items such as 5 and 10 lose their container. Item 15 does not reach this branch,
                // because the test for multiples of 3 comes first, and items such as 1 and 2 are
                // left alone.
                items[i]->remove(items[i]->find(u"Properties").get());
                expected.append(i);
            }
        }
        const QList<ParameterSnapshotChange> changes = changed_parameter_snapshots(before);
        // QCOMPARE leaves the function when it fails, so a result of the wrong length never
        // reaches expected[k] in the loop.
        QCOMPARE(changes.size(), expected.size());
        for (qsizetype k = 0; k < changes.size(); ++k) {
            // Here k counts changes while i is the element's index. The same i works for the set's
            // entries because the repeat and the null took no entry: k = 1 gives i = 3, for
            // example.
            const int i = expected[k];
            QCOMPARE(changes[k].element, items[i]);
            QCOMPARE(changes[k].before, before.entries()[i].snapshot);
            QCOMPARE(changes[k].after, ParameterSnapshotCommand::capture(*items[i]));
        }
    }

    void changes_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("changed");
        QTest::newRow("nothing") << "nothing" << false;
        QTest::newRow("value") << "value" << true;
        // The states at capture and at comparison are what count, so an edit that ends where it
        // began is no change.
        QTest::newRow("changed and changed back") << "back" << false;
        // The container's place among the item's children is part of its state, even when its
        // bytes stay the same.
        QTest::newRow("container moved") << "moved" << true;
        // The caption is an attribute of the item itself and lies outside the container, so the
        // snapshot does not cover it.
        QTest::newRow("caption only") << "caption" << false;
        // Having an empty container is a different state from having none.
        QTest::newRow("container created empty") << "created" << true;
        QTest::newRow("white space after the container") << "tail" << true;
        // The new attribute has an empty value, yet its presence alone changes the state.
        QTest::newRow("a property's attribute added") << "attribute" << true;
    }
    void changes() {
        QFETCH(QString, edit);
        QFETCH(bool, changed);
        ElementPtr item = item_with_value(QStringLiteral("g1"), QStringLiteral("1"));
        // A second child gives the "moved" row something to move past: the container goes from
        // index 0 to index 1.
        item->sub(QStringLiteral("Content"));
        // This has to come before the capture, so that the state recorded for this row is an item
        // without a container.
        if (edit == u"created")
            item->remove(item->find(u"Properties").get());
        const ParameterSnapshotSet before = capture_parameter_snapshots({item});
        // The "created" row has no property at this point, and first() must not be called on an
        // empty list. The pointer stays null there, and the branches that use it belong to other
        // rows.
        const ElementPtr prop = edit == u"created" ? nullptr : properties_of(item).first();
        if (edit == u"value")
            prop->set(QStringLiteral("Value"), QStringLiteral("2"));
        if (edit == u"back") {
            prop->set(QStringLiteral("Value"), QStringLiteral("2"));
            prop->set(QStringLiteral("Value"), QStringLiteral("1"));
        }
        if (edit == u"moved")
            item->append(item->find(u"Properties"));   // same bytes, now after <Content>
        if (edit == u"caption")
            item->set(QStringLiteral("Caption"), QStringLiteral("Другое"));
        if (edit == u"created")
            item->sub(QStringLiteral("Properties"));
        if (edit == u"tail")
            item->find(u"Properties")->setTail(QStringLiteral("\n  "));
        if (edit == u"attribute")
            prop->set(QStringLiteral("Extra"), QString());

        const QList<ParameterSnapshotChange> changes = changed_parameter_snapshots(before);
        QCOMPARE(changes.size(), changed ? 1 : 0);
        // The index 0 below exists only in rows that expect a change.
        if (changed) {
            QCOMPARE(changes[0].element, item);
            QCOMPARE(changes[0].before, before.entries()[0].snapshot);
            QCOMPARE(changes[0].after, ParameterSnapshotCommand::capture(*item));
        }
        // No bytes together with child index -1 is how a snapshot says that the element had no
        // container.
        if (edit == u"created")
            QCOMPARE(changes[0].before, PropertiesSnapshot(std::nullopt, -1));
    }

    void a_snapshot_held_as_bytes_is_compared_with_the_element() {
        const ElementPtr item = item_with_value(QStringLiteral("g1"), QStringLiteral("1"));
        ParameterSnapshotSet before;
        // The snapshot is put together by hand from bytes and child index 0 instead of being
        // captured, so the comparison has to work without a node taken from the element.
        before.add_captured(item, PropertiesSnapshot(props_bytes(item), 0));
        QVERIFY(changed_parameter_snapshots(before).isEmpty());
        properties_of(item).first()->set(QStringLiteral("Value"), QStringLiteral("2"));
        const QList<ParameterSnapshotChange> changes = changed_parameter_snapshots(before);
        QCOMPARE(changes.size(), 1);
        // The after state still matches an ordinary capture, whatever form the before state was
        // held in.
        QCOMPARE(changes[0].after, ParameterSnapshotCommand::capture(*item));
    }

    void only_changed_elements_in_set_order() {
        const ElementPtr a = item_with_value(QStringLiteral("a"), QStringLiteral("1"));
        const ElementPtr b = item_with_value(QStringLiteral("b"), QStringLiteral("1"));
        const ElementPtr c = item_with_value(QStringLiteral("c"), QStringLiteral("1"));
        // The set is listed c, b, a while the edits below go a, then c. Getting c first shows that
        // the result follows the set and neither the order of editing nor the GUIDs.
        const ParameterSnapshotSet before = capture_parameter_snapshots({c, b, a});
        properties_of(a).first()->set(QStringLiteral("Value"), QStringLiteral("x"));
        properties_of(c).first()->set(QStringLiteral("Value"), QStringLiteral("x"));
        const QList<ParameterSnapshotChange> changes = changed_parameter_snapshots(before);
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes[0].element, c);
        QCOMPARE(changes[1].element, a);
    }

    // A recorded step holds the state it left rather than a copy: its undo keeps the node it takes
    // out and its redo puts that node back, so steps over one node stay exact in any order.
    void held_after_states_follow_the_history() {
        const ElementPtr item = item_with_value(QStringLiteral("g1"), QStringLiteral("1"));
        // Commands keep a pointer to this workspace, so it is declared before the manager and
        // outlives the history that holds them.
        RecordingWorkspace context;
        UndoManager manager;
        // One edit goes through the whole sequence: capture, change, compare, record. A failing
        // check inside the lambda returns from the lambda alone, and the test then carries on.
        auto step = [&](const QString& value) {
            const ParameterSnapshotSet before = capture_parameter_snapshots({item});
            properties_of(item).first()->set(QStringLiteral("Value"), value);
            QList<ParameterSnapshotChange> changes = changed_parameter_snapshots(before);
            QCOMPARE(changes.size(), 1);
            // The after state must point at the very node in the document. This is checked before
            // the changes are moved into the command, which leaves the list unfit for use.
            QVERIFY(changes[0].after.held_node() == item->find(u"Properties"));
            QCOMPARE(changes[0].after.byte_size(), props_bytes(item).size());
            auto command = std::make_shared<ParameterSnapshotCommand>(&context, std::move(changes));
            // The value is already set in the document, so the command is recorded as executed and
            // not run a second time.
            QVERIFY(manager.record_executed_command(command));
        };
        const QByteArray one = props_bytes(item);
        step(QStringLiteral("2"));
        const QByteArray two = props_bytes(item);
        step(QStringLiteral("значение 3"));
        const QByteArray three = props_bytes(item);

        QVERIFY(manager.undo());
        QCOMPARE(props_bytes(item), two);
        // This is the container now in the item, holding the second state. The next undo takes it
        // out, and the redo after that must bring back the same object, not an equal copy.
        const ElementPtr taken_by_undo = item->find(u"Properties");
        QVERIFY(manager.undo());
        QCOMPARE(props_bytes(item), one);
        QVERIFY(manager.redo());
        QCOMPARE(props_bytes(item), two);
        QVERIFY(item->find(u"Properties") == taken_by_undo);
        QVERIFY(manager.redo());
        QCOMPARE(props_bytes(item), three);
        // Further rounds over the same two steps show that swapping nodes in and out does not wear
        // the states down.
        for (int round = 0; round < 2; ++round) {
            QVERIFY(manager.undo());
            QVERIFY(manager.undo());
            QCOMPARE(props_bytes(item), one);
            QVERIFY(manager.redo());
            QCOMPARE(props_bytes(item), two);
            QVERIFY(manager.redo());
            QCOMPARE(props_bytes(item), three);
        }
        // A swap that inserted one container without taking the other out would show up here as a
        // second one.
        QCOMPARE(item->findAll(u"Properties").size(), 1);
    }

    // A container the edit made, tail and all, comes back by redo exactly as the edit left it.
    void redo_puts_back_a_created_container_as_it_was() {
        // Built by hand so that it starts without a Properties container.
        const ElementPtr item = Element::create(QStringLiteral("Item"));
        item->set(QStringLiteral("Guid"), QStringLiteral("g"));
        item->sub(QStringLiteral("Content"));
        const ParameterSnapshotSet before = capture_parameter_snapshots({item});
        const ElementPtr made = Element::create(QStringLiteral("Properties"));
        made->setTail(QStringLiteral("\n  "));
        made->sub(QStringLiteral("Property"))->set(QStringLiteral("Name"), QStringLiteral("Г|П"));
        // Inserting at 0, ahead of Content, makes the place matter: a redo that simply appended
        // the container would give other bytes.
        item->insert(0, made);
        // The whole item is serialised, so the container's place and the white space after it are
        // compared as well as its content.
        const QByteArray after = serialize_xml_fragment(*item);
        RecordingWorkspace context;
        // The edit is already in the document, so the command is ready for undo first and execute
        // second.
        ParameterSnapshotCommand command(&context, changed_parameter_snapshots(before));
        QVERIFY(command.undo());
        QVERIFY(item->find(u"Properties") == nullptr);
        QVERIFY(command.execute());
        QCOMPARE(serialize_xml_fragment(*item), after);
        // The before state held no container and adds nothing, so the size is that of the after
        // state alone.
        QCOMPARE(command.get_memory_size(), props_bytes(item).size());
    }

    void restore_puts_every_element_back_then_reindexes() {
        const ElementPtr a = item_with_value(QStringLiteral("a"), QStringLiteral("1"));
        a->sub(QStringLiteral("Content"));
        // This element has no container at capture, so restoring it means removing whatever the
        // edit added.
        const ElementPtr bare = Element::create(QStringLiteral("Item"));
        bare->set(QStringLiteral("Guid"), QStringLiteral("bare"));
        const QByteArray a_bytes = props_bytes(a);
        const ParameterSnapshotSet before = capture_parameter_snapshots({a, bare});

        // The failed edit left a second container on a, moved its first one last, and gave bare one.
        properties_of(a).first()->set(QStringLiteral("Value"), QStringLiteral("2"));
        // Appending a child the item already has moves it. The item then holds Content, the edited
        // container and, after the next line, an empty second one.
        a->append(a->find(u"Properties"));
        a->sub(QStringLiteral("Properties"));
        bare->sub(QStringLiteral("Properties"));

        RecordingWorkspace context;
        QList<bool> restored_when_reindexed;
        // The hook notes at each reindexing whether both elements are already back. If a were
        // reindexed before bare was restored, the first note would be false.
        context.reindex_hook = [&](const ElementPtr&) {
            restored_when_reindexed << (bare->find(u"Properties") == nullptr && a->findAll(u"Properties").size() == 1);
        };
        restore_parameter_snapshots(before, context);

        QCOMPARE(a->findAll(u"Properties").size(), 1);
        // The container is back ahead of Content, at the index it had when captured.
        QCOMPARE(a->indexOf(a->find(u"Properties").get()), 0);
        QCOMPARE(props_bytes(a), a_bytes);
        QVERIFY(bare->find(u"Properties") == nullptr);
        QCOMPARE(context.reindexed, QList<quint64>({a->id(), bare->id()}));
        QCOMPARE(restored_when_reindexed, QList<bool>({true, true}));
    }

    void restore_position_past_the_end_goes_last() {
        const ElementPtr a = item_with_value(QStringLiteral("a"), QStringLiteral("1"));
        a->insert(0, Element::create(QStringLiteral("Content")));
        a->insert(0, Element::create(QStringLiteral("Extra")));
        const ParameterSnapshotSet before = capture_parameter_snapshots({a});
        // The two insertions at 0 leave Extra, Content, Properties, which puts the container at
        // index 2.
        QCOMPARE(before.entries()[0].snapshot.child_index(), 2);
        a->remove(a->find(u"Extra").get());
        a->remove(a->find(u"Content").get());
        a->sub(QStringLiteral("Tail"));   // the item now holds Properties, Tail
        RecordingWorkspace context;
        // With the container taken out, Tail is the one child left, so index 2 no longer exists.
        // The container goes last, at index 1.
        restore_parameter_snapshots(before, context);
        QCOMPARE(a->childCount(), 2);
        QCOMPARE(a->child(1)->tag(), QStringLiteral("Properties"));
    }

    void restore_tries_all_before_passing_the_first_error_on() {
        const ElementPtr a = item_with_value(QStringLiteral("a"), QStringLiteral("1"));
        const ElementPtr b = item_with_value(QStringLiteral("b"), QStringLiteral("1"));
        const ParameterSnapshotSet before = capture_parameter_snapshots({a, b});
        properties_of(a).first()->set(QStringLiteral("Value"), QStringLiteral("2"));
        properties_of(b).first()->set(QStringLiteral("Value"), QStringLiteral("2"));

        RecordingWorkspace context;
        QList<ElementPtr> tried;
        // Both elements fail to reindex, with different messages, so the test can tell which error
        // came out and whether b was still tried after a failed.
        context.reindex_hook = [&](const ElementPtr& e) {
            tried << e;
            if (e == a)
                throw std::runtime_error("first");
            if (e == b)
                throw std::runtime_error("second");
        };
        // Stays empty if nothing is thrown, so a swallowed error fails the comparison below.
        QString message;
        try {
            restore_parameter_snapshots(before, context);
        } catch (const std::runtime_error& e) {
            message = QString::fromUtf8(e.what());
        }
        QCOMPARE(message, QStringLiteral("first"));
        QCOMPARE(tried, QList<ElementPtr>({a, b}));
        // The properties are back on both elements although reindexing failed for each, so an
        // error there does not cost the restored data.
        QCOMPARE(properties_of(a).first()->get(QStringLiteral("Value")), QStringLiteral("1"));
        QCOMPARE(properties_of(b).first()->get(QStringLiteral("Value")), QStringLiteral("1"));
    }
};

QTEST_GUILESS_MAIN(TestParameterSnapshotSet)
#include "test_parameter_snapshot_set.moc"
