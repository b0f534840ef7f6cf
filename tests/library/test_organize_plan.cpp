// What the organize dialog computes from the library XML: the tag catalogue, the value look-up,
// the level choices, the target folders and the layout preview.
#include "library/organize_preview.h"
#include "library/organize_tags.h"
#include "library/organize_targets.h"
#include "support/item_builder.h"

#include <QTest>

using namespace kolmo;
using namespace kolmo::organize;
using kolmo::test::PropFields;
using kolmo::xml::Element;
using kolmo::xml::ElementPtr;

namespace {

// Each property is given as name, value and tag, in that order. The name holds group and parameter
// with a bar between them, as in the calls below.
ElementPtr element(const QString& caption, const QList<PropFields>& props = {}) {
    ElementPtr item = test::make_item(caption, caption, props);
    item->set("Content", caption + ".3ds");
    return item;
}

// A null argument leaves the property out altogether, which is how a test makes an element that
// lacks a parameter. An empty string would add the property with an empty value instead.
ElementPtr with_values(const QString& caption, const QString& material, const QString& sdr) {
    QList<PropFields> props;
    if (!material.isNull())
        props.append({"Труба|Материал", material, "MAT"});
    if (!sdr.isNull())
        props.append({"Труба|SDR", sdr, "SDR"});
    return element(caption, props);
}

// With in_items the new Item goes into the parent's Items container, which is created on first use
// and shared by later calls; without it the Item becomes a direct child. A null caption leaves the
// attribute out rather than setting it empty.
ElementPtr folder(const ElementPtr& parent, const QString& caption, bool in_items = true) {
    ElementPtr holder = parent;
    if (in_items) {
        holder = parent->find(u"Items");
        if (!holder) {
            holder = parent->sub("Items");
            holder->set("aType", "0");
        }
    }
    ElementPtr f = holder->sub("Item");
    if (!caption.isNull())
        f->set("Caption", caption);
    return f;
}

QStringList texts(const LayoutPreview& p) {
    QStringList out;
    for (const PreviewRow& r : p.rows) {
        QString depth;
        // Each step up the parent indices adds one mark, until a negative index ends the walk at a
        // top-level row. A second-level folder with two elements reads ">SDR 11=2".
        for (qsizetype at = r.parent; at >= 0; at = p.rows[at].parent)
            depth += ">";
        out << depth + r.name + (r.count.isEmpty() ? QString() : "=" + r.count);
    }
    return out;
}

} // namespace

class TestOrganizePlan : public QObject {
    Q_OBJECT
private slots:
    // First occurrence wins; tags are the whole trimmed text (the U+001C..U+001F separators count as
    // white space), compared exactly.
    void catalogue_keeps_the_first_occurrence() {
        // The first bar splits group from parameter, so "A|B|C" gives A and "B|C". With nothing
        // after the bar the whole name is shown, and with an empty name the tag itself is. Blank
        // and absent tags are skipped. In the second element LEN is a repeat, but "len" and "LEN
        // editor" are tags of their own.
        const QList<ElementPtr> elements{
            element("a", {{"Размеры|Длина", "1", " \x1c" "LEN\x1f "}, {"Цвет", "", "COLOR"}, {"", "", "EMPTY_NAME"},
                          {"Группа|", "", "NOPARAM"}, {"A|B|C", "", "BARS"}, {"x", "", "   "}, {"y", "", std::nullopt}}),
            element("b", {{"Другая|Длина2", "", "LEN"}, {"X|Y", "", "len"}, {"X|Z", "", "LEN editor"}}),
            element("c")};
        const QList<OrganizeTag> tags = collect_available_tags(elements);
        QStringList got;
        for (const OrganizeTag& t : tags)
            got << t.tag + "/" + t.group + "/" + t.display_name;
        QCOMPARE(got, (QStringList{"LEN/Размеры/Длина", "COLOR//Цвет", "EMPTY_NAME//EMPTY_NAME", "NOPARAM/Группа/Группа|",
                                   "BARS/A/B|C", "len/X/Y", "LEN editor/X/Z"}));
        QVERIFY(collect_available_tags({}).isEmpty());
    }

    void tag_value_is_the_first_property_trimmed() {
        const ElementPtr e = element("a", {{"A|a", "", "T"}, {"A|b", "later", "T"}, {"A|c", "  11 ", " U "}, {"A|d", "x", "V desc"}});
        // The first property with tag T has an empty value, and that settles the result: the
        // search does not go on to "later".
        QCOMPARE(get_tag_value(e, "T"), QString());
        QCOMPARE(get_tag_value(e, "U"), QString("11"));
        // A tag has to match as a whole, so "V" does not find "V desc", just as "u" below does not
        // find "U".
        QCOMPARE(get_tag_value(e, "V"), QString());
        QCOMPARE(get_tag_value(e, "V desc"), QString("x"));
        QCOMPARE(get_tag_value(e, "u"), QString());
        auto bare = Element::create("Item");
        QCOMPARE(get_tag_value(bare, "T"), QString());
    }

