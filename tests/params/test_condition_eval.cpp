/*
 * Checks which element GUIDs a list of filter conditions selects from a ParamIndex. Elements built
 * in memory are indexed, the conditions go through filter_guids_by_conditions, and the returned
 * set is sorted and compared with a written list or with one worked out from a rule. The two table
 * tests run each condition under both OR and AND, since the two start from different sets. One
 * index, filled before the tests, is shared and must come out of them unchanged; tests that
 * re-index elements or need other data build their own. The last test goes on from GUIDs to the
 * elements themselves.
 */
#include "params/condition_eval.h"
#include "support/item_builder.h"

#include <QTest>

#include <algorithm>
#include <functional>

using namespace kolmo;
using kolmo::test::make_item;
using kolmo::test::properties_of;

namespace {

// The index files a bare property name under a group prefix, so the fixture's "P" has to be asked
// for by this full key. Asking for "P" itself finds nothing, as the last row of operators_data
// shows.
const QString P = QStringLiteral("Разное|P");
// Typed into one search value below to show that a no-break space is normalised like an ordinary
// one.
const QString NBSP = QString(QChar(0x00A0));

// A set has no order to compare, so results are listed in plain string order. Expected lists must
// be written in that order too: the empty GUID comes first, and "e10" comes before "e2".
QStringList sorted(const GuidSet& s) {
    QStringList l(s.begin(), s.end());
    std::sort(l.begin(), l.end());
    return l;
}

// g2 has P twice under one tag, blank and "A"; the element without a GUID carries P too.
QList<xml::ElementPtr> fixture() {
    // g1 and the element without a GUID differ in letter case and spacing but normalise to the
    // same "abc def". Tags T, U and t give the parameter three separate tag texts, and g4 is the
    // one element that lacks P.
    return {make_item("g1", "Шкаф", {{"P", "Abc  def", "T"}}),
            make_item("g2", "Стол", {{"P", " ", "T"}, {"P", "A", "T"}}),
            make_item("g3", "Тумба", {{"P", "zzz", "U"}}),
            make_item("g4", "Полка", {{"Q", "1", {}}}),
            make_item(std::nullopt, "Без GUID", {{"P", "abc def", "T"}}),
            make_item("g6", "Ящик", {{"P", "Abc", "t"}})};
}

} // namespace

// Qt Test runs initTestCase first, then the other private slots, calling a slot named with _data
// to supply the rows for the test of the same name. The tests that use idx may read it but not
// change it, or later ones would see different counts.
class TestConditionEval : public QObject {
    Q_OBJECT

    ParamIndex idx;

private slots:
    // Runs once before all tests, so idx stands for the unmodified fixture throughout.
    void initTestCase() { idx._build_indexes(fixture()); }

