// The grouped report over a real index of small libraries: value texts, grouping by exact key,
// the rows of a group and their order, merging by tag, exclusions, GUID and path cells, summary.
#include "app/constants.h"
#include "planning/grouped_report.h"
#include "support/item_builder.h"
#include "support/workspace_fixture.h"

#include <QTest>

using namespace kolmo;
using kolmo::test::make_item;
using kolmo::test::PropFields;
using kolmo::xml::Element;
using kolmo::xml::ElementPtr;

namespace {

using Rows = QList<QStringList>;

// One library "lib.libx" with a folder "Папка" holding the elements, indexed as a load does.
struct Library {
    // Source of both the parameter index and the element list that build() hands to the report.
    LibraryWorkspace ws;
    ElementPtr body = Element::create("Body");
    ElementPtr folder;

    // Builds Body > Items > folder > Items > elements and then lets the workspace adopt it. The
    // elements are the caller's own objects, so the Content set here is visible to the caller
    // afterwards.
    explicit Library(const QList<ElementPtr>& elements) {
        body->set("Caption", "lib");
        ElementPtr items = body->sub("Items");
        folder = items->sub("Item");
        folder->set("Caption", "Папка");
        folder->set("Guid", "folder");
        ElementPtr inner = folder->sub("Items");
        for (const ElementPtr& e : elements) {
            // A Content given by the test is kept; only a missing one is filled in.
            if (!e->hasAttribute(u"Content"))
                e->set("Content", "m.3ds");
            inner->append(e);
        }
        // Adoption comes last, when the tree is complete, so that the index and the paths cover
        // the elements.
        test::adopt_named_libraries(ws, {{body, "lib.libx"}});
    }

    // The tree paths of the GUIDs of `scope`, as the report's caller hands them in.
    QHash<QString, QString> paths(const QList<ElementPtr>& scope) const {
        // Elements with a missing or empty GUID get no entry, and a GUID that occurs twice gets
        // one.
        QHash<QString, QString> out;
        for (const ElementPtr& e : scope)
            if (const QString guid = e->get(u"Guid"); !guid.isEmpty())
                out.insert(guid, ws.guid_to_path(guid));
        return out;
    }
    GroupedReport build(const GroupedReportOptions& options) const {
        // The folder is not part of all_items(): the tests that put in two elements expect a
        // summary of two.
        return build_grouped_report(ws.params(), ws.all_items(), paths(ws.all_items()), options);
    }
};

// Merging by tag is on unless a test turns it off; GUIDs, paths and exclusions are set on the
// returned options.
GroupedReportOptions by(QList<ParamTagPair> pairs, bool merge = true) {
    GroupedReportOptions o;
    o.group_by = std::move(pairs);
    o.merge_by_tag = merge;
    return o;
}

// The rows without the group-key cells and without the caption rows.
Rows summary_rows(const GroupedReport& r, qsizetype keys) {
    // A row is its key cells followed by group, parameter, tag and values, so the parameter sits
    // at keys + 1. With one key that is cell 2, and mid(1) leaves the four cells from the group
    // on.
    Rows out;
    for (const QStringList& row : r.rows)
        if (row.value(keys + 1) != CAPTION_DISPLAY_NAME)
            out.append(row.mid(keys));
    return out;
}

} // namespace

