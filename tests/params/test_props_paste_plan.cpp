// The parameter clipboard without widgets: the buffer records a copy makes, the paste plan and its
// statistics over buffers and targets, the in-place execution of a plan and the texts around it.
#include "app/constants.h"
#include "params/props_copy_buffer.h"
#include "params/props_paste_apply.h"
#include "params/props_paste_plan.h"
#include "params/props_paste_texts.h"
#include "support/item_builder.h"

#include <QTest>

using namespace kolmo;
using kolmo::test::PropFields;
using kolmo::xml::Attribute;
using kolmo::xml::Element;
using kolmo::xml::ElementPtr;

namespace {

// One target: its properties, or nothing for an <Item> without <Properties>.
using TargetProps = std::optional<QList<PropFields>>;
// targets, existing_elements, existing_group_elements, replaced, added, inserted, tag_conflicts
using Counts = QList<qsizetype>;

// A null tag means no Tag attribute, while P(name, "") gives one with an empty text, since
// QString("") is not null. Several rows below depend on that difference.
PropFields P(const QString& name, const QString& tag = QString(), const QString& value = QStringLiteral("v")) {
    return {name, value, tag.isNull() ? std::nullopt : std::optional<QString>(tag)};
}

// An absent field leaves its attribute out instead of writing an empty one. The order is Name,
// Value, Tag.
PropertyAttributes attrs(const PropFields& f) {
    PropertyAttributes out;
    if (f.name)
        out.append({QStringLiteral("Name"), *f.name});
    if (f.value)
        out.append({QStringLiteral("Value"), *f.value});
    if (f.tag)
        out.append({QStringLiteral("Tag"), *f.tag});
    return out;
}

PropsCopyBuffer buffer(const QList<PropFields>& props, const QString& kind, const std::optional<QString>& group) {
    PropsCopyBuffer buf;
    for (const PropFields& f : props)
        buf.props.append(attrs(f));
    buf.label = QStringLiteral("буфер");
    buf.kind = kind;
    buf.group_name = group;
    return buf;
}

// The item is first built with an empty <Properties>, which is then removed for a target without a
// value. An empty list therefore keeps the empty node.
ElementPtr target(const TargetProps& props) {
    ElementPtr item = test::make_item(QStringLiteral("g"), QStringLiteral("c"), props.value_or(QList<PropFields>()));
    if (!props)
        item->remove(item->find(u"Properties").get());
    return item;
}

// The order is that of Counts above. The texts test fills PropsPasteStats by position from the
// same kind of list, so a changed field order has to be followed in both places.
Counts counts(const PropsPasteStats& s) {
    return {s.targets, s.existing_elements, s.existing_group_elements, s.replaced_records, s.added_records,
            s.inserted_records, s.tag_conflicts};
}

// "target index:name×records,..." for every pair of the plan.
QStringList summary(const PropsPastePlan& plan, const QList<ElementPtr>& targets) {
    // A target whose records were all left out has no entry in the plan, so the index is taken
    // from the list of targets and may skip numbers.
    QStringList out;
    for (const PropsPasteTarget& t : plan.plan) {
        QStringList ops;
        for (const PropsPasteOperation& op : t.operations)
            ops << op.name + QStringLiteral("×") + QString::number(op.sources.size());
        out << QString::number(targets.indexOf(t.element)) + QLatin1Char(':') + ops.join(QLatin1Char(','));
    }
    return out;
}

// "Name=Value" of the node's children, "<tag>" for other children, " [Tag]" for a non-empty Tag.
QStringList children_of(const ElementPtr& node) {
    // An empty and an absent Tag look alike here, as do an empty and an absent Name. Where the
    // difference matters, a test compares the attributes themselves.
    QStringList out;
    for (const ElementPtr& c : node->children()) {
        if (c->tag() != u"Property") {
            out << QLatin1Char('<') + c->tag() + QLatin1Char('>');
            continue;
        }
        QString s = c->get(u"Name") + QLatin1Char('=') + c->get(u"Value");
        if (const auto tag = c->attr(u"Tag"); tag && !tag->isEmpty())
            s += QStringLiteral(" [") + *tag + QLatin1Char(']');
        out << s;
    }
    return out;
}

// In this file G is the buffer kind for a whole group, not a group title; the titles in the rows
// are written "Г".
const QString G = PROPS_BUFFER_GROUP;
const QString PARAM = PROPS_BUFFER_PARAMETER;

} // namespace