    // Each row is one condition and the GUIDs it must select. The rows go through "any" mode,
    // where the tag is ignored, then "exact" mode, then tags and parameters that the index does
    // not know.
    void operators_data() {
        QTest::addColumn<QString>("param");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("expected");   // as a single OR condition; "" is the empty GUID
        // The five real GUIDs. "param_missing" answers from these even under OR, so the element
        // without a GUID is absent from such rows although it may lack the parameter under the tag
        // asked for.
        const QStringList all = {"g1", "g2", "g3", "g4", "g6"};

        // The tag "T" is given but has no effect in this mode: g3 carries P under U and g6 under
        // t, and both are selected.
        QTest::newRow("any exists") << P << "param_exists" << "" << "T" << "any" << QStringList{"", "g1", "g2", "g3", "g6"};
        QTest::newRow("any missing") << P << "param_missing" << "" << "" << "any" << QStringList{"g4"};
        // g2 counts as empty because one of its two values is blank, g4 because it has no P at
        // all.
        QTest::newRow("any empty") << P << "empty" << "" << "" << "any" << QStringList{"g2", "g4"};
        // The other half of the row above: a single blank value keeps g2 out even though its
        // second value is "A".
        QTest::newRow("any not empty") << P << "not_empty" << "" << "" << "any" << QStringList{"", "g1", "g3", "g6"};
        // Both sides are normalised before comparison: the search text becomes "abc def", and so
        // does the stored "Abc  def" of g1.
        QTest::newRow("any equals normalised") << P << "equals" << "  Abc" + NBSP + " def " << "" << "any" << QStringList{"", "g1"};
        // g2 is found by its second value, so the same element can satisfy both "empty" and
        // "equals".
        QTest::newRow("any equals filled twin") << P << "equals" << "a" << "" << "any" << QStringList{"g2"};
        // A blank search text does not find the blank value of g2; "empty" is the operator for
        // that.
        QTest::newRow("any equals blank") << P << "equals" << " " << "" << "any" << QStringList{};
        // Negation works among the elements that carry P, so g4 is not selected. g2 is dropped
        // because one of its values equals "a", whatever the other one holds.
        QTest::newRow("any not equals") << P << "not_equals" << "A" << "" << "any" << QStringList{"", "g1", "g3", "g6"};
        // No element holds "b", so nothing is excluded and g2 comes back, while g4 stays out
        // because it still has no P.
        QTest::newRow("any not equals unknown value") << P << "not_equals" << "b" << "" << "any" << QStringList{"", "g1", "g2", "g3", "g6"};
        QTest::newRow("any contains") << P << "contains" << "ABC" << "" << "any" << QStringList{"", "g1", "g6"};
        QTest::newRow("any contains spacing") << P << "contains" << "c  d" << "" << "any" << QStringList{"", "g1"};
        // An empty text is contained in any value, even the blank one of g2, so the answer is the
        // same as for "param_exists".
        QTest::newRow("any contains nothing") << P << "contains" << "" << "" << "any" << QStringList{"", "g1", "g2", "g3", "g6"};
        // The carriers of P less those that contain the text: g2 and g3 remain, and g4 is again
        // not a candidate.
        QTest::newRow("any not contains") << P << "not_contains" << "abc" << "" << "any" << QStringList{"g2", "g3"};
        // Every carrier contains the empty text, so its negation leaves nothing.
        QTest::newRow("any not contains nothing") << P << "not_contains" << "" << "" << "any" << QStringList{};
        QTest::newRow("any unknown operator") << P << "greater" << "1" << "" << "any" << QStringList{};

        QTest::newRow("exact exists") << P << "param_exists" << "" << "T" << "exact" << QStringList{"", "g1", "g2"};
        // Having P under another tag counts as missing here: g3 has it under U and g6 under t, and
        // g4 has none.
        QTest::newRow("exact missing") << P << "param_missing" << "" << "T" << "exact" << QStringList{"g3", "g4", "g6"};
        QTest::newRow("exact empty counts other tags as lacking") << P << "empty" << "" << "T" << "exact" << QStringList{"g2", "g3", "g4", "g6"};
        QTest::newRow("exact not empty") << P << "not_empty" << "" << "T" << "exact" << QStringList{"", "g1"};
        QTest::newRow("exact equals") << P << "equals" << "ABC DEF" << "T" << "exact" << QStringList{"", "g1"};
        // The value "abc" does exist, in g6, but under "t". The whole values stored under T are
        // "abc def", a blank and "a".
        QTest::newRow("exact equals other tag") << P << "equals" << "abc" << "T" << "exact" << QStringList{};
        QTest::newRow("exact tag case counts") << P << "equals" << "abc" << "t" << "exact" << QStringList{"g6"};
        QTest::newRow("exact not equals") << P << "not_equals" << "a" << "T" << "exact" << QStringList{"", "g1"};
        QTest::newRow("exact contains") << P << "contains" << "abc" << "T" << "exact" << QStringList{"", "g1"};
        // Just the carriers under T are considered, so g3 and g6 are left out although neither has
        // "abc" under that tag.
        QTest::newRow("exact not contains") << P << "not_contains" << "abc" << "T" << "exact" << QStringList{"g2"};
        QTest::newRow("unknown mode is exact") << P << "param_exists" << "" << "T" << "semantic" << QStringList{"", "g1", "g2"};

        QTest::newRow("unknown tag exists") << P << "param_exists" << "" << "X" << "exact" << QStringList{};
        QTest::newRow("unknown tag missing") << P << "param_missing" << "" << "X" << "exact" << all;
        // P is known, but nothing carries it under X, so each element counts as lacking it. Unlike
        // "param_missing" in the row above, this also brings in the empty GUID.
        QTest::newRow("unknown tag empty") << P << "empty" << "" << "X" << "exact" << QStringList{"", "g1", "g2", "g3", "g4", "g6"};
        QTest::newRow("unknown tag not empty") << P << "not_empty" << "" << "X" << "exact" << QStringList{};
        // With no carrier under X there is nothing to negate, so the result is empty rather than
        // everything.
        QTest::newRow("unknown tag not equals") << P << "not_equals" << "a" << "X" << "exact" << QStringList{};
        QTest::newRow("unknown tag contains") << P << "contains" << "" << "X" << "exact" << QStringList{};

        for (const QString mode : {"any", "exact"}) {
            // The mode goes into the row name so that the two passes do not produce rows with
            // equal names.
            const QString m = mode + QStringLiteral(" unknown param ");
            QTest::newRow(qPrintable(m + "exists")) << "nope" << "param_exists" << "" << "" << mode << QStringList{};
            QTest::newRow(qPrintable(m + "missing")) << "nope" << "param_missing" << "" << "" << mode << all;
            // A parameter the index has never seen gives no element for "empty", while a known
            // parameter under an unknown tag gives all of them. "param_missing" is the operator
            // that answers for unknown parameters.
            QTest::newRow(qPrintable(m + "empty")) << "nope" << "empty" << "" << "" << mode << QStringList{};
            QTest::newRow(qPrintable(m + "not empty")) << "nope" << "not_empty" << "" << "" << mode << QStringList{};
            QTest::newRow(qPrintable(m + "equals")) << "nope" << "equals" << "" << "" << mode << QStringList{};
            QTest::newRow(qPrintable(m + "not equals")) << "nope" << "not_equals" << "x" << "" << mode << QStringList{};
            QTest::newRow(qPrintable(m + "contains")) << "nope" << "contains" << "" << "" << mode << QStringList{};
            QTest::newRow(qPrintable(m + "not contains")) << "nope" << "not_contains" << "x" << "" << mode << QStringList{};
        }
        // The parameter key is used as given, not passed through the full-name rule.
        QTest::newRow("param not normalised") << "P" << "param_exists" << "" << "" << "any" << QStringList{};
    }
    void operators() {
        QFETCH(QString, param);
        QFETCH(QString, op);
        QFETCH(QString, value);
        QFETCH(QString, tag);
        QFETCH(QString, mode);
        QFETCH(QStringList, expected);
        // The constructor replaces a mode it does not recognise with "exact", so without the
        // assignment that follows, the "semantic" row would never reach the evaluator's own
        // handling of unknown modes.
        FilterCondition c(param, op, value, tag, mode);
        c.tag_match_mode = mode;   // also what the evaluator makes of a mode the record did not vet
        // Sizes taken beforehand show whether a query adds entries. A lookup that inserts missing
        // keys would leave "nope" behind and make it a known parameter for later queries.
        const auto before_names = idx.param_index.size();
        const auto before_props = idx.item_props.size();
        // Under OR each condition adds its own matches, so a single condition shows its full
        // answer, including the empty GUID.
        QCOMPARE(sorted(filter_guids_by_conditions(idx, {c}, false)), expected);
        // Under AND the start set is all_guids: never the empty GUID.
        expected.removeAll(QString());
        QCOMPARE(sorted(filter_guids_by_conditions(idx, {c}, true)), expected);
        QCOMPARE(idx.param_index.size(), before_names);
        QCOMPARE(idx.item_props.size(), before_props);
        // The three tag texts T, U and t. The rows asking for tag X would raise this to four if a
        // query created the tag it looked up.
        QCOMPARE(idx.param_index.find(P)->size(), 3);
    }

