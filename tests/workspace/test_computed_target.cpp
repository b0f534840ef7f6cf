// The target of a computed parameter and the bookkeeping of its cycle: target key and stored name,
// the filled-value test by name, result validation, the source signature, re-resolution of held
// elements and their removal once applied.
#include "app/constants.h"
#include "workspace/computed_target.h"
#include "support/item_builder.h"
#include "support/recording_progress.h"

#include <QTest>

using namespace kolmo;
using kolmo::test::make_item;

namespace {

// Passes the texts on untrimmed, so that the tests see the trimming done by the code under test.
// The formula and the caption flag keep their defaults until a test sets them.
ComputedParameterInfo param(const QString& group, const QString& name, const QString& tag = QString(),
                            bool only_empty = false) {
    ComputedParameterInfo info;
    info.group = group;
    info.name = name;
    info.tag = tag;
    info.only_empty_values = only_empty;
    return info;
}

} // namespace

class TestComputedTarget : public QObject {
    Q_OBJECT
private slots:
    void target_property_name_data() {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // This title stands for having no group, so it gives a bare name without a prefix, as an
        // empty or blank group does.
        QTest::newRow("no-group title") << NO_GROUP_TITLE << "Толщина" << "Толщина";
        QTest::newRow("empty group") << "" << "Толщина" << "Толщина";
        QTest::newRow("blank group") << "   " << "Толщина" << "Толщина";
        // Group and name are trimmed separately before they are joined with "|"; trimming the
        // joined text would leave the spaces around the bar.
        QTest::newRow("group trimmed") << " Геометрия " << " Толщина " << "Геометрия|Толщина";
        // The comparison with the no-group title minds case, so this spelling is a group like
        // others and keeps its prefix.
        QTest::newRow("other case is its own group") << "разное" << "Толщина" << "разное|Толщина";
        // A group without a name still gives a text that is not empty, so an empty result can't be
        // used to detect a missing name; it comes out empty when both are absent, as in the next
        // row.
        QTest::newRow("empty name") << "Геометрия" << "" << "Геометрия|";
        QTest::newRow("nothing") << NO_GROUP_TITLE << "" << "";
    }
    void target_property_name() {
        QFETCH(QString, group);
        QFETCH(QString, name);
        QTEST(_target_parameter_xml_name(param(group, name)), "expected");
    }

    // For a parameter the key holds the trimmed group, name and tag and the only-empty flag, and a
    // difference in one of them, even in the case of the name, makes another target.
    void target_keys() {
        const auto key = _target_parameter_key(param("Г", "Имя", "T", true));
        QVERIFY(key == _target_parameter_key(param(" Г ", " Имя", "T ", true)));
        QVERIFY(!(key == _target_parameter_key(param("Г", "Имя", "T", false))));
        QVERIFY(!(key == _target_parameter_key(param("Г", "Имя", "T2", true))));
        QVERIFY(!(key == _target_parameter_key(param("Г", "имя", "T", true))));
        auto caption = param("Г", "Имя", "T", true);
        caption.apply_to_caption = true;
        auto other_caption = param("X", "Y");
        other_caption.apply_to_caption = true;
        other_caption.formula = QStringLiteral("1");
        // In caption mode an element has one caption to write, so name, tag, flag and formula drop
        // out and two caption targets are equal whatever else they hold.
        QVERIFY(_target_parameter_key(caption) == _target_parameter_key(other_caption));
        QVERIFY(!(_target_parameter_key(caption) == key));
        // Both spellings of "no group" lead to the same stored name and so must give the same key.
        QVERIFY(_target_parameter_key(param("", "Имя")) == _target_parameter_key(param(NO_GROUP_TITLE, "Имя")));
    }