// Both types travel through QVariant between the _data slots and QFETCH, which requires them as
// metatypes.
Q_DECLARE_METATYPE(PropFields)
Q_DECLARE_METATYPE(TargetProps)

class TestPropsPastePlan : public QObject {
    Q_OBJECT
private slots:
    void copy_records() {
        ElementPtr item = test::make_item(QStringLiteral("g"), QStringLiteral("c"),
                                          {P(QStringLiteral("Г|A"), QStringLiteral("TA"), QStringLiteral("1"))});
        ElementPtr prop = test::properties_of(item)[0];
        // An attribute outside Name, Value and Tag, to show that a copy takes over whatever the
        // node has.
        prop->set(QStringLiteral("Extra"), QStringLiteral("x"));
        const PropsCopyBuffer one = _props_buffer_for_parameter(*prop);
        QCOMPARE(one.props, (QList<PropertyAttributes>{{{"Name", "Г|A"}, {"Value", "1"}, {"Tag", "TA"}, {"Extra", "x"}}}));
        QCOMPARE(one.label, QStringLiteral("Г|A"));
        QCOMPARE(one.kind, PARAM);
        QVERIFY(!one.group_name);
        // A copy, not a view of the node.
        prop->set(QStringLiteral("Value"), QStringLiteral("changed"));
        // With the value changed and an attribute removed on the node, the buffer still has "1"
        // and four attributes.
        prop->removeAttribute(u"Extra");
        QCOMPARE(one.props[0][1].second, QStringLiteral("1"));
        QCOMPARE(one.props[0].size(), 4);

        // A missing Name gives the placeholder label, but a Name that is present and empty gives
        // an empty label.
        ElementPtr unnamed = Element::create(QStringLiteral("Property"));
        QCOMPARE(_props_buffer_for_parameter(*unnamed).label, QStringLiteral("(параметр)"));
        unnamed->set(QStringLiteral("Name"), QString());
        QCOMPARE(_props_buffer_for_parameter(*unnamed).label, QString());

        // The same node passed twice and a node with an empty name all become records: nothing is
        // filtered or merged here, and the label states three.
        const auto group = _props_buffer_for_group(QStringLiteral("Г"), {prop, prop, unnamed});
        QVERIFY(group);
        QCOMPARE(group->props.size(), 3);
        QCOMPARE(group->label, QStringLiteral("группа «Г» (3 пар.)"));
        QCOMPARE(group->kind, G);
        QCOMPARE(group->group_name, QStringLiteral("Г"));
        // A group without parameters gives no buffer at all, not an empty one.
        QVERIFY(!_props_buffer_for_group(QStringLiteral("Г"), {}));

        QVERIFY(PropsCopyBuffer{}.is_empty());
        QVERIFY(!one.is_empty());
    }

