// The overview rows updated after an operation for the rows it touched only, against a fresh build.
#include "planning/bulk_overview_rows.h"
#include "planning/bulk_parameter_ops.h"
#include "planning/bulk_rename.h"
#include "support/item_builder.h"

#include <QtTest>

using namespace kolmo;
using namespace kolmo::test;

namespace {

// Everything a row shows and holds, one line per row, its occurrences by element and property.
QStringList described(const QList<OverviewRow>& rows) {
    // Two row lists compare equal only when they have the same rows in the same order, since each
    // row becomes one string and nothing is sorted here.
    QStringList out;
    for (const OverviewRow& r : rows) {
        const ParamRowData& d = *r.data;
        // A row without a spec prints "-", so gaining or losing one shows up as a difference.
        QStringList parts{d.group, d.param_name, d.full_name, r.values_text, r.tags_text, r.count_text, r.dups_text,
                          r.dups_tooltip, r.frame_color, r.spec ? r.spec->kind() : QStringLiteral("-")};
        // Counted texts are written as text=count in their stored order, so the same counts in
        // another order also fail the comparison.
        for (const TextCounts* counts : {&d.values, &d.display_values, &d.tags}) {
            QStringList items;
            for (const auto& [text, n] : counts->items())
                items << text + QLatin1Char('=') + QString::number(n);
            parts << items.join(QLatin1Char(','));
        }
        // Occurrences are named by the ids of their element and property as well as by text. Guid
        // and caption go in through one two-argument arg() call, so a percent sequence inside the
        // Guid is not taken for the caption's place.
        QStringList entries;
        for (const BulkEntry& e : d.elements)
            entries << QStringLiteral("%1/%2/%3/%4").arg(e.element->id()).arg(e.property->id()).arg(e.guid, e.caption);
        parts << entries.join(QLatin1Char(','));
        out << parts.join(QStringLiteral(" | "));
    }
    return out;
}

// The first row with this full name gives its occurrences; a name with no row gives an empty list,
// not an error.
QList<BulkEntry> entries_of(const QList<OverviewRow>& rows, const QString& full_name) {
    for (const OverviewRow& r : rows)
        if (r.data->full_name == full_name)
            return r.data->elements;
    return {};
}

// QVERIFY2 prints this text when a plan that should be free of conflicts is not, so the failure
// says which ones.
QString reasons(const QList<ElementConflict>& conflicts) {
    return conflict_list_text(conflicts);
}

// The full name is split into the group and name a merge source needs, while the occurrences come
// from rows already built. Those rows must therefore describe the elements as they are before the
// merge.
MergeSource source_of(const QList<OverviewRow>& rows, const QString& full_name) {
    const ParamRowKey key = param_row_key(full_name);
    return {key.group, key.param_name, entries_of(rows, full_name)};
}

// Tag frames shared across rows, a default-group row written both ways, a full duplicate, two
// elements sharing a Guid (so a duplicate too), one without a Guid and one without properties.
QList<xml::ElementPtr> fixture() {
    // Each call makes new elements, because the operations change them in place. Cases the tests
    // lean on: G|A has the values 1, 1 and 2 over three elements; X and Разное|X fall into one
    // row; the second element holds K|1 = 5 next to an empty K|2 with the same Tag; the element g5
    // holds D twice, as "1" and " 1".
    return {make_item("g1", "Первый", {{"G|A", "1", "T1"}, {"G|B", "2", "TB"}, {"X", "5"}, {"K|1", "5", "TK"}}),
            make_item("g2", "Второй",
                      {{"G|C", "3", "T3"}, {"G|A", "1", "T1"}, {"Разное|X", "6", "TX"}, {"Q", "true", "F info bool"},
                       {"H|E", "", "tb"}, {"K|1", "5", "TK"}, {"K|2", "", "TK"}}),
            make_item(std::nullopt, "Без Guid", {{"G|B", "2", "TB info int"}, {"Q", "false", "F info bool"}, {"K|2", "", "TK"}}),
            make_item("g1", "Копия", {{"G|A", "2", "T1"}, {"D", "4", "TE"}}),
            make_item("g5", "Дубли", {{"D", "1", "TD"}, {"X", "7"}, {"D", " 1", "TD"}}),
            make_item("g4", "Пустой")};
}

} // namespace

