#include "library/xml_element.h"

#include <QTest>

using namespace kolmo::xml;

class TestXmlElement : public QObject {
    Q_OBJECT
private slots:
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
};

QTEST_GUILESS_MAIN(TestXmlElement)
#include "test_xml_element.moc"