    // A row gives the buffer (records, kind, group), the targets and what is expected: seven
    // counts in the order of Counts, then one text per planned target.
    void plan_data() {
        QTest::addColumn<QList<PropFields>>("buffer_props");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<std::optional<QString>>("group");
        QTest::addColumn<QList<TargetProps>>("targets");
        QTest::addColumn<Counts>("expected");
        QTest::addColumn<QStringList>("plan");
        const std::optional<QString> none;
        const std::optional<QString> grp = QStringLiteral("Г");
        const QString A = QStringLiteral("Г|A"), B = QStringLiteral("Г|B"), X = QStringLiteral("Г|X");

        // Г|B is in the same group, yet existing_group_elements stays 0 because the buffer was
        // copied from a single parameter.
        QTest::newRow("added beside another parameter")
            << QList<PropFields>{P(A, "TA")} << PARAM << none << QList<TargetProps>{QList<PropFields>{P(B, "TB")}}
            << Counts{1, 0, 0, 0, 1, 1, 0} << QStringList{"0:Г|A×1"};
        // Both Г|A properties give way to one record: replaced is 2, inserted 1 and added 0, as
        // the name was there before.
        QTest::newRow("same name replaced, all of its records")
            << QList<PropFields>{P(A, "TA")} << PARAM << none
            << QList<TargetProps>{QList<PropFields>{P(A, "TA"), P(B), P(A)}} << Counts{1, 1, 0, 2, 0, 1, 0}
            << QStringList{"0:Г|A×1"};
        // Just the first word of a tag is compared, regardless of case, so "TA info int||true"
        // collides with "ta". Nothing is left to paste and the target drops out of the plan.
        QTest::newRow("tag held under another name is left out")
            << QList<PropFields>{P(A, "TA info int||true")} << PARAM << none
            << QList<TargetProps>{QList<PropFields>{P(X, "ta")}} << Counts{1, 0, 0, 0, 0, 0, 1} << QStringList{};
        // The target's TA belongs to Г|A, which is being replaced, so the tag becomes free and Г|B
        // may bring it. One record replaces, one is added, and there is no conflict.
        QTest::newRow("a pasted name's own tag reserves nothing")
            << QList<PropFields>{P(A, "TB"), P(B, "TA")} << G << grp << QList<TargetProps>{QList<PropFields>{P(A, "TA")}}
            << Counts{1, 1, 1, 1, 1, 2, 0} << QStringList{"0:Г|A×1,Г|B×1"};
        // Replaced counts properties of the target, so it is 1 although two records take the
        // place. Added stays 0 for both, because the name already existed.
        QTest::newRow("two records of one name replace once")
            << QList<PropFields>{P(A, ""), P(A)} << G << grp << QList<TargetProps>{QList<PropFields>{P(A)}}
            << Counts{1, 1, 1, 1, 0, 2, 0} << QStringList{"0:Г|A×2"};
        // The records collide with each other, "T" and "t", before any target matters. The loss is
        // counted per target: 2 conflicts and 2 insertions over two targets.
        QTest::newRow("second record of one tag left out in every target")
            << QList<PropFields>{P(A, "T"), P(A, "t")} << G << grp
            << QList<TargetProps>{QList<PropFields>{P(A)}, QList<PropFields>{}} << Counts{2, 1, 1, 1, 1, 2, 2}
            << QStringList{"0:Г|A×1", "1:Г|A×1"};
        // "t info int" comes down to the same tag as "T". The first record takes it, and the later
        // one is left out although its name is different.
        QTest::newRow("earlier name wins the tag")
            << QList<PropFields>{P(A, "T"), P(B, "t info int")} << G << grp << QList<TargetProps>{QList<PropFields>{}}
            << Counts{1, 0, 0, 0, 1, 1, 1} << QStringList{"0:Г|A×1"};
        // Empty and blank tags reserve nothing, neither among the records nor against the target's
        // own, so all three are added.
        QTest::newRow("empty and blank tags never conflict")
            << QList<PropFields>{P(A, ""), P(B, "  "), P(X)} << G << grp
            << QList<TargetProps>{QList<PropFields>{P("Д|1", ""), P("Д|2", " "), P("Д|3")}} << Counts{1, 0, 0, 0, 3, 3, 0}
            << QStringList{"0:Г|A×1,Г|B×1,Г|X×1"};
        // Folding turns "ß" into "ss", which plain lower-casing would not, so "straße" meets
        // "STRASSE". "г|a" is another name than Г|A and keeps its tag reserved; "Г|B " with its
        // blank is not replaced either, so Г|B is added.
        QTest::newRow("names compare exactly, tags casefolded")
            << QList<PropFields>{P(A, "STRASSE"), P(B, "W")} << PARAM << none
            << QList<TargetProps>{QList<PropFields>{P("г|a", "straße info int"), P("Г|B ", "Q")}}
            << Counts{1, 0, 0, 0, 1, 1, 1} << QStringList{"0:Г|B×1"};
        // A missing <Properties> is planned like an empty one: both records are added and the
        // group does not count as existing.
        QTest::newRow("no Properties: additions only")
            << QList<PropFields>{P(A, "T"), P(B)} << G << grp << QList<TargetProps>{TargetProps()}
            << Counts{1, 0, 0, 0, 2, 2, 0} << QStringList{"0:Г|A×1,Г|B×1"};
        // A bare name, an explicit "Разное|" and a missing name all put a target in this group,
        // Г|X does not, so 3 of the 4 targets count.
        QTest::newRow("group named Разное")
            << QList<PropFields>{P("Вес")} << G << std::optional<QString>(NO_GROUP_TITLE)
            << QList<TargetProps>{QList<PropFields>{P("Длина")}, QList<PropFields>{P("Разное|X")},
                                  QList<PropFields>{P(X)}, QList<PropFields>{PropFields{std::nullopt, QString("1"), std::nullopt}}}
            << Counts{4, 0, 3, 0, 4, 4, 0} << QStringList{"0:Вес×1", "1:Вес×1", "2:Вес×1", "3:Вес×1"};
        // The group is filled in and the target has it, but the parameter kind alone keeps the
        // count at 0.
        QTest::newRow("a parameter copy never counts the group")
            << QList<PropFields>{P(A)} << PARAM << grp << QList<TargetProps>{QList<PropFields>{P(B)}}
            << Counts{1, 0, 0, 0, 1, 1, 0} << QStringList{"0:Г|A×1"};
        // "|B" lies in a group with an empty title just as the record does, yet an empty group
        // name is not counted.
        QTest::newRow("group with an empty name never counts")
            << QList<PropFields>{P("|A")} << G << std::optional<QString>(QString()) << QList<TargetProps>{QList<PropFields>{P("|B")}}
            << Counts{1, 0, 0, 0, 1, 1, 0} << QStringList{"0:|A×1"};
        // Records with a missing or empty name are passed over and count neither as inserted nor
        // as conflicts, even with a tag. The group is still looked for, and found in the first
        // target.
        QTest::newRow("entries without a name")
            << QList<PropFields>{PropFields{std::nullopt, QString("1"), QString("T")}, P("")} << G << grp
            << QList<TargetProps>{QList<PropFields>{P(A)}, QList<PropFields>{P("Д|1")}} << Counts{2, 0, 1, 0, 0, 0, 0}
            << QStringList{};
        // One record against three targets gives 3 conflicts and an empty plan. A case difference
        // or a description after the tag does not prevent the collision.
        QTest::newRow("a conflict counts in each target")
            << QList<PropFields>{P(A, "T")} << PARAM << none
            << QList<TargetProps>{QList<PropFields>{P(X, "T")}, QList<PropFields>{P(X, "t")}, QList<PropFields>{P(B, "T info string")}}
            << Counts{3, 0, 0, 0, 0, 0, 3} << QStringList{};
        // Г|X holds T, so the record for Г|A is left out and the existing Г|A must not be removed
        // for it: replaced is 0, and existing_elements is 0 too. Г|B is added regardless.
        QTest::newRow("a name whose records are all left out stays")
            << QList<PropFields>{P(A, "T"), P(B)} << G << grp << QList<TargetProps>{QList<PropFields>{P(A), P(X, "T")}}
            << Counts{1, 0, 1, 0, 1, 1, 1} << QStringList{"0:Г|B×1"};
    }
    void plan() {
        QFETCH(QList<PropFields>, buffer_props);
        QFETCH(QString, kind);
        QFETCH(std::optional<QString>, group);
        QFETCH(QList<TargetProps>, targets);
        QFETCH(Counts, expected);
        QFETCH(QStringList, plan);
        QList<ElementPtr> elements;
        for (const TargetProps& t : targets)
            elements.append(target(t));
        const PropsCopyBuffer buf = buffer(buffer_props, kind, group);
        const PropsPastePlan result = _build_props_paste_plan(elements, buf);
        // Targets come back in the given order, including those for which nothing is planned.
        QCOMPARE(result.targets, elements);
        QCOMPARE(counts(result.stats), expected);
        QCOMPARE(summary(result, elements), plan);

        // In each target every named record is planned or left out; the plan never exceeds the targets.
        qsizetype named = 0;
        // Counts the records that take part at all; a missing or empty name adds 0.
        for (const PropFields& f : buffer_props)
            named += f.name && !f.name->isEmpty();
        const PropsPasteStats& s = result.stats;
        // No named record may get lost uncounted. In the row with two records of one tag this is 2
        // inserted + 2 conflicts = 2 targets × 2 records.
        QCOMPARE(s.inserted_records + s.tag_conflicts, s.targets * named);
        QVERIFY(s.added_records <= s.inserted_records);
        QVERIFY(s.existing_elements <= s.targets && s.existing_group_elements <= s.targets);
        QVERIFY(result.plan.size() <= s.targets);
        qsizetype planned = 0;
        for (const PropsPasteTarget& t : result.plan)
            for (const PropsPasteOperation& op : t.operations)
                planned += op.sources.size();
        // The statistics and the plan have to tell the same story: the sources over all operations
        // add up to the inserted records.
        QCOMPARE(planned, s.inserted_records);
    }