// The tests read cells by position: with one group-by pair, cell 0 is the key, cells 1 to 4 are
// group, parameter, tag and values, and the GUID and path columns follow when asked for. A new
// column in between would shift the expected rows.
class TestGroupedReport : public QObject {
    Q_OBJECT

private slots:
    void value_texts_data() {
        QTest::addColumn<QList<PropFields>>("props");
        QTest::addColumn<QString>("param");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("by_tag");
        QTest::addColumn<QString>("expected");
        const QList<PropFields> mixed{{"Г|М", "10", {}}, {"Г|М", "9", {}}, {"Г|М", "", {}}, {"Г|М", "Сталь", {}}, {"Г|М", "алюминий", {}}};
        // As text "10" comes before "9". The marker's "<" sorts after the digits and before the
        // Cyrillic letters, and алюминий precedes Сталь because case is ignored.
        QTest::newRow("text order, empty marker by its _norm form") << mixed << "Г|М" << "" << false << "10 | 9 | <EMPTY> | алюминий | Сталь";
        // A value of two spaces is neither trimmed nor shown as the empty marker: the three spaces
        // before the bar are the two of the value and one of the separator.
        QTest::newRow("spaces only come first") << QList<PropFields>{{"Г|М", "b", {}}, {"Г|М", "  ", {}}} << "Г|М" << "" << false << "   | b";
        QTest::newRow("repeat listed once") << QList<PropFields>{{"Г|М", "x", {}}, {"Г|М", "x", "T"}} << "Г|М" << "" << false << "x";
        QTest::newRow("empty value is not absent") << QList<PropFields>{{"Г|М", "", {}}} << "Г|М" << "" << false << "<EMPTY>";
        // An absent parameter gives the none marker, a present one with an empty value the empty
        // marker; the two must not be mixed up, since they become different group keys.
        QTest::newRow("missing parameter") << QList<PropFields>{{"Г|М", "1", {}}} << "Г|Н" << "" << false << "[[None]]";
        QTest::newRow("tag exact: case counts") << QList<PropFields>{{"Г|Д", "5", "length"}} << "Г|Д" << "Length" << false << "[[None]]";
        QTest::newRow("tag exact: longer tag text") << QList<PropFields>{{"Г|Д", "5", "L info float"}} << "Г|Д" << "L" << false << "[[None]]";
        // An empty tag means no tag filter here, so the tagged 5 is listed along with the untagged
        // 6.
        QTest::newRow("no tag: every occurrence") << QList<PropFields>{{"Г|Д", "5", "L"}, {"Г|Д", "6", {}}} << "Г|Д" << "" << false << "5 | 6";
        QTest::newRow("tag only its occurrences") << QList<PropFields>{{"Г|Д", "5", "L"}, {"Г|Д", "6", {}}} << "Г|Д" << "L" << false << "5";
        QTest::newRow("caption pseudo-parameter") << QList<PropFields>{} << CAPTION_PARAM_NAME << "" << false << "Шкаф";
        // The 1 occurs under two parameters with the tag T and is listed once; the 3 belongs to U
        // and stays out.
        QTest::newRow("by tag over parameters") << QList<PropFields>{{"A|x", "1", "T"}, {"B|y", "1", "T"}, {"B|z", "2", "T"}, {"C|w", "3", "U"}}
                                                << "" << "T" << true << "1 | 2";
        // Looking up by an empty tag finds nothing, not even an untagged property, unlike the
        // look-up by parameter, where an empty tag takes in every occurrence.
        QTest::newRow("by tag: empty tag") << QList<PropFields>{{"A|x", "1", {}}} << "" << "" << true << "[[None]]";
        // Values are joined without escaping, so this cell looks the same as one listing a and b.
        QTest::newRow("value holding the separator") << QList<PropFields>{{"Г|М", "a | b", {}}} << "Г|М" << "" << false << "a | b";
    }
    void value_texts() {
        QFETCH(QList<PropFields>, props);
        QFETCH(QString, param);
        QFETCH(QString, tag);
        QFETCH(bool, by_tag);
        QFETCH(QString, expected);
        Library lib({make_item("g", "Шкаф", props)});
        const ParamIndex& index = lib.ws.params();
        QCOMPARE(by_tag ? _get_element_value_by_tag_any_param(index, "g", tag) : _get_element_group_value(index, "g", param, tag),
                 expected);
    }

    void look_ups_create_no_index_entry() {
        Library lib({make_item("g", "Шкаф", {{"Г|М", "1", "T"}})});
        const ParamIndex& index = lib.ws.params();
        // A copy of the whole record, so that a parameter or tag slipped in by the look-ups below
        // would show in the comparison at the end.
        const ItemRecord before = *index.item_props.find("g");
        QCOMPARE(_get_element_group_value(index, "nobody", "Г|М", ""), REPORT_NONE_MARKER);
        QCOMPARE(_get_element_group_value(index, "g", "Г|Нет", "T"), REPORT_NONE_MARKER);
        QCOMPARE(_get_element_value_by_tag_any_param(index, "nobody", "T"), REPORT_NONE_MARKER);
        QCOMPARE(_get_element_group_value(index, "", "Г|М", ""), REPORT_NONE_MARKER);
        QVERIFY(!index.item_props.contains("nobody"));
        QVERIFY(!index.item_props.contains(""));
        QCOMPARE(*index.item_props.find("g"), before);
        QVERIFY(!index.param_index.contains("Г|Нет"));
    }

    void display_value() {
        // An absent value becomes an empty text here, not the none marker, while a present but
        // empty one, a null QString included, becomes the empty marker.
        QCOMPARE(_display_value(std::nullopt), QString());
        QCOMPARE(_display_value(QString()), REPORT_EMPTY_MARKER);
        QCOMPARE(_display_value(QStringLiteral(" ")), QStringLiteral(" "));
    }

