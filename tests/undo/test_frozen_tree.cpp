// The frozen copy a parameter snapshot keeps: it must tell apart exactly the subtrees whose bytes
// differ, count those bytes exactly, and give back elements that write the same bytes.
#include "library/xml_bytes.h"
#include "undo/frozen_tree.h"
#include "undo/properties_xml_codec.h"

#include <QTest>

#include <functional>
#include <optional>

using namespace kolmo;
using kolmo::xml::Element;
using kolmo::xml::ElementPtr;

namespace {

// <Properties> with text, tails, a nested node and a property with more attributes than fit inline.
ElementPtr sample() {
    // The edits below reach into this tree by position: child 1 is the property with five
    // attributes, its child 0 is Note, and Note's child 0 is Leaf. Changing the order here changes
    // what those rows test.
    auto props = Element::create(QStringLiteral("Properties"));
    props->set(QStringLiteral("aType"), QStringLiteral("0"));
    props->setText(QStringLiteral("\n  "));
    // The root has a tail too, since its bytes are written and compared along with the rest.
    props->setTail(QStringLiteral("\n"));
    for (int i = 0; i < 3; ++i) {
        auto p = props->sub(QStringLiteral("Property"));
        // Cyrillic makes the written size differ from the length: the first name has 9 characters
        // but takes 16 bytes in UTF-8, so a count of characters would be wrong.
        p->set(QStringLiteral("Name"), QStringLiteral("Группа|П%1").arg(i));
        p->set(QStringLiteral("Value"), QString::number(i));
        p->set(QStringLiteral("Tag"), QStringLiteral("T%1").arg(i));
        p->setTail(QStringLiteral("\n  "));
    }
    auto wide = props->child(1);
    wide->set(QStringLiteral("Extra"), QStringLiteral("x"));
    // These characters need escaping in an attribute value, so the written value is longer than
    // the one held.
    wide->set(QStringLiteral("Other"), QStringLiteral("<&\">"));
    auto nested = wide->sub(QStringLiteral("Note"));
    nested->setText(QStringLiteral("текст"));
    nested->sub(QStringLiteral("Leaf"))->setTail(QStringLiteral(" "));
    return props;
}

QByteArray bytes_of(const Element& e) { return serialize_xml_fragment(e); }

using Edit = std::function<void(const ElementPtr&)>;

} // namespace

// The edits travel through a test data column, which stores them as QVariant, so the type must be
// declared to Qt, and at global scope.
Q_DECLARE_METATYPE(Edit)

