// The group-by pairs of the report dialog without widgets: labels, display order and search, the
// add and merge-by-tag rules, the duplicate-tag colours and tooltips.
#include "planning/group_by_pairs.h"

#include <QTest>

using namespace kolmo;

namespace {

using Pairs = QList<ParamTagPair>;

// matching() returns positions in sorted(), not in the index order that all_pairs() keeps, so each
// one has to be looked up in sorted(). An empty search lists the whole catalogue.
QStringList listed_labels(const GroupByPairCatalogue& c, const QString& search) {
    QStringList out;
    for (const qsizetype i : c.matching(search))
        out << c.sorted()[i].label;
    return out;
}

// The number is padded to two digits so that text order and number order agree up to p99: p02
// comes before p10, while an unpadded p2 would come after it.
QStringList numbered(int n) {
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << QStringLiteral("G|p%1").arg(i, 2, 10, QLatin1Char('0'));
    return out;
}

} // namespace

// Qt Test runs the private slots as test functions and feeds a slot from the one named like it
// plus _data, once per row, so the two names must change together.
class TestGroupByPairs : public QObject {
    Q_OBJECT

private slots:
    void labels_data() {
        QTest::addColumn<QString>("param");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("label");
        QTest::newRow("tagged") << "Размеры|Длина" << "L" << "Размеры|Длина[[L]]";
        QTest::newRow("no tag") << "Размеры|Длина" << "" << "Размеры|Длина";
        QTest::newRow("no name") << "" << "L" << "[[L]]";
        // Nothing is escaped: a[[b]], then [[, the tag ]] and the closing ]] are simply joined. A
        // label can therefore not be split back reliably into name and tag.
        QTest::newRow("brackets copied") << "a[[b]]" << "]]" << "a[[b]][[]]]]";
    }
    void labels() {
        QFETCH(QString, param);
        QFETCH(QString, tag);
        QFETCH(QString, label);
        QCOMPARE(_pair_to_label(param, tag), label);
    }

    void display_order_is_lower_cased_code_points_and_stable() {
        // Ёж comes last because ё is U+0451, just past я at U+044F. Texts that are equal in lower
        // case keep their index order: a|y was given before A|y, the tag T before t, z|w before
        // Z|w.
        const GroupByPairCatalogue c({{"B|x", ""}, {"A|y", "T"}, {"Я|a", ""}, {"Ёж|a", ""}, {"a|y", ""}, {"A|y", ""},
                                      {"z|w", ""}, {"Z|w", ""}, {"A|y", "t"}});
        QCOMPARE(listed_labels(c, ""), (QStringList{"a|y", "A|y", "A|y[[T]]", "A|y[[t]]", "B|x", "z|w", "Z|w", "Я|a", "Ёж|a"}));
        QCOMPARE(c.all_pairs().first(), (ParamTagPair{"B|x", ""}));   // the index order is kept
    }