    // Tag texts with one semantic tag count as one; values match stored or shown.
    void semantic_mode_data() {
        // These rows run against the b and c elements made in semantic_mode. F tests a yes/no tag
        // and T a combo tag, each written in several spellings.
        QTest::addColumn<QString>("param");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("expected");
        const QString F = "Разное|F", T = "Разное|T";
        const QString boolTag = "Flag info bool", combo = "ThroughParamsNode";
        // "Flag info bool", "flag info bool" and plain "Flag" fall together in "base" mode; "Other
        // info bool" of b4 does not.
        QTest::newRow("base exists merges key") << F << "param_exists" << "" << "FLAG info bool" << "base" << QStringList{"b1", "b2", "b3"};
        QTest::newRow("exact exists keeps apart") << F << "param_exists" << "" << boolTag << "exact" << QStringList{"b1"};
        // b1 stores "True" and is found by its shown label. b3 stores the same text under plain
        // "Flag", where no such label applies, so it is found by "TRUE" in the next row but not
        // here.
        QTest::newRow("base label") << F << "equals" << "Да" << boolTag << "base" << QStringList{"b1"};
        QTest::newRow("base stored") << F << "equals" << "TRUE" << boolTag << "base" << QStringList{"b1", "b3"};
        QTest::newRow("base label no") << F << "equals" << "нет" << "flag" << "base" << QStringList{"b2"};
        // Labels are matched in "base" mode; "exact" here and "any" in the next row compare the
        // stored text alone.
        QTest::newRow("exact label") << F << "equals" << "Да" << boolTag << "exact" << QStringList{};
        QTest::newRow("any label") << F << "equals" << "Да" << "" << "any" << QStringList{};
        // b3 stays in because its own tag text gives it no "Да" label, although it stores "True"
        // just as b1 does.
        QTest::newRow("base not equals label") << F << "not_equals" << "да" << boolTag << "base" << QStringList{"b2", "b3"};
        QTest::newRow("base contains label") << F << "contains" << "д" << boolTag << "base" << QStringList{"b1"};
        QTest::newRow("base contains stored") << F << "contains" << "ru" << boolTag << "base" << QStringList{"b1", "b3"};
        QTest::newRow("base not contains") << F << "not_contains" << "д" << boolTag << "base" << QStringList{"b2", "b3"};
        // b4 has F, but under a tag with a different meaning, and so counts as missing like the c
        // elements that have no F.
        QTest::newRow("base missing") << F << "param_missing" << "" << boolTag << "base" << QStringList{"b4", "c1", "c2", "c3", "c4"};
        QTest::newRow("base empty") << F << "empty" << "" << boolTag << "base" << QStringList{"b4", "c1", "c2", "c3", "c4"};
        QTest::newRow("base unknown key exists") << F << "param_exists" << "" << "Nope" << "base" << QStringList{};
        QTest::newRow("base unknown key missing") << F << "param_missing" << "" << "Nope" << "base"
                                                  << QStringList{"b1", "b2", "b3", "b4", "c1", "c2", "c3", "c4"};
        QTest::newRow("base unknown key equals") << F << "equals" << "true" << "Nope" << "base" << QStringList{};
        // As in the other modes, "empty" on a parameter unknown to the index selects nothing.
        QTest::newRow("base unknown param") << "nope" << "empty" << "" << boolTag << "base" << QStringList{};
        // A blank combo value is shown as the combo's default label: "contains" sees it, "equals" does not.
        QTest::newRow("base default label contains") << T << "contains" << "нет" << combo << "base" << QStringList{"c1", "c4"};
        // c1 drops out because its stored value is blank, while c4 stores "No" and is shown as
        // "Нет". c3 also stores "No", but its tag text ends in "info string", and neither row
        // finds it by the label.
        QTest::newRow("base default label equals") << T << "equals" << "нет" << combo << "base" << QStringList{"c4"};
        QTest::newRow("base combo stored") << T << "equals" << "yes" << "THROUGHPARAMSNODE" << "base" << QStringList{"c2"};
        // The default label shown for c1 does not make it filled: a blank stored value still
        // counts as empty. The b elements are here because they have no T.
        QTest::newRow("base combo empty") << T << "empty" << "" << combo << "base" << QStringList{"b1", "b2", "b3", "b4", "c1"};
        QTest::newRow("base description differs") << T << "param_exists" << "" << combo << "base" << QStringList{"c1", "c2", "c3", "c4"};
    }
    void semantic_mode() {
        QFETCH(QString, param);
        QFETCH(QString, op);
        QFETCH(QString, value);
        QFETCH(QString, tag);
        QFETCH(QString, mode);
        QFETCH(QStringList, expected);
        // A fresh index for each row, kept apart from idx because the counts checked in operators
        // belong to the other fixture.
        ParamIndex local;
        local._build_indexes({make_item("b1", "c", {{"F", "True", "Flag info bool"}}),
                              make_item("b2", "c", {{"F", "false", "flag info bool"}}),
                              make_item("b3", "c", {{"F", "True", "Flag"}}),
                              make_item("b4", "c", {{"F", "yes", "Other info bool"}}),
                              make_item("c1", "c", {{"T", "", "ThroughParamsNode"}}),
                              make_item("c2", "c", {{"T", "Yes", "throughparamsnode"}}),
                              make_item("c3", "c", {{"T", "No", "ThroughParamsNode info string"}}),
                              make_item("c4", "c", {{"T", "No", "ThroughParamsNode"}})});
        // Both the tag entries of F and the parameter count are recorded, since merging tag
        // spellings for a query must not write the merged result back.
        const auto sizes = std::pair(local.param_index.find("Разное|F")->size(), local.param_index.size());
        const FilterCondition c(param, op, value, tag, mode);
        QCOMPARE(sorted(filter_guids_by_conditions(local, {c}, true)), expected);
        // Same expected list as under AND: each element here has a GUID, so the different start
        // sets make no difference for a single condition.
        QCOMPARE(sorted(filter_guids_by_conditions(local, {c}, false)), expected);
        QCOMPARE(std::pair(local.param_index.find("Разное|F")->size(), local.param_index.size()), sizes);
    }

