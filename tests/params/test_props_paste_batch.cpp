// A parameter paste over many targets in one go: the plan worked out once per layout of
// properties and the applier carried through every target give what each target alone gives.
#include "app/constants.h"
#include "params/props_paste_apply.h"
#include "params/props_paste_plan.h"

#include <QTest>

using namespace kolmo;
using kolmo::xml::Element;
using kolmo::xml::ElementPtr;

namespace {

// A target's <Properties> children: "Name=Value", "Name=Value [Tag]", "=Value" (no Name at all),
// "<Note>" (another tag). A target written as {"!"} has no <Properties>.
using TargetSpec = QStringList;

// Turns the notation above into nodes. Attributes are set in the order Name, Value, Tag; the
// comparisons of stored order and the access to the value by index below rely on that.
ElementPtr make_target(const TargetSpec& spec) {
    ElementPtr item = Element::create(QStringLiteral("Item"));
    // Just the list with the single entry "!" means a missing <Properties>; an empty list gives an
    // empty <Properties>.
    if (spec == QStringList{QStringLiteral("!")})
        return item;
    ElementPtr props = item->sub(QStringLiteral("Properties"));
    for (const QString& entry : spec) {
        if (entry.startsWith(QLatin1Char('<'))) {
            props->sub(entry.mid(1, entry.size() - 2));
            continue;
        }
        ElementPtr prop = props->sub(QStringLiteral("Property"));
        QString rest = entry;
        QString tag;
        // For "Г|A=1 [TA]" the bracket part opens at 5 of 10 characters: the tag is the 10 - 5 - 3
        // = 2 characters from 7, and the rest is cut to "Г|A=1". Without a closing bracket at the
        // end the text stays part of the value.
        if (const qsizetype open = rest.indexOf(QStringLiteral(" ["));
            open >= 0 && rest.endsWith(QLatin1Char(']'))) {
            tag = rest.mid(open + 2, rest.size() - open - 3);
            rest.truncate(open);
        }
        const qsizetype eq = rest.indexOf(QLatin1Char('='));
        // "=v" has its sign at 0 and gets no Name attribute. Further equals signs belong to the
        // value, as the split is at the first one.
        if (eq > 0)
            prop->set(QStringLiteral("Name"), rest.left(eq));
        prop->set(QStringLiteral("Value"), rest.mid(eq + 1));
        // The tag is still null when the entry had no brackets, and then the node gets no Tag
        // attribute.
        if (!tag.isNull())
            prop->set(QStringLiteral("Tag"), tag);
    }
    return item;
}

// Each call builds new nodes, so the batch run and the single runs start from equal trees without
// sharing any element.
QList<ElementPtr> make_targets(const QList<TargetSpec>& specs) {
    QList<ElementPtr> out;
    for (const TargetSpec& spec : specs)
        out.append(make_target(spec));
    return out;
}

// The target's <Properties>, made when missing, as the window makes it before a paste.
Element& properties_for(const ElementPtr& item) {
    // The reference outlives the local pointer because the item holds the node as its child; it is
    // valid as long as the item keeps it.
    ElementPtr props = item->find(u"Properties");
    if (!props)
        props = item->sub(QStringLiteral("Properties"));
    return *props;
}

// Every child of the target's <Properties>: tag and attributes in stored order.
QStringList children_of(const ElementPtr& item) {
    // "!" keeps a missing <Properties> apart from an empty one, which gives an empty list. As
    // attributes are written in stored order, two targets that differ just in that order do not
    // compare equal.
    QStringList out;
    const ElementPtr props = item->find(u"Properties");
    if (!props)
        return {QStringLiteral("!")};
    for (const ElementPtr& c : props->children()) {
        QString s = c->tag();
        for (const auto& [name, value] : c->attributes())
            s += QLatin1Char(' ') + name + QLatin1Char('=') + value;
        out << s;
    }
    return out;
}

// Name and number of records for each operation, enough to tell which records were planned; their
// contents are compared through the resulting children.
QStringList operations_of(const PropsPasteTarget& t) {
    QStringList out;
    for (const PropsPasteOperation& op : t.operations)
        out << op.name + QLatin1Char('x') + QString::number(op.sources.size());
    return out;
}

// The records use the notation of the targets, built through a temporary item whose attributes are
// taken over. They must not be {"!"}, since <Properties> is used unchecked.
PropsCopyBuffer buffer(const TargetSpec& records, const QString& kind, const std::optional<QString>& group) {
    PropsCopyBuffer buf;
    const ElementPtr holder = make_target(records);
    for (const ElementPtr& prop : holder->find(u"Properties")->children())
        buf.props.append(prop->attributes());
    buf.label = QStringLiteral("буфер");
    buf.kind = kind;
    buf.group_name = group;
    return buf;
}

PropsPasteStats operator+(PropsPasteStats a, const PropsPasteStats& b) { return a += b; }

} // namespace

// QFETCH reads the columns out of QVariant, which needs the type registered as a metatype.
Q_DECLARE_METATYPE(TargetSpec)

