/*
 * Checks the queries that list parameter and tag pairs, and the values of one parameter, from a
 * prebuilt index. A small set of elements is indexed once before the slots run, and most of them
 * only read that index; cases that need other data build a local one. The value table covers
 * combinations of tag, restriction to elements and comparison by meaning, and also verifies that
 * asking a question does not add entries to the index.
 */
#include "app/constants.h"
#include "params/value_queries.h"
#include "support/item_builder.h"

#include <QTest>

using namespace kolmo;
using kolmo::test::make_item;

namespace {

const QString BOOL_TAG = QStringLiteral("Flag info bool");
using Pairs = QList<ParamTagPair>;

} // namespace

class TestValueQueries : public QObject {
    Q_OBJECT

    QList<xml::ElementPtr> items;
    // Filled once in initTestCase and shared by the slots that follow, so a query that changed it
    // would affect later cases.
    ParamIndex idx;

    // Returns null for a GUID that no element has. The element without a GUID cannot be reached
    // this way and is taken by position.
    xml::ElementPtr item(const QString& guid) const {
        for (const xml::ElementPtr& e : items)
            if (e->get(u"Guid") == guid)
                return e;
        return nullptr;
    }

private slots:
    void initTestCase() {
        // The data differs on purpose in small ways: "Steel" and "steel", "10" and " 10", and two
        // spellings of one tag.
        items = {make_item("x", "Шкаф", {{"Материал", "Steel", {}}, {"F", "True", BOOL_TAG}, {"N", "10", "Plain"}}),
                 make_item("y", "стол", {{"Материал", "steel", {}}, {"F", "true", BOOL_TAG}, {"N", " 10", "Plain"}}),
                 make_item("z", "Zeta", {{"F", "false", "FLAG info bool"}, {"F", "maybe", "Other info bool"},
                                         {"S", "a", {}}, {"S", "B", {}}, {"S", "Z", {}}}),
                 make_item(std::nullopt, "no guid", {{"Материал", "Wood", {}}}),
                 make_item("w", "Wide", {{"U", QString(QChar(0xFF21)), {}}, {"U", QString::fromUtf8("😀"), {}}})};
        idx._build_indexes(items);
    }

    void all_pairs_in_insertion_order() {
        QCOMPARE(collect_all_params_with_tags(idx),
                 Pairs({{CAPTION_PARAM_NAME, ""}, {"Разное|Материал", ""}, {"Разное|F", BOOL_TAG},
                        {"Разное|F", "FLAG info bool"}, {"Разное|F", "Other info bool"}, {"Разное|N", "Plain"},
                        {"Разное|S", ""}, {"Разное|U", ""}}));
        QVERIFY(collect_all_params_with_tags(ParamIndex()).isEmpty());
    }

    void pairs_of_elements_sorted() {
        // z is passed twice, yet its pairs appear once.
        const Pairs got = collect_params_with_tags_from_elements_fast(idx, {item("z"), item("z"), item("x")});
        // Code point order: capitals first, "Имя" before "Материал".
        QCOMPARE(got, Pairs({{"Разное|F", "FLAG info bool"}, {"Разное|F", BOOL_TAG}, {"Разное|F", "Other info bool"},
                             {"Разное|N", "Plain"}, {"Разное|S", ""}, {CAPTION_PARAM_NAME, ""},
                             {"Разное|Материал", ""}}));
        ParamIndex local;
        // The name "a" occurs with and without a tag, to show that pairs of equal name are ordered
        // by tag with the empty tag first.
        const xml::ElementPtr e = make_item("g", "c", {{"a", "1", "T"}, {"Z", "1", {}}, {"a", "1", {}}});
        local._build_indexes({e});
        QCOMPARE(collect_params_with_tags_from_elements_fast(local, {e}),
                 Pairs({{"Разное|Z", ""}, {"Разное|a", ""}, {"Разное|a", "T"}, {CAPTION_PARAM_NAME, ""}}));
        // Elements without a GUID, or unknown to the index, contribute nothing.
        QVERIFY(collect_params_with_tags_from_elements_fast(idx, {items[3], make_item("new", "c")}).isEmpty());
        // An index that was never built gives an empty list even for elements that carry
        // parameters.
        QVERIFY(collect_params_with_tags_from_elements_fast(ParamIndex(), items).isEmpty());
    }

