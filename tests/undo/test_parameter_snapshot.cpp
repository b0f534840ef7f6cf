/*
 * Checks undo steps that store an item's first Properties node as an XML fragment together with
 * its position among the item's children. The tests go from the fragment codec, through capturing
 * and replacing a single node, up to whole steps over many items. A step first prepares its target
 * nodes, then replaces them in all items, and then has the context re-index the items; a failure
 * at either end must leave each item with the very node it had. The last tests cover the smaller
 * command that edits one attribute of one named property.
 */
#include "app/error.h"
#include "support/workspace_fixture.h"
#include "undo/change_property_command.h"
#include "undo/parameter_snapshot_command.h"
#include "undo/properties_xml_codec.h"
#include "undo/undo_manager.h"

#include <QTest>

#include <stdexcept>
#include <utility>

using namespace kolmo;
using kolmo::xml::Element;
using kolmo::xml::ElementPtr;

namespace {

// Gives each property the indentation of a following sibling. Callers adding the last one
// overwrite the tail, which is why the node is returned.
ElementPtr add_property(const ElementPtr& properties, const QString& name, const QString& value, const QString& tag) {
    auto p = properties->sub(QStringLiteral("Property"));
    p->set(QStringLiteral("Name"), name);
    p->set(QStringLiteral("Value"), value);
    p->set(QStringLiteral("Tag"), tag);
    p->setTail(QStringLiteral("\n      "));
    return p;
}

// An <Item> laid out as a loaded file has it: <Content/>, <Properties> with indentation, <Items/>.
ElementPtr item_with_properties(const QString& caption, const QString& value) {
    auto item = Element::create(QStringLiteral("Item"));
    item->set(QStringLiteral("Guid"), caption + QStringLiteral("-guid"));
    item->set(QStringLiteral("Caption"), caption);
    item->setText(QStringLiteral("\n    "));
    item->sub(QStringLiteral("Content"))->setTail(QStringLiteral("\n    "));
    // Properties is always child 1 here, between Content and Items; the tests below use child(1)
    // and child index 1 on that basis.
    auto props = item->sub(QStringLiteral("Properties"));
    props->set(QStringLiteral("aType"), QStringLiteral("0"));
    props->setText(QStringLiteral("\n      "));
    add_property(props, QStringLiteral("Размеры|Ширина"), value, QStringLiteral("Width"));
    add_property(props, QStringLiteral("Цвет"), QStringLiteral("Белый"), QStringLiteral("Color"))
        ->setTail(QStringLiteral("\n    "));
    props->setTail(QStringLiteral("\n    "));
    item->sub(QStringLiteral("Items"))->setTail(QStringLiteral("\n  "));
    return item;
}

// compare_tail concerns the top node only, since white space after a fragment's root belongs to
// the surrounding document; nested tails are always compared. A failing QCOMPARE returns from the
// current call only, but the test is still marked as failed.
void expect_same_tree(const Element& a, const Element& b, bool compare_tail) {
    QCOMPARE(a.tag(), b.tag());
    QCOMPARE(a.attributes(), b.attributes());
    QCOMPARE(a.text(), b.text());
    if (compare_tail)
        QCOMPARE(a.tail(), b.tail());
    // Must precede the loop, which would otherwise read past the end of b when it has fewer
    // children.
    QCOMPARE(a.childCount(), b.childCount());
    for (qsizetype i = 0; i < a.childCount(); ++i)
        expect_same_tree(*a.child(i), *b.child(i), true);
}

QStringList child_tags(const Element& e) {
    QStringList out;
    for (const auto& c : e.children())
        out << c->tag();
    return out;
}

// Works on a deep copy so that the caller's node keeps its tail.
QByteArray without_tail(const Element& properties) {
    auto copy = properties.deepCopy();
    copy->setTail(QString());
    return serialize_xml_fragment(*copy);
}

// Takes the snapshot, runs the edit at once and takes the second snapshot. The tree is left in the
// edited state, as it is when a finished edit is recorded.
ParameterSnapshotChange edit(const ElementPtr& item, const std::function<void()>& change) {
    const auto before = ParameterSnapshotCommand::capture(*item);
    change();
    return {item, before, ParameterSnapshotCommand::capture(*item)};
}

void set_first_value(const ElementPtr& item, const QString& value) {
    item->find(u"Properties")->child(0)->set(QStringLiteral("Value"), value);
}

} // namespace

