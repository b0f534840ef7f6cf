// The report exclusions without widgets: splitting full names, the candidates of the three lists
// and one list's search, add and remove.
#include "app/constants.h"
#include "planning/report_exclusions.h"
#include "support/item_builder.h"

#include <QTest>

using namespace kolmo;
using kolmo::test::make_item;

namespace {
using Split = std::pair<QString, QString>;
}

class TestReportExclusions : public QObject {
    Q_OBJECT

private slots:
    void split_name_data() {
        QTest::addColumn<QString>("full");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("name");
        // The split is made at the first bar only; later bars belong to the name.
        QTest::newRow("two bars") << "Кабель|Сечение|мм" << "Кабель" << "Сечение|мм";
        QTest::newRow("no bar") << "Длина" << NO_GROUP_TITLE << "Длина";
        // A leading bar gives an empty group, which is not the same as having no bar, where
        // NO_GROUP_TITLE steps in.
        QTest::newRow("leading bar") << "|x" << "" << "x";
        QTest::newRow("trailing bar") << "g|" << "g" << "";
        QTest::newRow("spaces kept") << " g | x " << " g " << " x ";
    }
    void split_name() {
        QFETCH(QString, full);
        QFETCH(QString, group);
        QFETCH(QString, name);
        QCOMPARE(report_split_name(full), (Split{group, name}));
    }

    void candidates_come_from_the_whole_index() {
        ParamIndex index;
        index._build_indexes({make_item("1", "e", {{"Ячейка|Длина", "1", "L"}, {"Ёмкость|длина", "1", {}}, {"Abc|Длина", "", "M"},
                                                   {"Без группы", "x", {}}, {"|Пусто", "x", {}}, {"Кабель|Сечение|мм", "1", {}}}),
                              make_item("2", "f", {{"Ячейка|Ширина", "2", {}}})},
                             [] {});
        // The tags come from this argument, not from the items: no item carries "l", yet it is
        // listed. The empty tag is dropped, and L is listed once.
        const ExclusionCandidates c = exclusion_candidates(index, {"L", "", "M", "L", "l"});
        // Разное stands for names without a bar, and the empty group comes from "|Пусто". Ёмкость
        // ends up last because ё follows я by code point.
        QCOMPARE(c.groups, (QStringList{"", "Abc", "Кабель", "Разное", "Ячейка", "Ёмкость"}));
        QCOMPARE(c.params, (QStringList{"Без группы", "Длина", "длина", "Имя по библиотеке", "Пусто", "Сечение|мм", "Ширина"}));
        QCOMPARE(c.tags, (QStringList{"L", "l", "M"}));
    }

    void available_list_follows_search_and_set() {
        const QStringList all{"beta", "Alpha", "alpha", "gamma", " spaced "};
        QCOMPARE(exclusion_available(all, {}, ""), all);
        // The search is trimmed and ignores case, but the excluded set is matched exactly: "alpha"
        // is gone and "Alpha" remains.
        QCOMPARE(exclusion_available(all, {"alpha"}, "  ALP "), QStringList{"Alpha"});
        QCOMPARE(exclusion_available(all, {}, "MM"), QStringList{"gamma"});
        // The remaining texts keep the order and the spaces they were given with.
        QCOMPARE(exclusion_available(all, {"beta", "gamma"}, ""), (QStringList{"Alpha", "alpha", " spaced "}));
    }

    void excluded_list_is_in_lower_case_order() {
        QCOMPARE(exclusion_listed({"gamma", "beta", "Alpha", "not a candidate"}), (QStringList{"Alpha", "beta", "gamma", "not a candidate"}));
        // Equal lower-case forms are ordered by the original text, so B comes before b even when
        // given second.
        QCOMPARE(exclusion_listed({"b", "B"}), (QStringList{"B", "b"}));
    }

    void add_and_remove_take_trimmed_texts() {
        QSet<QString> set;
        // Blank texts are ignored after trimming, while Длина and длина are kept as two entries.
        exclusion_add(set, {" spaced ", "", "  ", "Длина", "длина"});
        QCOMPARE(set, (QSet<QString>{"spaced", "Длина", "длина"}));
        exclusion_remove(set, {"Длина", "absent", ""});
        QCOMPARE(set, (QSet<QString>{"spaced", "длина"}));
        // A text with surrounding spaces in the set cannot be removed through its listed form.
        set.insert(" x ");
        // The text is trimmed to "x" before the removal, and the set holds no such entry.
        exclusion_remove(set, {" x "});
        QVERIFY(set.contains(" x "));
        exclusion_add(set, {});
        QCOMPARE(set.size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestReportExclusions)
#include "test_report_exclusions.moc"
