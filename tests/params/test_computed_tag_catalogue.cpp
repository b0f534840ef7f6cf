// What the computed-parameter dialog reads from its elements: the tag catalogue with its counts by
// element key, the parameter metadata, the tag tree's order and texts, the target-field helpers,
// the insertion space rule and the function catalogue.
#include "app/constants.h"
#include "params/computed_tag_catalogue.h"
#include "params/computed_tag_tree.h"
#include "formula/formula_function_catalogue.h"
#include "support/item_builder.h"

#include <QTest>

using namespace kolmo;
using kolmo::test::make_item;
using kolmo::test::PropFields;

namespace {

using Elements = QList<xml::ElementPtr>;

// All three fields must match, with letter case. The pointer leads into the caller's list, so it
// is valid only while that list lives unchanged; null means that there is no such entry.
const ComputedTagEntry* find_entry(const QList<ComputedTagEntry>& entries, const QString& group,
                                   const QString& display, const QString& tag) {
    for (const auto& e : entries)
        if (e.group == group && e.display_name == display && e.tag == tag)
            return &e;
    return nullptr;
}

// Renders the tree as "title:name/tag,name/tag" lines so that order and content compare in one
// step. Haystacks are built in the same order as the entries because the tree refers to both by
// index. A search without matches gives an empty list.
QStringList tree_outline(const QList<ComputedTagEntry>& entries, const QString& search) {
    QStringList haystacks;
    for (const auto& e : entries)
        haystacks << tag_entry_haystack(e);
    QStringList out;
    for (const auto& group : arrange_tag_tree(entries, haystacks, search)) {
        QStringList names;
        for (qsizetype i : group.entries)
            names << entries[i].display_name + u'/' + entries[i].tag;
        out << group.title + u':' + names.join(u',');
    }
    return out;
}

} // namespace

// Most tests build small elements with make_item and pass them through the collecting functions,
// then look at the entries directly or through the tree helpers, which take the collected entries
// as input.
class TestComputedTagCatalogue : public QObject {
    Q_OBJECT
private slots:
    // An empty GUID is treated like a missing one. Without that, all elements with an empty GUID
    // would share one key and be counted as a single element.
    void element_key_is_guid_or_serial() {
        const auto a = make_item(QStringLiteral("G-1"), QStringLiteral("a"));
        const auto b = make_item(std::nullopt, QStringLiteral("b"));
        const auto c = make_item(QString(), QStringLiteral("c"));
        QCOMPARE(computed_element_key(a), QStringLiteral("G-1"));
        QCOMPARE(computed_element_key(b), QStringLiteral("id:%1").arg(b->id()));
        QCOMPARE(computed_element_key(c), QStringLiteral("id:%1").arg(c->id()));
    }

