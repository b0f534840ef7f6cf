// The dialog's memoised queries answer exactly what the index answers for the same rows above,
// whichever conditions led to the same candidates first.
#include "dialogs/advanced_filter/advanced_filter_source.h"
#include "params/condition_eval.h"
#include "support/filter_library.h"
#include "support/item_builder.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace kolmo;
using namespace kolmo::test;

namespace {

using Conds = QList<FilterCondition>;

} // namespace

// Puts the same questions to FilterQueries and to the index functions directly and demands equal
// answers. The direct call supplies the expected elements, and these in turn feed the expected
// pairs and values, so every answer is checked against the same candidates.
class TestAdvancedFilterQueries : public QObject {
    Q_OBJECT

    QTemporaryDir tmp;
    // Read once before the tests and then only queried; the query object gets its parameters,
    // elements and lookups from here.
    IndexedLibrary lib;

private slots:
    // A failure here keeps the test functions from running, so they may rely on a loaded library.
    void initTestCase() {
        QVERIFY(write_filter_library(tmp.filePath("lib.xml")));
        lib = read_indexed_library(tmp.filePath("lib.xml"));
        QVERIFY(lib.body);
    }

    void answers_match_the_index_in_any_order_of_asking() {
        FilterQueries q(FilterSource{lib.params, lib.all_items, lib.guid_to_element, path_lookup(lib.guid_to_path)});
        const Conds white = {{"Прочее|Цвет", "equals", "белый", "", "any"}};
        const Conds black = {{"Прочее|Цвет", "equals", "чёрный", "", "any"}};
        const Conds has_colour = {{"Прочее|Цвет", "not_empty", "", "", "any"}};   // every element, like no row
        const Conds nothing = {{"Прочее|Цвет", "equals", "синий", "", "any"}};
        const QString length = QStringLiteral("Размеры|Длина");

        for (int round = 0; round < 2; ++round) {   // the second round is answered from memory
            // The empty list and has_colour select the same elements by different conditions, so
            // the second of them meets candidates that have been seen already.
            for (const Conds& above : {Conds{}, has_colour, white, black, nothing}) {
                // No rows above means no restriction, hence every element.
                const QList<xml::ElementPtr> expected =
                    above.isEmpty() ? lib.all_items
                                    : get_elements_matching_conditions(lib.params, lib.all_items, lib.guid_to_element,
                                                                       above, true);
                QCOMPARE(guids_of(q.candidates(above)), guids_of(expected));
                QCOMPARE(q.pairs(above), collect_params_with_tags_from_elements_fast(lib.params, expected));
                for (bool semantic : {false, true}) {
                    // Values are asked for both without a tag and, in semantic mode, for one tag;
                    // an answer remembered for one kind must not be given for the other.
                    const std::optional<QString> tag = semantic ? std::optional<QString>("SpFullName") : std::nullopt;
                    QCOMPARE(q.values(above, length, tag, semantic),
                             collect_values_for_param(lib.params, length, expected, tag, semantic));
                }
            }
        }
        // Fixed values back up the comparison, which would also hold if both sides were empty.
        QCOMPARE(q.values(black, length, std::nullopt, false), QStringList{"200"});
        QCOMPARE(q.values(white, length, std::nullopt, false), QStringList{"100"});
        QCOMPARE(q.all_values(length, std::nullopt, false), (QStringList{"100", "200"}));
    }
};

QTEST_MAIN(TestAdvancedFilterQueries)
#include "test_advanced_filter_queries.moc"