    void scope_is_filtered_only_when_chosen_and_there() {
        const QList<ElementPtr> all{make_item("a", "a"), make_item("b", "b")};
        const QList<ElementPtr> filtered{all[1]};
        QCOMPARE(report_scope(all, filtered, true), filtered);
        QCOMPARE(report_scope(all, filtered, false), all);
        // An empty filtered list falls back to all elements even when the filtered scope is
        // chosen, so a report is never built over nothing just because no filter result exists.
        QCOMPARE(report_scope(all, {}, true), all);
    }

    void groups_by_exact_key_in_code_point_order() {
        // Six elements make five groups, since only 2 and 5 share the exact text Сталь. By code
        // point B comes before "[", that before b, and С before с, which puts the none marker of
        // element 6 between B and b.
        Library lib({make_item("1", "e1", {{"Г|М", "сталь", {}}}), make_item("2", "e2", {{"Г|М", "Сталь", {}}}),
                     make_item("3", "e3", {{"Г|М", "b", {}}}), make_item("4", "e4", {{"Г|М", "B", {}}}),
                     make_item("5", "e5", {{"Г|М", "Сталь", {}}}), make_item("6", "e6", {{"Г|Other", "x", {}}})});
        GroupedReportOptions o = by({{"Г|М", ""}});
        o.include_guids = true;
        const GroupedReport r = lib.build(o);
        QCOMPARE(r.groups, 5);
        QStringList keys, guids;
        // The rows of a group stand together, so a change in the first cell marks a new group. The
        // last cell holds the GUIDs because paths are off.
        for (const QStringList& row : r.rows)
            if (keys.isEmpty() || keys.last() != row[0]) {
                keys << row[0];
                guids << row.last();
            }
        QCOMPARE(keys, (QStringList{"B", "[[None]]", "b", "Сталь", "сталь"}));
        QCOMPARE(guids, (QStringList{"4", "6", "3", "2;5", "1"}));
    }

    void headers_follow_the_pairs_and_options_data() {
        QTest::addColumn<bool>("merge");
        QTest::addColumn<bool>("guids");
        QTest::addColumn<bool>("paths");
        QTest::addColumn<QStringList>("headers");
        // Under merging a tagged pair is headed by its tag alone, as its key may come from any
        // parameter with that tag; the untagged pair keeps its parameter name.
        QTest::newRow("merge") << true << false << false
                               << QStringList{"Tag[[L]]", "Г|М", "Группа", "Параметр", "Tag", "Значения"};
        QTest::newRow("no merge, both columns") << false << true << true
                                                << QStringList{"Г|Д[[L]]", "Г|М", "Группа", "Параметр", "Tag", "Значения", "GUIDs", "Пути"};
        QTest::newRow("paths alone") << true << false << true
                                     << QStringList{"Tag[[L]]", "Г|М", "Группа", "Параметр", "Tag", "Значения", "Пути"};
    }
    void headers_follow_the_pairs_and_options() {
        QFETCH(bool, merge);
        QFETCH(bool, guids);
        QFETCH(bool, paths);
        QFETCH(QStringList, headers);
        Library lib({make_item("1", "e1", {{"Г|Д", "5", "L"}, {"Г|М", "x", {}}})});
        GroupedReportOptions o = by({{"Г|Д", "L"}, {"Г|М", ""}}, merge);
        o.include_guids = guids;
        o.include_paths = paths;
        const GroupedReport r = lib.build(o);
        QCOMPARE(r.headers, headers);
        for (const QStringList& row : r.rows)
            QCOMPARE(row.size(), headers.size());
    }

    void rows_of_a_group_in_order() {
        // Merged tags by lower-cased tag (X and x stay in first-met order), then parameters by full
        // name and tag, the untagged entry of a name first; "|" sorts after Latin, before Cyrillic.
        Library lib({make_item("1", "e", {{"b|q", "1", "x"}, {"B|q", "2", "X"}, {"a|z", "3", "W"},
                                          {"Ab|n", "4", {}}, {"A|n", "5", "k"}, {"A|n", "6", {}}, {"Aя|n", "7", {}},
                                          {"A1|n", "8", {}}})});
        // No element has Nothing|here, so everything falls into one group, whose key cell is cut
        // off. A|n is split in two: its 5 with the tag k goes to the tag rows, its untagged 6 to
        // the parameter rows.
        QCOMPARE(summary_rows(lib.build(by({{"Nothing|here", ""}}, true)), 1),
                 (Rows{{"A", "n", "k", "5"}, {"a", "z", "W", "3"}, {"b", "q", "x", "1"}, {"B", "q", "X", "2"},
                       {"A1", "n", "", "8"}, {"Ab", "n", "", "4"}, {"A", "n", "", "6"}, {"Aя", "n", "", "7"}}));
        // Without merging every entry is a parameter, ordered by name and tag, case ignored.
        QCOMPARE(summary_rows(lib.build(by({{"Nothing|here", ""}}, false)), 1),
                 (Rows{{"A1", "n", "", "8"}, {"Ab", "n", "", "4"}, {"A", "n", "", "6"}, {"A", "n", "k", "5"},
                       {"a", "z", "W", "3"}, {"Aя", "n", "", "7"}, {"b", "q", "x", "1"}, {"B", "q", "X", "2"}}));
    }

