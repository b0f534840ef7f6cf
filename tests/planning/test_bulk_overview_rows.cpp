// The bulk-edit overview's rows, signatures and texts, over in-memory elements.
#include "app/constants.h"
#include "planning/bulk_edit_texts.h"
#include "planning/bulk_overview_rows.h"
#include "support/item_builder.h"
#include "support/recording_progress.h"

#include <QtTest>

using namespace kolmo;
using namespace kolmo::test;

namespace {

// The result points into the list passed in, so it is valid only while that list lives unchanged.
// It is null when no row has the name, which callers that dereference at once rely on not
// happening.
const OverviewRow* row_named(const QList<OverviewRow>& rows, const QString& full_name) {
    for (const OverviewRow& r : rows)
        if (r.data->full_name == full_name)
            return &r;
    return nullptr;
}

QStringList full_names(const QList<OverviewRow>& rows) {
    QStringList out;
    for (const OverviewRow& r : rows)
        out << r.data->full_name;
    return out;
}

} // namespace

using OptRect = std::optional<QRect>;
using OptConditions = std::optional<QList<FilterCondition>>;
// Qt Test columns accept only types known to the meta-type system, so the optionals and the
// element list are declared here.
Q_DECLARE_METATYPE(OptRect)
Q_DECLARE_METATYPE(OptConditions)
Q_DECLARE_METATYPE(QList<kolmo::xml::ElementPtr>)

class BulkOverviewRowsTest : public QObject {
    Q_OBJECT

private slots:
    void dialog_size_data() {
        QTest::addColumn<std::optional<QRect>>("available");
        QTest::addColumn<QSize>("expected");
        // Both sides exceed the upper limit after the margin of 80 is taken off, so the size is
        // capped at 1500 by 850.
        QTest::newRow("full hd") << std::optional<QRect>(QRect(0, 0, 1920, 1040)) << QSize(1500, 850);
        // Between the limits the size is the screen less 80 each way: 1366 - 80 = 1286 and 728 -
        // 80 = 648.
        QTest::newRow("laptop") << std::optional<QRect>(QRect(0, 0, 1366, 728)) << QSize(1286, 648);
        // 620 by 420 would be left, but the minimum of 760 by 560 wins, even though the dialog is
        // then larger than the screen.
        QTest::newRow("tiny, larger than the screen") << std::optional<QRect>(QRect(0, 0, 700, 500)) << QSize(760, 560);
        // 840 - 80 and 640 - 80 land exactly on the minimum. The offset of the screen area plays
        // no part.
        QTest::newRow("lower bounds") << std::optional<QRect>(QRect(10, 10, 840, 640)) << QSize(760, 560);
        QTest::newRow("upper bounds") << std::optional<QRect>(QRect(0, 0, 1580, 930)) << QSize(1500, 850);
        // The height without a screen is a fallback of its own, 820, and not the upper limit of
        // 850.
        QTest::newRow("no screen") << std::optional<QRect>() << QSize(1500, 820);
    }
    void dialog_size() {
        QFETCH(std::optional<QRect>, available);
        QFETCH(QSize, expected);
        QCOMPARE(bulk_edit_dialog_size(available), expected);
    }

    void titles_keep_one_word_form() {
        // The noun keeps the same form for any number, so 1 and 21 are chosen because Russian
        // grammar would ask for another one.
        QCOMPARE(bulk_edit_title(1), QStringLiteral("Массовое редактирование (1 элементов)"));
        QCOMPARE(bulk_edit_header_text(21), QStringLiteral("Параметры в 21 отфильтрованных элементах:"));
    }

