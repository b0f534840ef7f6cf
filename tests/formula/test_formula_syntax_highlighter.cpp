// Formula colouring read back character by character from a real document, in both themes.
#include "app/appearance_settings.h"
#include "formula/formula_syntax_highlighter.h"

#include <QGuiApplication>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <map>

using namespace kolmo;

namespace {

// Runs formulas through FormulaSyntaxHighlighter on a real QTextDocument and turns the resulting
// formats back into text, one letter per character, so an expected colouring can be written as a
// string under the formula. The palette maps each foreground colour to its letter, and colours()
// sets the theme property, builds the highlighter, forces a colouring and reads every block's
// layout. Each data row is compared in both themes with the same marks. The theme sits in an
// application property shared by all tests, so it has to be set before a highlighter is built.
struct Palette {
    std::map<QString, QChar> letters;   // foreground colour → letter
    QString error_underline;
};

// u unknown reference, # number, f function, o operator, n numeric reference, t text reference,
// s quoted text, E error; "." unformatted.
Palette palette(bool light) {
    if (light)
        return {{{"#c62828", u'u'}, {"#7b1fa2", u'#'}, {"#6a3db8", u'f'}, {"#455a64", u'o'},
                 {"#0067b8", u'n'}, {"#17823b", u't'}, {"#a34f00", u's'}, {"#b71c1c", u'E'}},
                "#d32f2f"};
    return {{{"#ff6b6b", u'u'}, {"#d49cff", u'#'}, {"#c792ea", u'f'}, {"#b0bec5", u'o'},
             {"#4fc3f7", u'n'}, {"#7bd88f", u't'}, {"#f5a65b", u's'}, {"#ff5252", u'E'}},
            "#ff5252"};
}

// One letter per character of each line, lines joined by "|".
QString colours(const QString& formula, bool light) {
    // Must come before the highlighter is constructed, because the theme is read at that moment
    // and a later change has no effect on it.
    qApp->setProperty(UI_THEME_PROPERTY, light ? QStringLiteral("light") : QStringLiteral("dark"));
    QTextDocument doc;
    FormulaSyntaxHighlighter highlighter(&doc);
    doc.setPlainText(formula);
    highlighter.rehighlight();   // the first colouring is otherwise left to a queued call
    const Palette p = palette(light);
    QStringList lines;
    for (QTextBlock b = doc.firstBlock(); b.isValid(); b = b.next()) {
        QString marks(b.text().size(), u'.');
        for (const QTextLayout::FormatRange& r : b.layout()->formats()) {
            const QString colour = r.format.foreground().color().name();
            // Keys are matched against QColor::name(), which gives lower case #rrggbb. A colour
            // outside the palette becomes "?", which no expected string contains, so the row
            // fails.
            QChar letter = p.letters.count(colour) ? p.letters.at(colour) : u'?';
            const bool bold = r.format.fontWeight() == QFont::Bold;
            // The string is a set of letters, not a word: functions, operators, both reference
            // kinds and errors are bold, while numbers, quoted text and unknown references are
            // not. A wrong weight turns the letter into "!".
            const bool should_be_bold = QStringView(u"fonteE").contains(letter);
            if (bold != should_be_bold && letter != u'?')
                letter = u'!';
            if (letter == u'E' && (r.format.underlineStyle() != QTextCharFormat::WaveUnderline
                                   || r.format.underlineColor().name() != p.error_underline))
                letter = u'!';
            for (int i = r.start; i < r.start + r.length; ++i)
                marks[i] = letter;
        }
        lines << marks;
    }
    return lines.join(u'|');
}

} // namespace

class TestFormulaSyntaxHighlighter : public QObject {
    Q_OBJECT
private slots:
    void colouring_data() {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("marks");
        QTest::newRow("two references") << "%ElementTag_A% - %ElementTag_B%" << "nnnnnnnnnnnnnn.o.nnnnnnnnnnnnnn";
        QTest::newRow("mixed") << "'Т ' + %TextTag_M% + str(round(%ElementTag_L%, 1))"
                               << "ssss.o.ttttttttttt.o.fffofffffonnnnnnnnnnnnnno.#oo";
        QTest::newRow("unknown forms") << "%Foo% %elementtag_X%" << "uuuuu.uuuuuuuuuuuuuu";
        // The blank between "round" and its bracket carries the function format too, hence six f
        // for a five-letter name.
        QTest::newRow("function rules") << "Round(1) round (1) maxi(1) xmin(1)" << ".....o#o.ffffffo#o.....o#o.....o#o";
        QTest::newRow("single signs and power") << "a = !b ** 2" << ".......oo.#";
        QTest::newRow("numbers") << "3.5 3,5 x1 2_ 12мм" << "###.#o#.......##..";
        QTest::newRow("inside quotes") << "'1 + %TextTag_A%' + \"x\\\"y\"" << "sssssssssssssssss.o.ssssss";
        QTest::newRow("unclosed quote") << "'1 + 2" << ".#.o.#";
        QTest::newRow("lone percent in quotes") << "'50%' + 1" << "sssEEEEEE";
        // Signs pair from the left: the first two form an unknown reference, of which only the
        // blank shows under the quote and reference colours, and the third is left unpaired and
        // marked E.
        QTest::newRow("three signs, the unknown form between quote and reference") << "'%' %ElementTag_L%" << "sssunnnnnnnnnnnnnE";
        QTest::newRow("unclosed reference") << "1 + %ElementTag_L" << "#.o.EEEEEEEEEEEEE";
        QTest::newRow("side by side") << "%%" << "..";
        QTest::newRow("broken over lines") << "%ElementTag_\nL% + 1" << "EEEEEEEEEEEE|.EEEEE";
        QTest::newRow("empty line") << "1\n\n2" << "#||#";
    }
    void colouring() {
        QFETCH(QString, formula);
        QFETCH(QString, marks);
        QCOMPARE(colours(formula, true), marks);
        QCOMPARE(colours(formula, false), marks);
    }

    // Without the theme property the dark colours are used; the theme is read once, when built.
    void theme_read_once() {
        // An invalid QVariant removes the property, clearing what colours() left behind in earlier
        // tests.
        qApp->setProperty(UI_THEME_PROPERTY, QVariant());
        QTextDocument doc;
        FormulaSyntaxHighlighter highlighter(&doc);
        qApp->setProperty(UI_THEME_PROPERTY, QStringLiteral("light"));
        doc.setPlainText(QStringLiteral("1"));
        highlighter.rehighlight();
        // value(0) yields a default format when nothing was coloured, so that case fails the
        // comparison instead of reading past the list.
        QCOMPARE(doc.firstBlock().layout()->formats().value(0).format.foreground().color().name(), QStringLiteral("#d49cff"));
    }
};

QTEST_MAIN(TestFormulaSyntaxHighlighter)
#include "test_formula_syntax_highlighter.moc"
