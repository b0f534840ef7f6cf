#include "dialogs/number_text.h"

#include <QTest>

using namespace kolmo;

class TestNumberText : public QObject {
    Q_OBJECT

private slots:
    void number_text_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("as_int");
        QTest::addColumn<bool>("as_float");

        QTest::newRow("digits") << "0042" << true << true;
        QTest::newRow("signs") << "-7" << true << true;
        QTest::newRow("plus") << "+7" << true << true;
        QTest::newRow("point") << "3.25" << false << true;
        QTest::newRow("comma") << "3,25" << false << true;
        QTest::newRow("exponent") << "1e5" << false << true;
        QTest::newRow("signed exponent") << "-1.5E-3" << false << true;
        QTest::newRow("bare sign") << "-" << false << false;
        QTest::newRow("point without fraction") << "1." << false << false;
        QTest::newRow("point without integer") << ".5" << false << false;
        QTest::newRow("empty exponent") << "1e" << false << false;
        QTest::newRow("two points") << "1.2.3" << false << false;
        QTest::newRow("inner blank") << "1 000" << false << false;
        QTest::newRow("underscores") << "1_000" << false << false;
        QTest::newRow("inf") << "inf" << false << false;
        QTest::newRow("infinity") << "-Infinity" << false << false;
        QTest::newRow("nan") << "nan" << false << false;
        QTest::newRow("hex") << "0x1F" << false << false;
        QTest::newRow("arabic-indic") << QString::fromUtf8("\u0663") << false << false;
        QTest::newRow("devanagari fraction") << QString::fromUtf8("1.\u0967") << false << false;
        QTest::newRow("superscript") << QString::fromUtf8("2\u00b2") << false << false;
    }
    void number_text() {
        QFETCH(QString, text);
        QFETCH(bool, as_int);
        QFETCH(bool, as_float);
        QCOMPARE(is_number_text(text, u"int"), as_int);
        QCOMPARE(is_number_text(text, u"float"), as_float);
    }
};

QTEST_GUILESS_MAIN(TestNumberText)
#include "test_number_text.moc"