    // Fixes how several conditions combine, including none at all and an operator nobody knows.
    // Under "any", is_a selects g2 and has_q selects g4, so the two do not overlap.
    void combination() {
        const FilterCondition exists(P, "param_exists", "", "", "any");
        const FilterCondition is_a(P, "equals", "a", "", "any");
        const FilterCondition has_q("Разное|Q", "param_exists", "", "", "any");
        const FilterCondition bogus(P, "between", "", "", "any");
        // The default is AND. With no condition to narrow it, the start set all_guids is returned
        // whole.
        QCOMPARE(sorted(filter_guids_by_conditions(idx, {})), QStringList({"g1", "g2", "g3", "g4", "g6"}));
        // OR starts from nothing, so without conditions it stays empty.
        QCOMPARE(sorted(filter_guids_by_conditions(idx, {}, false)), QStringList());
        QCOMPARE(sorted(filter_guids_by_conditions(idx, {exists, FilterCondition(P, "not_equals", "a", "", "any")})),
                 QStringList({"g1", "g3", "g6"}));
        QCOMPARE(sorted(filter_guids_by_conditions(idx, {is_a, has_q}, false)), QStringList({"g2", "g4"}));
        // An unknown operator matches nothing: it adds nothing under OR, and under AND in the next
        // check it empties the result.
        QCOMPARE(sorted(filter_guids_by_conditions(idx, {is_a, bogus}, false)), QStringList({"g2"}));
        QCOMPARE(sorted(filter_guids_by_conditions(idx, {is_a, bogus}, true)), QStringList());
        QCOMPARE(sorted(filter_guids_by_conditions(idx, {is_a, has_q}, true)), QStringList());
        // Under AND the scan sees only the survivors of the rows above.
        QCOMPARE(sorted(filter_guids_by_conditions(idx, {FilterCondition(P, "equals", "abc", "", "any"),
                                                         FilterCondition(P, "contains", "abc", "", "any")})),
                 QStringList({"g6"}));
        // The first condition leaves g1 and g6; g1 then falls out because "abc def" contains
        // "def".
        QCOMPARE(sorted(filter_guids_by_conditions(idx, {FilterCondition(P, "contains", "abc", "", "any"),
                                                         FilterCondition(P, "not_contains", "def", "", "any")})),
                 QStringList({"g6"}));
    }