// Qt Test runs each private slot as a test, and a slot with the same name plus _data supplies its
// table. The test function runs once per table row, with its own elements each time.
class BulkOverviewUpdateTest : public QObject {
    Q_OBJECT

private slots:
    // The operation column is a small command that the test parses itself: the first word picks
    // the branch, and " -> " separates the old name from the new one. A new row has to keep that
    // form.
    void update_equals_a_fresh_build_data() {
        QTest::addColumn<QString>("operation");
        QTest::newRow("rename to a new name") << "rename G|A -> G|Z";
        QTest::newRow("rename into an existing name") << "rename K|1 -> K|2";
        QTest::newRow("rename into the default group") << "rename H|E -> E";
        QTest::newRow("move a default-group row") << "rename X -> H|X";
        QTest::newRow("group rename") << "group G -> H";
        QTest::newRow("group rename into the default group") << "group G -> Разное";
        QTest::newRow("create a new parameter") << "create N|P";
        QTest::newRow("create reusing a tag of another row") << "create reuse";
        QTest::newRow("merge two rows into a new one") << "merge";
        QTest::newRow("de-duplicate") << "dedupe";
        // This matches no branch, so the update runs with nothing marked as touched and must still
        // equal a fresh build.
        QTest::newRow("nothing touched") << "none";
    }
    void update_equals_a_fresh_build() {
        QFETCH(QString, operation);
        const QList<xml::ElementPtr> elements = fixture();
        // Built before the operation, since these rows are what the update starts from.
        const QList<OverviewRow> before = build_overview_rows(elements);
        TouchedRows touched;
        if (operation.startsWith(u"rename ")) {
            // mid(7) skips "rename " with its space: "rename G|A -> G|Z" gives "G|A" and "G|Z".
            const QStringList names = operation.mid(7).split(QStringLiteral(" -> "));
            const RenamePlanning planning = plan_parameter_rename(elements, names[0], names[1]);
            QVERIFY2(planning.conflicts.isEmpty(), qPrintable(reasons(planning.conflicts)));
            // An empty plan would change nothing, and the comparison at the end would then prove
            // nothing about renaming.
            QVERIFY(!planning.plans.isEmpty());
            // Both names are marked: the old row loses occurrences and the new one gains them,
            // whether or not it existed before.
            touched.add_name(names[0]);
            touched.add_name(names[1]);
            // Collected before the plans are applied, while the properties still carry their old
            // names.
            add_touched_rows(touched, planning.plans);
            apply_rename_plans(planning.plans);
        } else if (operation.startsWith(u"group ")) {
            // "group " is six characters long, so "group G -> H" gives "G" and "H".
            const QStringList groups = operation.mid(6).split(QStringLiteral(" -> "));
            const GroupRenamePlanning planning = plan_group_rename(elements, groups[0], groups[1]);
            QVERIFY2(planning.conflicts.isEmpty(), qPrintable(reasons(planning.conflicts)));
            QVERIFY(!planning.plans.isEmpty());
            add_touched_rows(touched, planning.plans);
            apply_group_rename_plans(planning.plans);
        } else if (operation.startsWith(u"create")) {
            // A tag met under another name makes that property the new parameter's.
            const bool reuse = operation.endsWith(u"reuse");
            // T3 is already the Tag of G|C in the second element, while TN occurs nowhere in the
            // fixture. Only the first may therefore report reused properties, which the check on
            // reused_count holds to in both directions.
            const CreationPlanning planning =
                plan_parameter_creation(elements, QStringLiteral("N"), QStringLiteral("P"), QStringLiteral("3"),
                                        reuse ? QStringLiteral("T3") : QStringLiteral("TN"));
            QVERIFY2(planning.conflicts.isEmpty(), qPrintable(reasons(planning.conflicts)));
            QVERIFY(!planning.plans.isEmpty());
            QCOMPARE(planning.reused_count > 0, reuse);
            add_touched_rows(touched, planning.plans);
            apply_creation_plans(planning.plans);
        } else if (operation == u"merge") {
            // G|C and H|E both occur in the second element only, with the values "3" and "", so
            // the merge joins two properties of one element.
            const QList<MergeSource> sources{source_of(before, "G|C"), source_of(before, "H|E")};
            const MergePlanning planning = plan_parameter_merge(sources, QStringLiteral("M"), QStringLiteral("Y"), QStringLiteral("T3"));
            QVERIFY2(planning.conflicts.isEmpty(), qPrintable(reasons(planning.conflicts)));
            QVERIFY(!planning.plans.isEmpty());
            // The source rows lose their occurrences to M|Y, so their names are marked besides
            // what the plans report.
            for (const MergeSource& s : sources)
                touched.add_name(param_row_full_name({s.group, s.param_name}));
            add_touched_rows(touched, planning.plans);
            apply_merge_plans(planning.plans);
        } else if (operation == u"dedupe") {
            // This call changes the elements directly, with no plan to take touched rows from, so
            // the name is marked by hand. One property goes: g5 has D as "1" and " 1", while the
            // other D, with the value 4, is alone in its element.
            const DedupeOutcome outcome = dedupe_parameters({entries_of(before, "D")}, DedupeOptions{});
            QCOMPARE(outcome.removed, 1);
            touched.add_name(QStringLiteral("D"));
        }
        const QList<OverviewRow> updated = update_overview_rows(before, elements, touched);
        const QStringList fresh = described(build_overview_rows(elements));
        QCOMPARE(described(updated), fresh);
        // Guards against an operation that left the rows as they were, where the comparison above
        // would pass without testing the update.
        if (operation != u"none")
            QVERIFY(fresh != described(before));
    }

