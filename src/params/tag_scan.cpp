/*
 * Matches editor descriptions by hand and reports units, locks, lists and tails as views, so the
 * scanned text must outlive the results. A scan accepts its whole input or returns nullopt,
 * without telling how far it got. A combo list is accepted only if the text behind it also fits.
 */
#include "params/tag_scan.h"

#include "app/text.h"

namespace kolmo::tag_scan {

namespace {

// Only the character from the text is folded, so the keyword letter must be lower case to match.
bool same_letter(QChar c, char k) {
    const char16_t u = c.unicode();
    if (u < 0x80)
        return (u >= 'A' && u <= 'Z' ? char(u + 32) : char(u)) == k;
    // Letters such as U+017F (long s) or U+212A (Kelvin sign) fold to an ASCII letter.
    const QString folded = casefold(QStringView(&c, 1));
    return folded.size() == 1 && folded[0] == QLatin1Char(k);
}

// The text after a combo list: nothing, a bare ")" (only after a quoted list), or white space and a
// tail. The tail is the shortest text behind which only white space and one ")" remain; it holds no
// line feed.
std::optional<std::optional<QStringView>> scan_rest(QStringView rest, bool bare_paren) {
    // The outer optional says whether the text is acceptable, the inner one whether a tail was
    // there. White space alone gives a tail that is present but empty.
    if (rest.isEmpty())
        return std::optional<QStringView>();
    if (bare_paren && rest == u")")
        return std::optional<QStringView>();
    if (!is_space(rest[0]))
        return std::nullopt;
    qsizetype b = 0;
    while (b < rest.size() && is_space(rest[b]))
        ++b;
    qsizetype e = rest.size();
    // One parenthesis goes first, then the white space before it: " A true )" gives "A true", and
    // " A))" gives "A)". The comparisons with b stop the trimming at the start of the tail.
    if (e > b && rest[e - 1] == QLatin1Char(')'))
        --e;
    while (e > b && is_space(rest[e - 1]))
        --e;
    const QStringView tail = rest.mid(b, e - b);
    if (tail.contains(QLatin1Char('\n')))
        return std::nullopt;
    return std::optional<QStringView>(tail);
}

} // namespace

bool is_keyword(QStringView s, QLatin1StringView kw) {
    if (s.size() != kw.size())
        return false;
    for (qsizetype i = 0; i < s.size(); ++i)
        if (!same_letter(s[i], kw[i].toLatin1()))
            return false;
    return true;
}

bool is_lock_word(QStringView s) {
    return is_keyword(s, QLatin1StringView("true")) || is_keyword(s, QLatin1StringView("false"));
}

std::optional<ScalarDescription> scan_scalar(QStringView token) {
    static const QLatin1StringView kinds[] = {QLatin1StringView("string"), QLatin1StringView("float"),
                                              QLatin1StringView("int"), QLatin1StringView("bool")};
    for (const auto kind : kinds) {
        if (token.size() < kind.size() || !is_keyword(token.left(kind.size()), kind))
            continue;
        // The kind is stored in the table's lower-case spelling, whatever the letter case in the
        // tag.
        ScalarDescription d{QString(kind), std::nullopt, std::nullopt};
        const QStringView rest = token.mid(kind.size());
        if (rest.isEmpty())
            return d;
        // So far only a prefix has matched, so "int8" is refused here. No kind is a prefix of
        // another, so there is no need to try the rest.
        if (rest[0] != QLatin1Char('|'))
            return std::nullopt;
        const QStringView after = rest.mid(1);
        const qsizetype bar = after.indexOf(QLatin1Char('|'));
        const QStringView unit = bar < 0 ? after : after.left(bar);
        for (QChar c : unit)
            if (is_space(c))
                return std::nullopt;
        d.unit = unit;
        if (bar < 0)
            return d;
        // Only the first bar ends the unit. A further one lands in the lock and fails:
        // "int|mm|true|x" is refused.
        const QStringView lock = after.mid(bar + 1);
        if (!is_lock_word(lock))
            return std::nullopt;
        d.lock = lock;
        return d;
    }
    return std::nullopt;
}

std::optional<ComboDescription> scan_combo(QStringView text) {
    if (text.isEmpty() || !is_space(text[0]))
        return std::nullopt;
    qsizetype i = 0;
    while (i < text.size() && is_space(text[i]))
        ++i;
    // If the closing quote is missing or the text behind it does not fit, the same text is tried
    // as an unquoted list, with the quotes as part of it.
    if (i < text.size() && text[i] == QLatin1Char('"')) {
        const qsizetype close = text.indexOf(QLatin1Char('"'), i + 1);
        if (close >= 0) {
            if (auto tail = scan_rest(text.mid(close + 1), true))
                return ComboDescription{text.mid(i + 1, close - i - 1), *tail};
        }
    }
    qsizetype k = i;
    while (k < text.size() && !is_space(text[k]))
        ++k;
    const QStringView run = text.mid(i, k - i);
    // Requiring a bar keeps a tag such as "T1 combo box" plain text.
    if (!run.contains(QLatin1Char('|')))
        return std::nullopt;
    // A parenthesis that touches an unquoted list is already part of the run, so the bare form
    // cannot occur here.
    if (auto tail = scan_rest(text.mid(k), false))
        return ComboDescription{run, *tail};
    return std::nullopt;
}

} // namespace kolmo::tag_scan