    void filter_summary_data() {
        QTest::addColumn<std::optional<QList<FilterCondition>>>("conditions");
        QTest::addColumn<bool>("use_and");
        QTest::addColumn<QString>("expected");
        using Conds = std::optional<QList<FilterCondition>>;
        QTest::newRow("none") << Conds() << true << QStringLiteral("Фильтры не применены");
        // An empty list reads the same as no list, and the logic line is left out in both cases.
        QTest::newRow("empty list") << Conds(QList<FilterCondition>{}) << false << QStringLiteral("Фильтры не применены");
        // A tag is shown only when the condition has one, and "empty" takes no value, so the "x"
        // passed with it does not appear.
        QTest::newRow("and, tag, value-free")
            << Conds(QList<FilterCondition>{{"Общие|Материал", "equals", "Сталь", "material"}, {"Общие|Покрытие", "empty", "x"}})
            << true
            << QStringLiteral("Логика: И\n1. Общие|Материал (тег: material) равно 'Сталь'\n2. Общие|Покрытие пустое");
        // An empty value is still quoted, an unknown operator is printed by its code, and neither
        // apostrophes nor markup in values are escaped.
        QTest::newRow("or, missing, empty value, apostrophe, unknown code")
            << Conds(QList<FilterCondition>{{"A", "param_missing", "v"}, {"B", "equals", ""}, {"C", "contains", "it's"},
                                            {"D", "matches", "<b>x</b>"}})
            << false
            << QStringLiteral("Логика: ИЛИ\n1. A атрибут отсутствует\n2. B равно ''\n3. C содержит 'it's'\n4. D matches '<b>x</b>'");
    }
    void filter_summary() {
        QFETCH(std::optional<QList<FilterCondition>>, conditions);
        QFETCH(bool, use_and);
        QFETCH(QString, expected);
        QCOMPARE(active_filter_summary(conditions, use_and), expected);
    }

    void group_names_are_distinct_in_code_point_order() {
        auto no_props = xml::Element::create(QStringLiteral("Item"));
        const QList<xml::ElementPtr> elements{
            make_item("1", "a", {{"Общие|Длина"}, {"общие|Ширина"}, {"Общие|Ширина"}, {"X"}, {"Разное|Y"}}),
            make_item("2", "b", {{" Пробел|Z"}, {"|Пусто"}, {PropFields{}}, {"Ёж|1"}, {"Ар|2"}, {"A|B|C"}}),
            no_props};
        // Names differ by case and by leading blanks, and only the part before the first bar
        // counts, so "A|B|C" gives "A". "Ёж" precedes "Ар" because Ё has a lower code point than
        // А. "X" has no bar and falls into "Разное".
        QCOMPARE(bulk_group_names(elements),
                 (QStringList{"", " Пробел", "A", "Ёж", "Ар", "Общие", "Разное", "общие"}));
        // Elements without properties still give the default group, so the list is not empty.
        QCOMPARE(bulk_group_names({no_props}), QStringList{NO_GROUP_TITLE});
    }

    // Thousands of elements are walked in ranges on several threads: the rows, their order, their
    // occurrences, counts, editors and texts are those of one walk in order. Names, editors and
    // repeated Guids first met in later ranges are where a join goes wrong.
    void many_elements_give_the_rows_of_one_walk() {
        QList<xml::ElementPtr> elements;
        const int n = 12000;
        for (int i = 0; i < n; ++i) {
            // The two spellings of the colour differ by a leading blank, so trimming has to work
            // the same way in every range.
            QList<PropFields> props{{"G|Число", QString::number(i % 700)}, {"G|Цвет", i % 2 ? " Белый" : "Белый", "C"},
                                    {"Разное|Свой", QString::number(i), "S"}};
            // This name first appears past the middle, at element 6001, so a walk that starts at
            // the front does not know it yet.
            if (i > n / 2)
                props.append({"Поздний|Флаг", i % 3 ? "true" : "false", "F info bool"});
            // Hits elements 3999, 7999 and 11999: the first has the unit m and the other two mm.
            // The row thus collects two editors from distant places, and those elements hold the
            // name twice.
            if (i % 4000 == 3999)
                props.append({"G|Число", "7", i > n / 2 ? "L info float|mm|false" : "L info float|m|false"});
            // A name that occurs once, in the last element and ahead of its other properties.
            if (i == n - 1)
                props.prepend({"Последний|Один", "1"});
            // The same Guid early and late: one element in two nodes.
            elements.append(make_item(i == 5 || i == n - 5 ? QStringLiteral("twice") : QString::number(i),
                                      QStringLiteral("Э%1").arg(i), props));
        }
        // Rows built before over other elements keep the walk in one piece.
        const QList<OverviewRow> unrelated = build_overview_rows({make_item("x", "x", {{"Другой", "1"}})});
        const QList<OverviewRow> by_ranges = build_overview_rows(elements);
        const QList<OverviewRow> one_walk = build_overview_rows(elements, unrelated);
        QCOMPARE(full_names(by_ranges), full_names(one_walk));
        // The five are G|Число, G|Цвет, Разное|Свой, Поздний|Флаг and Последний|Один.
        QCOMPARE(by_ranges.size(), 5);
        for (qsizetype i = 0; i < by_ranges.size(); ++i) {
            const OverviewRow& a = by_ranges[i];
            const OverviewRow& b = one_walk[i];
            // Compared as lists, so the order of the occurrences must match too and not just the
            // set.
            QCOMPARE(a.data->elements, b.data->elements);
            QCOMPARE(a.data->values.items(), b.data->values.items());
            QCOMPARE(a.data->display_values.items(), b.data->display_values.items());
            QCOMPARE(a.data->tags.items(), b.data->tags.items());
            QCOMPARE(a.data->editors, b.data->editors);
            QCOMPARE((QStringList{a.values_text, a.tags_text, a.count_text, a.dups_text, a.dups_tooltip, a.frame_color}),
                     (QStringList{b.values_text, b.tags_text, b.count_text, b.dups_text, b.dups_tooltip, b.frame_color}));
            QCOMPARE(a.spec, b.spec);
        }
        // Two editors, the metre and the millimetre one, although they were met thousands of
        // elements apart.
        QCOMPARE(row_named(by_ranges, "G|Число")->data->editors.size(), 2);
        QCOMPARE(row_named(by_ranges, "Поздний|Флаг")->data->display_values.items().size(), 2);
        QCOMPARE(bulk_group_names(elements), (QStringList{"G", "Поздний", "Последний", "Разное"}));
    }