    void filled_by_name_not_by_tag_data() {
        QTest::addColumn<QString>("props"); // name=value;tag, separated by "/"
        QTest::addColumn<bool>("filled");
        // The stored name has spaces around it and still matches: it is trimmed before the
        // comparison.
        QTest::newRow("value") << " Г|Толщина =5;T" << true;
        // A no-break space between ordinary ones counts as blank too.
        QTest::newRow("blank value") << "Г|Толщина= \u00a0 ;T" << false;
        // The search ends at the first property of that name; its blank value decides, and the 5
        // in the second is not looked at.
        QTest::newRow("first match decides") << "Г|Толщина=;T/Г|Толщина=5;T" << false;
        // Holding the target's tag under another name does not make the target filled; that case
        // belongs to the tag conflict check.
        QTest::newRow("tag under another name") << "Г|Другое=5;T" << false;
        QTest::newRow("no properties") << "" << false;
    }
    void filled_by_name_not_by_tag() {
        QFETCH(QString, props);
        QList<test::PropFields> fields;
        // Takes a row apart: "Г|Толщина=5;T" gives the name before "=", the value 5 up to ";" and
        // the tag T after it. These separators can't be used inside the test texts themselves.
        for (const QString& p : props.split(u'/', Qt::SkipEmptyParts)) {
            const QString name = p.section(u'=', 0, 0);
            const QString value = p.section(u'=', 1).section(u';', 0, 0);
            fields.append({name, value, p.section(u';', 1)});
        }
        // The row without properties uses a bare element, so the check also meets an item with no
        // properties node at all.
        const auto item = props.isEmpty() ? xml::Element::create(QStringLiteral("Item"))
                                          : make_item(QStringLiteral("g"), {}, fields);
        const auto info = param("Г", "Толщина", "T");
        QTEST(_has_filled_target_value(item, info), "filled");
        auto caption = info;
        caption.apply_to_caption = true;
        // Holds in the "value" row as well, where the same element counts as filled for a
        // parameter.
        QVERIFY(!_has_filled_target_value(item, caption));
        // With no group and no name there is no target to look for, so nothing counts as filled.
        QVERIFY(!_has_filled_target_value(item, param(NO_GROUP_TITLE, "")));
    }

    void validation_data() {
        // A column of its own, because an empty result and no result are different cases: the
        // first is valid for a parameter, the second is an error.
        QTest::addColumn<bool>("has_result");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("caption");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("message");
        QTest::newRow("no result") << false << "" << "" << false << false << "Формула не вернула результат";
        // The error's own text wins over the stock message of the row above.
        QTest::newRow("no result, error") << false << "" << "сбой" << true << false << "сбой";
        QTest::newRow("empty parameter") << true << "" << "" << false << true << "";
        QTest::newRow("blank caption") << true << "  " << "" << true << false << "Результат для имени элемента пустой";
        QTest::newRow("caption ends in point") << true << "Труба." << "" << true << false
                                               << "Имя не может оканчиваться точкой (.)";
        // The spaces are ignored when judging a caption, so they neither make it invalid nor hide
        // what it ends in.
        QTest::newRow("caption trimmed") << true << "  Труба  " << "" << true << true << "";
    }
    void validation() {
        QFETCH(bool, has_result);
        QFETCH(QString, result);
        QFETCH(QString, error);
        QFETCH(bool, caption);
        const auto [valid, message] =
            _validate_test_result(has_result ? std::optional<QString>(result) : std::nullopt, error, caption);
        QTEST(valid, "valid");
        QTEST(message, "message");
    }