    void values_data() {
        QTest::addColumn<QString>("param");
        QTest::addColumn<QStringList>("only");   // GUIDs of the elements to restrict to; "-" for the GUID-less one
        QTest::addColumn<QString>("tag");        // "<none>" passes no tag
        QTest::addColumn<bool>("semantic");
        QTest::addColumn<QStringList>("expected");
        // In the row names A stands for a query by meaning, B for one restricted to elements and C
        // for an unrestricted one; 1 means a tag is given and 2 that none is.
        const QString none = "<none>";
        // Without a tag values are listed as stored, with one they are shown through it.
        QTest::newRow("C2 as stored") << "Разное|F" << QStringList{} << none << false << QStringList{"True", "false", "maybe", "true"};
        // "True" from x and "true" from y are both shown as "Да", and equal shown texts are listed
        // once.
        QTest::newRow("C1 shown") << "Разное|F" << QStringList{} << BOOL_TAG << false << QStringList{"Да"};
        QTest::newRow("C1 trimmed") << "Разное|N" << QStringList{} << "Plain" << false << QStringList{"10"};
        QTest::newRow("C2 untrimmed") << "Разное|N" << QStringList{} << none << false << QStringList{" 10", "10"};
        QTest::newRow("empty tag is no tag") << "Разное|N" << QStringList{} << "" << false << QStringList{" 10", "10"};
        // Without a tag the semantic flag changes nothing: "True" and "true" stay separate
        // entries.
        QTest::newRow("semantic without tag") << "Разное|F" << QStringList{} << "" << true << QStringList{"True", "false", "maybe", "true"};
        // Outside semantic mode the tag must match by exact spelling, so "plain" does not find
        // "Plain".
        QTest::newRow("C1 other tag only") << "Разное|N" << QStringList{} << "plain" << false << QStringList{};
        QTest::newRow("unknown param") << "nope" << QStringList{} << none << false << QStringList{};
        QTest::newRow("C sorted by text") << "Разное|S" << QStringList{} << none << false << QStringList{"B", "Z", "a"};
        // U+FF21 comes first by code point. Comparing UTF-16 units would reverse the two, because
        // the emoji begins with a surrogate, which is a smaller unit than 0xFF21.
        QTest::newRow("code point order") << "Разное|U" << QStringList{} << none << false
                                          << QStringList{QString(QChar(0xFF21)), QString::fromUtf8("😀")};
        QTest::newRow("caption") << CAPTION_PARAM_NAME << QStringList{} << none << false
                                 << QStringList{"Wide", "Zeta", "Шкаф", "стол"};

        // "flag" matches both "Flag info bool" and "FLAG info bool" by key, which joins the values
        // of x, y and z. "maybe" is left out because it sits under "Other".
        QTest::newRow("A merges tag keys") << "Разное|F" << QStringList{} << "flag" << true << QStringList{"Да", "Нет"};
        QTest::newRow("A other key") << "Разное|F" << QStringList{} << "Other" << true << QStringList{"maybe"};
        QTest::newRow("A sorted by normal form") << "Разное|S" << QStringList{} << "" << true << QStringList{"B", "Z", "a"};
        QTest::newRow("A unknown tag") << "Разное|F" << QStringList{} << "Nothing" << true << QStringList{};
        QTest::newRow("A restricted") << "Разное|F" << QStringList{"z"} << "flag info bool" << true << QStringList{"Нет"};

        // Only x is allowed and it holds "Steel", but "steel" from y is listed too: the
        // restriction is decided per normal form, and both spellings share one.
        QTest::newRow("B2 same normal form passes together") << "Разное|Материал" << QStringList{"x"} << none << false
                                                             << QStringList{"Steel", "steel"};
        // Elements without a GUID match nothing, but the list still counts as a restriction.
        // Treating it as empty would return the values of the whole index.
        QTest::newRow("B2 GUID-less only") << "Разное|Материал" << QStringList{"-"} << none << false << QStringList{};
        QTest::newRow("B1 GUID-less only") << "Разное|F" << QStringList{"-"} << BOOL_TAG << false << QStringList{};
        QTest::newRow("A GUID-less only") << "Разное|F" << QStringList{"-"} << BOOL_TAG << true << QStringList{};
        QTest::newRow("B1 restricted") << "Разное|F" << QStringList{"z"} << "Other info bool" << false << QStringList{"maybe"};
        QTest::newRow("B1 nothing allowed matches") << "Разное|F" << QStringList{"x"} << "Other info bool" << false << QStringList{};
        // A tag the parameter never had gives an empty list, and the bucket count checked in
        // values() shows that no entry is made for it.
        QTest::newRow("B1 missing bucket") << "Разное|F" << QStringList{"x"} << "Missing" << false << QStringList{};
        QTest::newRow("B2 restricted caption") << CAPTION_PARAM_NAME << QStringList{"y", "w"} << none << false
                                               << QStringList{"Wide", "стол"};
    }
    void values() {
        QFETCH(QString, param);
        QFETCH(QStringList, only);
        QFETCH(QString, tag);
        QFETCH(bool, semantic);
        QFETCH(QStringList, expected);
        QList<xml::ElementPtr> elements;
        for (const QString& g : only)
            elements.append(g == u"-" ? items[3] : item(g));
        // Separates "no tag passed" from "an empty tag passed", which a plain string column could
        // not express.
        const std::optional<QString> t = tag == u"<none>" ? std::nullopt : std::optional<QString>(tag);
        // Taken before the query, so that a lookup which inserts a missing name would show up as
        // growth.
        const auto names = idx.param_index.size();
        QCOMPARE(collect_values_for_param(idx, param, elements, t, semantic), expected);
        QCOMPARE(idx.param_index.size(), names);
        QVERIFY(!idx.param_index.contains("nope"));
        // Three tag spellings are filed under this name: "Flag info bool", "FLAG info bool" and
        // "Other info bool". A fourth would mean that a query had created one.
        QCOMPARE(idx.param_index.find("Разное|F")->size(), 3);
    }

    void values_of_a_value_that_was_edited_away() {
        ParamIndex local;
        QList<xml::ElementPtr> list = {make_item("g", "c", {{"P", "Old", {}}})};
        local._build_indexes(list);
        // The value is changed directly on the element, so the index knows of it only after the
        // reindexing call that follows.
        list[0]->find(u"Properties")->child(0)->set("Value", "New");
        local._reindex_single_element(list[0]);
        // Unrestricted lists keep what values_raw recorded; restricted ones test the GUIDs.
        QCOMPARE(collect_values_for_param(local, "Разное|P"), QStringList({"New", "Old"}));
        QCOMPARE(collect_values_for_param(local, "Разное|P", list), QStringList({"New"}));
    }
};

QTEST_GUILESS_MAIN(TestValueQueries)
#include "test_value_queries.moc"