    void row_keys_and_default_group() {
        const QList<xml::ElementPtr> elements{
            make_item("1", "a", {{"Разное|X", "1"}, {"A|B|C", "2"}, {"|Пусто", "3"}, {"", "4"}, {"Хвост|", "5"}, {"x", "6"}}),
            make_item("2", "b", {{"X", "7"}, {"X ", "8"}})};
        // "Разное|X" and "X" are the same parameter and join in one row, because a name without a
        // group belongs to the default one. "X " and "x" stay apart: names are neither trimmed nor
        // compared without case.
        const QList<OverviewRow> rows = build_overview_rows(elements);
        // Sorted by group, then name; empty names and a Name ending at its only "|" make no row.
        QCOMPARE(full_names(rows), (QStringList{"|Пусто", "A|B|C", "X", "X ", "x"}));
        const OverviewRow* x = row_named(rows, "X");
        QVERIFY(x);
        QCOMPARE(x->data->group, NO_GROUP_TITLE);
        QCOMPARE(x->count_text, QStringLiteral("2"));
        QCOMPARE(x->data->elements.size(), 2);
        // The occurrence refers to the property itself, whose stored name keeps the group prefix
        // that the row's name drops.
        QCOMPARE(x->data->elements[0].property->get(u"Name"), QStringLiteral("Разное|X"));
        // Only the first bar separates the group, so later ones belong to the parameter name.
        QCOMPARE(row_named(rows, "A|B|C")->data->param_name, QStringLiteral("B|C"));
        QCOMPARE(row_named(rows, "|Пусто")->data->group, QString());
    }