    void targets_are_distinct_items() {
        const ElementPtr a = target(QList<PropFields>{});
        // Equal identifiers do not make two elements one target; they are told apart as objects.
        const ElementPtr same_guid = target(QList<PropFields>{});   // both "g"
        const ElementPtr folder = Element::create(QStringLiteral("Item"));
        const ElementPtr props_node = a->find(u"Properties");
        const ElementPtr prop = test::add_property(a, P(QStringLiteral("Г|X")));
        const PropsCopyBuffer buf = buffer({P(QStringLiteral("Г|A"))}, PARAM, std::nullopt);
        // Of eight entries three remain: the null, the <Properties> and the Property node are
        // passed over, and the repeats of a count once, at its first place.
        const PropsPastePlan result =
            _build_props_paste_plan({nullptr, a, props_node, prop, a, same_guid, folder, a}, buf);
        QCOMPARE(result.targets, (QList<ElementPtr>{a, same_guid, folder}));
        QCOMPARE(result.plan.size(), 3);
        QCOMPARE(counts(result.stats), (Counts{3, 0, 0, 0, 3, 3, 0}));

        // With no usable target the plan is empty and the statistics are all zero, although the
        // buffer has a record.
        const PropsPastePlan nothing = _build_props_paste_plan({nullptr, props_node}, buf);
        QVERIFY(nothing.targets.isEmpty() && nothing.plan.isEmpty());
        QCOMPARE(nothing.stats, PropsPasteStats{});
    }

