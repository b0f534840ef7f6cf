/*
 * Checks that _normalize_numeric_value turns the decimal point of a plain number into a comma and
 * hands other text back unchanged. The rows that change have a single point, at least one digit
 * and at most one minus, which stands first. The second test covers an absent value and doubles,
 * which come out as text.
 */
#include "params/numeric_normalisation.h"

#include <QTest>

using namespace kolmo;

class TestNumericNormalisation : public QObject {
    Q_OBJECT
private slots:
    void text_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("result");
        QTest::newRow("fraction") << "3.14" << "3,14";
        QTest::newRow("negative") << "-2.5" << "-2,5";
        QTest::newRow("zero") << "0.0" << "0,0";
        QTest::newRow("point at end") << "1." << "1,";
        QTest::newRow("point at start") << ".5" << ",5";
        QTest::newRow("negative point at start") << "-.5" << "-,5";
        // These digits are not ASCII, so recognising a digit cannot rest on the range 0 to 9.
        QTest::newRow("other script digits") << QString::fromUtf8("١.٥") << QString::fromUtf8("١,٥");
        QTest::newRow("integer") << "42" << "42";
        QTest::newRow("negative integer") << "-7" << "-7";
        QTest::newRow("empty") << "" << "";
        // Dates and versions are not numbers.
        QTest::newRow("version") << "1.2.3" << "1.2.3";
        QTest::newRow("date") << "01.02.2024" << "01.02.2024";
        QTest::newRow("double minus") << "--1.5" << "--1.5";
        QTest::newRow("inner minus") << "1.-5" << "1.-5";
        QTest::newRow("trailing minus") << "1.5-" << "1.5-";
        QTest::newRow("point alone") << "." << ".";
        QTest::newRow("minus point") << "-." << "-.";
        // The exponent disqualifies the text, so its point stays although it reads as a number.
        QTest::newRow("exponent") << "1.5e-05" << "1.5e-05";
        QTest::newRow("plus") << "+1.5" << "+1.5";
        QTest::newRow("leading space") << " 1.5" << " 1.5";
        QTest::newRow("trailing space") << "1.5 " << "1.5 ";
        QTest::newRow("thousands") << "1 000.5" << "1 000.5";
        QTest::newRow("comma") << "1,5" << "1,5";
        QTest::newRow("letters") << "abc.def" << "abc.def";
    }
    void text() {
        QFETCH(QString, value);
        QFETCH(QString, result);
        QCOMPARE(_normalize_numeric_value(value), result);
    }

    void absent_and_numbers() {
        QCOMPARE(_normalize_numeric_value(std::nullopt), QString());
        QCOMPARE(_normalize_numeric_value(2.5), QStringLiteral("2,5"));
        // A whole double keeps one decimal, so 3.0 gives "3,0" and not "3". The next value is
        // written as "1e-05", which has no point to replace.
        QCOMPARE(_normalize_numeric_value(3.0), QStringLiteral("3,0"));
        QCOMPARE(_normalize_numeric_value(1e-5), QStringLiteral("1e-05"));
    }
};

QTEST_GUILESS_MAIN(TestNumericNormalisation)
#include "test_numeric_normalisation.moc"