    void summaries_and_tooltips() {
        const QList<xml::ElementPtr> elements{
            make_item("1", "a", {{"G|V", " B ", "T"}, {"G|One", "", ""}}),
            make_item("2", "b", {{"G|V", "A", ""}, {"G|One", "only"}}),
            make_item("3", "c", {{"G|V", "", "T"}, {"G|One", ""}}),
            make_item("4", "d", {{"G|V", "A", ""}, {"G|Bool", "true", "F info bool"}})};
        const QList<OverviewRow> rows = build_overview_rows(elements);
        const OverviewRow* v = row_named(rows, "G|V");
        // B, A and A make two variants. The empty value of the third element is not counted as
        // one, though the tooltip lists it.
        QCOMPARE(v->values_text, QStringLiteral("РАЗНЫЕ* (2 вариантов)"));
        // The tooltip orders the entries by text with the empty one first, not by count, and " B "
        // is counted trimmed.
        QCOMPARE(values_tooltip(*v->data), QStringLiteral("(пустое значение) — 1\nA — 2\nB — 1"));
        // Two of the four occurrences have no tag, but a single filled tag is shown as if it were
        // shared; the tooltip gives the split.
        QCOMPARE(v->tags_text, QStringLiteral("T"));
        QCOMPARE(tags_tooltip(*v->data), QStringLiteral("(без тега) — 2\nT — 2"));
        QCOMPARE(v->count_text, QStringLiteral("4"));
        // One filled value among empty ones is shown alone. The row's tags are all empty or
        // absent, which reads as "without tag".
        QCOMPARE(row_named(rows, "G|One")->values_text, QStringLiteral("only"));
        QCOMPARE(row_named(rows, "G|One")->tags_text, QStringLiteral("(без тега)"));
        const OverviewRow* b = row_named(rows, "G|Bool");
        QCOMPARE(b->values_text, QStringLiteral("Да"));
        QVERIFY(b->spec);
        QCOMPARE(b->spec->kind(), QStringLiteral("bool"));
        // The tag "T" describes no editor, so the row has no type.
        QVERIFY(!v->spec);
        QCOMPARE(values_tooltip(*row_named(rows, "G|One")->data), QStringLiteral("(пустое значение) — 2\nonly — 1"));
    }

    // Values and tags are counted by their trimmed text, whether the elements share one copy of a
    // text (as a read document does) or each hold their own, and wherever a list editor starts.
    void counts_alike_shared_or_not_data() {
        QTest::addColumn<QString>("copies");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("distinct");   // the first ones hold texts of their own
        QTest::addColumn<int>("yes_no_from");   // from here on the tag is a yes/no editor's
        QTest::newRow("shared copies") << "shared" << 60 << 0 << -1;
        QTest::newRow("copies of their own") << "own" << 60 << 0 << -1;
        QTest::newRow("mixed") << "mixed" << 60 << 0 << -1;
        // The first 400 values differ from one another and the remaining 300 repeat four texts, so
        // the counting meets both patterns in one row.
        QTest::newRow("many distinct, then repeated") << "shared" << 700 << 400 << -1;
        // From element 350 on, shown and stored texts part: "true" is stored and "Да" is shown, so
        // the two counts can no longer be the same list.
        QTest::newRow("a yes/no editor part-way") << "shared" << 700 << 0 << 350;
    }
    void counts_alike_shared_or_not() {
        QFETCH(QString, copies);
        QFETCH(int, count);
        QFETCH(int, distinct);
        QFETCH(int, yes_no_from);
        QHash<QString, xml::SharedText> pool;
        // Returns either the pooled copy of a text or a fresh one. In mixed mode even elements
        // share and odd ones do not, so equal texts arrive both ways in the same row.
        auto text = [&](int i, const QString& s) {
            const bool shared = copies == u"shared" || (copies == u"mixed" && i % 2 == 0);
            if (!shared)
                return xml::SharedText(s);
            auto it = pool.constFind(s);
            return it != pool.cend() ? *it : *pool.insert(s, xml::SharedText(s));
        };
        QList<xml::ElementPtr> elements;
        QList<QPair<QString, int>> shown, stored, tags;
        // The reference count, a plain list in order of first appearance. The row's own counts are
        // compared with it as lists, so they must keep that order.
        auto count_in = [](QList<QPair<QString, int>>& list, const QString& t) {
            for (auto& item : list)
                if (item.first == t) {
                    ++item.second;
                    return;
                }
            list.append({t, 1});
        };
        for (int i = 0; i < count; ++i) {
            const bool yes_no = yes_no_from >= 0 && i >= yes_no_from;
            // Past the distinct part, the text is "r" and i % 4 with optional blanks around it:
            // element 3 gets " r3 " and element 4 gets "r4 % 4", that is "r0". Trimmed, only r0 to
            // r3 remain.
            const QString value = yes_no ? QStringLiteral("true")
                                  : i < distinct ? QStringLiteral("v%1").arg(i)
                                                 : QStringLiteral("%1r%2%3").arg(i % 2 ? u" " : u"").arg(i % 4).arg(i % 3 ? u"" : u" ");
            // Every seventh element has no Tag attribute, and the others spell it "T" or " T ",
            // which must be counted as one tag.
            const std::optional<QString> tag = yes_no ? std::optional<QString>(QStringLiteral("F info bool"))
                                               : i % 7 == 0 ? std::nullopt
                                                            : std::optional<QString>(i % 5 ? QStringLiteral("T") : QStringLiteral(" T "));
            xml::ElementPtr item = xml::Element::create(QStringLiteral("Item"));
            item->set(QStringLiteral("Guid"), QStringLiteral("g%1").arg(i));
            xml::ElementPtr prop = item->sub(QStringLiteral("Properties"))->sub(QStringLiteral("Property"));
            // Attributes are added directly as shared texts, so that it stays under the test's
            // control which elements hold the same copy.
            prop->addAttribute(xml::intern_name(QStringLiteral("Name")), text(i, QStringLiteral("G|P")));
            prop->addAttribute(xml::intern_name(QStringLiteral("Value")), text(i, value));
            if (tag)
                prop->addAttribute(xml::intern_name(QStringLiteral("Tag")), text(i, *tag));
            elements.append(item);
            count_in(shown, yes_no ? QStringLiteral("Да") : value.trimmed());
            count_in(stored, value.trimmed());
            // A missing tag counts together with an empty one.
            count_in(tags, tag ? tag->trimmed() : QString());
        }
        const QList<OverviewRow> rows = build_overview_rows(elements);
        QCOMPARE(rows.size(), 1);
        const ParamRowData& d = *rows.first().data;
        QCOMPARE(d.display_values.items(), shown);
        QCOMPARE(d.values.items(), stored);
        QCOMPARE(d.tags.items(), tags);
        QCOMPARE(d.elements.size(), count);
    }

