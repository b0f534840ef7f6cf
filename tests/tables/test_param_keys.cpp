/*
 * Checks that a parameter, identified by group, name and optional tag, keeps its identity across
 * the forms it takes: XML property name, template column header, normalised key and report key.
 * Items are built in memory and turned into keys, then the header form is parsed and used to look
 * the property up again. Three rules run through the tests: the group Разное stands in for a
 * missing or empty one, the first bar parts group from name, and a tag sits in double square
 * brackets at the very end.
 */
#include "support/item_builder.h"
#include "tables/param_keys.h"
#include "tables/param_template.h"

#include <QTest>

using namespace kolmo;
using namespace kolmo::tables;
using namespace kolmo::test;

class TestParamKeys : public QObject {
    Q_OBJECT
private slots:
    void key_forms_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("normalised");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("report");
        QTest::newRow("group") << "Размеры|Длина" << "L" << "Размеры|Длина[[L]]" << "Размеры|Длина[[L]]" << "Размеры|Длина[[L]]";
        QTest::newRow("bare") << "Длина" << "L" << "Разное|Длина[[L]]" << "Разное|Длина[[L]]" << "Длина[[L]]";
        QTest::newRow("Разное") << "Разное|Длина" << "L" << "Разное|Длина[[L]]" << "Разное|Длина[[L]]" << "Длина[[L]]";
        // The one row whose header and normalised key differ: the header keeps the empty group as
        // "|Длина", while normalising fills in Разное.
        QTest::newRow("empty group") << "|Длина" << "" << "Разное|Длина" << "|Длина" << "Длина";
        QTest::newRow("bar in parameter") << "Размеры|Труба|Ду" << "D" << "Размеры|Труба|Ду[[D]]" << "Размеры|Труба|Ду[[D]]" << "Размеры|Труба|Ду[[D]]";
        QTest::newRow("editor description") << "Д" << "D info float|мм|false" << "Разное|Д[[D info float|мм|false]]"
                                            << "Разное|Д[[D info float|мм|false]]" << "Д[[D info float|мм|false]]";
    }
    void key_forms() {
        QFETCH(QString, name);
        QFETCH(QString, tag);
        QFETCH(QString, normalised);
        QFETCH(QString, header);
        QFETCH(QString, report);
        // An empty tag column becomes nullopt, so the property is built with no tag rather than
        // with an empty one.
        auto item = make_item(QStringLiteral("g"), {}, {{name, QStringLiteral("v"), tag.isEmpty() ? std::nullopt : std::optional(tag)}});
        const xml::Element& prop = *properties_of(item).first();
        QCOMPARE(key_from_xml(prop), normalised);
        QCOMPARE(template_param_key(prop), header);
        // The header the export writes reads back to the same normalised key and report key.
        const HeaderParts parts = parse_header(header);
        QCOMPARE(normalised_key(parts), normalised);
        QCOMPARE(_mk_param_key_for_report(parts.group, parts.param, parts.tag), report);
        // ... and finds the very property it was written for.
        QCOMPARE(find_prop(item->find(u"Properties"), parts.group, parts.param, parts.tag), properties_of(item).first());
    }

    void parse_header_examples_data() {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("param");
        QTest::addColumn<QString>("tag");
        QTest::newRow("full") << "Размеры|Длина[[L]]" << "Размеры" << "Длина" << "L";
        QTest::newRow("bare") << "Длина" << "Разное" << "Длина" << "";
        QTest::newRow("empty group") << "|Длина[[L]]" << "Разное" << "Длина" << "L";
        QTest::newRow("empty tag") << "Размеры|Длина[[]]" << "Размеры" << "Длина" << "";
        QTest::newRow("bars in tag") << "Размеры|Длина[[D info float|мм|false]]" << "Размеры" << "Длина" << "D info float|мм|false";
        // The tag has to come off before the group is split: cutting this header at its first bar
        // would give the group "Длина[[a".
        QTest::newRow("bar only in tag") << "Длина[[a|b]]" << "Разное" << "Длина" << "a|b";
        QTest::newRow("space before brackets") << "Размеры|Длина [[L]]" << "Размеры" << "Длина " << "L";
        // The tag must end the header, so one trailing space turns the brackets into part of the
        // name and leaves the tag empty.
        QTest::newRow("space after brackets") << "Размеры|Длина[[L]] " << "Размеры" << "Длина[[L]] " << "";
        QTest::newRow("unclosed") << "Размеры|Длина[[L" << "Размеры" << "Длина[[L" << "";
        // The first [[ opens the tag and the final ]] closes it, so "x[[y" here and "x]]y" in the
        // next row stay whole.
        QTest::newRow("second opening in tag") << "A|B[[x[[y]]" << "A" << "B" << "x[[y";
        QTest::newRow("closing inside tag") << "A|B[[x]]y]]" << "A" << "B" << "x]]y";
        QTest::newRow("tag only") << "[[L]]" << "Разное" << "" << "L";
        QTest::newRow("empty") << "" << "Разное" << "" << "";
    }
    void parse_header_examples() {
        QFETCH(QString, header);
        QFETCH(QString, group);
        QFETCH(QString, param);
        QFETCH(QString, tag);
        // The extra parentheses keep the preprocessor from splitting the braced initialiser at its
        // commas into further macro arguments.
        QCOMPARE(parse_header(header), (HeaderParts{group, param, tag}));
    }

    void split_and_new_names() {
        QCOMPARE(split_name(QString()), std::pair(QStringLiteral("Разное"), QString()));
        QCOMPARE(split_name(QStringLiteral("|Длина")), std::pair(QStringLiteral("Разное"), QStringLiteral("Длина")));
        // The default group is dropped on the way back to an XML name, so "Разное|Длина" and
        // "Длина" both end up as "Длина".
        QCOMPARE(xml_name_from_group_param(QStringLiteral("Разное"), QStringLiteral("Длина")), QStringLiteral("Длина"));
        QCOMPARE(xml_name_from_group_param(QStringLiteral("Размеры"), QStringLiteral("Длина")), QStringLiteral("Размеры|Длина"));
        QCOMPARE(_mk_param_key_for_report(QString(), QStringLiteral("Длина"), QString()), QStringLiteral("Длина"));
    }

    // The last two properties spell the default group differently, one with "Разное|" and one with
    // no group, yet both must be found under Разное. They also differ in having no tag and an
    // empty tag, and a search with an empty tag has to match either.
    void find_prop_matches_whole_tags_and_every_name_of_the_default_group() {
        auto item = make_item(QStringLiteral("g"), {},
                              {{QStringLiteral("Размеры|Длина"), QStringLiteral("1"), QStringLiteral("L info float|мм|true")},
                               {QStringLiteral("Размеры|Длина"), QStringLiteral("2"), QStringLiteral("l")},
                               {QStringLiteral("Разное|Ширина"), QStringLiteral("3"), {}},
                               {QStringLiteral("Высота"), QStringLiteral("4"), QString()}});
        const auto props = item->find(u"Properties");
        const auto all = properties_of(item);
        // No match is expected: "L" is merely the first word of the first tag, and the second tag
        // "l" differs in case.
        QCOMPARE(find_prop(props, QStringLiteral("Размеры"), QStringLiteral("Длина"), QStringLiteral("L")), nullptr);
        QCOMPARE(find_prop(props, QStringLiteral("Размеры"), QStringLiteral("Длина"), QStringLiteral("l")), all[1]);
        QCOMPARE(find_prop(props, QStringLiteral("Разное"), QStringLiteral("Ширина"), QString()), all[2]);
        QCOMPARE(find_prop(props, QStringLiteral("Разное"), QStringLiteral("Высота"), QString()), all[3]);
        // Ширина exists, but under Разное, so a search in another group must not fall back to it.
        QCOMPARE(find_prop(props, QStringLiteral("Размеры"), QStringLiteral("Ширина"), QString()), nullptr);
        // An item without a Properties container gives a null here, which must mean "not found"
        // and not a crash.
        QCOMPARE(find_prop(nullptr, QStringLiteral("Разное"), QStringLiteral("Высота"), QString()), nullptr);
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_GUILESS_MAIN(TestParamKeys)
#include "test_param_keys.moc"