    void level_tag_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tag");   // null: the row gives nothing
        QTest::newRow("current entry") << "MAT" << "anything typed" << "MAT";
        QTest::newRow("typed form") << "" << "Материал - [MAT]" << "MAT";
        // The last marker decides, so a display name that itself contains brackets still yields
        // the tag at its end.
        QTest::newRow("two markers") << "" << "a - [b] - [c]" << "c";
        QTest::newRow("empty brackets") << "" << "a - []" << QString();
        QTest::newRow("plain text") << "" << "MAT" << QString();
        QTest::newRow("no closing bracket") << "" << "a - [b" << QString();
    }
    void level_tag() {
        QFETCH(QString, data);
        QFETCH(QString, text);
        QFETCH(QString, tag);
        // The namespace is needed because this slot has the same name and would hide the function
        // inside the class.
        const std::optional<QString> got = organize::level_tag(data, text);
        QCOMPARE(got.has_value(), !tag.isNull());
        if (got)
            QCOMPARE(*got, tag);
    }

    void level_choices_sort_by_lower_case_code_points() {
        const QList<OrganizeTag> sorted =
            level_choices({{"t2", "", "Длина"}, {"t1", "", "длина"}, {"z", "", "ёж"}, {"y", "", "яма"}, {"b", "", "Bolt"}});
        QStringList got;
        for (const OrganizeTag& t : sorted)
            got << level_choice_text(t);
        // "Длина" and "длина" are equal in lower case, and t1 comes before t2 although it was
        // given later. The letter ё (U+0451) follows я (U+044F) in code-point order, so it ends up
        // last and not near е as in a dictionary.
        QCOMPARE(got, (QStringList{"Bolt - [b]", "длина - [t1]", "Длина - [t2]", "яма - [y]", "ёж - [z]"}));
    }

    // Folders of the Items containers first, then the direct ones, depth first in document order; an
    // element and all below it get no row.
    void target_rows_follow_the_folder_rule() {
        auto body = Element::create("Body");
        ElementPtr a = folder(body, "A");
        // Created before anything is put into A, yet listed after all of A's subtree, because
        // folders in the Items container come before direct ones.
        ElementPtr direct = folder(body, "Прямая", false);
        folder(a, QString());
        ElementPtr blank_content = folder(a, "Пробелы");
        // Spaces alone in Content do not make an Item an element, so this one still gets a row. A
        // ModelFileName or a Content child with text, as set below, does make it one.
        blank_content->set("Content", "   ");
        ElementPtr elem = folder(a, "Элемент");
        elem->set("ModelFileName", "m.3ds");
        folder(elem, "Под элементом");
        ElementPtr child_content = folder(a, "С дочерним Content");
        child_content->sub("Content")->setText("m.3ds");
        folder(direct, "Внутри");
        auto meta = std::make_shared<SourceMeta>();
        meta->filename = "lib.xml";
        meta->body = body;
        auto no_name = std::make_shared<SourceMeta>();
        no_name->body = Element::create("Body");
        auto no_body = std::make_shared<SourceMeta>();
        // The source without a body gives no row at all, so the unnamed source that follows it
        // becomes row 6.
        const QList<TargetFolderRow> rows = target_folder_rows({meta, no_body, no_name});
        QStringList got;
        for (const TargetFolderRow& r : rows)
            got << QString::number(r.parent) + " " + r.text;
        // The number is the parent's index in this one flat list, with -1 for a root. "Внутри" has
        // 4 because "Прямая" is row 4.
        QCOMPARE(got, (QStringList{"-1 📁 lib.xml (корень)", "0 📁 A", "1 📁 (без имени)", "1 📁 Пробелы", "0 📁 Прямая",
                                   "4 📁 Внутри", "-1 📁  (корень)"}));
        QCOMPARE(rows[0].element, body);
        QCOMPARE(rows[1].element, a);
        QCOMPARE(rows[5].meta, meta);
        QCOMPARE(rows[6].meta, no_name);
    }

    void simple_preview_lists_ten_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("more");
        QTest::newRow("none") << 0 << 1 << false;
        QTest::newRow("ten") << 10 << 11 << false;
        // Eleven elements give the heading, ten names and a closing row for the one left over.
        // That is also 12 rows, the same as listing all eleven would give, so the text of the last
        // row has to be checked too.
        QTest::newRow("eleven") << 11 << 12 << true;
    }
    void simple_preview_lists_ten() {
        QFETCH(int, count);
        QFETCH(int, rows);
        QFETCH(bool, more);
        QList<ElementPtr> elements;
        for (int i = 0; i < count; ++i)
            elements << element(QString::number(i));
        // The true flag asks for the simple list and overrides the level passed with it: none of
        // these elements has a MAT value, yet all of them are counted.
        const LayoutPreview p = build_layout_preview(elements, {{"MAT", ""}}, true, get_tag_value);
        QCOMPARE(p.rows.size(), rows);
        QCOMPARE(p.rows[0].name, QStringLiteral("Все элементы (%1)").arg(count));
        QCOMPARE(p.rows[0].count, QString::number(count));
        QCOMPARE(p.rows.last().name == "  ... и ещё 1", more);
        QCOMPARE(p.stats, QStringLiteral("Будет перемещено элементов: %1").arg(count));
    }

    void preview_without_levels_says_so() {
        const LayoutPreview p = build_layout_preview({with_values("a", "ПЭ", "11")}, {}, false, get_tag_value);
        QVERIFY(p.rows.isEmpty());
        QCOMPARE(p.stats, NO_LEVELS_TEXT);
    }

    // Two levels: counts cover everything below; element rows only under the last level; sibling
    // folders in code-point order (case-sensitive); a missing first value puts the element in the
    // no-value group even when later values exist.
    void preview_groups_by_levels() {
        QList<ElementPtr> elements{with_values("e1", "ПЭ", "11"), with_values("e2", "ПЭ", "17"), with_values("e3", "ПЭ", "11"),
                                   with_values("e4", "пэ", "11"), with_values("e5", QString(), "11"),
                                   with_values("e6", "PE", "9")};
        // With an empty caption the element's row in the no-value group is just its two-space
        // indent, which the expected list shows as the final entry.
        elements[4]->set("Caption", "");
        // The second part of a level is put before the value in the folder name, so SDR with value
        // 11 becomes "SDR 11", while the material stands alone.
        const LayoutPreview p = build_layout_preview(elements, {{"MAT", ""}, {"SDR", "SDR "}}, false, get_tag_value);
        QCOMPARE(texts(p), (QStringList{"PE=1", ">SDR 9=1", ">>  📄 e6", "ПЭ=3", ">SDR 11=2", ">>  📄 e1", ">>  📄 e3",
                                        ">SDR 17=1", ">>  📄 e2", "пэ=1", ">SDR 11=1", ">>  📄 e4",
                                        "⚠ Без нужных параметров=1", ">  "}));
        QVERIFY(p.rows[12].warning);
        // The four paths are PE/9, ПЭ/11, ПЭ/17 and пэ/11, which hold five elements. The element
        // e5 has an SDR but no material, so it counts as having no parameters.
        QCOMPARE(p.stats, QString("Уникальных путей: 4 | Элементов с параметрами: 5 | Без параметров: 1"));
    }

    void preview_orders_names_by_code_point() {
        QList<ElementPtr> elements;
        for (const QString v : {"а", "Ё", "ё", "я", "A", "a", "2", "10"})
            elements << with_values(v, v, QString());
        const LayoutPreview p = build_layout_preview(elements, {{"MAT", ""}}, false, get_tag_value);
        QStringList top;
        for (const PreviewRow& r : p.rows)
            if (r.parent < 0)
                top << r.name;
        // Names are compared as text, so "10" comes before "2". Ё (U+0401) lies before а (U+0430)
        // and ё (U+0451) after я (U+044F), which puts the two cases of one letter at opposite ends
        // of the Cyrillic names.
        QCOMPARE(top, (QStringList{"10", "2", "A", "a", "Ё", "а", "я", "ё"}));
    }

    void preview_caps_each_folder_at_five_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("five") << 5;
        QTest::newRow("six") << 6;
    }
    void preview_caps_each_folder_at_five() {
        QFETCH(int, count);
        QList<ElementPtr> elements;
        for (int i = 0; i < count; ++i) {
            elements << with_values(QString("f%1").arg(i), "ПЭ", QString());
            elements << with_values(QString("n%1").arg(i), QString(), QString());
        }
        const LayoutPreview p = build_layout_preview(elements, {{"MAT", ""}}, false, get_tag_value);
        const QStringList got = texts(p);
        // The cap holds separately for the material folder and for the no-value group, so with six
        // elements in each there are two closing rows, while the folder's count still shows all
        // six.
        QCOMPARE(got.count(">  ... и ещё 1"), count == 6 ? 2 : 0);
        QCOMPARE(got.first(), QString("ПЭ=%1").arg(count));
        // Two folder rows and five element rows in each make 12; the two closing rows bring it to
        // 14 for six elements.
        QCOMPARE(got.size(), 2 + 2 * 5 + (count == 6 ? 2 : 0));
    }
};

QTEST_GUILESS_MAIN(TestOrganizePlan)
#include "test_organize_plan.moc"