class TestPropsPasteBatch : public QObject {
    Q_OBJECT
private slots:
    void batch_equals_one_by_one_data() {
        QTest::addColumn<TargetSpec>("records");   // the buffer's properties
        QTest::addColumn<QString>("group");
        QTest::addColumn<QList<TargetSpec>>("targets");
        const QString G = QStringLiteral("Г");
        // Names and tags agree in all three targets and just the values differ, so what was worked
        // out for the first also holds for the other two.
        QTest::newRow("one layout again and again")
            << TargetSpec{"Г|A=1 [TA]", "Г|N=2 [TN]"} << G
            << QList<TargetSpec>{{"Г|A=x", "O|B=y [TB]"}, {"Г|A=z", "O|B=w [TB]"}, {"Г|A=q", "O|B=e [TB]"}};
        // The first and third layouts are equal, with a different middle name between them. In the
        // last one Г|A stands third instead of first and Г|C is missing, so one record replaces
        // and the other is appended.
        QTest::newRow("a name differs at one place")
            << TargetSpec{"Г|A=1", "Г|C=3"} << G
            << QList<TargetSpec>{{"Г|A=x", "Г|B=y", "Г|C=z"}, {"Г|A=x", "Г|X=y", "Г|C=z"},
                                 {"Г|A=x", "Г|B=y", "Г|C=z"}, {"Г|X=x", "Г|B=y", "Г|A=z"}};
        // One layout is the beginning of another here, so comparing just the properties both have
        // would take them for equal. {} is an empty <Properties>, where both records are added.
        QTest::newRow("fewer and more properties")
            << TargetSpec{"Г|A=1", "Г|B=2"} << G
            << QList<TargetSpec>{{"Г|A=x", "Г|B=y"}, {"Г|A=x"}, {"Г|A=x", "Г|B=y", "Г|D=z"}, {}, {"Г|B=y"}};
        // The property names are the same throughout, but Г|B is child 2, then 1, then 2 and 2. A
        // place remembered from the target before would hit the wrong child.
        QTest::newRow("another tag where a property stood")
            << TargetSpec{"Г|B=1"} << G
            << QList<TargetSpec>{{"Г|A=x", "<Note>", "Г|B=y"}, {"Г|A=x", "Г|B=y", "<Note>"},
                                 {"<Note>", "Г|A=x", "Г|B=y"}, {"Г|A=x", "<Note>", "Г|B=y"}};
        // The name O|X is the same in each target while its tag changes. TK or tk keeps Г|A out,
        // TB keeps Г|B out, and the others take both, so a layout must be told apart by its tags
        // as well as its names.
        QTest::newRow("an outside tag conflicts in some targets")
            << TargetSpec{"Г|A=1 [TK]", "Г|B=2 [TB]"} << G
            << QList<TargetSpec>{{"O|X=x [TK]"}, {"O|X=x [other]"}, {"O|X=x [tk]"}, {"O|X=x [TK]"},
                                 {"O|X=x [TB]"}, {"O|X=x [other]"}, {"O|X=x"}};
        // Two buffer records share a name and meet two, or no, properties of that name. In the
        // last target Г|B replaces two properties at once while both Г|A records are appended.
        QTest::newRow("several records of a name, repeated names in a target")
            << TargetSpec{"Г|A=1 [T1]", "Г|A=2 [T2]", "Г|B=3"} << G
            << QList<TargetSpec>{{"Г|A=x", "Г|B=y", "Г|A=z"}, {"Г|A=x", "Г|B=y", "Г|A=z"}, {"Г|B=y", "Г|B=z"}};
        // Targets without <Properties> alternate with empty ones and with properties lacking a
        // Name, so state carried over from one form meets the others.
        QTest::newRow("no Properties, empty ones, no Name")
            << TargetSpec{"Г|A=1"} << G
            << QList<TargetSpec>{{}, {"!"}, {"!"}, {}, {"=v"}, {"=v", "Г|A=x"}, {"=w"}};
        // The pasted name is new to each target, so the results differ in whether the group "Г"
        // was already there, which the statistics count.
        QTest::newRow("the group in some targets only")
            << TargetSpec{"Г|A=1"} << G
            << QList<TargetSpec>{{"Г|Z=x"}, {"Д|Z=x"}, {"Г|Z=x"}, {"Г|Z=x", "Д|Y=y"}, {"Д|Z=x"}};
        // A bare name and a missing name both belong to this group, "Г|B" does not, so the third
        // target lacks it.
        QTest::newRow("the group without a bar")
            << TargetSpec{"A=1"} << NO_GROUP_TITLE
            << QList<TargetSpec>{{"=v"}, {"B=x"}, {"Г|B=x"}, {"=v"}};
        // Enough targets to be planned over threads: layouts and conflicts meet range bounds.
        QList<TargetSpec> many;
        // Seven layouts in turn, 600 times, make 4200 targets. Neighbours differ, so wherever the
        // list is cut, a range begins next to a different layout.
        for (int k = 0; k < 600; ++k)
            many << TargetSpec{"O|X=x [TK]"} << TargetSpec{"Г|A=x", "O|X=x [other]"} << TargetSpec{"!"}
                 << TargetSpec{"O|X=x [tk]", "Г|B=y"} << TargetSpec{} << TargetSpec{"O|X=x [TB]"}
                 << TargetSpec{"Г|A=x", "Г|B=y", "Г|A=z"};
        QTest::newRow("thousands of targets")
            << TargetSpec{"Г|A=1 [TK]", "Г|B=2 [TB]"} << G << many;
    }
    void batch_equals_one_by_one() {
        QFETCH(TargetSpec, records);
        QFETCH(QString, group);
        QFETCH(QList<TargetSpec>, targets);
        const PropsCopyBuffer buf = buffer(records, PROPS_BUFFER_GROUP, group);

        // All at once, as the window does it.
        const QList<ElementPtr> together = make_targets(targets);
        // The plan is made while targets written as "!" still have no <Properties>; they get one
        // just before their operations are applied.
        const PropsPastePlan plan = _build_props_paste_plan(together, buf);
        {
            // One applier serves the whole plan, so what it keeps from one target meets the next.
            // The block ends its life before the results are compared.
            PropsPasteApplier applier;
            for (const PropsPasteTarget& t : plan.plan)
                applier.apply(properties_for(t.element), t.operations);
        }

        // Each target alone.
        const QList<ElementPtr> alone = make_targets(targets);
        PropsPasteStats sum;
        QStringList expected_ops;
        QStringList planned_ops;
        // The position in the list identifies a target, because one without operations has no
        // entry in the plan and the plan's own index would be off.
        for (const PropsPasteTarget& t : plan.plan)
            planned_ops << QString::number(together.indexOf(t.element)) + QLatin1Char(':') +
                               operations_of(t).join(QLatin1Char(','));
        // The reference run: a plan and an application for each target alone. Such a plan holds at
        // most one entry, or none when each record was left out, hence the inner loop.
        for (qsizetype i = 0; i < alone.size(); ++i) {
            const PropsPastePlan one = _build_props_paste_plan({alone[i]}, buf);
            sum = sum + one.stats;
            for (const PropsPasteTarget& t : one.plan) {
                expected_ops << QString::number(i) + QLatin1Char(':') + operations_of(t).join(QLatin1Char(','));
                _apply_props_paste_operations(properties_for(t.element), t.operations);
            }
        }
        // Statistics and operations are compared before the trees, so a failure shows whether
        // planning or applying went astray.
        QCOMPARE(plan.stats, sum);
        QCOMPARE(planned_ops, expected_ops);
        for (qsizetype i = 0; i < together.size(); ++i)
            QCOMPARE(children_of(together[i]), children_of(alone[i]));

        // The pasted properties are nodes of their own in every target.
        QSet<const Element*> seen;
        // Addresses identify nodes here because the list keeps them alive; a freed node's address
        // could turn up again and look like sharing.
        for (const ElementPtr& item : together)
            if (const ElementPtr props = item->find(u"Properties"))
                for (const ElementPtr& c : props->children()) {
                    QVERIFY(!seen.contains(c.get()));
                    seen.insert(c.get());
                    // A node hung into two targets could name just one of them as its parent, so
                    // this check backs up the one on addresses.
                    QCOMPARE(c->parent(), props);
                }
    }