class TestParameterSnapshot : public QObject {
    Q_OBJECT
private slots:
    void fragment_round_trip_is_byte_exact() {
        auto props = Element::create(QStringLiteral("Properties"));
        props->set(QStringLiteral("aType"), QStringLiteral("0"));
        // An XML parser turns raw tabs and line breaks in an attribute into spaces, so these
        // characters survive only if they are written as character references.
        props->set(QStringLiteral("Zeta"), QStringLiteral("tab\there\nline\rcr \"q\" & <a> 'apos'"));
        props->set(QStringLiteral("Alpha"), QStringLiteral(""));
        // A parser also reads a raw carriage return plus line feed as a single line feed, so the
        // return needs escaping in text and tails too.
        props->setText(QStringLiteral("\r\n\t  "));
        auto p = add_property(props, QStringLiteral("Группа|Имя"), QStringLiteral("5 < 6 && 7 > 3"), QStringLiteral("T"));
        p->setText(QStringLiteral(" inner & text "));
        p->sub(QStringLiteral("Nested"))->setTail(QStringLiteral("after nested\r\n"));
        add_property(props, QStringLiteral("Пустой"), QString(), QString())->setTail(QStringLiteral("\n"));
        props->setTail(QStringLiteral("\n    "));

        const QByteArray bytes = serialize_xml_fragment(*props);
        // The serialised form includes the white space after the root's closing tag.
        QVERIFY(bytes.endsWith("</Properties>\n    "));
        QCOMPARE(serialize_xml_fragment(*props), bytes);

        const ElementPtr back = parse_xml_fragment(bytes);
        // Parsing gives a detached node without that trailing white space, so the comparisons
        // below leave the root's tail out on both sides.
        QVERIFY(!back->parent());
        QVERIFY(back->tail().isEmpty());
        expect_same_tree(*props, *back, false);
        QCOMPARE(serialize_xml_fragment(*back), without_tail(*props));
    }

    void fragment_form() {
        auto props = Element::create(QStringLiteral("Properties"));
        props->set(QStringLiteral("aType"), QStringLiteral("0"));
        props->setText(QStringLiteral("\n  "));
        add_property(props, QStringLiteral("a|b"), QStringLiteral("x&y"), QStringLiteral("Tag \"v\""))
            ->setTail(QStringLiteral("\n"));
        // Fixes the exact layout: no XML declaration, attributes in double quotes, a space before
        // the closing of an empty element, and "&" and the double quote escaped.
        QCOMPARE(serialize_xml_fragment(*props),
                 QByteArray("<Properties aType=\"0\">\n  <Property Name=\"a|b\" Value=\"x&amp;y\" "
                            "Tag=\"Tag &quot;v&quot;\" />\n</Properties>"));
    }

