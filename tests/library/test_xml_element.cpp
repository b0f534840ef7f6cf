#include "library/xml_element.h"
#include "library/xml_element_pool.h"

#include <QSet>
#include <QTest>

#include <thread>
#include <vector>

using namespace kolmo::xml;

class TestXmlElement : public QObject {
    Q_OBJECT
private slots:
    // Results worked out from a tree are kept while this count stands still.
    void change_count_moves_only_after_a_change() {
        auto e = Element::create("E");
        const quint64 first = Element::changes();
        QCOMPARE(Element::changes(), first);
        auto copy = e->deepCopy();
        QCOMPARE(Element::changes(), first);   // a copy changes nothing that was there
        e->set("A", "1");
        e->set("B", "2");
        const quint64 second = Element::changes();
        QVERIFY(second > first);
        QCOMPARE(Element::changes(), second);
        copy->setText("t");
        QVERIFY(Element::changes() > second);
    }

    void attributes_keep_order() {
        auto e = Element::create("Item");
        e->set("Guid", "g");
        e->set("Caption", "c");
        e->set("Guid", "g2");
        QCOMPARE(e->attributes().size(), 2);
        QCOMPARE(e->attributes()[0], Attribute("Guid", "g2"));
        QVERIFY(!e->attr(u"Type"));
        QCOMPARE(e->get(u"Type", "x"), QStringLiteral("x"));
        QVERIFY(e->removeAttribute(u"Guid"));
        QCOMPARE(e->attributes()[0].first, QStringLiteral("Caption"));
    }

    // The first few attributes live inside the element, more in a block of their own: order, in-place
    // replacement and removal read the same on both sides of that line, and a copy is its own.
    void many_attributes_keep_order_data() {
        QTest::addColumn<int>("count");
        for (int n : {2, 3, 4, 7, 20})
            QTest::newRow(qPrintable(QString::number(n))) << n;
    }
    void many_attributes_keep_order() {
        QFETCH(int, count);
        auto e = Element::create("P");
        QList<Attribute> expected;
        for (int i = 0; i < count; ++i) {
            e->set(QStringLiteral("a%1").arg(i), QStringLiteral("v%1").arg(i));
            expected.append({QStringLiteral("a%1").arg(i), QStringLiteral("v%1").arg(i)});
        }
        QCOMPARE(e->attributes(), expected);
        e->set("a0", "changed");
        expected[0].second = QStringLiteral("changed");
        QVERIFY(e->removeAttribute(QStringLiteral("a%1").arg(count / 2)));   // never a0
        expected.removeAt(count / 2);
        QCOMPARE(e->attributes(), expected);
        QCOMPARE(e->attributes().toList(), expected);
        auto copy = e->deepCopy();
        e->set("a0", "again");
        e->set("late", "x");
        QCOMPARE(copy->attributes(), expected);
        QCOMPARE(copy->get(u"a0"), QStringLiteral("changed"));
        QVERIFY(!copy->hasAttribute(u"late"));
    }

    // Empty and missing are different answers, as they are for a QString.
    void empty_value_is_not_missing() {
        auto e = Element::create("P");
        e->set("Value", QString(""));
        QVERIFY(e->attr(u"Value"));
        QVERIFY(!e->attr(u"Value")->isNull());
        QVERIFY(e->get(u"Other").isNull());
        e->setText(QString(""));
        QVERIFY(!e->text().isNull());
        e->setText(QString());
        QVERIFY(e->text().isNull());
    }

    void parent_gone_leaves_held_child_without_parent() {
        auto root = Element::create("Root");
        ElementPtr held = root->sub("A")->sub("B");
        QVERIFY(held->parent());
        root.reset();   // A goes with its parent; B is still held
        QVERIFY(!held->parent());
        auto other = Element::create("Other");
        other->append(held);
        QCOMPARE(held->parent(), other);
        held->detach();
        QVERIFY(!held->parent());
        QCOMPARE(other->childCount(), 0);
    }