    void source_records_keep_every_attribute() {
        PropsCopyBuffer buf;
        buf.kind = PARAM;
        // The first record has no Value and gets an empty one at its end; the second is taken as
        // it is, with its empty Tag. Neither brings a tag that could collide, so both stay under
        // the one name.
        buf.props = {{{"Extra", "e"}, {"Name", "Г|A"}}, {{"Name", "Г|A"}, {"Tag", ""}, {"Value", "2"}}};
        const ElementPtr t = target(QList<PropFields>{});
        const PropsPastePlan result = _build_props_paste_plan({t, target(QList<PropFields>{})}, buf);
        QCOMPARE(result.plan.size(), 2);
        const QList<PropertyAttributes>& sources = result.plan[0].operations[0].sources;
        QCOMPARE(sources, (QList<PropertyAttributes>{{{"Extra", "e"}, {"Name", "Г|A"}, {"Value", ""}},
                                                     {{"Name", "Г|A"}, {"Tag", ""}, {"Value", "2"}}}));
        // The second target gets equal records, so the completed Value does not depend on which
        // target comes first.
        QCOMPARE(result.plan[1].operations[0].sources, sources);
        QCOMPARE(result.plan[0].element, t);
    }

    // The title is what stands before the first bar, with its blanks kept. "|A" has an empty
    // title, which is not the same as having no bar: that gives NO_GROUP_TITLE, as does a null
    // name.
    void group_name() {
        QCOMPARE(_property_group_name(QStringLiteral("Г|A|B")), QStringLiteral("Г"));
        QCOMPARE(_property_group_name(QStringLiteral("|A")), QString());
        QCOMPARE(_property_group_name(QStringLiteral(" Г |A")), QStringLiteral(" Г "));
        QCOMPARE(_property_group_name(QStringLiteral("A")), NO_GROUP_TITLE);
        QCOMPARE(_property_group_name(QString()), NO_GROUP_TITLE);
    }