    // 3,000 elements, in sets far apart and close together: every operator and combination
    // answers what the elements were made with, however far apart the ids it asks for lie.
    void operators_over_many_elements() {
        // Large enough that the sets differ much in size: 1,000 elements lack P and 2,000 carry
        // it.
        constexpr int n = 3000;
        const auto has_p = [](int i) { return i % 3 != 0; };
        const auto blank = [](int i) { return i % 7 == 0; };
        // Blank wins over the value. Element 7 has 7 % 5 == 2 but also 7 % 7 == 0, so it is stored
        // as " " and must not count as "v2".
        const auto is_v2 = [&](int i) { return !blank(i) && i % 5 == 2; };
        QList<xml::ElementPtr> items;
        for (int i = 0; i < n; ++i) {
            // Each element gets Q, so those without P still have a property and are still indexed.
            QList<test::PropFields> props{{"Q", "1", {}}};
            if (has_p(i))
                props.append({"P", blank(i) ? QStringLiteral(" ") : QStringLiteral("v%1").arg(i % 5), "T"});
            items.append(make_item(QStringLiteral("e%1").arg(i), "Элемент", props));
        }
        ParamIndex many;
        many._build_indexes(items);
        // Works out the expected GUIDs from the numbering alone, without the index, so an error in
        // the index cannot hide in both sides.
        const auto matching = [&](const std::function<bool(int)>& rule) {
            QStringList out;
            for (int i = 0; i < n; ++i)
                if (rule(i))
                    out.append(QStringLiteral("e%1").arg(i));
            // Numeric order is not string order: "e10" sorts before "e2", and sorted() returns
            // string order.
            std::sort(out.begin(), out.end());
            return out;
        };
        const FilterCondition exists(P, "param_exists", "", "T", "exact");
        const FilterCondition missing(P, "param_missing", "", "T", "exact");
        const FilterCondition empty(P, "empty", "", "T", "exact");
        const FilterCondition not_empty(P, "not_empty", "", "T", "exact");
        const FilterCondition equals(P, "equals", "v2", "T", "exact");
        const FilterCondition not_equals(P, "not_equals", "v2", "T", "exact");
        // Each case pairs conditions with the rule they must amount to. Two conditions appear in
        // both orders, as AND must not depend on order. In the last case blank carriers such as e7
        // pass both conditions, because a blank value is not equal to "v2".
        const struct {
            QList<FilterCondition> conditions;
            bool use_and;
            std::function<bool(int)> rule;
        } cases[] = {
            {{exists}, false, has_p},
            {{missing}, false, [&](int i) { return !has_p(i); }},
            {{empty}, false, [&](int i) { return !has_p(i) || blank(i); }},
            {{not_empty}, true, [&](int i) { return has_p(i) && !blank(i); }},
            {{equals}, false, [&](int i) { return has_p(i) && is_v2(i); }},
            {{not_equals}, true, [&](int i) { return has_p(i) && !is_v2(i); }},
            {{equals, not_empty}, true, [&](int i) { return has_p(i) && is_v2(i); }},
            {{not_empty, equals}, true, [&](int i) { return has_p(i) && is_v2(i); }},
            {{empty, equals}, false, [&](int i) { return !has_p(i) || blank(i) || is_v2(i); }},
            {{not_equals, empty}, true, [&](int i) { return has_p(i) && blank(i); }},
        };
        for (const auto& c : cases)
            QCOMPARE(sorted(filter_guids_by_conditions(many, c.conditions, c.use_and)), matching(c.rule));
    }