    void one_shared_editor_gives_the_type() {
        const QList<xml::ElementPtr> same{make_item("1", "a", {{"P", "1", "L info float|m|false"}}),
                                          make_item("2", "b", {{"P", "2", "L info float|m|false"}}),
                                          make_item("3", "c", {{"P", "3", ""}})};
        // The third element has no tag and does not prevent the type, since the two that describe
        // an editor agree.
        QVERIFY(build_overview_rows(same).first().spec);
        const QList<xml::ElementPtr> differ{make_item("1", "a", {{"P", "1", "L info float|m|false"}}),
                                            make_item("2", "b", {{"P", "2", "L info float|mm|false"}})};
        // The editors differ only in their unit, m against mm, and that is enough to leave the row
        // without a type.
        QVERIFY(!build_overview_rows(differ).first().spec);
    }

    void duplicates_and_frames_data() {
        QTest::addColumn<QList<xml::ElementPtr>>("elements");
        QTest::addColumn<QString>("dups");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<QString>("frame");
        using L = QList<xml::ElementPtr>;
        // Two properties of one element with the same name and tag are duplicates even when their
        // values differ.
        QTest::newRow("same tag, other value")
            << L{make_item("1", "a", {{"P", "1", "T"}, {"P", "2", "T"}})} << "1"
            << "Дубли внутри одного элемента: в 1 элементах" << DUPLICATE_FRAME_COLOR;
        // " 1" and "T " equal "1" and "T" once trimmed, so this is a full duplicate, with its own
        // note and frame colour.
        QTest::newRow("full duplicate") << L{make_item("1", "a", {{"P", "1", "T"}, {"P", " 1", "T "}})} << "1"
                                        << "Дубли внутри одного элемента: в 1 элементах (полных дублей: 1)"
                                        << FULL_DUPLICATE_FRAME_COLOR;
        // Different tags make separate parameters, so the same name twice is no duplicate here.
        QTest::newRow("two tags") << L{make_item("1", "a", {{"P", "1", "T"}, {"P", "1", "U"}})} << "" << "" << "";
        // Elements without a Guid are told apart as objects. Grouping them by their empty Guid
        // would report a duplicate across the two.
        QTest::newRow("two elements without a Guid")
            << L{make_item(std::nullopt, "a", {{"P", "1", "T"}}), make_item(std::nullopt, "b", {{"P", "1", "T"}})} << ""
            << "" << "";
        // One Guid means one element, so properties spread over two nodes count as duplicates
        // inside it.
        QTest::newRow("two elements sharing a Guid")
            << L{make_item("g", "a", {{"P", "1", "T"}}), make_item("g", "b", {{"P", "2", "T"}})} << "1"
            << "Дубли внутри одного элемента: в 1 элементах" << DUPLICATE_FRAME_COLOR;
        // P and Q share the key of "T", which alone would earn a palette colour; the duplicate
        // colour takes precedence.
        QTest::newRow("duplicate frame wins over a tag frame")
            << L{make_item("1", "a", {{"P", "1", "T"}, {"P", "2", "T"}, {"Q", "1", "t"}})} << "1"
            << "Дубли внутри одного элемента: в 1 элементах" << DUPLICATE_FRAME_COLOR;
    }
    void duplicates_and_frames() {
        QFETCH(QList<xml::ElementPtr>, elements);
        QFETCH(QString, dups);
        QFETCH(QString, tooltip);
        QFETCH(QString, frame);
        const QList<OverviewRow> rows = build_overview_rows(elements);
        const OverviewRow* p = row_named(rows, "P");
        QCOMPARE(p->dups_text, dups);
        QCOMPARE(p->dups_tooltip, tooltip);
        QCOMPARE(p->frame_color, frame);
    }

