// The element index following one move lists the elements exactly as a build over the moved
// documents does, and says so when it cannot.
#include "library/item_children.h"
#include "library/xml_structure.h"
#include "workspace/element_index.h"

#include "support/item_builder.h"

#include <QTest>

using namespace kolmo;
using kolmo::test::body_of;
using kolmo::test::guids_of;
using kolmo::xml::ElementPtr;

namespace {

// A { a1, B { b1, b2 }, C { } , a2 }, x1, D { }, z (no caption); and a second library E { e1 }.
const QString FIRST = QStringLiteral(R"(<Stg><Body Caption="Первая"><Items aType="0">
  <Item Guid="A" Caption="A"><Items aType="0">
    <Item Guid="a1" Caption="a1" Content="a1.3ds"/>
    <Item Guid="B" Caption="B"><Items aType="0">
      <Item Guid="b1" Caption="b1" Content="b1.3ds"/>
      <Item Guid="b2" Caption="b2" Content="b2.3ds"/>
    </Items></Item>
    <Item Guid="C" Caption="C"><Items aType="0"/></Item>
    <Item Guid="a2" Caption="a2" Content="a2.3ds"/>
  </Items></Item>
  <Item Guid="x1" Caption="x1" Content="x1.3ds"/>
  <Item Guid="D" Caption="D"><Items aType="0"/></Item>
  <Item Guid="z" Content="z.3ds"/>
</Items></Body></Stg>)");
// The second library puts e1 after the first one's elements in the expected lists, so an element
// placed past the end of its own library shows up as a wrong order.
const QString SECOND = QStringLiteral(R"(<Stg><Body Caption="Вторая"><Items aType="0">
  <Item Guid="E" Caption="E"><Items aType="0"><Item Guid="e1" Caption="e1" Content="e1.3ds"/></Items></Item>
</Items></Body></Stg>)");

// Moves edit the documents in place, so every case needs a fresh instance. The constructor body
// can build the index because both members are initialized before it runs.
struct Libraries {
    QList<BodyWithName> shown{{body_of(FIRST), QStringLiteral("1.libx")}, {body_of(SECOND), QStringLiteral("2.libx")}};
    ElementIndex index;
    Libraries() { index.build(shown); }
    // The first Body has no Guid to look up, so the name "first" stands for it; other names are
    // looked up as GUIDs in the index.
    ElementPtr named(const QString& name) const {
        if (name == u"first")
            return shown[0].first;
        return index.guid_to_element().value(name);
    }
    // An element with no Content is moved as a folder, which in these documents means A, B, C, D
    // and E. Callers still have to call follow_move to bring the element list up to date.
    bool move(const QString& guid, const QString& target) {
        const ElementPtr e = named(guid);
        return e->get(u"Content").isEmpty() ? _move_folder_xml(e, named(target), index.parents())
                                            : _move_item_xml(e, named(target), index.parents());
    }
};

// A failed QCOMPARE or QVERIFY returns only from this helper: the test is marked failed, but its
// caller carries on.
void check_walk(const ElementIndex& index, const QList<BodyWithName>& shown) {
    const QList<ShownElement>& walk = index.walk();
    QList<ElementPtr> listed;
    qsizetype library = 0;
    for (qsizetype i = 0; i < walk.size(); ++i) {
        // A negative parent marks a Body, which opens the next library; otherwise parent is a
        // position in the walk itself. In the unmoved documents B is at 4, so b1 at 5 has parent
        // 4.
        if (walk[i].parent < 0) {
            QCOMPARE(walk[i].elem, shown[library++].first);
            continue;
        }
        // Checked before the next line uses parent as a position: a parent precedes its children.
        QVERIFY(walk[i].parent < i);
        QCOMPARE(index.parents().value(walk[i].elem->id()), walk[walk[i].parent].elem);
        QCOMPARE(walk[i].folder, is_folder_elem(*walk[i].elem));
        QCOMPARE(walk[i].has_children, _has_item_children(*walk[i].elem));
        if (!walk[i].folder)
            listed.append(walk[i].elem);
    }
    // Without this count, a walk that stopped before the last library could pass the loop.
    QCOMPARE(library, shown.size());
    QCOMPARE(guids_of(listed), guids_of(index.all_items()));
}

} // namespace

