/*
 * Checks how assigning a name, value and tag to a property list is first planned and then applied.
 * A plan either creates a property or picks a surviving one, with updates and with removals of
 * others that share its tag; a refusal carries the message for the user instead. Planning is
 * expected to leave the list alone, and the change happens only when the plan is applied. Two tags
 * count as the same when their keys match, so "T" and "t info string" compete for one property.
 */
#include "planning/assignment_plan.h"
#include "params/tag_grammar.h"

#include <QSet>
#include <QTest>

using namespace kolmo;
using kolmo::xml::Attribute;
using kolmo::xml::Element;
using kolmo::xml::ElementPtr;

namespace {

// <Properties aType="0"> with one <Property> per (name, value, tag); a null tag leaves Tag out.
ElementPtr properties(const QList<std::tuple<QString, QString, QString>>& rows) {
    auto node = Element::create(QStringLiteral("Properties"));
    node->set("aType", "0");
    for (const auto& [name, value, tag] : rows) {
        auto p = node->sub(QStringLiteral("Property"));
        p->set("Name", name);
        p->set("Value", value);
        // Null and empty differ here: an empty but non-null tag is still written as an empty Tag
        // attribute.
        if (!tag.isNull())
            p->set("Tag", tag);
    }
    return node;
}

QStringList names(const QList<ElementPtr>& props) {
    QStringList out;
    for (const auto& p : props)
        out << p->get(u"Name");
    return out;
}

// Default-constructed and therefore null, which is what properties() tests for. A "" literal would
// not do.
const QString NO_TAG;

} // namespace

class TestAssignmentPlan : public QObject {
    Q_OBJECT
private slots:
    void create_plans() {
        auto empty = Element::create(QStringLiteral("Properties"));
        // With a tag the value is trimmed, "  5 " to "5". Without one, as in the next plan, it is
        // kept as typed; a tag of blanks counts as none.
        auto tagged = _plan_property_assignment(empty, "G|P", "  5 ", "Height info float");
        QVERIFY(tagged);
        QVERIFY(!tagged->survivor);
        QVERIFY(tagged->updates.isEmpty() && tagged->removals.isEmpty() && tagged->remove_attrs.isEmpty());
        QCOMPARE(*tagged->create, (QList<Attribute>{{"Name", "G|P"}, {"Value", "5"}, {"Tag", "Height info float"}}));
        auto untagged = _plan_property_assignment(empty, "G|P", "  5 ", "  ");
        QVERIFY(untagged);
        QCOMPARE(*untagged->create, (QList<Attribute>{{"Name", "G|P"}, {"Value", "  5 "}}));

        auto node = properties({{"A", "1", NO_TAG}});
        // The plan was made for the empty list but is applied to one that already holds A, so the
        // new property must be appended after it.
        const ElementPtr made = _apply_property_assignment_plan(node, *tagged);
        QCOMPARE(node->childCount(), 2);
        QCOMPARE(node->child(1), made);
        QCOMPARE(made->attributes(), tagged->create.value());
        QCOMPARE(_apply_property_assignment_plan(node, *untagged)->attributes().size(), 2);
    }