    void apply_in_place_data() {
        QTest::addColumn<QList<PropFields>>("existing");
        QTest::addColumn<QList<PropFields>>("buffer_props");
        QTest::addColumn<QStringList>("result");
        const QString N = QStringLiteral("N");
        // The old records stood at places 1 and 3. Both new ones go in at 1 in buffer order, the
        // second old one disappears, and B moves up behind them.
        QTest::newRow("records of the name give way where the first stood")
            << QList<PropFields>{P("A", "", "a"), P(N, "", "n1"), P("B", "", "b"), P(N, "", "n2"), P("C", "", "c")}
            << QList<PropFields>{P(N, "T1", "p1"), P(N, "T2", "p2")}
            << QStringList{"A=a", "N=p1 [T1]", "N=p2 [T2]", "B=b", "C=c"};
        QTest::newRow("a new name goes to the end")
            << QList<PropFields>{P("A", "", "a")} << QList<PropFields>{P(N, "", "p")} << QStringList{"A=a", "N=p"};
        // Buffer order does not move existing names: B stays first and A second, each with its new
        // value, and just the unknown N goes to the end.
        QTest::newRow("names in buffer order, each in its own place")
            << QList<PropFields>{P("B", "", "b"), P("A", "", "a"), P("C", "", "c")}
            << QList<PropFields>{P("A", "", "1"), P("N", "", "2"), P("B", "", "3")}
            << QStringList{"B=3", "A=1", "C=c", "N=2"};
        // Neither the lower-case "n" nor "N " with a blank is N, so both stay and the record is
        // appended.
        QTest::newRow("names compare exactly")
            << QList<PropFields>{P("n", "", "x"), P("N ", "", "y")} << QList<PropFields>{P(N, "", "p")}
            << QStringList{"n=x", "N =y", "N=p"};
    }
    void apply_in_place() {
        QFETCH(QList<PropFields>, existing);
        QFETCH(QList<PropFields>, buffer_props);
        QFETCH(QStringList, result);
        const ElementPtr item = target(existing);
        // The group name is left out, as it matters to the statistics and not to the operations.
        const PropsPastePlan plan = _build_props_paste_plan({item}, buffer(buffer_props, G, std::nullopt));
        // Has to hold before the first entry is used below; QCOMPARE leaves the slot when it
        // fails.
        QCOMPARE(plan.plan.size(), 1);
        const ElementPtr node = item->find(u"Properties");
        _apply_props_paste_operations(*node, plan.plan[0].operations);
        QCOMPARE(children_of(node), result);
    }

    void apply_keeps_other_children_and_drops_an_empty_tag() {
        const ElementPtr item = target(QList<PropFields>{P("A", "", "a")});
        const ElementPtr node = item->find(u"Properties");
        // The children become <Note>, A, N, <Note>. The property to be replaced is at 2, counted
        // over all children and not over the properties alone.
        node->insert(0, Element::create(QStringLiteral("Note")));
        const ElementPtr n = node->sub(QStringLiteral("Property"));
        n->set(QStringLiteral("Name"), QStringLiteral("N"));
        node->sub(QStringLiteral("Note"));
        PropsCopyBuffer buf;
        // The empty Tag stands in the middle, so that dropping it shows whether the other
        // attributes keep their order.
        buf.props = {{{"Name", "N"}, {"Tag", ""}, {"Extra", "e"}, {"Value", "1"}}};
        const PropsPastePlan plan = _build_props_paste_plan({item}, buf);
        _apply_props_paste_operations(*node, plan.plan[0].operations);
        QCOMPARE(children_of(node), (QStringList{"<Note>", "A=a", "N=1", "<Note>"}));
        const ElementPtr pasted = node->child(2);
        // Three of the four attributes arrive, in the order of the record: the empty Tag is not
        // written to the node.
        QCOMPARE(pasted->attributes(), (QList<Attribute>{{"Name", "N"}, {"Extra", "e"}, {"Value", "1"}}));
        QVERIFY(pasted->children().isEmpty() && pasted->text().isEmpty());
        // The local pointer keeps the replaced node alive, so its missing parent shows that it was
        // taken out and not overwritten in place.
        QVERIFY(!n->parent());
        // The shared record itself is untouched.
        QCOMPARE(plan.plan[0].operations[0].sources[0].size(), 4);
    }