    void tag_frames_wrap_the_palette() {
        // Nine tag keys, each carried by two rows; a tenth key carried once gets no colour, and two
        // spellings of one key in one row count twice.
        QList<PropFields> props;
        for (int k = 0; k < 9; ++k) {
            // "t3" and "T3 info int" have the same key, so A3 and B3 form a pair that should get
            // one colour.
            props << PropFields{QStringLiteral("A%1").arg(k), "1", QStringLiteral("t%1").arg(k)}
                  << PropFields{QStringLiteral("B%1").arg(k), "1", QStringLiteral("T%1 info int").arg(k)};
        }
        props << PropFields{"Lone", "1", "solo"};
        const QList<xml::ElementPtr> elements{make_item("1", "a", props), make_item("2", "b", {{"Case", "1", "Cc"}}),
                                              make_item("3", "c", {{"Case", "1", "cc"}})};
        const QList<OverviewRow> rows = build_overview_rows(elements);
        QCOMPARE(row_named(rows, "A0")->frame_color, TAG_FRAME_PALETTE[0]);
        QCOMPARE(row_named(rows, "B0")->frame_color, TAG_FRAME_PALETTE[0]);
        QCOMPARE(row_named(rows, "A7")->frame_color, TAG_FRAME_PALETTE[7]);
        // The palette has eight colours, so the ninth key, index 8, starts again at the first.
        QCOMPARE(row_named(rows, "A8")->frame_color, TAG_FRAME_PALETTE[0]);
        QCOMPARE(row_named(rows, "Lone")->frame_color, QString());
        const OverviewRow* c = row_named(rows, "Case");
        QCOMPARE(c->tags_text, QStringLiteral("РАЗНЫЕ* (2 вариантов)"));
        // "Cc" and "cc" are one key in one row. Its index is 9, and 9 % 8 = 1 selects the second
        // colour.
        QCOMPARE(c->frame_color, TAG_FRAME_PALETTE[1]);   // the tenth key that counts twice
    }

    void signature_by_content_not_name() {
        const xml::ElementPtr a = make_item("g1", "a", {{"A|P", "1", "T"}, {"A|Q", "1", "T"}});
        const xml::ElementPtr b = make_item(std::nullopt, "b", {{"A|P", "2", ""}, {"A|Q", "2", ""}});
        const QList<OverviewRow> rows = build_overview_rows({a, b});
        const RowSignature p = _params_row_signature(*row_named(rows, "A|P")->data);
        const RowSignature q = _params_row_signature(*row_named(rows, "A|Q")->data);
        QCOMPARE(p, q);
        // Equal signatures need equal hashes, or they could not be used as keys in a QHash or
        // QSet.
        QCOMPARE(qHash(p), qHash(q));
        // An element without a Guid is identified by its node id, so two such elements do not fall
        // together.
        QCOMPARE(p.element_keys, (QStringList{"g1", QStringLiteral("xml::%1").arg(b->id())}));
        // Order of the occurrences does not matter; another element without a Guid does.
        const RowSignature reversed = _params_row_signature(*build_overview_rows({b, a}).first().data);
        QCOMPARE(reversed, p);
        // Same content as b but another node, so its key differs and the signature with it.
        // first() is the row A|P here, since rows are sorted by name.
        const xml::ElementPtr b2 = make_item(std::nullopt, "b", {{"A|P", "2", ""}});
        QVERIFY(_params_row_signature(*build_overview_rows({a, b2}).first().data) != p);
        // One more occurrence of a value changes it.
        add_property(a, {"A|P", "1", "T"});
        QVERIFY(_params_row_signature(*build_overview_rows({a, b}).first().data) != p);
    }