    // A destroyed subtree lets go of its texts only: a held child and its own subtree, a copy
    // sharing the texts and a held leaf keep theirs (more distinct texts than one release batch
    // holds in the larger rows; the sanitizer build catches a count set wrong).
    void destroyed_subtree_keeps_what_others_hold_data() {
        QTest::addColumn<int>("leaves");
        for (int n : {1, 300})
            QTest::newRow(qPrintable(QString::number(n))) << n;
    }
    void destroyed_subtree_keeps_what_others_hold() {
        QFETCH(int, leaves);
        auto root = Element::create("Root");
        root->set("a", QStringLiteral("корень"));
        ElementPtr held = root->sub("Held");
        ElementPtr gone = root->sub("Gone");
        for (int i = 0; i < leaves; ++i) {
            for (const ElementPtr& parent : {held, gone}) {
                auto leaf = parent->sub("Leaf");
                leaf->set("v", QString::number(i));
                leaf->setTail(QStringLiteral("\n"));
            }
        }
        held->sub("Inner")->sub("Deep")->setText(QStringLiteral("глубоко"));
        ElementPtr held_leaf = gone->child(0);
        ElementPtr copy = root->deepCopy();
        gone.reset();
        root.reset();
        QVERIFY(!held->parent());
        QVERIFY(!held_leaf->parent());
        QCOMPARE(held_leaf->get(u"v"), QStringLiteral("0"));
        QCOMPARE(held_leaf->tail(), QStringLiteral("\n"));
        QCOMPARE(held->childCount(), leaves + 1);
        QCOMPARE(held->child(leaves - 1)->get(u"v"), QString::number(leaves - 1));
        QCOMPARE(held->child(leaves)->child(0)->text(), QStringLiteral("глубоко"));
        QCOMPARE(held->child(leaves)->child(0)->tag(), QStringLiteral("Deep"));
        QCOMPARE(copy->get(u"a"), QStringLiteral("корень"));
        QCOMPARE(copy->child(1)->child(leaves - 1)->get(u"v"), QString::number(leaves - 1));
        QCOMPARE(copy->child(1)->child(0)->tail(), QStringLiteral("\n"));
        held.reset();
        QCOMPARE(copy->child(0)->child(leaves)->child(0)->text(), QStringLiteral("глубоко"));
    }

    // Before a tree is freed on another thread, what others hold leaves it as its destruction would
    // leave it: without a parent, its own subtree whole and usable. Held below an unheld element,
    // held as a leaf, held by a copy of a child list, and the held element's own held child (left
    // in place: nothing descends into what is held).
    void held_elements_are_let_go_before_the_tree_goes() {
        auto root = Element::create("Root");
        ElementPtr held = root->sub("Held");
        ElementPtr held_inner = held->sub("Inner");
        held_inner->sub("Deep")->setText(QStringLiteral("глубоко"));
        ElementPtr unheld = root->sub("Unheld");
        ElementPtr deep_held = unheld->sub("A")->sub("DeepHeld");
        deep_held->sub("Leaf")->set("v", QStringLiteral("1"));
        unheld->sub("B");
        ElementPtr held_leaf = unheld->sub("HeldLeaf");
        ElementPtr listed = root->sub("Listed");
        listed->sub("X");
        listed->sub("Y");
        const QList<ElementPtr> list_copy = listed->children();
        listed.reset();
        unheld.reset();

        root->releaseHeldDescendants();
        QCOMPARE(root->childCount(), 2);   // Unheld and Listed stay, held by the tree alone
        QCOMPARE(root->child(0)->tag(), QStringLiteral("Unheld"));
        QCOMPARE(root->child(0)->childCount(), 2);   // A and B; A has lost DeepHeld
        QCOMPARE(root->child(0)->child(0)->childCount(), 0);
        QCOMPARE(root->child(1)->childCount(), 0);
        for (const ElementPtr& e : {held, deep_held, held_leaf, list_copy[0], list_copy[1]})
            QVERIFY(!e->parent());
        QCOMPARE(held_inner->parent(), held);

        std::thread([gone = std::move(root)]() mutable { gone.reset(); }).join();
        QCOMPARE(held->childCount(), 1);
        QCOMPARE(held->child(0)->child(0)->text(), QStringLiteral("глубоко"));
        QCOMPARE(deep_held->child(0)->get(u"v"), QStringLiteral("1"));
        QCOMPARE(list_copy[1]->tag(), QStringLiteral("Y"));
        auto other = Element::create("Other");
        other->append(held);
        other->append(deep_held);
        QCOMPARE(held->parent(), other);
        QCOMPARE(other->iter().size(), 6);
        QCOMPARE(other->deepCopy()->child(1)->child(0)->get(u"v"), QStringLiteral("1"));
    }

