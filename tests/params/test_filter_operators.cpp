// The operator vocabulary of the advanced filter and the text normalisation its searches use.
#include "app/filter_condition.h"
#include "app/text.h"
#include "params/filter_operators.h"

#include <QTest>

using namespace kolmo;

// The functions tested here keep no state between calls and the class has no members, so the tests
// can run in any order or alone.
class TestFilterOperators : public QObject {
    Q_OBJECT

private slots:
    void table_order_and_both_maps() {
        // Code and label belong together by position, and the order is part of what is tested. A
        // new operator has to go into both lists at the same place.
        const QStringList codes = {"equals", "not_equals", "contains", "not_contains",
                                   "empty", "not_empty", "param_exists", "param_missing"};
        const QStringList labels = {"равно", "не равно", "содержит", "не содержит",
                                    "пустое", "не пустое", "атрибут существует", "атрибут отсутствует"};
        QCOMPARE(filter_operator_labels(), labels);
        for (qsizetype i = 0; i < codes.size(); ++i) {
            // Checked in both directions, so two operators sharing a label or a code would show up
            // here.
            QCOMPARE(operator_code_for_label(labels[i]), codes[i]);
            QCOMPARE(operator_label_for_code(codes[i]), labels[i]);
        }
        // The slices depend on the order above: the last four operators take no value, and the
        // last two of those ask about existence. An operator inserted before them shifts both
        // numbers.
        QCOMPARE(value_free_operator_codes(), codes.mid(4));
        QCOMPARE(value_free_operator_labels(), labels.mid(4));
        QCOMPARE(existence_operator_labels(), labels.mid(6));
        QCOMPARE(text_operator_codes(), (QStringList{"contains", "not_contains"}));
    }

    void unknown_labels_read_as_equals_data() {
        QTest::addColumn<QString>("label");
        QTest::newRow("empty") << QString();
        QTest::newRow("other letter case") << QStringLiteral("Равно");
        QTest::newRow("a code, not a label") << QStringLiteral("contains");
        QTest::newRow("padded") << QStringLiteral(" пустое");
    }
    // Labels are matched as they stand, without trimming or ignoring case, and anything unknown
    // falls back to "equals". The code "contains" is no label, so it too becomes "equals". The two
    // predicates must not treat such a label as one that needs no value.
    void unknown_labels_read_as_equals() {
        QFETCH(QString, label);
        QCOMPARE(operator_code_for_label(label), QStringLiteral("equals"));
        QVERIFY(!is_value_free_operator_label(label));
        QVERIFY(!is_existence_operator_label(label));
    }

    // There is no fallback in this direction: an unknown code gives an empty label instead of the
    // one for "equals".
    void unknown_code_has_no_label() {
        QCOMPARE(operator_label_for_code(QStringLiteral("greater")), QString());
        QVERIFY(!is_value_free_operator_code(QStringLiteral("greater")));
    }

    // Known modes are kept and others become "exact". The comparison is case-sensitive, so "ANY"
    // is not taken for "any".
    void condition_record_keeps_fields_and_checks_mode_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("stored");
        QTest::newRow("any") << "any" << "any";
        QTest::newRow("base") << "base" << "base";
        QTest::newRow("capitals") << "ANY" << "exact";
        QTest::newRow("empty") << "" << "exact";
    }
    void condition_record_keeps_fields_and_checks_mode() {
        QFETCH(QString, mode);
        QFETCH(QString, stored);
        // The padded texts and a label in place of a code show that the record neither trims nor
        // translates these four fields. The mode is the one that is checked.
        const FilterCondition c(QStringLiteral(" P "), QStringLiteral("пустое"), QStringLiteral(" v "),
                                QStringLiteral("T "), mode);
        QCOMPARE(c.param, QStringLiteral(" P "));
        QCOMPARE(c.op, QStringLiteral("пустое"));
        QCOMPARE(c.value, QStringLiteral(" v "));
        QCOMPARE(c.tag, QStringLiteral("T "));
        QCOMPARE(c.tag_match_mode, stored);
    }

    // The searches and comparisons all normalise through _norm: lower case, not case folding.
    void norm_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        // A capital sigma at the end of a word becomes the final form, so lowering letter by
        // letter would fail here.
        QTest::newRow("final sigma") << QStringLiteral("ΟΔΟΣ") << QStringLiteral("οδος");
        // The first sigma starts a word and the last stands alone, so both take the ordinary form;
        // the one that closes the word takes the final form.
        QTest::newRow("sigma inside and alone") << QStringLiteral("ΣΑΣ Σ") << QStringLiteral("σας σ");
        QTest::newRow("sigma before apostrophe") << QStringLiteral("ΟΔΟΣ'") << QStringLiteral("οδος'");
        // One character turns into two, so the result can be longer than the input.
        QTest::newRow("dotted capital I") << QStringLiteral("\u0130") << QStringLiteral("i\u0307");
        // Case folding would give "ss" here. With lower case, "STRASSE" and "Straße" stay
        // different texts and do not find each other.
        QTest::newRow("capital sharp s") << QStringLiteral("\u1E9E") << QStringLiteral("\u00DF");
        QTest::newRow("sharp s is not SS") << QStringLiteral("STRASSE") << QStringLiteral("strasse");
        QTest::newRow("sharp s kept") << QStringLiteral("Straße") << QStringLiteral("straße");
        QTest::newRow("unit separator is space") << QStringLiteral("a\u001Fb") << QStringLiteral("a b");
        QTest::newRow("ideographic space") << QStringLiteral("a\u3000b") << QStringLiteral("a b");
        // Zero-width space and BOM do not count as white space: they are neither removed nor
        // turned into a space.
        QTest::newRow("zero-width space stays") << QStringLiteral("a\u200Bb") << QStringLiteral("a\u200Bb");
        QTest::newRow("BOM stays") << QStringLiteral("a\uFEFFb") << QStringLiteral("a\uFEFFb");
        // Ends are trimmed and each inner run, whatever mix of white space it holds, shrinks to
        // one space.
        QTest::newRow("mixed runs")
            << QStringLiteral("  Длина\u00A0\u00A0 детали\tмм \n") << QStringLiteral("длина детали мм");
        // This is what makes a value of nothing but white space the same as an empty one after
        // normalisation.
        QTest::newRow("white space only") << QStringLiteral(" \t\r\n\u00A0") << QString();
        QTest::newRow("yo stays") << QStringLiteral("ЁЖ") << QStringLiteral("ёж");
    }
    void norm() {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(_norm(in), out);
    }
};

// String functions need no application object, so none is created.
QTEST_APPLESS_MAIN(TestFilterOperators)
#include "test_filter_operators.moc"
