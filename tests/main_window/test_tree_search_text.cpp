// The quick search's lower case of row texts: always exactly kolmo::lower, table or not.
#include "app/text.h"
#include "main_window/tree_search_text.h"

#include <QtTest>

using namespace kolmo;

class TestTreeSearchText : public QObject {
    Q_OBJECT

private slots:
    void every_unit_alone_lowers_as_icu();
    void texts_lower_as_icu_data();
    void texts_lower_as_icu();
    void a_reused_buffer_keeps_nothing_of_a_longer_text();
};

void TestTreeSearchText::every_unit_alone_lowers_as_icu() {
    QString buffer;
    // A 32-bit counter, because a 16-bit one would wrap from 0xFFFF to 0 and never end the loop.
    for (char32_t u = 0; u <= 0xFFFF; ++u) {
        // Half of a surrogate pair is no character by itself; one such text is among the rows
        // below.
        if (u >= 0xD800 && u <= 0xDFFF)
            continue;
        const QString text{QChar(char16_t(u))};
        if (search_lower(text, buffer) != lower(text))
            QFAIL(qPrintable(QStringLiteral("U+%1").arg(uint(u), 4, 16, QLatin1Char('0'))));
    }
}

void TestTreeSearchText::texts_lower_as_icu_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("GUID") << QStringLiteral("AB12CD34-EF56-7890-ABCD-EF1234567890");
    QTest::newRow("Cyrillic caption") << QStringLiteral("Элемент_00017 КРАН Шаровой ЁЖ");
    QTest::newRow("Latin with accents") << QStringLiteral("ÀÉÎÕÜ Ÿ ĲŒ");
    // Capital sigma lowers to ς at the end of a word and to σ elsewhere, so its neighbours decide,
    // not a table of single characters.
    QTest::newRow("Greek final sigma") << QStringLiteral("ΟΔΟΣ ΟΔΟΣ. Σ");
    QTest::newRow("Greek inside Cyrillic") << QStringLiteral("Труба ΣΙΓΜΑ");
    // İ lowers to i and a combining dot, so the result is longer than the source.
    QTest::newRow("dotted capital I") << QStringLiteral("İSTANBUL");
    QTest::newRow("outside the table") << QStringLiteral("ԱՐՄԵՆ ḀḂ Ⅻ ＡＢ");
    // 𐐀 has a lower case only as a pair; its two units have none alone.
    QTest::newRow("pair of surrogates") << QStringLiteral("📁 ПАПКА 𐐀");
    QTest::newRow("lone surrogate") << QString(QChar(0xD801)) + QStringLiteral("АБ");
    // The zero is an ordinary character here and must not end the text.
    QTest::newRow("NUL inside") << QStringLiteral("AБ") + QChar(0) + QStringLiteral("В");
    QTest::newRow("combining marks") << QStringLiteral("И\u0306 E\u0301");
}

void TestTreeSearchText::texts_lower_as_icu() {
    QFETCH(QString, text);
    QString buffer;
    QCOMPARE(search_lower(text, buffer), lower(text));
}

void TestTreeSearchText::a_reused_buffer_keeps_nothing_of_a_longer_text() {
    QString buffer;
    QCOMPARE(search_lower(QStringLiteral("ДЛИННЫЙ ТЕКСТ СТРОКИ"), buffer), QStringLiteral("длинный текст строки"));
    // Twenty characters went through the buffer before these two, so a length left over would
    // show.
    QCOMPARE(search_lower(QStringLiteral("AB"), buffer), QStringLiteral("ab"));
    QCOMPARE(search_lower(QStringLiteral("ΣΑ"), buffer), lower(QStringLiteral("ΣΑ")));
    QCOMPARE(search_lower(QStringLiteral("Я"), buffer), QStringLiteral("я"));
    // What it returns is the caller's buffer, a copy of it stays as it was.
    const QString kept = search_lower(QStringLiteral("ПЕРВЫЙ"), buffer);
    search_lower(QStringLiteral("ВТОРОЙ"), buffer);
    QCOMPARE(kept, QStringLiteral("первый"));
}

QTEST_MAIN(TestTreeSearchText)
#include "test_tree_search_text.moc"