    void merged_rows_name_their_groups_and_parameters() {
        Library lib({make_item("1", "e1", {{"A|Длина", "1", "L"}, {"B|Длина", "2", "L"}, {"A|Длина", "3", "W"}, {"A|Ширина", "4", "W"},
                                           {"Кабель|Сечение|мм", "5", {}}, {"Без группы", "6", {}}})});
        QCOMPARE(summary_rows(lib.build(by({{"None|x", ""}})), 1),
                 (Rows{{"Разные", "Длина", "L", "1 | 2"}, {"A", "Длина / Ширина", "W", "3 | 4"},
                       {"Кабель", "Сечение|мм", "", "5"}, {"Разное", "Без группы", "", "6"}}));
    }

    void merge_by_tag_values_group_keys_across_parameters() {
        Library lib({make_item("1", "e1", {{"A|x", "5", "T"}}), make_item("2", "e2", {{"B|y", "5", "T"}}),
                     make_item("3", "e3", {{"A|x", "5", {}}})});
        // With merging, the key is the value found under the tag T in any parameter, so B|y puts
        // element 2 beside element 1. Element 3 has the same 5 without a tag and gets the none
        // marker. Without merging only A|x tagged T counts, and element 2 joins element 3.
        GroupedReportOptions o = by({{"A|x", "T"}});
        o.include_guids = true;
        QStringList keyed;
        // The loop runs over a member of the temporary report, which the language keeps alive
        // until the loop ends. Each group yields several rows with the same key and GUIDs, hence
        // the removal of duplicates.
        for (const QStringList& row : lib.build(o).rows)
            keyed << row[0] + "=" + row.last();
        keyed.removeDuplicates();
        QCOMPARE(keyed, (QStringList{"5=1;2", "[[None]]=3"}));
        o.merge_by_tag = false;
        keyed.clear();
        for (const QStringList& row : lib.build(o).rows)
            keyed << row[0] + "=" + row.last();
        keyed.removeDuplicates();
        QCOMPARE(keyed, (QStringList{"5=1", "[[None]]=2;3"}));
    }

    void exclusions_match_whole_texts_without_case() {
        Library lib({make_item("1", "e1", {{"Размеры|Длина", "1", "L"}, {"Размеры|Длина2", "2", {}}, {"Вес|Масса", "3", "M"},
                                           {"Цвет|Тон", "4", {}}, {"Цвет|Имя", "5", "Caption"}})});
        GroupedReportOptions o = by({{"Zzz|q", ""}});
        // Parameter texts are compared with the name after the first bar: "длина" removes
        // Размеры|Длина but not Размеры|Длина2.
        o.exclusions.params = {"длина", "ИМЯ ПО БИБЛИОТЕКЕ"};
        o.exclusions.groups = {"вес"};
        // "caption" removes Цвет|Имя through its tag. The empty text does not stand for untagged
        // entries: Длина2 and Тон have no tag and stay.
        o.exclusions.tags = {"caption", ""};
        QCOMPARE(summary_rows(lib.build(o), 1), (Rows{{"Размеры", "Длина2", "", "2"}, {"Цвет", "Тон", "", "4"}}));
        // The raw rows are counted because summary_rows() would hide a caption row that was left
        // over.
        QVERIFY(lib.build(o).rows.size() == 2);   // the caption row is excluded too
    }

    void a_fully_excluded_group_counts_without_rows() {
        Library lib({make_item("1", "e1", {{"Г|М", "a", {}}}), make_item("2", "e2", {{"Г|М", "b", {}}})});
        GroupedReportOptions o = by({{"Г|М", ""}});
        // Both are needed to empty the report: "г" removes the parameter, "РАЗНОЕ" the caption
        // row, whose group cell is Разное. The groups are still counted, since they come from the
        // key values and not from the rows.
        o.exclusions.groups = {"РАЗНОЕ", "г"};
        const GroupedReport r = lib.build(o);
        QCOMPARE(r.groups, 2);
        QVERIFY(r.rows.isEmpty());
        QCOMPARE(grouped_report_summary(r), QStringLiteral("Групп: 2; строк в отчёте: 0; элементов в анализе: 2"));
    }