    // Only the first bar separates, so further bars belong to the name. Both parts are trimmed,
    // and an empty name stays empty here instead of falling back to the raw text.
    void split_names_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("name");
        QTest::newRow("group") << "Габариты|Длина" << "Габариты" << "Длина";
        QTest::newRow("blanks") << " Габариты | Длина " << "Габариты" << "Длина";
        QTest::newRow("first bar only") << "A|B|C" << "A" << "B|C";
        QTest::newRow("no bar") << "Длина" << "" << "Длина";
        QTest::newRow("empty name part") << "Габариты|" << "Габариты" << "";
    }
    void split_names() {
        QFETCH(QString, raw);
        const auto split = split_xml_name(raw);
        QTEST(split.group, "group");
        QTEST(split.name, "name");
    }

    // The second argument of _collect_available_tags is the remaining subset, counted separately
    // from the full list in the first.
    void catalogue_counts_by_element_key() {
        // Two elements share a GUID (one key); two have none (two keys); one holds the same
        // parameter twice; the first property met gives the definition.
        const auto a = make_item(QStringLiteral("G1"), QStringLiteral("a"),
                                 {{"Габариты|Длина", "1", "L info float|мм"}, {"Габариты|Длина", "2", "L info float|мм"}});
        const auto a_again = make_item(QStringLiteral("G1"), QStringLiteral("a2"), {{"Габариты|Длина", "3", "L"}});
        const auto b = make_item(std::nullopt, QStringLiteral("b"), {{"Габариты|Длина", "4", "L info int"}});
        // The blank tag of "X" yields no entry. The ungrouped "Длина" has the same tag as the
        // grouped one but must form an entry of its own, since the group is part of an entry's
        // identity.
        const auto c = make_item(std::nullopt, QStringLiteral("c"), {{"Длина", "5", "L"}, {"X", "", "  "}});
        const Elements all{a, a_again, b, c};
        const auto entries = _collect_available_tags(all, {b, c});

        QCOMPARE(entries.size(), 3); // Габариты|Длина, Длина, caption
        const auto* length = find_entry(entries, QStringLiteral("Габариты"), QStringLiteral("Длина"), QStringLiteral("L"));
        // QVERIFY leaves the function on failure, so the pointer is dereferenced below only when
        // the entry was found.
        QVERIFY(length);
        // Four matching properties in three elements count as 2: "a" and "a2" share the key G1,
        // and "b" has its own serial key. Of the remaining elements only "b" carries the
        // parameter, hence 1.
        QCOMPARE(length->total_count, 2);
        QCOMPARE(length->remaining_count, 1);
        // "b" declares the same tag as int, but the definition and the editor come from the first
        // property met, so they stay float.
        QCOMPARE(length->tag_definition, QStringLiteral("L info float|мм"));
        QVERIFY(length->editor_spec);
        QCOMPARE(length->editor_spec->kind(), QStringLiteral("float"));
        QCOMPARE(length->raw_name, QStringLiteral("Габариты|Длина"));

        const auto* bare = find_entry(entries, QString(), QStringLiteral("Длина"), QStringLiteral("L"));
        QVERIFY(bare);
        QCOMPARE(bare->total_count, 1);
        QCOMPARE(bare->remaining_count, 1);
        // Comparing addresses proves that this very entry is first in the list, not merely an
        // equal one.
        QCOMPARE(&entries.first(), length); // order of first appearance

        const auto& caption = entries.last();
        QCOMPARE(caption.tag, CAPTION_TAG);
        QCOMPARE(caption.display_name, CAPTION_DISPLAY_NAME);
        QCOMPARE(caption.raw_name, CAPTION_DISPLAY_NAME);
        // This entry is added without a property behind it, so it has neither a type definition
        // nor an editor.
        QVERIFY(caption.group.isEmpty() && caption.tag_definition.isEmpty() && !caption.editor_spec);
        QCOMPARE(caption.total_count, 4); // list lengths, not distinct keys
        QCOMPARE(caption.remaining_count, 2);
    }

    // An element without a Properties node adds no parameter but still counts towards the caption.
    // A property without a name shows its tag instead, while raw_name stays empty. Tags that
    // differ only in case remain separate.
    void catalogue_edge_entries() {
        const auto no_props = xml::Element::create(QStringLiteral("Item"));
        const auto nameless = make_item(QStringLiteral("g"), {}, {{std::nullopt, "1", "Длина"}});
        const auto cased = make_item(QStringLiteral("h"), {}, {{"P", "1", "len"}, {"P", "1", "LEN"}});
        const auto entries = _collect_available_tags({no_props, nameless, cased}, {no_props});
        const auto* e = find_entry(entries, QString(), QStringLiteral("Длина"), QStringLiteral("Длина"));
        QVERIFY(e);
        QVERIFY(e->raw_name.isEmpty());
        QVERIFY(find_entry(entries, QString(), QStringLiteral("P"), QStringLiteral("len")));
        QVERIFY(find_entry(entries, QString(), QStringLiteral("P"), QStringLiteral("LEN")));
        QCOMPARE(entries.last().total_count, 3);
        QCOMPARE(entries.last().remaining_count, 1);

        // The caption entry is present even with no elements at all, with a count of 0.
        const auto empty = _collect_available_tags({}, {});
        QCOMPARE(empty.size(), 1);
        QCOMPARE(empty[0].total_count, 0);
    }

    // A property with the caption's own name and exact tag takes the place of the added entry, so
    // the list has one item and keeps the real definition. The match is case-sensitive: with
    // "caption" both entries appear.
    void real_caption_property_replaces_the_entry() {
        const auto real = make_item(QStringLiteral("g"), {}, {{"Имя по библиотеке", "x", "Caption"}});
        auto entries = _collect_available_tags({real}, {real});
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].tag_definition, QStringLiteral("Caption"));
        QCOMPARE(entries[0].raw_name, QStringLiteral("Имя по библиотеке"));

        const auto lower = make_item(QStringLiteral("g"), {}, {{"Имя по библиотеке", "x", "caption"}});
        entries = _collect_available_tags({lower}, {lower});
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.last().tag, CAPTION_TAG);
        QVERIFY(entries.last().tag_definition.isEmpty());
    }

    void metadata_keys() {
        // Covers trimming, a missing or blank group, a missing name, a missing tag and a fully
        // null property. A blank group falls under NO_GROUP_TITLE, as a missing bar does.
        const auto a = make_item(QStringLiteral("a"), {},
                                 {{" Геометрия | Толщина стенки ", "1", "WallThickness"},
                                  {"Геометрия|Толщина стенки", "2", "WallThickness"},
                                  {"Толщина", "3", "T"},
                                  {" |Ширина", "4", "W info float"},
                                  {"Геометрия|", "5", "GT"},
                                  {"A|B|C", "6", ""},
                                  {std::nullopt, std::nullopt, std::nullopt}});
        // Gives the same group and name a second tag, so the sets below must gather both.
        const auto b = make_item(QStringLiteral("b"), {}, {{"Геометрия|Толщина стенки", "7", "Wall"}});
        const auto meta = _collect_parameter_metadata({a, b});
        QCOMPARE(meta.groups, (QSet<QString>{"Геометрия", NO_GROUP_TITLE, "A"}));
        // "Геометрия|" has no name and adds nothing here, although its group and tag are still
        // recorded.
        QCOMPARE(meta.all_names, (QSet<QString>{"Толщина стенки", "Толщина", "Ширина", "B|C"}));
        // Tags are kept as whole definitions: "W info float" is not cut down to "W", unlike the
        // tag field of the catalogue entries.
        QCOMPARE(meta.all_tags, (QSet<QString>{"WallThickness", "T", "W info float", "GT", "Wall"}));
        QCOMPARE(meta.group_to_names.value("Геометрия"), (QSet<QString>{"Толщина стенки"}));
        QCOMPARE(meta.group_to_names.value(NO_GROUP_TITLE), (QSet<QString>{"Толщина", "Ширина"}));
        QCOMPARE(meta.group_to_names.value("A"), (QSet<QString>{"B|C"}));
        // "GT" is listed under the group although its property has no name; it is missing from the
        // maps keyed by name.
        QCOMPARE(meta.group_to_tags.value("Геометрия"), (QSet<QString>{"WallThickness", "GT", "Wall"}));
        QCOMPARE(meta.group_param_to_tags.value("Геометрия").value("Толщина стенки"),
                 (QSet<QString>{"WallThickness", "Wall"}));
        // Both occurrences lie in one element and count as 2, so properties are counted here,
        // whereas the catalogue counts distinct element keys.
        QCOMPARE(meta.group_param_tag_counts.value("Геометрия").value("Толщина стенки").value("WallThickness"), 2);
        QCOMPARE(meta.group_param_tag_counts.value("Геометрия").value("Толщина стенки").value("Wall"), 1);
        QCOMPARE(meta.group_param_tag_counts.value(NO_GROUP_TITLE).value("Толщина").value("T"), 1);
        QVERIFY(!meta.group_param_to_tags.contains("A")); // B|C has no tag
        QVERIFY(!meta.group_param_to_tags.value("Геометрия").contains(QString()));
        QCOMPARE(meta.param_to_tags.value("Толщина стенки"), (QSet<QString>{"WallThickness", "Wall"}));
        QCOMPARE(meta.param_to_tags.value("Ширина"), (QSet<QString>{"W info float"}));

        // With no input the ungrouped title is still offered as a group, but no map gets a key for
        // it.
        const auto empty = _collect_parameter_metadata({});
        QCOMPARE(empty.groups, (QSet<QString>{NO_GROUP_TITLE}));
        QVERIFY(empty.all_names.isEmpty() && empty.all_tags.isEmpty() && empty.group_to_names.isEmpty() &&
                empty.group_to_tags.isEmpty() && empty.group_param_to_tags.isEmpty() &&
                empty.group_param_tag_counts.isEmpty() && empty.param_to_tags.isEmpty());
    }

    // A second Properties node in the same element is ignored by both collectors. For the
    // catalogue that leaves two entries, "T" and the caption; reading "Other|X" as well would make
    // three.
    void metadata_reads_first_properties_only() {
        const auto item = make_item(QStringLiteral("a"), {}, {{"G|N", "1", "T"}});
        auto second = item->sub(QStringLiteral("Properties"));
        auto p = second->sub(QStringLiteral("Property"));
        p->set(QStringLiteral("Name"), QStringLiteral("Other|X"));
        p->set(QStringLiteral("Tag"), QStringLiteral("Y"));
        const auto meta = _collect_parameter_metadata({item});
        QCOMPARE(meta.groups, (QSet<QString>{"G", NO_GROUP_TITLE}));
        QCOMPARE(_collect_available_tags({item}, {item}).size(), 2);
    }

    // "Zeta" is met before "Alpha" and must come after it, so entries are sorted within their
    // group. Ungrouped entries gather under "Разное", which is sorted among the other titles and
    // not put last.
    void tree_orders_groups_and_entries() {
        const auto item = make_item(QStringLiteral("a"), {},
                                    {{"b|Zeta", "", "z"},
                                     {"B|alpha", "", "a2"},
                                     {"b|Alpha", "", "a1"},
                                     {"Ёлка|x", "", "x"},
                                     {"Аист|y", "", "y"},
                                     {"Длина", "", "L"}});
        const auto entries = _collect_available_tags({item}, {item});
        // _norm order by code points: "b" groups stay apart in first-seen order; Cyrillic ё after а.
        QCOMPARE(tree_outline(entries, QString()),
                 (QStringList{"b:Alpha/a1,Zeta/z", "B:alpha/a2", "Аист:y/y",
                              "Разное:Длина/L,Имя по библиотеке/Caption", "Ёлка:x/x"}));
    }

    // The search text is trimmed and compared without regard to case against the joined parts of
    // an entry. A phrase may therefore cross the join between two parts, as "диаметр g" does.
    // Group titles remain only where an entry matches.
    void tree_search_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("outline");
        QTest::newRow("blank shows all") << "   " << QStringList{"G:Диаметр/D,Флаг/F", "Разное:Имя по библиотеке/Caption,Материал/M"};
        QTest::newRow("capitals find small") << "ДИАМ" << QStringList{"G:Диаметр/D"};
        // "Нет" does not occur in the property itself; it is a choice label that comes with the
        // bool editor.
        QTest::newRow("choice label") << "нет" << QStringList{"G:Флаг/F"};
        // The visible label is "Медь", so this row shows that stored values are searched as well
        // as labels.
        QTest::newRow("stored value") << "copper" << QStringList{"Разное:Материал/M"};
        QTest::newRow("across parts") << "диаметр g" << QStringList{"G:Диаметр/D"};
        QTest::newRow("kind label not searched") << "целое число" << QStringList{};
        QTest::newRow("no-group title only as own group") << "разное" << QStringList{};
        QTest::newRow("definition") << "info float" << QStringList{"G:Диаметр/D"};
    }
    void tree_search() {
        QFETCH(QString, search);
        QFETCH(QStringList, outline);
        // One property per editor kind: a float with a unit, a bool and a list with label and
        // value pairs. Together with the caption they give four entries.
        const auto item = make_item(QStringLiteral("a"), {},
                                    {{"G|Диаметр", "", "D info float|мм"},
                                     {"G|Флаг", "", "F info bool"},
                                     {"Материал", "", "M combo \"Сталь|steel|Медь|copper\""}});
        QCOMPARE(tree_outline(_collect_available_tags({item}, {item}), search), outline);
    }

    void labels_and_tooltips() {
        ComputedTagEntry e;
        e.tag = QStringLiteral("diameter");
        e.group = QStringLiteral("Размеры");
        e.raw_name = QStringLiteral("Размеры|Диаметр");
        e.display_name = QStringLiteral("Диаметр");
        e.tag_definition = QStringLiteral("diameter info float|мм");
        // The last argument marks the value as locked, which the tooltip states after the unit.
        e.editor_spec = KolmoValueEditorSpec(QStringLiteral("float"), {}, QStringLiteral("мм"), true);
        e.total_count = 10;
        e.remaining_count = 3;
        // The parts are the name, the tag in brackets, the editor kind with its unit, and
        // remaining over total, here 3 of 10.
        QCOMPARE(tag_entry_label(e), QStringLiteral("Диаметр  —  [diameter]  ·  число (мм)  (3/10)"));
        QCOMPARE(tag_entry_tooltip(e),
                 QStringLiteral("Группа: Размеры\nИмя: Размеры|Диаметр\nТег: diameter\nОписание типа: diameter info "
                                "float|мм\nРедактор KOLMO: float; единица: мм; в KOLMO значение заблокировано.\n"
                                "Доступен в текущем остатке: 3 из 10 элементов"));

        // With no editor and zero counts the label drops both of those parts. The tooltip leaves
        // out the empty group and raw name, and also the definition, which only repeats the tag;
        // its availability line stays even at 0 of 0.
        ComputedTagEntry bare;
        bare.tag = bare.display_name = bare.tag_definition = QStringLiteral("L");
        QCOMPARE(tag_entry_label(bare), QStringLiteral("L  —  [L]"));
        QCOMPARE(tag_entry_tooltip(bare), QStringLiteral("Тег: L\nДоступен в текущем остатке: 0 из 0 элементов"));

        // An empty definition differs from the tag, so its line is printed with nothing after the
        // colon, unlike in the case above.
        const auto caption = _collect_available_tags({}, {}).first();
        QCOMPARE(tag_entry_tooltip(caption),
                 QStringLiteral("Имя: Имя по библиотеке\nТег: Caption\nОписание типа: \n"
                                "Доступен в текущем остатке: 0 из 0 элементов"));

        // Copied from the bare entry, so the counts are still zero and only the editor kind and
        // its unit are added.
        ComputedTagEntry combo = bare;
        combo.editor_spec = KolmoValueEditorSpec(QStringLiteral("combo"), {{"a", "A"}}, QStringLiteral("шт"));
        QCOMPARE(tag_entry_label(combo), QStringLiteral("L  —  [L]  ·  список (шт)"));
        QCOMPARE(editor_kind_label(u"int"), QStringLiteral("целое число"));
        QCOMPARE(editor_kind_label(u"bool"), QStringLiteral("Да/Нет"));
        QCOMPARE(editor_kind_label(u"string"), QStringLiteral("текст"));
        // An unknown kind is returned as it is instead of becoming an empty label.
        QCOMPARE(editor_kind_label(u"other"), QStringLiteral("other"));
        QCOMPARE(choice_row_label(QStringLiteral("Да"), QStringLiteral("True")), QStringLiteral("↳ Да  (True)"));
        // Empty fields add no extra spaces: the three "l" are the filled text fields, and the two
        // "a" are the label and value of the choice, folded to lower case.
        QCOMPARE(tag_entry_haystack(combo), QStringLiteral("l l l a a"));
    }

    // Trimming and case folding apply to the comparison only; the result is the choice exactly as
    // listed, blanks included, so " Геометрия " comes back untrimmed. Blank or absent input gives
    // no value, even though the list contains an empty choice.
    void canonical_combo_value() {
        const QStringList choices{QStringLiteral(" Геометрия "), QStringLiteral("Разное"), QString()};
        QCOMPARE(_canonical_combo_value(QStringLiteral("  геометрия"), choices), std::optional<QString>(" Геометрия "));
        QCOMPARE(_canonical_combo_value(QStringLiteral("РАЗНОЕ"), choices), std::optional<QString>("Разное"));
        QCOMPARE(_canonical_combo_value(QStringLiteral("   "), choices), std::optional<QString>());
        QCOMPARE(_canonical_combo_value(std::nullopt, choices), std::optional<QString>());
        QCOMPARE(_canonical_combo_value(QStringLiteral("Нет"), choices), std::optional<QString>());
        // Lowercasing alone would leave "strasse" and "straße" different; full folding turns ß
        // into ss, so they match.
        QCOMPARE(_canonical_combo_value(QStringLiteral("STRASSE"), {QStringLiteral("Straße")}),
                 std::optional<QString>("Straße")); // full case folding
    }

    // The highest count wins and the folded text settles a tie. A count of -1 is a marker of this
    // table for a tag that is absent from the count map.
    void preferred_tag_data() {
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<QString>("expected");
        QTest::newRow("highest count") << QStringList{"Length", "Width", "Height"} << QList<int>{3, 3, 5} << "Height";
        QTest::newRow("tie by folded text") << QStringList{"beta", "Alpha"} << QList<int>{2, 2} << "Alpha";
        QTest::newRow("missing count is 0") << QStringList{"a", "b"} << QList<int>{-1, 1} << "b";
        QTest::newRow("all missing") << QStringList{"b", "A"} << QList<int>{-1, -1} << "A";
    }
    void preferred_tag() {
        QFETCH(QStringList, tags);
        QFETCH(QList<int>, counts);
        QHash<QString, int> by_tag;
        // Tags marked -1 are left out of the map, so the function meets a candidate without a
        // count and must treat it as 0.
        for (qsizetype i = 0; i < tags.size(); ++i)
            if (counts[i] >= 0)
                by_tag.insert(tags[i], counts[i]);
        // The candidates are passed as a QSet, which has no defined order, so a tie has to be
        // settled by the text itself.
        QTEST(_preferred_parameter_tag(by_tag, QSet<QString>(tags.begin(), tags.end())), "expected");
    }

    void suggestion_orders() {
        // Contains a trimmed twin (" B" and "B"), blanks to be dropped, and case pairs. After
        // refilling "Б" precedes "б" although "б" is met first, so entries with equal folded text
        // do not keep their input order. Ё (U+0401) sorts before А by code point, but its folded
        // form ё (U+0451) sorts after я.
        const QStringList items{"б", "a", "Б", " B", "B", "", "  ", "Ё", "А", "ё", "я"};
        // Set-up: code points, case-sensitive, trimmed twins kept.
        QCOMPARE(setup_combo_suggestions(items), (QStringList{"B", "B", "a", "Ё", "А", "Б", "б", "я", "ё"}));
        // Refill: twins merged, case-folded order.
        QCOMPARE(refill_combo_suggestions(items), (QStringList{"a", "B", "А", "Б", "б", "я", "Ё", "ё"}));
    }

    // No space is wanted after an opening bracket, a comma, an arithmetic sign or any of the
    // blanks listed. Other characters here ask for one, including "=", "%" and a quote.
    void fragment_space_rule_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("space");
        QTest::newRow("letter") << "c" << true;
        QTest::newRow("digit") << "5" << true;
        QTest::newRow("close bracket") << ")" << true;
        QTest::newRow("percent") << "%" << true;
        QTest::newRow("equals") << "=" << true;
        QTest::newRow("quote") << "'" << true;
        // The character serves both as the row name and as the data.
        for (const char* c : {"(", "[", ",", "+", "-", "*", "/"})
            QTest::newRow(c) << QString::fromLatin1(c) << false;
        QTest::newRow("space") << " " << false;
        QTest::newRow("tab") << "\t" << false;
        QTest::newRow("nbsp") << QString(QChar(0x00A0)) << false;
        // QTextDocument uses U+2029 between blocks, so counting it as blank means no space at the
        // start of a new line.
        QTest::newRow("paragraph separator") << QString(QChar(0x2029)) << false;
    }
    void fragment_space_rule() {
        QFETCH(QString, before);
        // Takes the first character, so each row must supply a non-empty string.
        QTEST(fragment_needs_space(before.at(0)), "space");
    }

    // The order is fixed as well as the content. The bare name is whatever stands before the first
    // bracket of the signature, so a changed argument text does not break the list of names.
    void function_catalogue() {
        QCOMPARE(FORMULA_FUNCTION_CATALOGUE.size(), 11);
        QStringList names;
        for (const auto& f : FORMULA_FUNCTION_CATALOGUE)
            names << f.signature.left(f.signature.indexOf(u'('));
        QCOMPARE(names, (QStringList{"round", "abs", "min", "max", "int", "float", "str", "ceil", "floor", "ifelse", "when"}));
        const auto& when = FORMULA_FUNCTION_CATALOGUE.last();
        QCOMPARE(when.signature, QStringLiteral("when(условие, значение)"));
        // The example holds a line break and an arrow, so the formula and its explanation are one
        // string; the text is compared exactly.
        QCOMPARE(when.example, QStringLiteral("when(%TextTag_NodeProfileSign% == 'Гидрант', 'Гидрант')\n  → Несовпавшие "
                                              "элементы попадут в ошибки и не будут применены как успешные"));
    }
};

// Runs with a core application object but no GUI, which is enough because the tree and label
// helpers return plain data and strings. The .moc include has to follow, as the Q_OBJECT class is
// defined in a source file.
QTEST_GUILESS_MAIN(TestComputedTagCatalogue)
#include "test_computed_tag_catalogue.moc"