    void refusals_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("reason");
        // Adding without a tag never reuses an existing property: the taken name alone is enough
        // for a refusal, whether or not its holder has a tag.
        QTest::newRow("untagged name taken by tagged") << "G|H" << "x" << ""
                                                       << "параметр «G|H» уже существует";
        QTest::newRow("untagged name taken by untagged") << "G|Free" << "x" << ""
                                                         << "параметр «G|Free» уже существует";
        // The name belongs to a property with another tag key, and taking it over would lose that
        // tag's parameter.
        QTest::newRow("name held by other tag") << "G|H" << "x" << "Width"
                                                << "имя «G|H» уже занято параметром с другим тегом";
        QTest::newRow("name held untagged") << "G|Free" << "x" << "Width"
                                            << "имя «G|Free» уже занято параметром с другим тегом";
        // No new value is given, yet the plan is refused: G|M1 and G|M2 share the key of "mass"
        // and already disagree, 5 against 7.
        QTest::newRow("conflicting values") << "G|New" << "" << "mass info float"
                                            << "тег «mass info float» уже содержит другое заполненное значение: 5, 7";
        // Existing values are listed in document order and the requested one last. The message
        // quotes the tag as it was typed.
        QTest::newRow("third value last") << "G|New" << "9" << "MASS"
                                          << "тег «MASS» уже содержит другое заполненное значение: 5, 7, 9";
    }

    void refusals() {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(QString, tag);
        QFETCH(QString, reason);
        auto node = properties({{"G|H", "1", "Height"}, {"G|Free", "", NO_TAG},
                                {"G|M1", "5", "Mass"}, {"G|M2", "7", "mass info float"}});
        const auto before = node->deepCopy();
        const auto plan = _plan_property_assignment(node, name, value, tag);
        QVERIFY(!plan);
        QCOMPARE(plan.error(), reason);
        // A refused plan must leave the list as long as it was.
        QCOMPARE(node->childCount(), before->childCount());
    }

    void vanished_source() {
        auto node = properties({{"A", "1", "T"}});
        // The pointer keeps the removed property alive, so planning gets a valid object that is no
        // longer in the list. Without a check for this, the now free name "A" would let the plan
        // create a new property.
        auto gone = node->child(0);
        node->remove(gone.get());
        const auto plan = _plan_property_assignment(node, "A", "1", "T", gone);
        QVERIFY(!plan);
        QCOMPARE(plan.error(), QStringLiteral("исходный параметр больше не существует"));
    }

    void compatible_values_merge_data() {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("existing");
        QTest::addColumn<QString>("desired");
        QTest::addColumn<QString>("written");
        // The values differ only in case and outer blanks, so they agree. The existing spelling
        // wins, trimmed to "Abc".
        QTest::newRow("case and blanks") << "Plain" << " Abc " << "aBC" << "Abc";
        QTest::newRow("label and code") << "ThroughParamsNode" << "Yes" << "Да" << "Yes";
        // "Да" and "True" mean the same, and the existing text is kept as it stands, not rewritten
        // to its code.
        QTest::newRow("yes/no label") << "F info bool" << "Да" << "True" << "Да";
        // A blank value agrees with anything, and whichever side is filled in is written. The next
        // row is the mirror case.
        QTest::newRow("empty desired") << "Plain" << "5" << "" << "5";
        QTest::newRow("empty existing") << "Plain" << "  " << "6" << "6";
    }

    void compatible_values_merge() {
        QFETCH(QString, tag);
        QFETCH(QString, existing);
        QFETCH(QString, desired);
        QFETCH(QString, written);
        auto node = properties({{"G|Old", existing, tag}});
        const auto plan = _plan_property_assignment(node, "G|New", desired, tag);
        QVERIFY2(plan, qPrintable(plan ? QString() : plan.error()));
        QCOMPARE(plan->survivor, node->child(0));   // an add gives the existing entry the new name
        QVERIFY(plan->removals.isEmpty());
        // The updates list the name, value and tag together, even where the tag is unchanged.
        QCOMPARE(plan->updates, (QList<Attribute>{{"Name", "G|New"}, {"Value", written}, {"Tag", tag}}));
    }

    void survivor_choice_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("source");     // index of the source property, -1 for an add
        QTest::addColumn<bool>("prefer");
        QTest::addColumn<QString>("survivor");
        QTest::addColumn<QStringList>("removed");
        // Properties: A (tag T), B (untagged), C (tag t info string), D (tag Other).
        QTest::newRow("add exact name wins") << "C" << -1 << false << "C" << QStringList{"A"};
        // No property is called "New", so among A and C, which share the key of T, the first in
        // the list survives and the other is removed.
        QTest::newRow("add first same-tag") << "New" << -1 << false << "A" << QStringList{"C"};
        // D is being edited to tag T. With prefer set, A takes over, and both C and the source D
        // go.
        QTest::newRow("edit prefer existing") << "New" << 3 << true << "A" << QStringList{"C", "D"};
        // The same edit without prefer keeps D, so A and C are the ones removed.
        QTest::newRow("edit keep source") << "New" << 3 << false << "D" << QStringList{"A", "C"};
        // Here the source A already has the tag, but C has the requested name and wins, as it does
        // for an add.
        QTest::newRow("edit same-tag source prefer") << "C" << 0 << true << "C" << QStringList{"A"};
    }

    void survivor_choice() {
        QFETCH(QString, name);
        QFETCH(int, source);
        QFETCH(bool, prefer);
        QFETCH(QString, survivor);
        QFETCH(QStringList, removed);
        auto node = properties({{"A", "", "T"}, {"B", "", NO_TAG}, {"C", "", "t info string"}, {"D", "", "Other"}});
        // Index -1 becomes a null source, which the planner treats as an add.
        const ElementPtr src = source < 0 ? nullptr : node->child(source);
        const auto plan = _plan_property_assignment(node, name, "v", "T float|m|true", src, prefer);
        QVERIFY2(plan, qPrintable(plan ? QString() : plan.error()));
        QCOMPARE(plan->survivor->get(u"Name"), survivor);
        QCOMPARE(names(plan->removals), removed);
        // A plan that has a survivor does not also create a property.
        QVERIFY(!plan->create);
    }

    void edit_without_other_same_tag_keeps_source() {
        auto node = properties({{"A", "1", "X"}, {"B", "2", "Y"}});
        // Prefer is set, but no property other than the source has the tag X, so the source itself
        // stays and is renamed.
        const auto plan = _plan_property_assignment(node, "A2", "1", "X", node->child(0), true);
        QVERIFY(plan);
        QCOMPARE(plan->survivor, node->child(0));
        QVERIFY(plan->removals.isEmpty());
    }

    void untagged_edit_drops_tag() {
        auto node = properties({{"A", "1", "X"}});
        const auto plan = _plan_property_assignment(node, "A", " 2 ", "", node->child(0));
        QVERIFY(plan);
        // An empty tag removes the attribute altogether. The value keeps its blanks, as it does
        // for an untagged add.
        QCOMPARE(plan->remove_attrs, QStringList{"Tag"});
        const ElementPtr p = _apply_property_assignment_plan(node, *plan);
        QCOMPARE(p, node->child(0));
        QCOMPARE(p->attributes(), (QList<Attribute>{{"Name", "A"}, {"Value", " 2 "}}));
    }

    void tagging_an_untagged_property_appends_tag() {
        auto node = properties({{"A", "1", NO_TAG}});
        const auto plan = _plan_property_assignment(node, "A", "1", "X", node->child(0));
        QVERIFY(plan);
        _apply_property_assignment_plan(node, *plan);
        QCOMPARE(node->child(0)->attributes().last(), Attribute("Tag", "X"));
    }

    void merge_keeps_survivor_place() {
        auto node = properties({{"P1", "", "X"}, {"P2", "", "Y"}, {"P3", "3", "x"}, {"P4", "", "Z"}, {"P5", "", "X"}});
        // P3 survives by its name, while P1 and P5 share its tag key in any letter case. The
        // requested value is empty, so the 3 already in P3 is kept.
        const auto plan = _plan_property_assignment(node, "P3", "", "X");
        QVERIFY(plan);
        QCOMPARE(names(plan->removals), (QStringList{"P1", "P5"}));
        PropertyAssignmentPlan twice = *plan;
        // One removal is listed twice and the survivor is listed too. Applying the plan has to
        // cope with both and must not delete the property it is keeping.
        twice.removals << plan->removals.first() << plan->survivor;
        const ElementPtr s = _apply_property_assignment_plan(node, twice);
        QCOMPARE(names(node->children()), (QStringList{"P2", "P3", "P4"}));
        // P3 moves from index 2 to 1 only because P1 before it is gone; it is not taken out and
        // appended again.
        QCOMPARE(node->indexOf(s.get()), 1);
        QCOMPARE(s->attributes(), (QList<Attribute>{{"Name", "P3"}, {"Value", "3"}, {"Tag", "X"}}));
    }

    // Whatever is asked, an accepted plan leaves one property of the name and of the tag key.
    void applied_plans_keep_names_and_tags_unique() {
        // "T" and "t info int" have the same key, so different entries of this list can compete
        // for one property.
        const QStringList tags = {"", "T", "t info int", "U", "ThroughParamsNode"};
        const QStringList names_ = {"G|A", "G|B", "G|C"};
        const QStringList values = {"", "1", "Да"};
        int applied = 0;
        for (int round = 0; round < 400; ++round) {
            // G|A and G|D share a key from the start, so the check below covers only the name and
            // key just asked for, not the whole list.
            auto node = properties({{"G|A", "", "T"}, {"G|B", "", NO_TAG}, {"G|C", "", "U"}, {"G|D", "", "t"}});
            // The steps run on the same list, so later plans meet the results of earlier ones.
            for (int step = 0; step < 6; ++step) {
                // Derives a repeatable mix of arguments without a random generator. Round 1, step
                // 2 gives k = 7 + 26 = 33: name 33 % 3 = 0 is "G|A", tag 11 % 5 = 1 is "T", value
                // 6 % 3 = 0 is empty.
                const int k = round * 7 + step * 13;
                const QString name = names_[k % names_.size()];
                const QString tag = tags[(k / 3) % tags.size()];
                const QString value = values[(k / 5) % values.size()];
                const auto props = node->findAll(u"Property");
                // A null source makes the step an add; otherwise it edits one of the properties
                // still in the list.
                const ElementPtr src = (k / 2) % 3 == 0 || props.isEmpty() ? nullptr : props[k % props.size()];
                const auto plan = _plan_property_assignment(node, name, value, tag, src, k % 2);
                if (!plan)
                    continue;
                _apply_property_assignment_plan(node, *plan);
                ++applied;
                int with_name = 0, with_key = 0;
                for (const auto& p : node->findAll(u"Property")) {
                    with_name += p->get(u"Name") == name;
                    with_key += !_property_tag_key(tag).isEmpty() &&
                                _property_tag_key(p->get(u"Tag")) == _property_tag_key(tag);
                }
                QCOMPARE(with_name, 1);
                // An untagged request is not counted by key at all, hence the expected 0.
                QCOMPARE(with_key, _property_tag_key(tag).isEmpty() ? 0 : 1);
            }
        }
        // Refused plans are skipped, so without this the test could pass after checking almost
        // nothing.
        QVERIFY(applied > 100);
    }

    void resolve_values() {
        const auto none = _resolve_compatible_property_value("T", {});
        QVERIFY(none.compatible);
        QCOMPARE(none.chosen, QString());
        QVERIFY(none.variants.isEmpty());
        // Blank values are no variants: they neither conflict nor supply a chosen text.
        const auto blanks = _resolve_compatible_property_value("T", {{"  ", nullptr}, {"", nullptr}});
        QVERIFY(blanks.compatible);
        QVERIFY(blanks.variants.isEmpty());
        // " да " and "YES" mean the same, so they form one variant, represented by the first
        // spelling, trimmed. "No" is the second variant and makes the set incompatible.
        const auto mixed = _resolve_compatible_property_value(
            "ThroughParamsNode", {{"", nullptr}, {" да ", nullptr}, {"YES", nullptr}, {"No", nullptr}});
        QVERIFY(!mixed.compatible);
        QCOMPARE(mixed.chosen, QStringLiteral("да"));
        QCOMPARE(mixed.variants, (QStringList{"да", "No"}));
    }

    void caption_for_message() {
        auto item = Element::create(QStringLiteral("Item"));
        QCOMPARE(_element_caption_for_message(item), QStringLiteral("Без названия"));
        item->set("Guid", " g-1 ");
        QCOMPARE(_element_caption_for_message(item), QStringLiteral("Без названия (g-1)"));
        item->set("Caption", " Колодец ");
        QCOMPARE(_element_caption_for_message(item), QStringLiteral("Колодец (g-1)"));
        item->set("Guid", "");
        QCOMPARE(_element_caption_for_message(item), QStringLiteral("Колодец"));
        // Blanks are still a caption that is present, so the placeholder used for a missing one
        // does not appear, and with an empty Guid nothing is left to show.
        item->set("Caption", "   ");
        QCOMPARE(_element_caption_for_message(item), QString());
    }
};

QTEST_GUILESS_MAIN(TestAssignmentPlan)
#include "test_assignment_plan.moc"
