// The property order over the library XML: the reordering of one element, the key statistics, the
// groups and rows of the order tree, and the order and template read back from its rows.
#include "params/property_order.h"
#include "params/property_order_tree.h"
#include "support/item_builder.h"

#include <QTest>

#include <vector>

using namespace kolmo;
using kolmo::test::PropFields;
using kolmo::xml::Element;
using kolmo::xml::ElementPtr;

namespace {

// Each property named "n<i>" by its Value, so the order reads as the values.
ElementPtr element(const QList<PropFields>& props) { return test::make_item("g", "e", props); }

// The order as text: a Property child shows its Value, a child with another tag shows as <tag>.
// The element needs a <Properties> child, because the result of find is used unchecked.
QString order_of(const ElementPtr& e) {
    QStringList out;
    for (const ElementPtr& c : e->find(u"Properties")->children())
        out << (c->tag() == u"Property" ? c->get(u"Value") : "<" + c->tag() + ">");
    return out.join(",");
}

// The group "G" is a filler in both helpers. An entry is matched by kind and key, as where
// name("Разное|Цвет") finds its property below although the entry says "G".
OrderEntry tag(const QString& key) { return {ORDER_KIND_TAG, key, "G"}; }
OrderEntry name(const QString& key) { return {ORDER_KIND_NAME, key, "G"}; }

// One text per tree, title[param/tag/xml_name;...], with a space between groups. An empty field
// keeps its slash, so a row without a tag reads N//Разное|N, and a group without rows reads
// title[].
QString rows_of(const QList<OrderTreeGroup>& groups) {
    QStringList out;
    for (const OrderTreeGroup& g : groups) {
        QStringList rows;
        for (const OrderTreeRow& r : g.rows)
            rows << r.param + "/" + r.tag + "/" + r.xml_name;
        out << g.title + "[" + rows.join(";") + "]";
    }
    return out.join(" ");
}

} // namespace