    // Elements come from the pool and go back to it wherever they are freed: on another thread, or
    // after a weak link kept the slot; every slot given back is counted free again, identities are
    // never reused, and the slots are used again.
    void pooled_slots_go_back_from_any_thread() {
        constexpr int n = 5000;   // more than the slots a thread keeps
        std::vector<ElementPtr> made;
        QSet<quint64> ids;
        for (int i = 0; i < n; ++i) {
            made.push_back(Element::create(QStringLiteral("E")));
            made.back()->set(QStringLiteral("v"), QString::number(i));
            ids.insert(made.back()->id());
        }
        std::weak_ptr<Element> watcher = made.front();
        const size_t held = free_element_slot_bytes();
        std::thread([&made] { made.clear(); }).join();
        // The watched element is gone but its slot stays until its weak link goes.
        QVERIFY(watcher.expired());
        QCOMPARE(free_element_slot_bytes(), held + (n - 1) * ELEMENT_SLOT_SIZE);
        watcher.reset();
        QCOMPARE(free_element_slot_bytes(), held + n * ELEMENT_SLOT_SIZE);
        for (int i = 0; i < n; ++i) {
            made.push_back(Element::create(QStringLiteral("F")));
            QVERIFY(!ids.contains(made.back()->id()));
        }
        QCOMPARE(free_element_slot_bytes(), held);
        QCOMPARE(made.back()->tag(), QStringLiteral("F"));
    }

    void identity_survives_detach() {
        auto body = Element::create("Body");
        auto items = body->sub("Items");
        auto item = items->sub("Item");
        const auto id = item->id();
        ElementPtr held = item;
        item.reset();
        items->clearChildren();
        QCOMPARE(held->id(), id);
        QVERIFY(!held->parent());
        body.reset();  // the whole tree goes; the held element stays
        QCOMPARE(held->tag(), QStringLiteral("Item"));
    }

    void move_between_parents() {
        auto a = Element::create("A");
        auto b = Element::create("B");
        auto x = a->sub("X");
        auto y = a->sub("Y");
        b->append(x);
        QCOMPARE(a->childCount(), 1);
        QCOMPARE(b->child(0), x);
        QCOMPARE(x->parent(), b);
        // Re-inserting within one parent moves, it never duplicates.
        a->append(x);
        a->insert(0, x);
        QCOMPARE(a->childCount(), 2);
        QCOMPARE(a->child(0), x);
        QCOMPARE(a->child(1), y);
        QCOMPARE(b->childCount(), 0);
    }

    void deep_copy_is_independent() {
        auto a = Element::create("A");
        a->setText("t");
        auto c = a->sub("C");
        c->set("k", "v");
        c->setTail("\n");
        auto copy = a->deepCopy();
        QVERIFY(copy->id() != a->id());
        QCOMPARE(copy->child(0)->get(u"k"), QStringLiteral("v"));
        QCOMPARE(copy->child(0)->tail(), QStringLiteral("\n"));
        QCOMPARE(copy->child(0)->parent(), copy);
        copy->child(0)->set("k", "w");
        QCOMPARE(c->get(u"k"), QStringLiteral("v"));
    }

    void deep_nesting_does_not_overflow() {
        auto root = Element::create("Root");
        auto cur = root;
        for (int i = 0; i < 200000; ++i)
            cur = cur->sub("N");
        cur.reset();
        QCOMPARE(root->iter().size(), 200001);
        auto copy = root->deepCopy();
        QCOMPARE(copy->iter(u"N").size(), 200000);
        root.reset();
        copy.reset();
    }

    // Interned names are kept for the process and counted by no one; past the table's room each
    // new name is an ordinary text that goes with its last owner (the sanitizer build catches a
    // kept name freed or a passing one leaked). Last: it fills the process's table.
    void interned_names_last_and_others_go() {
        const void* const first = intern_name(QStringLiteral("Имя")).identity();
        {
            auto e = Element::create(QStringLiteral("Имя"));
            e->set(QStringLiteral("Имя"), QStringLiteral("v"));
            QCOMPARE(e->sharedTag().identity(), first);
            QVERIFY(e->sharedTag().isShared());
        }
        QCOMPARE(intern_name(QStringLiteral("Имя")).identity(), first);
        for (int i = 0; i < 5000; ++i)
            intern_name(QStringLiteral("name%1").arg(i));
        const SharedText passing = intern_name(QStringLiteral("past the room"));
        QVERIFY(passing.identity() != intern_name(QStringLiteral("past the room")).identity());
        QVERIFY(!passing.isShared());
        QCOMPARE(intern_name(QStringLiteral("Имя")).identity(), first);
    }
};

QTEST_GUILESS_MAIN(TestXmlElement)
#include "test_xml_element.moc"