class TestElementIndexFollow : public QObject {
    Q_OBJECT

private slots:
    void a_followed_move_lists_what_a_build_lists_data() {
        QTest::addColumn<QString>("moved");
        QTest::addColumn<QString>("target");
        QTest::newRow("an element into a later folder") << "a1" << "D";
        QTest::newRow("an element out of a folder to the top") << "b2" << "first";
        QTest::newRow("a folder with elements into an empty one") << "B" << "C";
        QTest::newRow("a folder to the top, after the element it preceded") << "B" << "first";
        QTest::newRow("the last element of the library into the first folder") << "z" << "A";
        QTest::newRow("an element to the end of its library, before the next library") << "a2" << "first";
        // C holds no elements, so the element list keeps its order and only the parent map
        // changes.
        QTest::newRow("an empty folder") << "C" << "D";
        QTest::newRow("into a folder of folders only") << "x1" << "B";
    }
    void a_followed_move_lists_what_a_build_lists() {
        QFETCH(QString, moved);
        QFETCH(QString, target);
        for (const bool back : {false, true}) {
            Libraries libs;
            // Read before the move, because once the move is followed the map names the target
            // instead.
            const ElementPtr from = libs.index.parents().value(libs.named(moved)->id());
            QVERIFY(libs.move(moved, target));
            if (back) {
                // The step undone: the index follows there and back.
                QVERIFY(libs.index.follow_move(libs.named(moved)));
                // The second call runs only if the first returns false. The element need not
                // regain its old place among its siblings, since the expected lists come from a
                // build over the documents as they now stand.
                QVERIFY(_move_item_xml(libs.named(moved), from, libs.index.parents()) ||
                        _move_folder_xml(libs.named(moved), from, libs.index.parents()));
            }
            QVERIFY(libs.index.follow_move(libs.named(moved)));
            ElementIndex built;
            // Both indexes refer to the same element objects, so their parent maps can be compared
            // directly.
            built.build(libs.shown);
            QCOMPARE(guids_of(libs.index.all_items()), guids_of(built.all_items()));
            QCOMPARE(libs.index.parents(), built.parents());
            // The build's walk is the tree order no more; the new build's is.
            QVERIFY(libs.index.walk().isEmpty());
            check_walk(built, libs.shown);
        }
    }

    // A build's walk: each library's <Body>, then its elements in tree order, each with its parent's
    // place; the elements it lists are those all_items lists, in the same order.
    void a_build_walks_the_libraries_in_tree_order() {
        Libraries libs;
        check_walk(libs.index, libs.shown);
        QStringList order;
        for (const ShownElement& shown : libs.index.walk())
            order << (shown.parent < 0 ? QStringLiteral("|") : QString()) + shown.elem->get(u"Guid") +
                         (shown.has_children ? QStringLiteral("+") : QString());
        // This is not document order: inside A the elements a1 and a2 precede folders B and C,
        // while at the top folders A and D precede x1 and z. C and D have an empty Items, hence no
        // "+". The Body entries have none either, and check_walk skips them before comparing
        // has_children.
        QCOMPARE(order, (QStringList{"|", "A+", "a1", "a2", "B+", "b1", "b2", "C", "D", "x1", "z", "|", "E+", "e1"}));
        libs.index.clear();
        QVERIFY(libs.index.walk().isEmpty());
    }

    // Elements the index never listed (put in behind its back) or a parent outside the shown
    // libraries: it says it cannot follow.
    void what_the_index_does_not_hold_refuses() {
        Libraries libs;
        const ElementPtr added = xml::Element::create(QStringLiteral("Item"));
        added->set(QStringLiteral("Guid"), QStringLiteral("n"));
        added->set(QStringLiteral("Content"), QStringLiteral("n.3ds"));
        libs.named(QStringLiteral("D"))->find(u"Items")->append(added);
        // With its parent known, the only thing left to refuse is that the index never listed the
        // element.
        libs.index.parents().insert(added->id(), libs.named(QStringLiteral("D")));
        QVERIFY(!libs.index.follow_move(added));

        const ElementPtr stray = xml::Element::create(QStringLiteral("Item"));
        // The reverse case: x1 is listed, but its recorded parent belongs to no library.
        libs.index.parents().insert(libs.named(QStringLiteral("x1"))->id(), stray);
        QVERIFY(!libs.index.follow_move(libs.named(QStringLiteral("x1"))));
    }
};

// The Q_OBJECT class is defined in a .cpp, so the moc output must be included below or its
// meta-object stays undefined at link time.
QTEST_MAIN(TestElementIndexFollow)
#include "test_element_index_follow.moc"