    void parameter_that_no_element_carries_any_more() {
        // The list is kept because the same elements are edited and handed back to the index
        // below.
        QList<xml::ElementPtr> items = fixture();
        ParamIndex local;
        local._build_indexes(items);
        for (const xml::ElementPtr& e : items) {
            for (const xml::ElementPtr& p : properties_of(e))
                if (p->get(u"Name") == u"P")
                    e->find(u"Properties")->remove(p.get());
            local._reindex_single_element(e);
        }
        // The entry that stays keeps P a known parameter, so "empty" returns all five GUIDs. For a
        // parameter the index has never seen it would return none.
        const QStringList all = {"g1", "g2", "g3", "g4", "g6"};
        // The element without a GUID is never re-indexed: its entry stays.
        QCOMPARE(sorted(filter_guids_by_conditions(local, {FilterCondition(P, "empty", "", "", "any")})), all);
        QCOMPARE(sorted(filter_guids_by_conditions(local, {FilterCondition(P, "param_missing", "", "", "any")})), all);
        // OR is needed to see the entry that is left, because AND starts from GUIDs that do not
        // include the empty one.
        QCOMPARE(sorted(filter_guids_by_conditions(local, {FilterCondition(P, "param_exists", "", "", "any")}, false)),
                 QStringList({""}));
    }