    // A row whose properties were only renamed, all to one Name, goes over to that Name with what
    // it counted (the same lists); every other touched row is collected again. Either way the
    // result is a fresh build's.
    void renamed_rows_are_carried_over_data() {
        // The carried column lists the old full names of rows whose value list is expected to live
        // on under a new name. It must be in sorted order, as the test sorts what it finds before
        // comparing.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("carried");
        QTest::newRow("rename") << "rename G|A -> G|Z" << QStringList{"G|A"};
        QTest::newRow("rename into the default group") << "rename H|E -> E" << QStringList{"H|E"};
        QTest::newRow("a tagged value trimmed") << "rename S|A -> S|Z" << QStringList{"S|A"};
        QTest::newRow("an empty Tag dropped") << "rename S|C -> S|Z" << QStringList{"S|C"};
        // The Tag of S|B is a single space, and this rename has the row collected again. The group
        // rename S -> T below does carry the same row over.
        QTest::newRow("a blank Tag dropped") << "rename S|B -> S|Z" << QStringList{};
        QTest::newRow("the row also holds Разное|X") << "rename X -> H|X" << QStringList{};
        QTest::newRow("into an existing row") << "rename K|1 -> K|2" << QStringList{};
        // The element added in the test has H|A, so G|A lands on an existing row and is collected
        // again, while G|B and G|C find no row of their new name.
        QTest::newRow("group, one row onto an existing one") << "group G -> H" << QStringList{"G|B", "G|C"};
        QTest::newRow("group into the default group") << "group G -> Разное" << QStringList{"G|A", "G|B", "G|C"};
        QTest::newRow("group with trimmed and blank tags") << "group S -> T" << QStringList{"S|A", "S|B", "S|C"};
        // K|1 goes over as G|1, but K|2 is expected to be collected again. In the second element
        // both have the Tag TK, and K|2 is empty.
        QTest::newRow("group with a merge") << "group K -> G" << QStringList{"K|1"};
        // H|E has no G|E to meet, but H|A runs into the existing G|A and is not carried.
        QTest::newRow("group, the other way") << "group H -> G" << QStringList{"H|E"};
    }
    void renamed_rows_are_carried_over() {
        QFETCH(QString, operation);
        QFETCH(QStringList, carried);
        QList<xml::ElementPtr> elements = fixture();
        // Added for this test only: a value with spaces around it, a blank Tag, an empty Tag, and
        // an H|A for the group renames between G and H to collide with.
        elements.append(make_item("g7", "Пробелы", {{"S|A", " 5 ", "TS"}, {"S|B", "1", " "}, {"S|C", "2", ""}, {"H|A", "3"}}));
        const QList<OverviewRow> before = build_overview_rows(elements);
        TouchedRows touched;
        // Dropping the first word works for both commands: "group S -> T" becomes "S -> T", then
        // "S" and "T".
        const QStringList names = operation.section(QLatin1Char(' '), 1).split(QStringLiteral(" -> "));
        if (operation.startsWith(u"rename ")) {
            const RenamePlanning planning = plan_parameter_rename(elements, names[0], names[1]);
            QVERIFY2(planning.conflicts.isEmpty(), qPrintable(reasons(planning.conflicts)));
            // Unlike in the test above, the names are not marked by hand, so what is carried over
            // depends on the plans alone.
            add_touched_rows(touched, planning.plans);
            apply_rename_plans(planning.plans);
        } else {
            const GroupRenamePlanning planning = plan_group_rename(elements, names[0], names[1]);
            QVERIFY2(planning.conflicts.isEmpty(), qPrintable(reasons(planning.conflicts)));
            add_touched_rows(touched, planning.plans);
            apply_group_rename_plans(planning.plans);
        }
        const QList<OverviewRow> updated = update_overview_rows(before, elements, touched);
        QCOMPARE(described(updated), described(build_overview_rows(elements)));
        // Qt lists share one buffer until one of them is modified, so equal constData() pointers
        // mean the counts were taken over, not counted again. Rows that kept their name are
        // skipped, because an untouched row shares its list too.
        QStringList shared;
        for (const OverviewRow& old : before)
            for (const OverviewRow& now : updated)
                if (now.data->full_name != old.data->full_name &&
                    now.data->values.items().constData() == old.data->values.items().constData())
                    shared << old.data->full_name;
        shared.sort();
        QCOMPARE(shared, carried);
    }

