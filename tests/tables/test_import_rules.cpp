/*
 * Checks the rules that turn imported element records into a folder hierarchy: collecting the tags
 * to choose from, ordering them and reading a choice back, looking up a tag's value, and counting
 * elements per folder. Two helpers build the records in memory and the results are compared
 * directly, so no file or window is involved. A level is a pair of tag and text prefix, and the
 * preview is handed tag_value_of as its way to read a value from a record. The cases share no
 * state and can run in any order.
 */
#include "tables/import_rules.h"

#include <QTest>

using namespace kolmo;
using namespace kolmo::tables;

namespace {

ImportedElementData record(const QString& name, const ImportCustomParams& params) {
    ImportedElementData r;
    r.name = name;
    r.custom_params = params;
    return r;
}

// Puts the pairs into one group and uses the tag as the entry's name too. An empty list still
// gives a record with one group, but without entries.
ImportedElementData valued(const QString& name, const QList<QPair<QString, QString>>& tag_values) {
    ImportParamGroup group{QStringLiteral("Г"), {}};
    for (const auto& [tag, value] : tag_values)
        group.entries.append({tag, tag, value});
    return record(name, {group});
}

// Folds name and count into one text, so a single comparison checks order, naming and counting. It
// does not descend into children.
QStringList names(const QList<RulesPreviewFolder>& folders) {
    QStringList out;
    for (const auto& f : folders)
        out << f.name + u'=' + QString::number(f.count);
    return out;
}

} // namespace

class TestImportRules : public QObject {
    Q_OBJECT
private slots:
    void catalogue_first_wins() {
        // " L " is trimmed to "L" and the blank tag is skipped. The second "L" in record "b"
        // changes nothing, so the display stays "Размеры|Длина". An entry without a name shows its
        // tag when the group is empty too ("T"), but "Г|" when the group has a name.
        const QList<ImportedElementData> records = {
            record("a", {{"Размеры", {{"Длина", " L ", "1"}, {"", "  ", "x"}}}, {"", {{"Ширина", "B", ""}}}}),
            record("b", {{"Другая", {{"Длина2", "L", "2"}}}, {"", {{"", "T", ""}}}, {"Г", {{"", "E", ""}}}}),
            record("c", {}),
        };
        const QList<AvailableTag> tags = collect_available_tags(records);
        QCOMPARE(tags, (QList<AvailableTag>{{"L", "Размеры|Длина"}, {"B", "Ширина"}, {"T", "T"}, {"E", "Г|"}}));
        QVERIFY(collect_available_tags({}).isEmpty());
    }

    void level_order_and_text() {
        const QList<AvailableTag> sorted = tags_in_level_order(
            {{"1", "яблоко"}, {"2", "Ёж"}, {"3", "banana"}, {"4", "Apple"}, {"5", "apple"}, {"6", "10"}});
        QStringList order;
        for (const auto& t : sorted)
            order << t.tag;
        // Digits, Latin, Cyrillic; "ё" after "я"; equal lower-cased displays keep their order.
        QCOMPARE(order, (QStringList{"6", "4", "5", "3", "1", "2"}));
        // This is the form level_tag reads back when an item carries no data of its own.
        QCOMPARE(level_item_text({"DN", "Г|Диаметр"}), QStringLiteral("Г|Диаметр - [DN]"));
    }