    void texts_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("labelled");
        QTest::addColumn<Counts>("stats");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("result");
        const QString tail = QStringLiteral("\n\nПродолжить? Операцию можно отменить через Ctrl+Z.");
        // The question leaves out lines whose count is 0, so just the new records are named. The
        // result text prints its zeros.
        QTest::newRow("parameter, only additions")
            << PARAM << true << Counts{2, 0, 0, 0, 2, 2, 0}
            << "Буфер: буфер\nКуда: текущий элемент\nВыбрано элементов: 2\nНовых записей: 2" + tail
            << "Вставка/замена буфер в 1 элементов"
            << "Обработано элементов: 1\nВставлено записей: 2\nЗаменено существующих записей: 0\nПропущено из-за тегов: 0";
        // With all counts above zero each optional line appears. The values differ, so a mix-up
        // shows: the group line takes 4, the matching parameters 3, the replaced records 6.
        QTest::newRow("group with everything")
            << G << true << Counts{5, 3, 4, 6, 1, 9, 2}
            << "Буфер: буфер\nКуда: текущий элемент\nВыбрано элементов: 5\nГруппа уже существует: в 4 элементах\n"
               "Совпадающие параметры будут заменены: в 3 элементах\nЗаменяемых записей: 6\nНовых записей: 1\n"
               "Другие параметры существующей группы останутся без изменений.\nПропущено из-за занятых тегов: 2" + tail
            << "Вставка/замена буфер в 1 элементов"
            << "Обработано элементов: 1\nВставлено записей: 9\nЗаменено существующих записей: 6\nПропущено из-за тегов: 2";
        // The line about the group's other parameters depends on the buffer kind and appears even
        // if no target has the group. Without a label the question says "параметры" and the
        // description "параметров".
        QTest::newRow("group nowhere yet, no label")
            << G << false << Counts{1, 0, 0, 0, 1, 1, 0}
            << "Буфер: параметры\nКуда: текущий элемент\nВыбрано элементов: 1\nНовых записей: 1\n"
               "Другие параметры существующей группы останутся без изменений." + tail
            << "Вставка/замена параметров в 1 элементов"
            << "Обработано элементов: 1\nВставлено записей: 1\nЗаменено существующих записей: 0\nПропущено из-за тегов: 0";
    }
    void texts() {
        QFETCH(QString, kind);
        QFETCH(bool, labelled);
        QFETCH(Counts, stats);
        PropsCopyBuffer buf;
        buf.kind = kind;
        if (labelled)
            buf.label = QStringLiteral("буфер");
        // Filled by position, in the order listed at Counts; a reordered struct would shift the
        // numbers without a compile error.
        const PropsPasteStats s{stats[0], stats[1], stats[2], stats[3], stats[4], stats[5], stats[6]};
        QTEST(_props_paste_question(buf, QStringLiteral("текущий элемент"), s), "question");
        // The number of elements is passed separately from the statistics, which is why the texts
        // say 1 here even where the targets count is 2 or 5.
        QTEST(_props_paste_description(buf, 1), "description");
        QTEST(_props_paste_result(1, s), "result");
    }
};

QTEST_GUILESS_MAIN(TestPropsPastePlan)
#include "test_props_paste_plan.moc"