class TestFrozenTree : public QObject {
    Q_OBJECT
private slots:
    void tells_apart_what_the_bytes_tell_apart_data() {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<bool>("same");
        QTest::newRow("nothing") << Edit([](const ElementPtr&) {}) << true;
        // A new string with the same characters: equality has to go by content, not by whether two
        // texts share storage.
        QTest::newRow("a value set to equal characters") << Edit([](const ElementPtr& p) {
            p->child(0)->set(QStringLiteral("Value"), QString::fromUtf16(u"0"));
        }) << true;
        QTest::newRow("a value") << Edit([](const ElementPtr& p) { p->child(2)->set(QStringLiteral("Value"), "9"); })
                                 << false;
        QTest::newRow("the root's tail") << Edit([](const ElementPtr& p) { p->setTail(QStringLiteral("\n\n")); }) << false;
        QTest::newRow("a deep tail") << Edit([](const ElementPtr& p) {
            p->child(1)->child(0)->child(0)->setTail(QString());
        }) << false;
        QTest::newRow("a deep text") << Edit([](const ElementPtr& p) { p->child(1)->child(0)->setText("другой"); }) << false;
        QTest::newRow("an attribute past the inline ones") << Edit([](const ElementPtr& p) {
            p->child(1)->set(QStringLiteral("Other"), QStringLiteral("y"));
        }) << false;
        // Name goes from first to last, giving Value, Tag, Name. The set of attributes and the
        // byte count stay the same, so just the order tells the two apart.
        QTest::newRow("attributes reordered") << Edit([](const ElementPtr& p) {
            const ElementPtr prop = p->child(0);
            const QString name = prop->get(u"Name");
            prop->removeAttribute(u"Name");
            prop->set(QStringLiteral("Name"), name);
        }) << false;
        // The totals of nodes, attributes and bytes are unchanged; what differs is which node owns
        // the attribute.
        QTest::newRow("an attribute moved to the next node") << Edit([](const ElementPtr& p) {
            p->child(1)->removeAttribute(u"Other");
            p->child(2)->set(QStringLiteral("Other"), QStringLiteral("<&\">"));
        }) << false;
        // Same tags in the same order, one level up: the nesting must count.
        QTest::newRow("a leaf lifted a level") << Edit([](const ElementPtr& p) {
            p->child(1)->append(p->child(1)->child(0)->takeAt(0));
        }) << false;
        QTest::newRow("a child added at the end") << Edit([](const ElementPtr& p) { p->sub(QStringLiteral("Property")); })
                                                  << false;
        // The new tag is as long as the old one, so the size alone cannot show the change.
        QTest::newRow("a tag") << Edit([](const ElementPtr& p) { p->child(2)->setTag(QStringLiteral("Propertx")); })
                               << false;
        // The counts of the node before and after a change must both be right.
        QTest::newRow("a long name for another") << Edit([](const ElementPtr& p) {
            p->child(0)->set(QStringLiteral("Name"), QStringLiteral("Другая группа|Длинное имя"));
        }) << false;
        QTest::newRow("a value needing escapes") << Edit([](const ElementPtr& p) {
            p->child(2)->set(QStringLiteral("Value"), QStringLiteral("a<b & \"c\"\n\tд"));
        }) << false;
        // A text's written size is kept with it: one text in three kinds of place is written three ways.
        QTest::newRow("one text as a value, a text and a tail") << Edit([](const ElementPtr& p) {
            const xml::SharedText t(QStringLiteral("a\"<\n\tб"));
            p->child(0)->set(QStringLiteral("Value"), t);
            p->child(1)->child(0)->setText(t);
            p->child(1)->child(0)->child(0)->setTail(t);
            p->child(2)->set(QStringLiteral("Name"), t);
        }) << false;
        QTest::newRow("a leaf given a text") << Edit([](const ElementPtr& p) {
            p->child(1)->child(0)->child(0)->setText(QStringLiteral("x"));
        }) << false;
        QTest::newRow("a property removed") << Edit([](const ElementPtr& p) { p->takeAt(0); }) << false;
        QTest::newRow("the last property removed") << Edit([](const ElementPtr& p) { p->takeAt(p->childCount() - 1); })
                                                   << false;
        QTest::newRow("a node's only child removed") << Edit([](const ElementPtr& p) { p->child(1)->takeAt(0); })
                                                     << false;
        QTest::newRow("a property appended and a value changed") << Edit([](const ElementPtr& p) {
            p->child(0)->set(QStringLiteral("Value"), QStringLiteral("5"));
            p->sub(QStringLiteral("Property"))->set(QStringLiteral("Name"), QStringLiteral("Новое"));
        }) << false;
        // Every old property moves one place on, so a comparison by position meets a difference at
        // the very first child.
        QTest::newRow("a property inserted first") << Edit([](const ElementPtr& p) {
            p->insert(0, Element::create(QStringLiteral("Property")));
        }) << false;
        // The second change lies beyond the node with children, so the comparison and the count
        // must find their place again after going down into Note and Leaf.
        QTest::newRow("two properties changed, the second after a nested node") << Edit([](const ElementPtr& p) {
            p->child(0)->set(QStringLiteral("Value"), QStringLiteral("десять"));
            p->child(2)->set(QStringLiteral("Tag"), QStringLiteral("Новый тег"));
        }) << false;
    }
    void tells_apart_what_the_bytes_tell_apart() {
        QFETCH(Edit, edit);
        QFETCH(bool, same);
        const ElementPtr original = sample();
        const QByteArray before = bytes_of(*original);
        const FrozenTree frozen(*original);
        // The edit goes to a deep copy, so the original stays equal to the frozen copy until it is
        // edited itself at the end.
        const ElementPtr edited = original->deepCopy();
        edit(edited);
        // The written bytes decide. The row's own expectation is checked against them first, then
        // the frozen copy is held to it, once against live elements and once against another
        // frozen copy.
        QCOMPARE(bytes_of(*edited) == before, same);
        QCOMPARE(frozen.same_as(*edited), same);
        QCOMPARE(frozen == FrozenTree(*edited), same);
        QCOMPARE(frozen.byte_size(), before.size());
        // The edited tree is counted in two ways, by freezing it and straight from its elements,
        // and both must agree with the length actually written.
        QCOMPARE(FrozenTree(*edited).byte_size(), bytes_of(*edited).size());
        QCOMPARE(element_byte_size(*edited), bytes_of(*edited).size());

        // Counted again, the texts' kept sizes give the same size.
        const FrozenTree after(*edited);
        QCOMPARE(after.byte_size(), bytes_of(*edited).size());
        QCOMPARE(element_byte_size(*edited), bytes_of(*edited).size());
        // The tail has to be asked for: thaw leaves it out by default, and the bytes would then
        // lack the root's tail.
        QCOMPARE(bytes_of(*after.thaw(true)), bytes_of(*edited));
        QVERIFY(after.same_as(*edited));

        // The copy is the node as it was, whatever became of the node.
        edit(original);
        // The original has now been changed as well, so these bytes can come from nothing but the
        // copy's own content.
        QCOMPARE(bytes_of(*frozen.thaw(true)), before);
    }

