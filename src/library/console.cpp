/*
 * Builds and prints diagnostic lines as UTF-8, with lists of names quoted so that control
 * characters and quote marks in them cannot break the line.
 */
#include "library/console.h"

#include <cstdio>

namespace kolmo {

void console_line(const QString& line) {
    // The newline joins the bytes first, so a single fwrite hands over the whole line.
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// The name a'b comes out as 'a\'b', a tab inside a name as \x09, and an empty list as [].
QString console_quoted_list(const QStringList& names) {
    QStringList quoted;
    for (const QString& name : names) {
        QString n;
        for (const QChar c : name) {
            if (c == QLatin1Char('\\') || c == QLatin1Char('\''))
                n += QLatin1Char('\\') + c;
            else if (c.category() == QChar::Other_Control)
                n += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                n += c;
        }
        quoted.append(QLatin1Char('\'') + n + QLatin1Char('\''));
    }
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace kolmo
