// The Windows name rule for typed captions, and the lexical path form the duplicate test of an
// added library compares.
#include "library/windows_name.h"

#include <QtTest>

using namespace kolmo;

// Both functions work on text alone, so the rows can use Windows names and paths on any system.
class TestWindowsName : public QObject {
    Q_OBJECT

private slots:
    void rule_data();
    void rule();
    void lexical_path_data();
    void lexical_path();
};

void TestWindowsName::rule_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");   // empty: accepted
    // The offending character follows in quotes, and one that cannot be shown plainly is written
    // as an escape.
    const QString bad = QStringLiteral("Имя содержит запрещённый символ: ");
    // A no-break space and a tab count as blank, as an ordinary space does.
    QTest::newRow("blank") << QStringLiteral(" \u00a0\t ") << QStringLiteral("Имя не может быть пустым");
    QTest::newRow("trailing dot") << QStringLiteral("name.") << QStringLiteral("Имя не может оканчиваться точкой (.)");
    // Spaces at the ends are trimmed before the rules apply, so the dot is the last character
    // after all.
    QTest::newRow("dot before trimmed spaces") << QStringLiteral("name.  ") << QStringLiteral("Имя не может оканчиваться точкой (.)");
    QTest::newRow("dot rule before characters") << QStringLiteral("a*b.") << QStringLiteral("Имя не может оканчиваться точкой (.)");
    // The first forbidden character in the name's own order is reported: '?' stands before '<'.
    QTest::newRow("first forbidden wins") << QStringLiteral("a?b<c") << bad + QStringLiteral("'?'");
    QTest::newRow("quote") << QStringLiteral("a\"b") << bad + QStringLiteral("'\"'");
    // The message shows the backslash doubled, in its escaped form.
    QTest::newRow("backslash") << QStringLiteral("a\\b") << bad + QStringLiteral("'\\\\'");
    QTest::newRow("tab") << QStringLiteral("a\tb") << bad + QStringLiteral("'\\t'");
    QTest::newRow("line feed") << QStringLiteral("a\nb") << bad + QStringLiteral("'\\n'");
    // The literal is split because "b" is a hex digit and would otherwise be read as part of the
    // \x escape.
    QTest::newRow("other control") << QStringLiteral("a\x01") + QStringLiteral("b") << bad + QStringLiteral("'\\x01'");
    // The message quotes the trimmed name in the letter case it was typed in.
    QTest::newRow("reserved any case") << QStringLiteral("  Con  ") << QStringLiteral("Имя 'Con' зарезервировано в Windows");
    // Only the part before the first dot is compared with the reserved names, here "lpt9".
    QTest::newRow("reserved with extensions") << QStringLiteral("lpt9.tar.gz") << QStringLiteral("Имя 'lpt9.tar.gz' зарезервировано в Windows");
    // This row and the next two come close to reserved names without being one: the whole part
    // must match, not just its start.
    QTest::newRow("COM10") << QStringLiteral("COM10") << QString();
    QTest::newRow("LPT0") << QStringLiteral("LPT0") << QString();
    QTest::newRow("CONSOLE") << QStringLiteral("CONSOLE") << QString();
    // The space stays in the part before the dot, and "NUL " is not "NUL".
    QTest::newRow("space before the dot") << QStringLiteral("NUL .txt") << QString();
    QTest::newRow("leading dot") << QStringLiteral(".hidden") << QString();
    QTest::newRow("DEL and beyond ASCII") << QStringLiteral("a\x7f") + QStringLiteral("Ёлка 😀") << QString();
    // Length is not checked by this rule.
    QTest::newRow("long") << QString(5000, QLatin1Char('x')) << QString();
}

void TestWindowsName::rule() {
    QFETCH(QString, name);
    QFETCH(QString, message);
    // An accepted name gives no value at all, which is not the same as an empty message.
    QCOMPARE(_validate_windows_name(name), message.isEmpty() ? std::nullopt : std::optional<QString>(message));
}

void TestWindowsName::lexical_path_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("lexical");
    QTest::newRow("slashes") << "C:/Libs/a.libx" << "C:\\Libs\\a.libx";
    // Repeated separators and "." vanish, and ".." takes away the part before it, so "x\.." leaves
    // nothing.
    QTest::newRow("runs and dots") << "C:\\\\Libs\\.\\x\\..\\a.libx" << "C:\\Libs\\a.libx";
    // Letter case is kept, so two spellings that differ only in case give different forms.
    QTest::newRow("case counts") << "C:\\LIBS\\A.libx" << "C:\\LIBS\\A.libx";
    QTest::newRow("rooted") << "/tmp//x/../a.libx" << "\\tmp\\a.libx";
    // A relative path has nothing left to remove, so its leading ".." parts stay.
    QTest::newRow("relative climbs") << "../../a" << "..\\..\\a";
    // At the root of a drive ".." has nowhere to climb and is dropped.
    QTest::newRow("drive is kept") << "C:\\..\\a" << "C:\\a";
}

void TestWindowsName::lexical_path() {
    QFETCH(QString, path);
    QFETCH(QString, lexical);
    QCOMPARE(windows_lexical_path(path), lexical);
}

QTEST_GUILESS_MAIN(TestWindowsName)
#include "test_windows_name.moc"