    // A copy holds its own texts: the tree it was taken from, the copies made from it and the
    // nodes thawed from it may go in any order (more distinct texts than one count batch holds
    // in the larger rows; the sanitizer build catches a count set wrong).
    void copies_outlive_their_tree_data() {
        QTest::addColumn<int>("properties");
        for (int n : {1, 40, 400})
            QTest::newRow(qPrintable(QString::number(n))) << n;
    }
    void copies_outlive_their_tree() {
        QFETCH(int, properties);
        ElementPtr tree = Element::create(QStringLiteral("Properties"));
        for (int i = 0; i < properties; ++i) {
            auto p = tree->sub(QStringLiteral("Property"));
            p->set(QStringLiteral("Name"), QStringLiteral("Группа|П%1").arg(i));
            // Names and values differ from one property to the next, up to 2793 for the last of
            // 400, so that row brings 800 different texts, while the tail is the same throughout.
            p->set(QStringLiteral("Value"), QString::number(i * 7));
            p->setTail(QStringLiteral("\n  "));
        }
        const QByteArray before = bytes_of(*tree);
        // Held in an optional so that the copy can be destroyed at a chosen point, before the end
        // of the test.
        std::optional<FrozenTree> frozen(std::in_place, *tree);
        // The two copies differ in a single value and have the rest of their texts in common, so
        // dropping one must not take texts from the other.
        tree->child(0)->set(QStringLiteral("Value"), QStringLiteral("новое"));
        // Written out now, because the tree is gone by the time the second copy is compared.
        const QByteArray edited = bytes_of(*tree);
        std::optional<FrozenTree> after(std::in_place, *tree);
        ElementPtr thawed = frozen->thaw(true);
        // From here the owners go one at a time: the tree, then the first copy, then the nodes
        // thawed from it. What remains is written out again after each step, which reads every
        // text it still relies on.
        tree.reset();
        QCOMPARE(bytes_of(*thawed), before);
        frozen.reset();
        QCOMPARE(bytes_of(*after->thaw(true)), edited);
        QCOMPARE(bytes_of(*thawed), before);
        thawed.reset();
        QCOMPARE(bytes_of(*after->thaw(true)), edited);
    }

    void thawed_nodes_are_new_and_detached() {
        const ElementPtr original = sample();
        const FrozenTree frozen(*original);
        const ElementPtr a = frozen.thaw();
        const ElementPtr b = frozen.thaw();
        // Two thaws share no nodes, neither at the root nor below it.
        QVERIFY(a != b && a->child(1) != b->child(1));
        QVERIFY(!a->parent());
        // Parent links are set anew at each level, down to Leaf, while the root has none and can
        // be placed in any tree.
        QCOMPARE(a->child(1)->parent(), a);
        QCOMPARE(a->child(1)->child(0)->child(0)->parent(), a->child(1)->child(0));
        QVERIFY(a->tail().isEmpty());
        QCOMPARE(frozen.thaw(true)->tail(), original->tail());
        // This is the property with five attributes, so those past the inline ones must come back
        // too, in their order.
        QCOMPARE(a->child(1)->attributes(), original->child(1)->attributes());
        // A change to one thawed tree must reach neither its sibling nor the frozen copy, which is
        // still equal to the original two lines on.
        a->child(0)->set(QStringLiteral("Value"), QStringLiteral("7"));
        QCOMPARE(b->child(0)->get(u"Value"), QStringLiteral("0"));
        QVERIFY(frozen.same_as(*original));

        // The smallest case: no attributes, text or children. It has no tail either, so a plain
        // thaw already writes the same bytes.
        const ElementPtr lone = Element::create(QStringLiteral("Properties"));
        QCOMPARE(bytes_of(*FrozenTree(*lone).thaw()), bytes_of(*lone));
        QVERIFY(FrozenTree(*lone).same_as(*lone));
        QVERIFY(!FrozenTree(*lone).same_as(*original));
    }
};

QTEST_GUILESS_MAIN(TestFrozenTree)
#include "test_frozen_tree.moc"