    void untouched_rows_keep_their_data() {
        // Their occurrences are not collected again: the rows themselves are kept.
        const QList<xml::ElementPtr> elements = fixture();
        const QList<OverviewRow> before = build_overview_rows(elements);
        TouchedRows touched;
        // Nothing in the elements changes; G|A is only marked. The rows thus keep their number and
        // order and can be compared by index.
        touched.add_name(QStringLiteral("G|A"));
        const QList<OverviewRow> updated = update_overview_rows(before, elements, touched);
        QCOMPARE(updated.size(), before.size());
        // Compares the data pointers, not their contents: each row must still hold the same
        // object, except G|A, which must have got a new one.
        for (qsizetype i = 0; i < before.size(); ++i)
            QCOMPARE(updated[i].data == before[i].data, before[i].data->full_name != u"G|A");
    }

    // A rebuild that borrows the occurrence lists of the rows built before gives what a fresh build
    // gives, whatever changed in between; rows that did not change share the earlier lists.
    void rebuild_over_earlier_rows_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("nothing") << "none";
        QTest::newRow("a value") << "value";
        QTest::newRow("a caption") << "caption";
        QTest::newRow("a Guid") << "guid";
        QTest::newRow("a property removed") << "remove";
        QTest::newRow("a property put first") << "front";
        QTest::newRow("a property node replaced") << "replace";
        QTest::newRow("elements reversed") << "reverse";
        // The dropped element is one of the two with the Guid g1, so the remaining one no longer
        // shares its Guid.
        QTest::newRow("an element dropped") << "drop";
        QTest::newRow("a parameter renamed") << "rename";
    }
    void rebuild_over_earlier_rows() {
        QFETCH(QString, change);
        QList<xml::ElementPtr> elements = fixture();
        const QList<OverviewRow> before = build_overview_rows(elements);
        const xml::ElementPtr second = elements[1];
        // In fixture order props[1] is G|A and props[5] is K|1. The list is taken once, before any
        // change, so these indexes stay valid while the tree is edited.
        const QList<xml::ElementPtr> props = properties_of(second);
        if (change == u"value")
            props[1]->set(QStringLiteral("Value"), QStringLiteral("9"));
        else if (change == u"caption")
            second->set(QStringLiteral("Caption"), QStringLiteral("Другой"));
        else if (change == u"guid")
            second->set(QStringLiteral("Guid"), QStringLiteral("g9"));
        else if (change == u"remove")
            props[1]->detach();
        else if (change == u"front")
            second->find(u"Properties")->insert(0, props[5]);
        else if (change == u"replace") {
            // The copy goes in at index 1 and pushes the original to 2; detaching the original
            // leaves the copy in its place. The content and order are the same, but an occurrence
            // list borrowed from before would point to the old node. The parent is needed for the
            // insertion, so the detach comes last.
            const xml::ElementPtr copy = props[1]->deepCopy();
            props[1]->parent()->insert(1, copy);
            props[1]->detach();
        } else if (change == u"reverse")
            std::reverse(elements.begin(), elements.end());
        else if (change == u"drop")
            elements.removeAt(0);
        else if (change == u"rename")
            props[1]->set(QStringLiteral("Name"), QStringLiteral("G|Z"));
        // The earlier rows may be out of date by now, so the result is checked against a build
        // that knows nothing of them.
        const QList<OverviewRow> rebuilt = build_overview_rows(elements, before);
        QCOMPARE(described(rebuilt), described(build_overview_rows(elements)));
        // Equal output alone would not show that anything was borrowed. With no change, each row
        // must use the very buffer of the earlier occurrence list, even if the row data around it
        // is a new object.
        if (change == u"none") {
            QCOMPARE(rebuilt.size(), before.size());
            for (qsizetype i = 0; i < before.size(); ++i)
                QVERIFY2(rebuilt[i].data->elements.constData() == before[i].data->elements.constData(),
                         qPrintable(before[i].data->full_name));
        }
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file, and it has to follow the class.
QTEST_GUILESS_MAIN(BulkOverviewUpdateTest)
#include "test_bulk_overview_update.moc"