    void element_filed_after_the_build() {
        ParamIndex local;
        local._build_indexes(fixture());
        // Re-indexing files the values of g9 but does not add it to all_guids. That is why OR
        // finds it below while AND, which starts from all_guids, does not.
        local._reindex_single_element(make_item("g9", "Новый", {{"P", "new", {}}}));
        const FilterCondition c(P, "equals", "new", "", "any");
        QCOMPARE(sorted(filter_guids_by_conditions(local, {c}, false)), QStringList({"g9"}));
        QCOMPARE(sorted(filter_guids_by_conditions(local, {c}, true)), QStringList());
        QVERIFY(!filter_guids_by_conditions(local, {FilterCondition(P, "param_missing", "", "", "any")}).contains("g9"));
    }

    void result_is_a_copy() {
        GuidSet s = filter_guids_by_conditions(idx, {FilterCondition(P, "param_exists", "", "", "any")});
        s.clear();
        // Clearing the returned set must leave the index's own set alone. The five here are g1,
        // g2, g3, g6 and the empty GUID; the five in all_guids further down have g4 instead of the
        // empty one.
        QCOMPARE(idx.find_any_bucket(P)->present.size(), 5);
        GuidSet all = filter_guids_by_conditions(idx, {});
        all.clear();
        QCOMPARE(idx.all_guids.size(), 5);
    }

    void elements_in_list_order() {
        const QList<xml::ElementPtr> items = fixture();
        // Maps GUIDs to elements for the call below. An element without a GUID goes in under the
        // empty string, which is also how the filter result names it.
        QHash<QString, xml::ElementPtr> by_guid;
        for (const xml::ElementPtr& e : items)
            if (e->get(u"Guid") != u"g3")
                by_guid.insert(e->get(u"Guid"), e);
        // idx was built from another call of fixture(), so index and elements meet through the
        // GUID alone. The result follows the order of items, not that of the set, and OR lets the
        // empty GUID through.
        const QList<xml::ElementPtr> got = get_elements_matching_conditions(
            idx, items, by_guid, {FilterCondition(P, "param_exists", "", "", "any")}, false);
        QStringList captions;
        for (const xml::ElementPtr& e : got)
            captions.append(e->get(u"Caption"));
        // g3 has no element in the map; the empty GUID's element is in it and is listed.
        QCOMPARE(captions, QStringList({"Шкаф", "Стол", "Без GUID", "Ящик"}));
    }
};

// The tests need no windows or images, so a core application is enough. The include after it
// supplies the meta-object code for a Q_OBJECT class defined in a .cpp file.
QTEST_GUILESS_MAIN(TestConditionEval)
#include "test_condition_eval.moc"