    void search_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("trimmed, any case, anywhere") << "  ДЛИНА \u00a0" << QStringList{"Размеры|Длина", "Размеры|Длина[[L]]", "Размеры|Ширина и длина"};
        // The search runs over the label, brackets included, so the closing brackets alone find
        // the tagged pairs.
        QTest::newRow("tagged pairs") << "]]" << QStringList{"Размеры|Длина[[L]]", "Размеры|Ширина[[l]]", "Размеры|Ширина[[M]]"};
        QTest::newRow("one tag in either case") << "[[l]]" << QStringList{"Размеры|Длина[[L]]", "Размеры|Ширина[[l]]"};
        // Trimming stops at the ends: the two spaces inside the search do not match the single one
        // in "Ширина и длина".
        QTest::newRow("inner spaces as typed") << "ширина  и" << QStringList{};
        // The order compares the name first and the tag second, not the finished label:
        // "Ширина[[M]]" stands before "Ширина и длина" although a space sorts before "[".
        QTest::newRow("white space only") << "   " << QStringList{"Размеры|Длина", "Размеры|Длина[[L]]", "Размеры|Ширина[[l]]",
                                                            "Размеры|Ширина[[M]]", "Размеры|Ширина и длина"};
    }
    void search() {
        QFETCH(QString, search);
        QFETCH(QStringList, listed);
        const GroupByPairCatalogue c({{"Размеры|Длина", "L"}, {"Размеры|Длина", ""}, {"Размеры|Ширина и длина", ""},
                                      {"Размеры|Ширина", "l"}, {"Размеры|Ширина", "M"}});
        QCOMPARE(listed_labels(c, search), listed);
    }

    void refusals_follow_the_merge_rule_data() {
        QTest::addColumn<bool>("merge");
        QTest::addColumn<Pairs>("refused");
        QTest::addColumn<Pairs>("accepted");
        QTest::newRow("merge off") << false << Pairs{{"A|x", "T"}, {"D|w", ""}} << Pairs{{"B|y", "T"}, {"C|z", "t"}, {"E|v", ""}, {"A|x", ""}};
        // With merging on, B|y is refused because A|x already holds the tag T. The tag t is
        // another tag, and an empty tag never collides, so E|v is accepted beside the untagged
        // D|w.
        QTest::newRow("merge on") << true << Pairs{{"A|x", "T"}, {"B|y", "T"}, {"D|w", ""}}
                                  << Pairs{{"C|z", "t"}, {"E|v", ""}, {"A|x", ""}};
    }
    void refusals_follow_the_merge_rule() {
        QFETCH(bool, merge);
        QFETCH(Pairs, refused);
        QFETCH(Pairs, accepted);
        const GroupBySelection selection(Pairs{{"A|x", "T"}, {"D|w", ""}});
        for (const ParamTagPair& p : refused)
            QVERIFY2(selection.refuses(p, merge), qPrintable(p.first));
        for (const ParamTagPair& p : accepted)
            QVERIFY2(!selection.refuses(p, merge), qPrintable(p.first));
        QVERIFY(!GroupBySelection().refuses({"A|x", "T"}, true));
    }

    void selected_group_by_keeps_the_topmost_pair_of_a_tag() {
        const Pairs rows{{"A|x", "T"}, {"B|y", "T"}, {"C|z", ""}, {"D|w", ""}, {"E|v", "t"}};
        QCOMPARE(_selected_group_by(rows, false), rows);
        // B|y drops out because A|x above it has the same tag; the remaining rows keep their
        // order, both untagged ones included.
        QCOMPARE(_selected_group_by(rows, true), (Pairs{{"A|x", "T"}, {"C|z", ""}, {"D|w", ""}, {"E|v", "t"}}));
        QCOMPARE(_selected_group_by({}, true), Pairs{});
    }

    void add_all_equals_adding_one_by_one_data() {
        QTest::addColumn<bool>("merge");
        QTest::addColumn<Pairs>("added");
        QTest::newRow("merge on") << true << Pairs{{"A|a", "T"}, {"B|b", ""}, {"D|d", "t"}, {"A|a", ""}};
        QTest::newRow("merge off") << false << Pairs{{"A|a", "T"}, {"B|b", ""}, {"C|c", "T"}, {"D|d", "t"}, {"A|a", ""}, {"E|e", "U"}};
    }
    void add_all_equals_adding_one_by_one() {
        QFETCH(bool, merge);
        QFETCH(Pairs, added);
        // With merging on, C|c is skipped because A|a took T earlier in the same run, and E|e
        // because G|g in the rows already holds U. With merging off only F|f is skipped, being an
        // exact repeat of a row.
        const Pairs listed{{"A|a", "T"}, {"B|b", ""}, {"C|c", "T"}, {"D|d", "t"}, {"A|a", ""}, {"E|e", "U"}, {"F|f", ""}};
        const Pairs rows{{"F|f", ""}, {"G|g", "U"}};
        QCOMPARE(pairs_added_by_add_all(listed, rows, merge), added);
        // Adding them one by one, each add re-reading the list, ends the same.
        Pairs one_by_one = rows;
        for (const ParamTagPair& p : listed)
            if (!GroupBySelection(one_by_one).refuses(p, merge))
                one_by_one << p;
        QCOMPARE(rows + added, one_by_one);
    }

    void tag_map_keeps_exact_tags() {
        const GroupByPairCatalogue c({{"A|x", "L"}, {"B|y", "L"}, {"A|x", "M"}, {"C|z", "l"}, {"D|w", ""}, {"E|v", " L"}});
        QCOMPARE(c.tag_to_params().value("L"), (QStringList{"A|x", "B|y"}));
        QCOMPARE(c.tag_to_params().value("M"), QStringList{"A|x"});
        // Tags are neither trimmed nor lower-cased, so "L", "l" and " L" are three tags, listed in
        // the order they are first met. A tag counts as duplicate once two parameters share it,
        // which leaves only "L" here.
        QCOMPARE(c.tags(), (QStringList{"L", "M", "l", " L"}));
        QVERIFY(!c.tag_to_params().contains(""));
        QVERIFY(c.is_duplicate_tag("L"));
        QVERIFY(!c.is_duplicate_tag("l"));
        QVERIFY(!c.is_duplicate_tag("M"));
        QVERIFY(!c.is_duplicate_tag(""));
        QVERIFY(!c.is_duplicate_tag("unknown"));
    }

    // A tag gets the next colour when it is first asked for and keeps it afterwards. Asking for t3
    // again returns its fourth colour and leaves the count at 10, and an empty tag gets no colour
    // and uses up no place.
    void colours_come_from_the_palette_in_order() {
        GroupByPairCatalogue c({});
        QStringList got;
        for (int i = 0; i < 10; ++i)
            got << c.dup_tag_color(QStringLiteral("t%1").arg(i));
        // This pins the palette to eight colours; the ninth and tenth tags must still get one.
        QCOMPARE(got.mid(0, 8), DUP_TAG_PALETTE);
        QCOMPARE(got[8], QStringLiteral("#cc0000"));
        QCOMPARE(got[9], QStringLiteral("#0066cc"));
        QCOMPARE(c.dup_tag_color("t3"), QStringLiteral("#8a2be2"));
        QCOMPARE(c.colored_tags(), 10);
        QCOMPARE(c.dup_tag_color(""), QString());
        QCOMPARE(c.colored_tags(), 10);
    }

    void tooltip_names_at_most_twenty_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<bool>("ellipsis");
        QTest::newRow("two") << 2 << false;
        QTest::newRow("twenty") << 20 << false;
        // Twenty-one names show the first twenty and a last line with the ellipsis; exactly twenty
        // show no ellipsis.
        QTest::newRow("twenty-one") << 21 << true;
    }
    void tooltip_names_at_most_twenty() {
        QFETCH(int, n);
        QFETCH(bool, ellipsis);
        Pairs pairs;
        QStringList names = numbered(n);
        // The names go in backwards, so the expected order can only come from sorting, and the
        // sorting must precede the cut: of 21 names the one left out is G|p20, which was given
        // first.
        std::reverse(names.begin(), names.end());
        for (const QString& name : names)
            pairs << ParamTagPair{name, "T"};
        const GroupByPairCatalogue c(pairs);
        const QStringList shown = numbered(std::min(n, 20));
        QCOMPARE(c.duplicate_tag_tooltip("T"), QStringLiteral("Одинаковый Tag используется у нескольких параметров:\n") +
                                                   shown.join('\n') + (ellipsis ? QStringLiteral("\n…") : QString()));
    }

    void tooltip_orders_names_by_lower_case() {
        const GroupByPairCatalogue c({{"Яблоко|a", "T"}, {"beta|b", "T"}, {"Alpha|c", "T"}});
        QCOMPARE(c.duplicate_tag_tooltip("T"),
                 QStringLiteral("Одинаковый Tag используется у нескольких параметров:\nAlpha|c\nbeta|b\nЯблоко|a"));
    }
};

QTEST_GUILESS_MAIN(TestGroupByPairs)
#include "test_group_by_pairs.moc"
