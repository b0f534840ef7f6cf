/*
 * Checks a caption against Windows naming rules and brings path spellings to one form, both on the
 * text alone. Validation trims first, then tests for empty text, a final dot, forbidden characters
 * and device names in that order, and the first failure gives the message.
 */
#include "library/windows_name.h"

#include "app/text.h"

#include <QStringList>

namespace kolmo {

namespace {

bool forbidden(char32_t c) {
    return c < 32 || c == U'<' || c == U'>' || c == U':' || c == U'"' || c == U'/' || c == U'\\' || c == U'|' ||
           c == U'?' || c == U'*';
}

QString quoted(char32_t c) {
    QString shown;
    switch (c) {
    case U'\\': shown = QStringLiteral("\\\\"); break;
    case U'\t': shown = QStringLiteral("\\t"); break;
    case U'\n': shown = QStringLiteral("\\n"); break;
    case U'\r': shown = QStringLiteral("\\r"); break;
    default:
        // Other control characters show as two hex digits, so U+0001 reads '\x01'.
        shown = c < 32 ? QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0')) : QString(QChar(char16_t(c)));
    }
    return QLatin1Char('\'') + shown + QLatin1Char('\'');
}

bool reserved(const QString& base) {
    // Built once, on first use. The names are upper-case and compared exactly, so the caller must
    // pass upper-case text.
    static const QStringList names = [] {
        QStringList n{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"), QStringLiteral("NUL")};
        for (int d = 1; d <= 9; ++d) {
            n << QStringLiteral("COM%1").arg(d);
            n << QStringLiteral("LPT%1").arg(d);
        }
        return n;
    }();
    return names.contains(base);
}

} // namespace

std::optional<QString> _validate_windows_name(const QString& name) {
    const QString s = strip(name);
    if (s.isEmpty())
        return QStringLiteral("Имя не может быть пустым");
    if (s.endsWith(QLatin1Char('.')))
        return QStringLiteral("Имя не может оканчиваться точкой (.)");
    // Every forbidden character is in the BMP, so a UTF-16 scan finds the first one.
    for (QChar ch : s)
        if (forbidden(ch.unicode()))
            return QStringLiteral("Имя содержит запрещённый символ: ") + quoted(ch.unicode());
    // Only the part before the first dot is compared: "con.tar.gz" is refused as CON, while
    // "console" passes.
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    if (reserved((dot < 0 ? s : s.left(dot)).toUpper()))
        return QStringLiteral("Имя '") + s + QStringLiteral("' зарезервировано в Windows");
    return std::nullopt;
}

QString windows_lexical_path(const QString& path) {
    QString p = path;
    p.replace(QLatin1Char('/'), QLatin1Char('\\'));
    const bool rooted = p.startsWith(QLatin1Char('\\'));
    QStringList kept;
    for (const QString& seg : p.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
        if (seg == u".")
            continue;
        // With "a/b/.." the b goes; "../.." keeps both segments, since nothing stands before them
        // to take; in "/.." and "C:/.." the ".." itself is dropped, as there is nothing above a
        // root or drive.
        if (seg == u"..") {
            // A drive ("C:") is not a segment a ".." can take away.
            if (!kept.isEmpty() && kept.last() != u".." && !(kept.size() == 1 && kept.first().endsWith(QLatin1Char(':'))))
                kept.removeLast();
            else if (!rooted && (kept.isEmpty() || kept.last() == u".."))
                kept.append(seg);
            continue;
        }
        kept.append(seg);
    }
    return (rooted ? QStringLiteral("\\") : QString()) + kept.join(QLatin1Char('\\'));
}

} // namespace kolmo