    void source_signature() {
        const auto a = make_item(QStringLiteral("a"), {}, {{"Г|X", "1", "T"}});
        const auto b = make_item(std::nullopt, {}, {{"Y", "2", std::nullopt}});
        const auto first = _parameter_sources_signature({a, b}, {a, b});
        QCOMPARE(first.structure.size(), 2);
        // An element without a Guid is told apart by its id, with a prefix that marks the kind of
        // key.
        QCOMPARE(first.structure[1].first, QStringLiteral("id:%1").arg(b->id()));
        // A missing tag enters the signature as an empty text.
        QCOMPARE(first.structure[1].second, (QList<QPair<QString, QString>>{{"Y", ""}}));

        test::properties_of(a).first()->set(QStringLiteral("Value"), QStringLiteral("99"));
        QVERIFY(_parameter_sources_signature({a, b}, {a, b}) == first); // values are not part of it
        // The order of the second list counts, and so does its content, as the next check shows.
        QVERIFY(!(_parameter_sources_signature({a, b}, {b, a}) == first));
        QVERIFY(!(_parameter_sources_signature({a, b}, {a}) == first));
        // One space after the tag changes the signature: unlike in the target key, tags are
        // compared here as they are stored.
        test::properties_of(a).first()->set(QStringLiteral("Tag"), QStringLiteral("T "));
        QVERIFY(!(_parameter_sources_signature({a, b}, {a, b}) == first));

        // No properties node and an empty one must look the same, or merely adding the node would
        // pass for a change of the sources.
        const auto bare = xml::Element::create(QStringLiteral("Item"));
        bare->set(QStringLiteral("Guid"), QStringLiteral("z"));
        const auto with_empty = _parameter_sources_signature({bare}, {});
        bare->sub(QStringLiteral("Properties"));
        QVERIFY(_parameter_sources_signature({bare}, {}) == with_empty);
    }

    // One row of each outcome: 2 + 0.25 succeeds, "x" is an error with a message, and the third is
    // skipped because its target already holds 5 and only empty values are asked for.
    void formula_test_rows_and_checkpoints() {
        QList<xml::ElementPtr> elements{make_item(QStringLiteral("a"), {}, {{"Г|Д", "2", "L"}}),
                                        make_item(QStringLiteral("b"), {}, {{"Г|Д", "x", "L"}}),
                                        make_item(QStringLiteral("c"), {}, {{"Г|Д", "3", "L"}, {"Г|Ш", "5", "W"}})};
        auto info = param("Г", "Ш", "W", true);
        auto rows = formula_test_rows(QStringLiteral("%ElementTag_L% + 0.25"), info, elements, nullptr);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].status, QStringLiteral("success"));
        // The test shows the result with its decimal point; the comma comes in when a value is
        // written to the library.
        QCOMPARE(rows[0].result, QStringLiteral("2.25"));
        QCOMPARE(rows[1].status, QStringLiteral("error"));
        QVERIFY(!rows[1].message.isEmpty());
        QCOMPARE(rows[2].status, QStringLiteral("skipped"));
        info.apply_to_caption = true; // a caption is never filled
        rows = formula_test_rows(QStringLiteral("'ok'"), info, elements, nullptr);
        QCOMPARE(rows[2].status, QStringLiteral("success"));

        // A stop noticed at a checkpoint: 250 elements, the cancel seen at 30.
        QList<xml::ElementPtr> many;
        // The same element will do 250 times over, since rows and checkpoints go by position in
        // the list.
        for (int i = 0; i < 250; ++i)
            many << elements[0];
        kolmo::test::RecordingProgress progress;
        progress.stop = [](const kolmo::test::RecordingProgress& p) { return p.last_done() >= 30; };
        // The clock stands still, so a busy machine's pauses add no looks.
        rows = formula_test_rows(QStringLiteral("1"), info, many, &progress, CheckpointPace([] { return qint64(0); }));
        // The look at 30 comes before the element at index 30, so rows 0 to 29 are finished, and a
        // stop hands them back instead of dropping them.
        QCOMPARE(rows.size(), 30);
        QCOMPARE(progress.dones(), (QList<qsizetype>{0, 10, 20, 30}));
    }

    void removal_by_guid_or_identity() {
        const auto a = make_item(QStringLiteral("g1"), {});
        const auto a_again = make_item(QStringLiteral("g1"), {});
        const auto b = make_item(std::nullopt, {});
        const auto c = make_item(std::nullopt, {});
        const auto d = make_item(QStringLiteral("g4"), {});
        // a_again goes because its Guid equals that of a, though it is another object; b goes as
        // the very same object. c stays: two missing Guids are not a match. The rest keep their
        // order.
        QCOMPARE(without_applied({a_again, b, c, d}, {a, b}), (QList<xml::ElementPtr>{c, d}));
    }
};

QTEST_GUILESS_MAIN(TestComputedTarget)
#include "test_computed_target.moc"