    void caption_row_lists_the_group_captions() {
        Library lib({make_item("1", "Шкаф", {{"Г|М", "a", {}}}), make_item("2", "Стол", {{"Г|М", "a", {}}})});
        const GroupedReport r = lib.build(by({{"Г|М", ""}}));
        // The two elements share the key a, so their captions end up in one cell, sorted: Стол
        // before Шкаф although Шкаф was given first.
        QCOMPARE(r.rows, (Rows{{"a", "Г", "М", "", "a"}, {"a", "Разное", "Имя по библиотеке", "", "Стол | Шкаф"}}));
    }

    void guid_and_path_cells_data() {
        QTest::addColumn<bool>("guids");
        QTest::addColumn<QStringList>("tail");
        QTest::newRow("paths alone") << false << QStringList{"lib.libx > Папка > Альфа;lib.libx > Папка > бета"};
        // The GUID cell follows the scope, repeats included. The path cell names each GUID once, a
        // before b, and leaves out nopath, which has no entry in the map.
        QTest::newRow("guid=path") << true << QStringList{"b;a;b;nopath", "a=lib.libx > Папка > Альфа;b=lib.libx > Папка > бета"};
    }
    void guid_and_path_cells() {
        QFETCH(bool, guids);
        QFETCH(QStringList, tail);
        // This scope goes to the report directly instead of through build(), which fixes the order
        // and the repeat the GUID cell must show.
        const QList<ElementPtr> scope{make_item("b", "бета", {{"Г|М", "1", {}}}), make_item("a", "Альфа", {{"Г|М", "1", {}}}),
                                      make_item("b", "бета", {{"Г|М", "1", {}}}), make_item("nopath", "x", {{"Г|М", "1", {}}})};
        Library lib(scope);
        GroupedReportOptions o = by({{"Г|М", ""}});
        o.include_guids = guids;
        o.include_paths = true;
        // One element stands for an element the tree gives no path.
        QHash<QString, QString> paths = lib.paths(scope);
        paths.remove("nopath");
        const GroupedReport r = build_grouped_report(lib.ws.params(), scope, paths, o);
        // Without this check an empty report would pass, as the loop below would compare nothing.
        QVERIFY(!r.rows.isEmpty());
        // One key cell and four fixed cells come first, so the optional columns start at index 5.
        for (const QStringList& row : r.rows)
            QCOMPARE(row.mid(5), tail);
    }

    void paths_cell_is_empty_without_paths() {
        Library lib({make_item("1", "e", {{"Г|М", "1", {}}})});
        GroupedReportOptions o = by({{"Г|М", ""}});
        o.include_paths = true;
        const GroupedReport r = build_grouped_report(lib.ws.params(), lib.ws.all_items(), {}, o);
        // The column is still there when the map has no path; its cell is just empty.
        QCOMPARE(r.rows.first().last(), QString());
    }

    void elements_without_guid_are_skipped_but_counted() {
        // A missing GUID and an empty one are treated alike: neither element forms a group, yet
        // both count in the summary.
        Library lib({make_item(std::nullopt, "no guid", {{"Г|М", "1", {}}}), make_item("", "empty guid", {{"Г|М", "1", {}}})});
        const GroupedReport r = lib.build(by({{"Г|М", ""}}));
        // One key column plus group, parameter, tag and values; the headers are filled even when
        // there are no rows.
        QCOMPARE(r.headers.size(), 5);
        QVERIFY(r.rows.isEmpty());
        QCOMPARE(grouped_report_summary(r), QStringLiteral("Групп: 0; строк в отчёте: 0; элементов в анализе: 2"));
    }

    void same_guid_twice_lists_it_twice_and_its_values_once() {
        Library lib({make_item("d", "Twin", {{"Г|М", "1", {}}}), make_item("d", "Twin", {{"Г|М", "1", {}}})});
        GroupedReportOptions o = by({{"Г|М", ""}});
        o.include_guids = true;
        const GroupedReport r = lib.build(o);
        // The GUID cell lists one entry per element, the value cell distinct values, so the twin
        // shows as d;d next to a single 1.
        QCOMPARE(r.rows.first(), (QStringList{"1", "Г", "М", "", "1", "d;d"}));
    }
};

QTEST_GUILESS_MAIN(TestGroupedReport)
#include "test_grouped_report.moc"