    // Each row must raise an Error instead of yielding a partial node. Two root nodes count as
    // damage as well, because a fragment stands for exactly one element.
    void damaged_fragment_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text only") << QByteArray("just text");
        QTest::newRow("unclosed") << QByteArray("<Properties><Property>");
        QTest::newRow("mismatched") << QByteArray("<Properties></Property>");
        QTest::newRow("two nodes") << QByteArray("<Properties/><Properties/>");
        QTest::newRow("cut in an attribute") << QByteArray("<Properties aType=\"0");
    }
    void damaged_fragment() {
        QFETCH(QByteArray, bytes);
        QVERIFY_THROWS_EXCEPTION(Error, parse_xml_fragment(bytes));
    }

    void capture_takes_the_first_properties() {
        auto bare = Element::create(QStringLiteral("Item"));
        bare->sub(QStringLiteral("Content"));
        // An item without Properties has a snapshot of its own, no bytes and index -1, which lets
        // undo remove a node that an edit added.
        QCOMPARE(ParameterSnapshotCommand::capture(*bare), PropertiesSnapshot(std::nullopt, -1));

        auto item = item_with_properties(QStringLiteral("A"), QStringLiteral("1"));
        // Appended after Items as child 3; capture must ignore it.
        item->sub(QStringLiteral("Properties"))->set(QStringLiteral("second"), QStringLiteral("yes"));
        const auto snap = ParameterSnapshotCommand::capture(*item);
        QCOMPARE(snap.child_index(), 1);
        QCOMPARE(*snap.xml(), serialize_xml_fragment(*item->child(1)));
        QVERIFY(!snap.xml()->contains("second"));

        const auto same = ParameterSnapshotCommand::capture(*item);
        QCOMPARE(same, snap);
        QCOMPARE(qHash(same), qHash(snap));
        // Present but empty bytes are not the same state as no Properties at all.
        QVERIFY(!(PropertiesSnapshot(QByteArray(), -1) == PropertiesSnapshot(std::nullopt, -1)));
    }

    // A snapshot taken from a node is a copy: later edits of the node do not reach it, it equals the
    // byte form of the same properties, and every put-back is a node of its own.
    void capture_is_a_copy_of_the_node() {
        auto item = item_with_properties(QStringLiteral("A"), QStringLiteral("1"));
        const auto snap = ParameterSnapshotCommand::capture(*item);
        // Taken before the edit on the next line. If the snapshot shared data with the live node,
        // its bytes would show "2" instead of "1".
        const QByteArray bytes = serialize_xml_fragment(*item->child(1));
        set_first_value(item, QStringLiteral("2"));
        QCOMPARE(snap.byte_size(), bytes.size());
        QCOMPARE(*snap.xml(), bytes);
        // A snapshot made from a node and one made from bytes compare equal when bytes and index
        // agree.
        QCOMPARE(snap, PropertiesSnapshot(bytes, 1));
        QVERIFY(!(snap == ParameterSnapshotCommand::capture(*item)));

        auto other = item_with_properties(QStringLiteral("B"), QStringLiteral("5"));
        ParameterSnapshotCommand::_replace_properties(*item, snap);
        // The same snapshot goes into two items. Each must get a separate node, or the edit of one
        // item below would show in the other.
        ParameterSnapshotCommand::_replace_properties(*other, snap);
        QVERIFY(item->child(1) != other->child(1));
        set_first_value(other, QStringLiteral("3"));
        QCOMPARE(item->child(1)->child(0)->get(u"Value"), QStringLiteral("1"));
        // The put-back node keeps the white space that followed the node it replaced.
        QCOMPARE(serialize_xml_fragment(*item->child(1)), bytes);
    }

    void replace_touches_only_the_first_properties() {
        auto item = item_with_properties(QStringLiteral("A"), QStringLiteral("1"));
        auto second = item->sub(QStringLiteral("Properties"));
        const auto source = item_with_properties(QStringLiteral("B"), QStringLiteral("2"));
        const auto snap = ParameterSnapshotCommand::capture(*source);

        ParameterSnapshotCommand::_replace_properties(*item, snap);
        QCOMPARE(child_tags(*item), QStringList({"Content", "Properties", "Items", "Properties"}));
        // Compares the node itself, not its content: the second Properties has to be the same
        // object afterwards.
        QCOMPARE(item->child(3), second);
        QCOMPARE(item->child(1)->child(0)->get(u"Value"), QStringLiteral("2"));
        // The replaced node's trailing white space stays in the document.
        QCOMPARE(item->child(1)->tail(), QStringLiteral("\n    "));

        // An absent snapshot means that the item had no Properties, so the first one is taken out
        // and the second moves from index 3 to 2.
        ParameterSnapshotCommand::_replace_properties(*item, PropertiesSnapshot(std::nullopt, -1));
        QCOMPARE(child_tags(*item), QStringList({"Content", "Items", "Properties"}));
        QCOMPARE(item->child(2), second);
    }

    // The index applies to the children left after the old node is removed, here Content and
    // Items. Index 1 lands between them, 3 is past the end and goes last, and -4 is treated as the
    // front.
    void replace_position_data() {
        QTest::addColumn<int>("child_index");
        QTest::addColumn<QStringList>("tags");
        QTest::newRow("at its index") << 1 << QStringList{"Content", "Properties", "Items"};
        QTest::newRow("first") << 0 << QStringList{"Properties", "Content", "Items"};
        QTest::newRow("past the end goes last") << 3 << QStringList{"Content", "Items", "Properties"};
        QTest::newRow("negative goes first") << -4 << QStringList{"Properties", "Content", "Items"};
    }
    void replace_position() {
        QFETCH(int, child_index);
        QFETCH(QStringList, tags);
        auto item = item_with_properties(QStringLiteral("A"), QStringLiteral("1"));
        const auto snap = ParameterSnapshotCommand::capture(*item);
        ParameterSnapshotCommand::_replace_properties(*item, PropertiesSnapshot(snap.xml(), child_index));
        QCOMPARE(child_tags(*item), tags);
    }

    void damaged_snapshot_changes_nothing() {
        auto item = item_with_properties(QStringLiteral("A"), QStringLiteral("1"));
        const auto held = item->child(1);
        // The fragment has to be parsed before the old node is removed. In the other order the
        // exception would leave the item without its Properties.
        QVERIFY_THROWS_EXCEPTION(Error, ParameterSnapshotCommand::_replace_properties(
                                            *item, PropertiesSnapshot(QByteArray("<Properties"), 1)));
        QCOMPARE(item->child(1), held);
        QCOMPARE(item->childCount(), 3);
    }

    void undo_and_redo_restore_bytes() {
        test::RecordingWorkspace window;
        auto a = item_with_properties(QStringLiteral("A"), QStringLiteral("1"));
        auto b = item_with_properties(QStringLiteral("B"), QStringLiteral("2"));
        const QByteArray a_before = serialize_xml_fragment(*a->child(1));
        const QByteArray b_before = serialize_xml_fragment(*b->child(1));
        QList<ParameterSnapshotChange> changes{edit(a, [&] { set_first_value(a, QStringLiteral("10")); }),
                                               edit(b, [&] { set_first_value(b, QStringLiteral("20")); })};
        const QByteArray a_after = serialize_xml_fragment(*a->child(1));

        // Every element is replaced before the first re-index.
        QStringList seen_at_reindex;
        // Joins the first values of both items at the moment of each re-index. After undo this is
        // "1" + "2" = "12" on both calls; if b were replaced only after a was re-indexed, the
        // first call would see "120".
        window.reindex_hook = [&](const ElementPtr&) {
            seen_at_reindex << a->child(1)->child(0)->get(u"Value") + b->child(1)->child(0)->get(u"Value");
        };
        UndoManager manager;
        // The edits have already happened, so recording must not apply them again. The hook
        // therefore first fires during undo.
        QVERIFY(manager.record_executed_command(std::make_shared<ParameterSnapshotCommand>(&window, changes, "")));
        QVERIFY(manager.undo());
        QCOMPARE(serialize_xml_fragment(*a->child(1)), a_before);
        QCOMPARE(serialize_xml_fragment(*b->child(1)), b_before);
        QCOMPARE(child_tags(*a), QStringList({"Content", "Properties", "Items"}));
        QCOMPARE(window.reindexed, QList<quint64>({a->id(), b->id()}));
        // Checked before the redo, which would append its own entries to the list.
        QCOMPARE(seen_at_reindex, QStringList({"12", "12"}));

        QVERIFY(manager.redo());
        QCOMPARE(serialize_xml_fragment(*a->child(1)), a_after);
        QCOMPARE(a->child(1)->child(0)->get(u"Value"), QStringLiteral("10"));
        // The empty description passed above is replaced by a general one.
        QCOMPARE(manager.undo_stack().last()->get_description(), QStringLiteral("Изменение параметров"));
    }

    void undo_removes_properties_that_the_edit_added() {
        test::RecordingWorkspace window;
        auto item = Element::create(QStringLiteral("Item"));
        item->sub(QStringLiteral("Content"));
        item->sub(QStringLiteral("Items"));
        auto change = edit(item, [&] {
            auto props = Element::create(QStringLiteral("Properties"));
            // Inserted between Content and Items, so the after snapshot has index 1 and execute()
            // can put the node back in that place.
            item->insert(1, props);
            add_property(props, QStringLiteral("Новый"), QStringLiteral("1"), QStringLiteral("New"));
        });
        ParameterSnapshotCommand command(&window, {change}, QStringLiteral("Добавление"));
        // The before side has no bytes, so only the after side counts.
        QCOMPARE(command.get_memory_size(), change.after.xml()->size());
        QVERIFY(command.undo());
        QCOMPARE(child_tags(*item), QStringList({"Content", "Items"}));
        QVERIFY(command.execute());
        QCOMPARE(child_tags(*item), QStringList({"Content", "Properties", "Items"}));
    }

    void damaged_target_changes_nothing_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("damaged");
        // The damaged entry lies between two good ones, so a step that replaced nodes one by one
        // would already have changed the first.
        QTest::newRow("three elements") << 3 << 1;
        // Targets made over threads, the damaged one in a later thread's part.
        QTest::newRow("enough for threads") << 5000 << 3900;
    }
    void damaged_target_changes_nothing() {
        QFETCH(int, count);
        QFETCH(int, damaged);
        test::RecordingWorkspace window;
        QList<ElementPtr> items;
        QList<ParameterSnapshotChange> changes;
        for (int i = 0; i < count; ++i) {
            items << item_with_properties(QString::number(i), "1");
            changes << edit(items.last(), [&] { set_first_value(items.last(), "2"); });
        }
        // Only the before side is damaged, and that is the side undo reads.
        changes[damaged].before = PropertiesSnapshot(QByteArray("<Properties><broken"), 1);
        QList<ElementPtr> held;
        for (const auto& i : items)
            held << i->child(1);
        ParameterSnapshotCommand command(&window, changes, QString());
        QVERIFY(!command.undo());
        for (qsizetype i = 0; i < items.size(); ++i) {
            // The original nodes must still be in place, even for items whose own snapshots are
            // fine: no node may be replaced until all targets have been built.
            QCOMPARE(items[i]->child(1), held[i]);
            QCOMPARE(held[i]->child(0)->get(u"Value"), QStringLiteral("2"));
        }
        QVERIFY(window.reindexed.isEmpty());
        QCOMPARE(command.last_error(), QStringLiteral("Снимок параметров повреждён; элементы не изменены"));
    }

    // A context with a batch pass gets each step's elements in one call, in the step's order, for
    // undo, redo and the roll-back of a failed apply alike.
    void steps_reindex_their_elements_in_one_batch() {
        struct BatchContext : test::RecordingWorkspace {
            QList<QList<quint64>> batches;
            bool fail_next = false;
            // Replaces the whole-batch call and notes the ids of each batch. The per-element
            // record stays empty, which the last check of this test relies on.
            void _reindex_elements(const QList<ElementPtr>& elements) override {
                QList<quint64> ids;
                for (const auto& e : elements)
                    ids << e->id();
                batches << ids;
                // The flag is cleared before throwing, so the batch of the roll-back that follows
                // succeeds.
                if (std::exchange(fail_next, false))
                    throw std::runtime_error("index failed");
            }
        } window;
        QList<ElementPtr> items;
        QList<ParameterSnapshotChange> changes;
        for (const QString name : {"A", "B", "C"}) {
            items << item_with_properties(name, "1");
            changes << edit(items.last(), [&] { set_first_value(items.last(), "2"); });
        }
        const QList<quint64> order{items[0]->id(), items[1]->id(), items[2]->id()};
        ParameterSnapshotCommand command(&window, changes, QString());
        QVERIFY(command.undo());
        QVERIFY(command.execute());
        QCOMPARE(window.batches, (QList<QList<quint64>>{order, order}));
        window.batches.clear();
        window.fail_next = true;
        QVERIFY(!command.undo());
        QCOMPARE(window.batches, (QList<QList<quint64>>{order, order}));   // the apply, then the roll-back
        // The failed undo would have set "1"; the value from the edit shows that the roll-back
        // reached the tree and not only the index.
        QCOMPARE(items[0]->child(1)->child(0)->get(u"Value"), QStringLiteral("2"));
        QVERIFY(window.reindexed.isEmpty());
    }

    void failing_reindex_rolls_every_element_back() {
        test::RecordingWorkspace window;
        QList<ElementPtr> items;
        QList<ParameterSnapshotChange> changes;
        for (const QString name : {"A", "B", "C"}) {
            items << item_with_properties(name, "1");
            changes << edit(items.last(), [&] { set_first_value(items.last(), "2"); });
        }
        QList<ElementPtr> held;
        QList<QByteArray> bytes;
        for (const auto& i : items) {
            held << i->child(1);
            bytes << serialize_xml_fragment(*i->child(1));
        }
        int calls = 0;
        window.reindex_hook = [&](const ElementPtr& e) {
            ++calls;
            // Fails on the third call, when all three items are already replaced and two are
            // re-indexed. The check on the call count keeps the roll-back's own call for the same
            // item from failing, as that one comes later.
            if (e == items.last() && calls == 3)
                throw std::runtime_error("index failed");
        };
        ParameterSnapshotCommand command(&window, changes, QString());
        QVERIFY(!command.undo());
        for (qsizetype i = 0; i < items.size(); ++i) {
            QCOMPARE(items[i]->child(1), held[i]);  // the very nodes, tails included
            QCOMPARE(serialize_xml_fragment(*items[i]->child(1)), bytes[i]);
            QCOMPARE(items[i]->childCount(), 3);
        }
        QCOMPARE(calls, 6);  // three in the apply, three in the rollback
        // The reason joins a fixed beginning with the exception's message.
        QCOMPARE(command.last_error(), QStringLiteral("Параметры не применены: index failed"));
        // A parameter step names its elements and leaves the tree's structure alone.
        QCOMPARE(command.touched_elements(), items);
        QVERIFY(!command.changes_structure());
    }

    void release_empties_the_step() {
        test::RecordingWorkspace window;
        auto item = item_with_properties(QStringLiteral("A"), QStringLiteral("1"));
        auto change = edit(item, [&] { set_first_value(item, QStringLiteral("2")); });
        ParameterSnapshotCommand command(&window, {change}, QStringLiteral("Правка"));
        // Taken while the step still has its data, so that the zero after release means something.
        QCOMPARE(command.get_memory_size(), change.before.xml()->size() + change.after.xml()->size());
        command.release_cache();
        QCOMPARE(command.get_memory_size(), 0);
        QVERIFY(command.changes().isEmpty());
        QVERIFY(!command.undo());
        QCOMPARE(command.last_error(), STEP_RELEASED);
        // Asked twice: a released step keeps refusing, and neither direction alters the item,
        // whose value stays "2".
        QVERIFY(!command.undo());
        QVERIFY(!command.execute());
        QCOMPARE(item->child(1)->child(0)->get(u"Value"), QStringLiteral("2"));
        QCOMPARE(command.get_description(), QStringLiteral("Правка"));
    }

    void change_property_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("found");
        // The test adds a second property of the same name, and only the first may change.
        QTest::newRow("value of the first of two") << "Размеры|Ширина" << "Value" << true;
        QTest::newRow("tag") << "Размеры|Ширина" << "Tag" << true;
        QTest::newRow("new attribute") << "Размеры|Ширина" << "Extra" << true;
        // Names are matched exactly, with no folding of case and no trimming.
        QTest::newRow("case differs") << "размеры|ширина" << "Value" << false;
        QTest::newRow("spaces differ") << " Размеры|Ширина" << "Value" << false;
    }
    void change_property() {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(bool, found);
        // The spaces around the caption must not appear in the description, which uses the trimmed
        // text.
        auto item = item_with_properties(QStringLiteral("  Шкаф "), QStringLiteral("1"));
        auto props = item->find(u"Properties");
        auto twin = add_property(props, QStringLiteral("Размеры|Ширина"), QStringLiteral("twin"), QStringLiteral("W2"));
        const auto first = props->child(0);
        const QString old_value = first->get(type);
        const QString twin_before = twin->get(type);
        // A null window is accepted: the attribute still changes and undo still works.
        ChangePropertyCommand command(nullptr, item, name, old_value, QStringLiteral("новое"), type);
        QCOMPARE(command.get_description(), QStringLiteral("Изменение параметра: Шкаф - ") + name);
        QCOMPARE(command.execute(), found);
        // Executing again gives the same result, because the command does not insist on finding
        // the old value in place.
        QCOMPARE(command.execute(), found);
        QCOMPARE(first->get(type), found ? QStringLiteral("новое") : old_value);
        if (type != QLatin1String("Value"))
            QCOMPARE(first->get(u"Value"), QStringLiteral("1"));
        QCOMPARE(twin->get(type), twin_before);
        QCOMPARE(command.undo(), found);
        // Undo writes the stored old value back; for a name that was not found both directions
        // return false and the attribute stays as it was.
        QCOMPARE(first->get(type), old_value);
        command.release_cache();
        // The description outlives the release, while the command itself can no longer run.
        QCOMPARE(command.get_description(), QStringLiteral("Изменение параметра: Шкаф - ") + name);
        QVERIFY(!command.execute());
    }

    void change_property_without_properties_or_caption() {
        auto item = Element::create(QStringLiteral("Item"));
        item->set(QStringLiteral("Caption"), QStringLiteral("   "));
        ChangePropertyCommand command(nullptr, item, QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("2"));
        // A caption of spaces only counts as missing, so a fixed placeholder is shown in its
        // place.
        QCOMPARE(command.get_description(), QStringLiteral("Изменение параметра: <элемент> - a"));
        QVERIFY(!command.execute());
        // Without a Properties node the command fails and does not create one.
        QCOMPARE(item->childCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestParameterSnapshot)
#include "test_parameter_snapshot.moc"