    void level_reading_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tag");   // "-" for none
        QTest::newRow("item data wins over typed text") << "DN" << "something else" << "DN";
        QTest::newRow("tag from the text") << "" << "Г|Диаметр - [DN]" << "DN";
        // Searching from the end lets a display contain " - [" itself without being mistaken for
        // the tag.
        QTest::newRow("last occurrence") << "" << "a - [b] - [c]" << "c";
        QTest::newRow("empty brackets") << "" << "a - []" << "-";
        // The closing bracket has to be the last character of the text; one trailing blank already
        // means no tag.
        QTest::newRow("blank after bracket") << "" << "a - [b] " << "-";
        QTest::newRow("no marker") << "" << "DN" << "-";
        QTest::newRow("nothing") << "" << "" << "-";
    }
    void level_reading() {
        QFETCH(QString, data);
        QFETCH(QString, text);
        QFETCH(QString, tag);
        const auto got = level_tag(data, text);
        QCOMPARE(got.value_or(QStringLiteral("-")), tag);
    }

    // Stored tags and values are trimmed, but the tag asked for is compared as given and with its
    // case: " T " finds nothing although the record holds it. QString() compares equal to an empty
    // text, so these checks do not tell "not found" from "found empty".
    void tag_value_rule() {
        const auto r = record("a", {{"A", {{"x", " T ", "  "}, {"y", "T", "later"}}}, {"B", {{"z", "t", " v "}}}});
        QCOMPARE(tag_value_of(r, QStringLiteral("T")), QString());   // the first match decides, even empty
        QCOMPARE(tag_value_of(r, QStringLiteral("t")), QStringLiteral("v"));
        QCOMPARE(tag_value_of(r, QStringLiteral(" T ")), QString());
        QCOMPARE(tag_value_of(record("b", {}), QStringLiteral("T")), QString());
    }

    // Elements: 2 in A/x, 7 in A/y, 1 in B/x and 1 in a/Bc make 11 on 4 paths. "no second" has a
    // value for M but none for S, so it counts as lacking and does not raise B above 1. A folder
    // lists five names and puts the rest into more: 7 - 5 = 2.
    void preview_counts_and_order() {
        QList<ImportedElementData> records;
        for (int i = 0; i < 2; ++i)
            records << valued(QStringLiteral("ax%1").arg(i), {{"M", "A"}, {"S", "x"}});
        for (int i = 0; i < 7; ++i)
            records << valued(QStringLiteral("ay%1").arg(i), {{"M", "A"}, {"S", "y"}});
        records << valued("bx", {{"M", "B"}, {"S", "x"}});
        records << valued("no second", {{"M", "B"}});
        records << valued("a-bc", {{"M", "a"}, {"S", "Bc"}});
        const RulesPreview p = build_rules_preview(records, {{"M", ""}, {"S", ""}}, tag_value_of);
        QCOMPARE(names(p.folders), (QStringList{"A=9", "B=1", "a=1"}));   // code-point order, case kept apart
        QCOMPARE(names(p.folders[0].children), (QStringList{"x=2", "y=7"}));
        QCOMPARE(p.folders[0].element_names, QStringList{});                 // not the last level
        QCOMPARE(p.folders[0].children[1].element_names, (QStringList{"ay0", "ay1", "ay2", "ay3", "ay4"}));
        QCOMPARE(p.folders[0].children[1].more, 2);
        QCOMPARE(p.folders[0].children[0].more, 0);
        QCOMPARE(p.total_paths, 4);
        QCOMPARE(p.total_elements, 11);
        QCOMPARE(p.without_param, 1);
        QCOMPARE(p.without_param_names, QStringList{"no second"});
        QCOMPARE(rules_preview_stats(p),
                 QStringLiteral("Уникальных путей: 4 | Элементов с параметрами: 11 | Без параметров: 1"));
    }

    // The slash inside a value splits the path as a level boundary would, so "SDR: 1" counts e2
    // and e3. "SDR: 11" merely starts with the same characters and must stay a folder of its own.
    void preview_prefix_and_slashes() {
        const QList<ImportedElementData> records = {valued("e1", {{"S", "11"}}), valued("e2", {{"S", "1/2"}}),
                                                    valued("e3", {{"S", "1"}})};
        const RulesPreview p = build_rules_preview(records, {{"S", "SDR: "}}, tag_value_of);
        // One level: "SDR: 1/2" counts in the folder "SDR: 1" and lists under none.
        QCOMPARE(names(p.folders), (QStringList{"SDR: 1=2", "SDR: 11=1"}));
        QCOMPARE(p.folders[0].element_names, QStringList{"e3"});
        QCOMPARE(p.total_paths, 3);
        QVERIFY(p.folders[0].children.isEmpty());
    }

    void preview_without_levels_or_records() {
        QCOMPARE(build_rules_preview({valued("e", {{"S", "1"}})}, {}, tag_value_of).total_paths, 0);
        const RulesPreview empty = build_rules_preview({}, {{"S", ""}}, tag_value_of);
        QVERIFY(empty.folders.isEmpty());
        QCOMPARE(rules_preview_stats(empty),
                 QStringLiteral("Уникальных путей: 0 | Элементов с параметрами: 0 | Без параметров: 0"));
        QList<ImportedElementData> many;
        for (int i = 0; i < 12; ++i)
            many << valued(QStringLiteral("n%1").arg(i), {});
        // The count covers the 12 records, while the list of names stops at five.
        const RulesPreview lacking = build_rules_preview(many, {{"S", ""}}, tag_value_of);
        QCOMPARE(lacking.without_param, 12);
        QCOMPARE(lacking.without_param_names.size(), 5);
    }
};

QTEST_GUILESS_MAIN(TestImportRules)
#include "test_import_rules.moc"