    void tag_sets_in_one_walk() {
        const QList<xml::ElementPtr> elements{make_item("1", "a", {{"P1", "", "T1"}, {"P1", "", "T2"}, {"P2", "", " "}}),
                                              make_item("2", "b", {{"Разное|P1", "", "T3"}, {"P3", "", ""}})};
        const auto sets = parameter_tag_sets(elements);
        QVERIFY(sets);
        // Tags are gathered per name within one element as well as across elements.
        QCOMPARE(sets->value("P1"), (QSet<QString>{"T1", "T2"}));
        // Names are taken as stored: unlike in the overview rows, "Разное|P1" and "P1" are
        // separate entries.
        QCOMPARE(sets->value("Разное|P1"), QSet<QString>{"T3"});
        // A tag of blanks is kept untrimmed, while an empty one adds no entry at all, as P3 shows.
        QCOMPARE(sets->value("P2"), QSet<QString>{" "});
        QVERIFY(!sets->contains("P3"));
        RecordingProgress stopping;
        // Asks to stop at the second poll, so the walk is broken off after it has begun.
        stopping.stop = [](const RecordingProgress& seen) { return seen.polls == 2; };
        // Stopping gives no result at all and not the sets gathered so far, so a partial answer
        // cannot be taken for a full one.
        QVERIFY(!parameter_tag_sets(elements, &stopping));
        const int calls = stopping.polls;
        QCOMPARE(calls, 2);
        // Only the first element was announced before the stop.
        QCOMPARE(stopping.labels(), QStringList{QStringLiteral("Анализ тегов первого параметра... (1/2)")});
        // The tags are sorted without regard to case, which puts "A" before "b".
        QCOMPARE(same_tags_result_text(2, {"b", "A", "Б"}), QStringLiteral("Выбрано атрибутов: 2\nСовпавшие теги: A, b, Б"));
    }

    void inconsistent_tags_text_caps_at_ten() {
        QList<InconsistentTagRow> rows;
        // Eleven rows are one more than the text lists, the smallest number that shows the closing
        // line.
        for (int i = 0; i < 11; ++i)
            rows.append({QStringLiteral("G"), QStringLiteral("P%1").arg(i), {"b", "Б", "A"}});
        const QString intro = QStringLiteral(
            "\n\nПроверяется один и тот же атрибут внутри своей группы; поиск не объединяет одноимённые атрибуты из "
            "разных групп.\n\n");
        QStringList lines;
        for (int i = 0; i < 10; ++i)
            lines << QStringLiteral("• G → P%1: A, b, Б").arg(i);
        // Exactly ten rows are listed in full, without a closing line about further ones.
        QCOMPARE(inconsistent_tags_text(rows.mid(0, 10)),
                 QStringLiteral("Найдено атрибутов с несколькими тегами: 10") + intro + lines.join('\n'));
        // The heading counts all eleven, ten are listed, and the last line reports 11 - 10 = 1
        // more.
        QCOMPARE(inconsistent_tags_text(rows), QStringLiteral("Найдено атрибутов с несколькими тегами: 11") + intro +
                                                   lines.join('\n') + QStringLiteral("\n... и еще 1 параметров"));
    }
};

// A core application is enough even for the dialog sizes, because QRect and QSize belong to
// QtCore.
QTEST_GUILESS_MAIN(BulkOverviewRowsTest)
#include "test_bulk_overview_rows.moc"