// Qt Test runs a slot once for each row added by the slot of the same name ending in _data. QFETCH
// finds a column by name and type, so renaming or retyping one has to be done in both slots.
class TestPropertyOrder : public QObject {
    Q_OBJECT
private slots:
    // A bar anywhere, even in front, leaves the name as it is. Without one the name gets "Разное|"
    // before it, blanks included, as nothing is trimmed; the empty name stays empty.
    void normalized_names_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("with bar") << "A|b" << "A|b";
        QTest::newRow("leading bar") << "|b" << "|b";
        QTest::newRow("two bars") << "A|b|c" << "A|b|c";
        QTest::newRow("no bar") << "Цвет" << "Разное|Цвет";
        QTest::newRow("blanks") << "  " << "Разное|  ";
    }
    void normalized_names() {
        QFETCH(QString, name);
        QFETCH(QString, key);
        QCOMPARE(_normalized_xml_prop_name(name), key);
    }

    void reorder_data() {
        QTest::addColumn<QList<PropFields>>("props");
        QTest::addColumn<QList<OrderEntry>>("order");
        QTest::addColumn<bool>("prefer_tag");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("result");
        // Values, names and tags all differ between the three, so a row can address a property by
        // either key and the result shows which key decided.
        const QList<PropFields> abc{{"G|a", "a", "TA"}, {"G|b", "b", "TB"}, {"G|c", "c", "TC"}};
        QTest::newRow("empty order") << abc << QList<OrderEntry>{} << true << false << "a,b,c";
        // TC stands at 0 and TA at 1. The unlisted b follows the listed ones, giving c,a,b.
        QTest::newRow("by tag") << abc << QList<OrderEntry>{tag("TC"), tag("TA")} << true << true << "c,a,b";
        // TB stands at 0 and again at 3. The later place counts, so b goes behind a (1) and c (2);
        // with the first place the result would be b,a,c.
        QTest::newRow("last duplicate wins") << abc << QList<OrderEntry>{tag("TB"), tag("TA"), tag("TC"), tag("TB")} << true
                                             << true << "a,c,b";
        // The property a is listed by name at 0 and by tag at 2. With tags preferred it takes 2,
        // behind b at 1, and the unlisted c comes last.
        QTest::newRow("tag before name") << abc << QList<OrderEntry>{name("G|a"), tag("TB"), tag("TA")} << true << true
                                         << "b,a,c";
        // Here tags are not consulted at all: c moves up by its name, while a and b keep their
        // stored order. Had TB and TA counted as a fallback, the result would be c,b,a.
        QTest::newRow("name only when not preferred") << abc << QList<OrderEntry>{name("G|c"), tag("TB"), tag("TA")} << false
                                                      << true << "c,a,b";
        // The kind is compared exactly, so neither "Tag" nor "odd" gives c a place. If one of them
        // did, c would stand first.
        QTest::newRow("another kind matches nothing")
            << abc << QList<OrderEntry>{{"Tag", "TC", "G"}, {"odd", "G|c", "G"}, tag("TB")} << true << true << "b,a,c";
        // Tag X is not in the order, so a is looked up by its name and gets place 1, behind b at
        // 0.
        QTest::newRow("unknown tag falls back to name")
            << QList<PropFields>{{"G|a", "a", "X"}, {"G|b", "b", "TB"}} << QList<OrderEntry>{tag("TB"), name("G|a")} << true
            << true << "b,a";
        // Blanks around a tag are ignored, so a is found as TA. "tb" differs in case and "TC
        // list(1;2)" is compared as a whole, so b and c stay unlisted and follow a in their stored
        // order.
        QTest::newRow("trimmed tag, exact case and description")
            << QList<PropFields>{{"G|b", "b", "tb"}, {"G|c", "c", "TC list(1;2)"}, {"G|a", "a", "  TA "}}
            << QList<OrderEntry>{tag("TB"), tag("TC"), tag("TA")} << true << true << "a,b,c";
        // Both G|x properties get place 1, and the sort has to be stable to leave x1 before x2.
        QTest::newRow("equal names keep their order")
            << QList<PropFields>{{"G|x", "x1", {}}, {"G|y", "y", {}}, {"G|x", "x2", {}}}
            << QList<OrderEntry>{name("G|y"), name("G|x")} << true << true << "y,x1,x2";
        // The bare name "Цвет" is looked up as "Разное|Цвет" and so takes place 0. The property
        // without a name, whose tag is not listed either, ends up last.
        QTest::newRow("name without bar and untrimmed names")
            << QList<PropFields>{{" G|a", "a", {}}, {"Цвет", "c", {}}, {{}, "none", "NOMATCH"}}
            << QList<OrderEntry>{name("Разное|Цвет"), name("G|a")} << true << true << "c,a,none";
    }
    void reorder() {
        QFETCH(QList<PropFields>, props);
        QFETCH(QList<OrderEntry>, order);
        QFETCH(bool, prefer_tag);
        QFETCH(bool, changed);
        QFETCH(QString, result);
        const ElementPtr e = element(props);
        // Taken before the call: these pointers keep the original nodes alive, so the parent check
        // at the end would notice properties that were replaced by copies.
        const QList<ElementPtr> before = e->find(u"Properties")->children();
        QCOMPARE(_reorder_properties_in_element(e, order, prefer_tag), changed);
        QCOMPARE(order_of(e), result);
        for (const ElementPtr& p : before)
            QCOMPARE(p->parent(), e->find(u"Properties"));   // the same objects, re-attached
    }

    // Other children of <Properties> stay where they are when nothing moves, and stand first after a
    // reordering; a lower-case "property" is not a property.
    void other_children_stand_first() {
        const ElementPtr e = element({{"G|a", "a", "TA"}});
        const ElementPtr props = e->find(u"Properties");
        props->sub("Note");
        test::add_property(e, {"G|b", "b", "TB"});
        // It carries the same tag as a. If it were taken for a property, the next call would have
        // to move it in front of b and would report a change.
        props->sub("property")->set("Tag", "TA");
        QVERIFY(!_reorder_properties_in_element(e, {tag("TA"), tag("TB")}, true));
        QCOMPARE(order_of(e), QString("a,<Note>,b,<property>"));
        // Now the properties really move: the two other children come first in their own order,
        // then b and a.
        QVERIFY(_reorder_properties_in_element(e, {tag("TB"), tag("TA")}, true));
        QCOMPARE(order_of(e), QString("<Note>,<property>,b,a"));

        // Both an element without <Properties> and one whose <Properties> holds no Property report
        // that nothing changed.
        auto bare = Element::create("Item");
        QVERIFY(!_reorder_properties_in_element(bare, {tag("TA")}, true));
        bare->sub("Properties")->sub("Note");
        QVERIFY(!_reorder_properties_in_element(bare, {tag("TA")}, true));
    }

    // The text between the children stays in its place: the last child keeps the closing line break.
    void the_layout_of_the_container_stays() {
        // The first two tails indent the next property, the last one the closing tag. Tails that
        // travelled with their nodes would put the short one behind c, now in front.
        const ElementPtr e = element({{"G|a", "a", "TA"}, {"G|b", "b", "TB"}, {"G|c", "c", "TC"}});
        const QList<ElementPtr> props = e->find(u"Properties")->children();
        props[0]->setTail("\n    ");
        props[1]->setTail("\n    ");
        props[2]->setTail("\n  ");
        QVERIFY(_reorder_properties_in_element(e, {tag("TC"), tag("TA"), tag("TB")}, true));
        QCOMPARE(order_of(e), QString("c,a,b"));
        QStringList tails;
        for (const ElementPtr& c : e->find(u"Properties")->children())
            tails << c->tail();
        QCOMPARE(tails, (QStringList{"\n    ", "\n    ", "\n  "}));
    }

    // A run of elements reordered side by side: each one once, at its first place in the run, and
    // nothing outside the run; an element listed twice changes only there.
    void a_run_of_elements_is_reordered_each_once() {
        const QList<PropFields> ba{{"G|b", "b", "TB"}, {"G|a", "a", "TA"}};
        const QList<PropFields> ab{{"G|a", "a", "TA"}, {"G|b", "b", "TB"}};
        const ElementPtr twice = element(ba);
        const ElementPtr outside = element(ba);
        // Index 0 lies before the run. Inside it are an element already in order, a null, a
        // repeated element and an <Item> without <Properties>, so each reason for doing nothing
        // occurs once.
        const QList<ElementPtr> elements{outside, element(ba), twice, element(ab), nullptr, twice,
                                         element(ba), Element::create("Item"), element(ba)};
        std::vector<char> changed;
        // The run is half-open, from 1 up to but not including 9. The result holds one flag per
        // place, counted from the start of the run.
        _reorder_properties_in_elements(elements, 1, elements.size(), OrderPositions({tag("TA"), tag("TB")}), true,
                                        changed);
        // Flag i belongs to element i + 1. The ones stand for places 1, 2, 6 and 8; place 5 is
        // zero because that element was already handled at place 2.
        QCOMPARE(changed, (std::vector<char>{1, 1, 0, 0, 0, 1, 0, 1}));
        for (qsizetype i = 1; i < elements.size(); ++i)
            if (elements[i] && elements[i]->find(u"Properties"))
                QCOMPARE(order_of(elements[i]), QString("a,b"));
        QCOMPARE(order_of(outside), QString("b,a"));
    }

    // The T records cover a shared parameter name, an empty group, a tag with blanks around it and
    // a missing name. The untagged ones cover a bare name, its full form and a name with two bars.
    void key_statistics() {
        const QList<ElementPtr> elements{
            element({{"Б|x", "", "T"}, {"Б|y", "", "T"}, {"а|x", "", "T"}, {"|z", "", " T "}, {{}, "", "T"}, {"Г|", "", "U"},
                     {"Цвет", "", "  "}, {"Разное|Цвет", "", {}}, {"A|b|c", "", {}}}),
            element({{"Цвет", "", {}}, {{}, "", {}}}), test::make_item("x", "x")};
        const PropertyKeyInfo info = _build_key_info(elements);
        QCOMPARE(info.tag_info.size(), 2);
        const TagKeyInfo* t = info.tag_info.find("T");
        QStringList groups;
        for (const auto& [g, n] : t->groups)
            groups << g + "=" + QString::number(n);
        // Both "|z" and the property without a name count for "Разное", which makes two. Groups
        // are listed in the order they were first met, not by count.
        QCOMPARE(groups, (QStringList{"Б=2", "а=1", "Разное=2"}));
        // "x" occurs in two groups but is kept once, and the property without a name adds no
        // parameter. It does add an empty entry to the names below.
        QCOMPARE(t->params.keys(), (std::vector<QString>{"x", "y", "z"}));
        QCOMPARE(t->xml_names.keys(), (std::vector<QString>{"Б|x", "Б|y", "а|x", "|z", ""}));
        // "Г|" has nothing after its bar, so U has a full name but no parameter.
        QVERIFY(info.tag_info.find("U")->params.isEmpty());
        QCOMPARE(info.tag_info.find("U")->xml_names.keys(), std::vector<QString>{"Г|"});
        QStringList names;
        for (const auto& [key, r] : info.name_info)
            names << key + "=" + r.group + "/" + r.param;
        // A blank tag counts as no tag. "Цвет" and "Разное|Цвет" fall under one key, "A|b|c" is
        // split at its first bar, and a missing name keeps an empty key in "Разное".
        QCOMPARE(names, (QStringList{"Разное|Цвет=Разное/Цвет", "A|b|c=A/b|c", "=Разное/"}));
    }

    // Without a template: template-less groups in the order first needed, tags under their most
    // frequent group (ties by lower-cased title), by lower-cased text (ё after я), then the names.
    void tree_groups_without_template() {
        // Tag "ё" is found twice in "Б", twice in "а" and once in "В"; the tie goes to "а", which
        // sorts before "б". Tag "a" ties between "G1" and "Разное" and goes to "G1".
        const QList<ElementPtr> elements{
            element({{"G2|b", "", "b"}, {"G1|a", "", "a"}, {"Цвет", "", {}}, {"Б|t", "", "ё"}, {"Б|t", "", "ё"},
                     {"а|t2", "", "ё"}, {"а|t", "", "ё"}, {"В|t", "", "ё"}, {"Х|я", "", "я"}}),
            element({{{}, "", "a"}})};
        QCOMPARE(rows_of(_order_tree_groups(_build_key_info(elements), std::nullopt)),
                 QString("G1[a/a/] G2[b/b/G2|b] Х[я/я/Х|я] а[t / t2/ё/а|t] Разное[Цвет//Разное|Цвет]"));
    }

    void tree_groups_with_template() {
        const QList<ElementPtr> elements{element({{"G1|a", "", "a"}, {"G1|b", "", "b"}, {"N", "", {}}})};
        // Covers a kind that is neither tag nor name, keys that no element has, a group left with
        // no rows, and a title that occurs twice with the same tag in both.
        const PropertyOrderTemplate kept{{"Первая", {{"tag", "b"}, {"name", "Разное|N"}, {"odd", "a"}, {"tag", "gone"}}},
                                         {"Пустая", {{"tag", "gone"}}},
                                         {"Первая", {{"tag", "b"}}}};
        // The two groups of one title become one, and its repeated tag b keeps both rows. Rows for
        // "gone" vanish while "Пустая" stays. The "odd" row does not place tag a, so a follows in
        // its own group G1.
        QCOMPARE(rows_of(_order_tree_groups(_build_key_info(elements), kept)),
                 QString("Первая[b/b/G1|b;N//Разное|N;b/b/G1|b] Пустая[] G1[a/a/G1|a]"));
    }

    void reading_the_rows() {
        const QList<OrderTreeReading> tree{{"", {{" T ", "X|y"}, {"  ", " Цвет "}, {"", ""}}},
                                           {" Группа ", {}},
                                           {"B", {{"t", ""}, {"T", ""}, {"T", ""}}}};
        // A row with a tag gives a tag entry even if it has a name too; a blank tag falls back to
        // the trimmed, normalized name, and a row with neither gives nothing. The empty title
        // becomes "Разное". "t" and "T" stay apart, and repeats are kept.
        QCOMPARE(_collect_order(tree), (QList<OrderEntry>{{"tag", "T", "Разное"}, {"name", "Разное|Цвет", "Разное"},
                                                          {"tag", "t", "B"}, {"tag", "T", "B"}, {"tag", "T", "B"}}));
        const PropertyOrderTemplate kept = _collect_template(tree);
        QCOMPARE(kept.size(), 3);
        QCOMPARE(kept[0].first, QString("Разное"));
        // The template keeps a group without rows, which leaves no trace in the order. Its title
        // keeps the blanks around it.
        QCOMPARE(kept[1], (std::pair<QString, QList<std::pair<QString, QString>>>{" Группа ", {}}));
        QCOMPARE(kept[2].second.size(), 3);
        QVERIFY(_collect_order({}).isEmpty());
    }
};

// The guiless main creates a QCoreApplication, so no display is needed. The moc include after it
// is required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestPropertyOrder)
#include "test_property_order.moc"
