/*
 * Checks text normalising, case folding, number formatting and parsing, and the defaults of a
 * filter condition, mostly by comparing fixed inputs with exact results. The normaliser is tested
 * twice: against literal texts, and against the composition of lower() and collapse_ws() that
 * defines it. The tests share no state, so they can run in any order.
 */
#include "app/filter_condition.h"
#include "app/text.h"

#include <QTest>
#include <cmath>

using namespace kolmo;

class TestText : public QObject {
    Q_OBJECT
private slots:
    void norm_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("trim-nbsp-runs") << QString::fromUtf8("  Высота\u00a0 \t ТЕКСТ  ") << QString::fromUtf8("высота текст");
        // Lowering turns the capital sharp s into "ß" and keeps it one letter, unlike casefold(),
        // which gives "ss".
        QTest::newRow("sharp-s-kept") << QString::fromUtf8("STRAẞE ß") << QString::fromUtf8("straße ß");
        QTest::newRow("separators-are-space") << QString::fromUtf8("a\u001fb") << QStringLiteral("a b");
        QTest::newRow("empty") << QString() << QString();
    }
    void norm() {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(_norm(in), out);
    }
    // Plain ASCII takes a shorter way; it must agree with the general definition.
    void norm_of_ascii_matches_the_definition_data() {
        QTest::addColumn<QString>("in");
        // A hex escape takes in every hex digit after it, so a letter from a to f put straight
        // after "\x1d" would change the character.
        for (const char* s : {"12.5", "abc", "ABC def", " lead", "trail ", "two  spaces", "tab\tsep", "\r\n",
                              "   ", "a\x1c\x1d b", "MiXeD 1,5 E-3", "x\x0b\x0cy", "-0.0", "a b c"})
            QTest::newRow(s) << QString::fromLatin1(s);
    }
    void norm_of_ascii_matches_the_definition() {
        QFETCH(QString, in);
        QCOMPARE(_norm(in), lower(collapse_ws(in)));
        // QString compares a null and an empty string as equal, so whether the result is null
        // needs its own check.
        QCOMPARE(_norm(in).isNull(), lower(collapse_ws(in)).isNull());
    }

    void norm_of_nothing() { QCOMPARE(_norm(std::optional<QString>()), QString()); }

    void casefold_is_full() {
        QCOMPARE(casefold(QString::fromUtf8("Straße")), QStringLiteral("strasse"));
        // The capital sigma at the end of a word becomes the final form "ς", not "σ".
        QCOMPARE(lower(QString::fromUtf8("ΟΔΟΣ")), QString::fromUtf8("οδος"));
    }

    void format_real_data() {
        QTest::addColumn<double>("v");
        QTest::addColumn<QString>("out");
        QTest::newRow("integral") << 3.0 << "3.0";
        QTest::newRow("fraction") << 0.1 << "0.1";
        // Sixteen digits are the fewest that read back as the same double.
        QTest::newRow("shortest") << 1.0 / 3.0 << "0.3333333333333333";
        QTest::newRow("small") << 0.0001 << "0.0001";
        // Fixed notation ends below 1e-4 and starts to give way at 1e16; the exponent has at least
        // two digits, hence "1e-05".
        QTest::newRow("below-1e-4") << 0.00001 << "1e-05";
        QTest::newRow("big-fixed") << 1e15 << "1000000000000000.0";
        QTest::newRow("1e16") << 1e16 << "1e+16";
        QTest::newRow("neg") << -2.5 << "-2.5";
        // The sign of a negative zero must survive.
        QTest::newRow("neg-zero") << -0.0 << "-0.0";
        QTest::newRow("exp-digits") << 1.5e-10 << "1.5e-10";
        QTest::newRow("inf") << double(INFINITY) << "inf";
    }
    void format_real() {
        QFETCH(double, v);
        QFETCH(QString, out);
        // The slot of the same name hides the function inside this class, so the namespace has to
        // be spelled out.
        QCOMPARE(kolmo::format_real(v), out);
    }

    void parse_numbers() {
        QCOMPARE(parse_real(u" 1.5 ").value(), 1.5);
        QCOMPARE(parse_real(u"+2e3").value(), 2000.0);
        // Only the point is a decimal separator; a comma makes the whole text invalid instead of
        // ending the number after 1.
        QVERIFY(!parse_real(u"1,5"));
        QVERIFY(!parse_real(u""));
        QCOMPARE(parse_int(u" -42 ").value(), -42);
        QVERIFY(!parse_int(u"4.2"));
    }

    void filter_condition_defaults() {
        FilterCondition c;
        QCOMPARE(c.op, QStringLiteral("contains"));
        QCOMPARE(c.tag_match_mode, QStringLiteral("exact"));
        QVERIFY(c.param.isEmpty() && c.value.isEmpty() && c.tag.isEmpty());
        // An unknown match mode falls back to "exact".
        QCOMPARE(FilterCondition("p", "equals", "v", "t", "bogus").tag_match_mode, QStringLiteral("exact"));
        QCOMPARE(FilterCondition("p", "equals", "v", "t", "base").tag_match_mode, QStringLiteral("base"));
        QCOMPARE(FilterCondition("p", "equals", "v", "t", "any").tag_match_mode, QStringLiteral("any"));
    }
};

QTEST_GUILESS_MAIN(TestText)
#include "test_text.moc"
