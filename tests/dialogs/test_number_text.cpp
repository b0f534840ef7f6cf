/*
 * Checks the rules for number text at three stages: a finished number, text still being typed, and
 * a paste. Each slot ending in _data fills a table, and Qt runs the slot of the same name without
 * the suffix once per row, reading the columns back with QFETCH. TypedNumber states cross the
 * tables as int, so both sides are cast before comparing. Where typing ends in Whole, the result
 * is also passed to is_number_text, which ties the typing rules to the stricter rules for finished
 * text.
 */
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

        // Leading zeros and either sign pass for both kinds; in this table whatever passes as
        // "int" passes as "float" too.
        QTest::newRow("digits") << "0042" << true << true;
        QTest::newRow("signs") << "-7" << true << true;
        QTest::newRow("plus") << "+7" << true << true;
        QTest::newRow("point") << "3.25" << false << true;
        QTest::newRow("comma") << "3,25" << false << true;
        QTest::newRow("exponent") << "1e5" << false << true;
        QTest::newRow("signed exponent") << "-1.5E-3" << false << true;
        QTest::newRow("bare sign") << "-" << false << false;
        // A finished float needs digits on both sides of its mark. Typing is more lenient:
        // typed_decimal takes "2," as Whole, and decimal_with_point then drops the mark.
        QTest::newRow("point without fraction") << "1." << false << false;
        QTest::newRow("point without integer") << ".5" << false << false;
        QTest::newRow("empty exponent") << "1e" << false << false;
        QTest::newRow("two points") << "1.2.3" << false << false;
        QTest::newRow("inner blank") << "1 000" << false << false;
        QTest::newRow("underscores") << "1_000" << false << false;
        // Common float parsers read these words as values, so a check that merely tried a
        // conversion could let them through.
        QTest::newRow("inf") << "inf" << false << false;
        QTest::newRow("infinity") << "-Infinity" << false << false;
        QTest::newRow("nan") << "nan" << false << false;
        QTest::newRow("hex") << "0x1F" << false << false;
        // QChar::isDigit is true for these Arabic-Indic and Devanagari digits, so the check has to
        // hold to ASCII 0-9.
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

    // with_point is the text after decimal_with_point. Whole text gets a point as its mark and
    // loses its grouping; Partial text comes back untouched; Invalid text keeps its form except
    // for blanks at the ends.
    void typed_decimal_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("with_point");

        const int whole = int(TypedNumber::Whole), partial = int(TypedNumber::Partial), invalid = int(TypedNumber::Invalid);
        QTest::newRow("point") << "2.5" << whole << "2.5";
        QTest::newRow("comma") << "2,5" << whole << "2.5";
        QTest::newRow("negative comma") << "-0,125" << whole << "-0.125";
        QTest::newRow("plus") << "+3,0" << whole << "+3.0";
        // A zero is put before the bare mark, since is_number_text refuses a float without integer
        // digits.
        QTest::newRow("bare fraction") << "-,5" << whole << "-0.5";
        QTest::newRow("dangling separator") << "2," << whole << "2";
        QTest::newRow("exponent") << "1,5E-3" << whole << "1.5E-3";
        QTest::newRow("blank after") << "1 " << invalid << "1";   // a group typed after it drops out
        // The blank makes the typed text Invalid, yet the conversion still trims it and changes
        // the comma, giving "7.25".
        QTest::newRow("blank before") << " 7,25" << invalid << "7.25";
        // Empty text and a lone sign or mark are Partial, not Invalid, because more keys can still
        // complete them.
        QTest::newRow("empty") << "" << partial << "";
        QTest::newRow("sign alone") << "-" << partial << "-";
        QTest::newRow("separator alone") << "," << partial << ",";
        QTest::newRow("exponent without digits") << "1,5e-" << partial << "1,5e-";
        QTest::newRow("exponent letter alone") << "1e" << partial << "1e";
        // With two different marks the later one is the decimal: in "1.000,5" the point groups and
        // the comma becomes the point of "1000.5".
        QTest::newRow("group by point, decimal comma") << "1.000,5" << whole << "1000.5";
        QTest::newRow("group by comma, decimal point") << "-1,000.25" << whole << "-1000.25";
        QTest::newRow("groups and a decimal") << "12.345.678,9" << whole << "12345678.9";
        // A mark that repeats can't be a decimal, so it groups, and each group after the first
        // needs three digits.
        QTest::newRow("groups alone") << "1.000.000" << whole << "1000000";
        QTest::newRow("comma groups alone") << "1,000,000" << whole << "1000000";
        // A single mark is read as the decimal even with three digits after it, so this stays
        // 12.345 and doesn't become 12345.
        QTest::newRow("one mark is the decimal") << "12.345" << whole << "12.345";
        QTest::newRow("groups, decimal mark dangling") << "1.000," << whole << "1000";
        QTest::newRow("groups, then an exponent") << "1.000,5e3" << whole << "1000.5e3";
        // The second point turns the first into a group mark and opens a new group. It is Partial
        // because "000" may still follow.
        QTest::newRow("group just begun") << "1.000." << partial << "1.000.";
        QTest::newRow("group unfinished") << "1,000,00" << partial << "1,000,00";
        // The comma closes the group after two digits, and no further key at the end can mend
        // that, hence Invalid where "1,000,00" is still Partial.
        QTest::newRow("short group before the decimal") << "1.00,5" << invalid << "1.00,5";
        QTest::newRow("long group") << "1.0000.000" << invalid << "1.0000.000";
        QTest::newRow("long first group") << "1000.000.000" << invalid << "1000.000.000";
        QTest::newRow("no first group") << ".000.000" << invalid << ".000.000";
        QTest::newRow("mixed groups") << "1.000,000.5" << invalid << "1.000,000.5";
        // The second comma would make the first a group mark, but one digit stands between them
        // where a group needs three.
        QTest::newRow("two decimal marks") << "1,5,5" << invalid << "1,5,5";
        // An exponent closes the group before it, here with one digit of three.
        QTest::newRow("exponent after an open group") << "1.000.0e5" << invalid << "1.000.0e5";
        QTest::newRow("exponent first") << "e5" << invalid << "e5";
        QTest::newRow("exponent after a mark alone") << "-.e5" << invalid << "-.e5";
        QTest::newRow("inner blank") << "1 000" << invalid << "1 000";
        QTest::newRow("letter") << "2x" << invalid << "2x";
        QTest::newRow("no-break space group") << QString::fromUtf8("1\u00a0000") << invalid << QString::fromUtf8("1\u00a0000");
        QTest::newRow("inf") << "inf" << invalid << "inf";
        QTest::newRow("arabic-indic") << QString::fromUtf8("\u0663,5") << invalid << QString::fromUtf8("\u0663,5");
    }
    void typed_decimal() {
        QFETCH(QString, text);
        QFETCH(int, state);
        QFETCH(QString, with_point);
        QCOMPARE(int(kolmo::typed_decimal(text)), state);
        QCOMPARE(decimal_with_point(text), with_point);
        // Partial and Invalid results may still hold text such as "1,5e-", so the strict check
        // applies to Whole alone.
        if (state == int(TypedNumber::Whole))
            QVERIFY(is_number_text(with_point, u"float"));
    }

    // As far as it has come, the grouping left out, for Qt's own number box under a locale's mark.
    void ungrouped_decimal_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("plain");
        // '#' is passed as the decimal mark and occurs in no input, so its place in the result
        // shows which typed mark was read as the decimal.
        QTest::newRow("groups and a decimal") << "-12.345,25" << "-12345#25";
        QTest::newRow("one mark") << "2.5" << "2#5";
        QTest::newRow("a mark alone") << "," << "#";
        // Unfinished grouping is stripped as well: the repeated point marks both as group marks,
        // leaving "1000".
        QTest::newRow("group just begun") << "1.000." << "1000";
        QTest::newRow("group unfinished") << "1,000,0" << "10000";
        QTest::newRow("no decimal") << "1e5" << "1e5";
        // Text that fits no grouping, here a group of two digits before a comma, comes back as it
        // was.
        QTest::newRow("none") << "1.00,5" << "1.00,5";
    }
    void ungrouped_decimal() {
        QFETCH(QString, text);
        QFETCH(QString, plain);
        QCOMPARE(kolmo::ungrouped_decimal(text, QLatin1Char('#')), plain);
    }

    // A paste as its keys typed one by one leave it, and where the cursor after it goes.
    void pasted_data() {
        // pos is the cursor in the pasted text and kept_pos the cursor in the cleaned text; it
        // moves back by one for each character dropped before it.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pos");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<int>("kept_pos");
        const QString nbsp(QChar(0x00a0));
        QTest::newRow("float, blanks around") << "float" << " 2,5 \n" << 6 << "2,5" << 3;
        // Cursor 3 stands after "1", the no-break space and one zero. One dropped character lies
        // before it, so it lands on 2.
        QTest::newRow("float, no-break space group") << "float" << "1" + nbsp + "000,5" << 3 << "1000,5" << 2;
        QTest::newRow("float, marks stay") << "float" << "1.000,5" << 7 << "1.000,5" << 7;
        QTest::newRow("int, blanks around") << "int" << " 42 " << 4 << "42" << 2;
        QTest::newRow("int, blank groups") << "int" << "-12 345" + nbsp + "678" << 11 << "-12345678" << 9;
        QTest::newRow("int, point groups") << "int" << "1.000.000" << 9 << "1000000" << 7;
        // For "int" a single mark followed by three digits is a group and drops out, whereas a
        // float field reads the same text as a decimal.
        QTest::newRow("int, comma group") << "int" << "1,000" << 5 << "1000" << 4;
        // Text that isn't cleanly grouped is left as pasted, so "1.5" doesn't turn into 15.
        QTest::newRow("int, a decimal stays") << "int" << "1.5" << 3 << "1.5" << 3;
        QTest::newRow("int, two marks stay") << "int" << "1.000,5" << 7 << "1.000,5" << 7;
        QTest::newRow("int, short group stays") << "int" << "1.00" << 4 << "1.00" << 4;
    }
    void pasted() {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(int, pos);
        QFETCH(QString, kept);
        QFETCH(int, kept_pos);
        QCOMPARE(kind == u"int" ? pasted_whole_number(text, pos) : pasted_decimal(text, pos), kept);
        // The call above rewrites pos, so this comparison has to follow it.
        QCOMPARE(pos, kept_pos);
    }

    // Typed key by key into an "int" field: what may stand, as the library writes a whole number.
    void typed_whole_number_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("state");

        const int whole = int(TypedNumber::Whole), partial = int(TypedNumber::Partial), invalid = int(TypedNumber::Invalid);
        QTest::newRow("digits") << "1000" << whole;
        QTest::newRow("minus") << "-5" << whole;
        QTest::newRow("leading zeros") << "007" << whole;
        // The limits are those of a signed 32-bit integer, and they apply to the value: three
        // zeros before the top value still leave it Whole.
        QTest::newRow("top of the range") << "2147483647" << whole;
        QTest::newRow("bottom of the range") << "-2147483648" << whole;
        QTest::newRow("zeros before the top") << "0002147483647" << whole;
        QTest::newRow("past the top") << "2147483648" << invalid;
        QTest::newRow("past the bottom") << "-2147483649" << invalid;
        QTest::newRow("eleven digits") << "99999999999" << invalid;
        QTest::newRow("empty") << "" << partial;
        QTest::newRow("minus alone") << "-" << partial;
        // Typing refuses a plus, although is_number_text accepts "+7" as a finished "int".
        QTest::newRow("plus") << "+5" << invalid;
        QTest::newRow("space group") << "1 000" << invalid;
        QTest::newRow("no-break space group") << QString::fromUtf8("1\u00a0000") << invalid;
        QTest::newRow("narrow no-break space group") << QString::fromUtf8("1\u202f000") << invalid;
        // Group marks are refused as typed keys; pasted_whole_number is what strips them from a
        // paste.
        QTest::newRow("point group") << "1.000" << invalid;
        QTest::newRow("comma group") << "1,000" << invalid;
        QTest::newRow("blank after") << "1 " << invalid;
        QTest::newRow("decimal") << "2.5" << invalid;
        QTest::newRow("two minuses") << "--1" << invalid;
        QTest::newRow("minus after") << "5-" << invalid;
        QTest::newRow("arabic-indic") << QString::fromUtf8("\u0663") << invalid;
        QTest::newRow("exponent") << "1e3" << invalid;
    }
    void typed_whole_number() {
        QFETCH(QString, text);
        QFETCH(int, state);
        QCOMPARE(int(kolmo::typed_whole_number(text)), state);
        if (state == int(TypedNumber::Whole))
            QVERIFY(is_number_text(text, u"int"));
    }
};

// The guiless main creates a QCoreApplication, which is enough for text functions; a test that
// builds a widget would need QTEST_MAIN.
QTEST_GUILESS_MAIN(TestNumberText)
#include "test_number_text.moc"