    // Once the applier is gone, each pasted text is owned exactly by the nodes that hold it: the
    // last one left holds it alone.
    void pasted_texts_are_counted_exactly() {
        // Three ways for the text to arrive: replacing a property, added to an empty <Properties>,
        // and added to one made for the paste.
        QList<ElementPtr> targets = make_targets({{"Г|A=x"}, {}, {"!"}});
        {
            // Buffer, plan and applier live in this block so that any hold they have on the text
            // ends before the owners are looked at.
            const PropsCopyBuffer buf = buffer({"Г|A=единственное [TA]"}, PROPS_BUFFER_GROUP, QStringLiteral("Г"));
            const PropsPastePlan plan = _build_props_paste_plan(targets, buf);
            QCOMPARE(plan.plan.size(), 3);
            PropsPasteApplier applier;
            for (const PropsPasteTarget& t : plan.plan)
                applier.apply(properties_for(t.element), t.operations);
        }
        // Index 1 is Value, behind Name. The handle is returned by value and so holds the text
        // itself for as long as it exists.
        const auto value_of = [](const ElementPtr& item) {
            const ElementPtr prop = item->find(u"Properties")->child(0);
            return prop->attributes().data()[1].value;
        };
        QCOMPARE(value_of(targets[2]).str(), QStringLiteral("единственное"));
        // Equal identity means that the first and last target share one stored text, not two equal
        // ones.
        QVERIFY(value_of(targets[0]).identity() == value_of(targets[2]).identity());
        // Dropping the first two targets releases their hold, so index 0 below is the target that
        // had no <Properties> at first.
        targets.removeFirst();
        targets.removeFirst();
        // The stored value is asked directly. Going through value_of would make a second handle,
        // and the text would count as shared because of the test itself.
        QVERIFY(!targets[0]->find(u"Properties")->child(0)->attributes().data()[1].value.isShared());
    }
};

QTEST_GUILESS_MAIN(TestPropsPasteBatch)
#include "test_props_paste_batch.moc"
