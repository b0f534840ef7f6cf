#pragma once
#include <QList>
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

#include <utility>

namespace kolmo {

// Цветовая идентификация элементов формулы без изменения её текста.
// References, numbers, function names, operators and quoted texts each get a colour; a line with
// an odd number of "%" is marked from its last "%" to its end. The theme is read once, when built.
class FormulaSyntaxHighlighter : public QSyntaxHighlighter {
public:
    explicit FormulaSyntaxHighlighter(QTextDocument* document);

protected:
    void highlightBlock(const QString& text) override;

private:
    QTextCharFormat unknown_tag_format;
    QTextCharFormat numeric_tag_format;
    QTextCharFormat text_tag_format;
    QTextCharFormat string_format;
    QTextCharFormat number_format;
    QTextCharFormat function_format;
    QTextCharFormat operator_format;
    QTextCharFormat error_format;
    // Later rules overwrite earlier ones where matches overlap.
    QList<std::pair<QRegularExpression, QTextCharFormat>> rules;
};

} // namespace kolmo
