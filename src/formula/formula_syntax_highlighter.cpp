/*
 * Colours formula text one block at a time from an ordered list of patterns and formats. The
 * constructor picks the light or dark palette and fills the list; highlightBlock then runs the
 * rules in that order and marks an unpaired "%" last, over whatever they set. No state passes from
 * one block to the next.
 */
#include "formula/formula_syntax_highlighter.h"

#include "app/appearance_settings.h"

#include <QColor>
#include <QCoreApplication>
#include <QFont>

namespace kolmo {

namespace {

QTextCharFormat text_format(const char* color, bool bold = false, bool italic = false) {
    QTextCharFormat f;
    f.setForeground(QColor(QLatin1StringView(color)));
    if (bold)
        f.setFontWeight(QFont::Bold);
    f.setFontItalic(italic);
    return f;
}

} // namespace

FormulaSyntaxHighlighter::FormulaSyntaxHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
    const QCoreApplication* app = QCoreApplication::instance();
    // Without an application object, or with any theme value other than "light", the dark colours
    // are used.
    const bool light = app && app->property(UI_THEME_PROPERTY).toString() == u"light";
    // The light colour comes first, the dark one second.
    const auto pick = [light](const char* l, const char* d) { return light ? l : d; };
    unknown_tag_format = text_format(pick("#c62828", "#ff6b6b"));
    numeric_tag_format = text_format(pick("#0067b8", "#4fc3f7"), true);
    text_tag_format = text_format(pick("#17823b", "#7bd88f"), true);
    string_format = text_format(pick("#a34f00", "#f5a65b"));
    number_format = text_format(pick("#7b1fa2", "#d49cff"));
    function_format = text_format(pick("#6a3db8", "#c792ea"), true);
    operator_format = text_format(pick("#455a64", "#b0bec5"), true);
    error_format = text_format(pick("#b71c1c", "#ff5252"), true);
    error_format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    error_format.setUnderlineColor(QColor(QLatin1StringView(pick("#d32f2f", "#ff5252"))));

    // Default options: ASCII classes and word boundaries, as the editor has always coloured.
    rules = {
        {QRegularExpression(QStringLiteral("%[^%\\r\\n]+%")), unknown_tag_format},
        {QRegularExpression(QStringLiteral("\\b\\d+(?:[\\.,]\\d+)?\\b")), number_format},
        {QRegularExpression(QStringLiteral("\\b(?:round|abs|min|max|int|float|str|ceil|floor|ifelse|when)\\s*(?=\\()")), function_format},
        {QRegularExpression(QStringLiteral("==|!=|<=|>=|[+\\-*/(),<>]")), operator_format},
        {QRegularExpression(QStringLiteral("%ElementTag_[^%]+%")), numeric_tag_format},
        {QRegularExpression(QStringLiteral("%TextTag_[^%]+%")), text_tag_format},
        {QRegularExpression(QStringLiteral("'(?:\\\\.|[^'\\\\])*'|\"(?:\\\\.|[^\"\\\\])*\"")), string_format},
    };
}

void FormulaSyntaxHighlighter::highlightBlock(const QString& text) {
    // Order decides the colour: in %ElementTag_Flow 2% the digit is first coloured as a number,
    // then covered by the reference rule. Quoted texts come last and so cover references inside
    // them.
    for (const auto& [pattern, format] : rules)
        for (auto it = pattern.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            // Replaces the whole format of the range instead of merging, so bold from an earlier
            // rule does not linger.
            setFormat(int(m.capturedStart()), int(m.capturedLength()), format);
        }
    if (text.count(u'%') % 2 == 1) {
        // An odd count means at least one "%", so the index is never -1. In "%TextTag_A% + %Text"
        // the third sign is the unpaired one.
        const qsizetype start = text.lastIndexOf(u'%');
        setFormat(int(start), int(text.size() - start), error_format);
    }
}

} // namespace kolmo
