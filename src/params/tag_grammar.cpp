/*
 * Splits a tag text into a semantic tag and an optional editor description, trying the info, combo
 * and compact forms and falling back to the whole stripped text. The scanners in tag_scan return
 * views, which the functions here turn into owned strings and specs. The tag key comes from the
 * same parser, so a change to the accepted forms also changes which tags count as equal.
 */
#include "params/tag_grammar.h"

#include "app/text.h"
#include "params/tag_scan.h"

namespace kolmo {

namespace {

using tag_scan::is_keyword;

qsizetype skip_space(QStringView s, qsizetype i) {
    while (i < s.size() && is_space(s[i]))
        ++i;
    return i;
}

qsizetype skip_token(QStringView s, qsizetype i) {
    while (i < s.size() && !is_space(s[i]))
        ++i;
    return i;
}

// Keeps three states: a missing lock word stays nullopt and is not the same as a written false.
// The scanner has already accepted the word as true or false, so whatever is not true here is
// false.
std::optional<bool> lock_of(const std::optional<QStringView>& word) {
    if (!word)
        return std::nullopt;
    return is_keyword(*word, QLatin1StringView("true"));
}

KolmoValueEditorSpec scalar_spec(const tag_scan::ScalarDescription& d) {
    return KolmoValueEditorSpec(d.kind, {}, d.unit ? d.unit->toString() : QString(), lock_of(d.lock));
}

} // namespace

KolmoTagDefinition _parse_kolmo_tag_definition(QStringView tag) {
    const QString stripped = strip(tag);
    // The views below point into the stripped string, so the parts that are returned are copied
    // out of it first.
    const QStringView s(stripped);
    const qsizetype tag_end = skip_token(s, 0);
    // A lone token is the semantic tag even when it looks like a description, as int|mm|true does.
    if (tag_end == s.size())
        return {stripped, std::nullopt};
    const QStringView semantic = s.left(tag_end);
    const qsizetype word_begin = skip_space(s, tag_end);
    const qsizetype word_end = skip_token(s, word_begin);
    const QStringView word = s.mid(word_begin, word_end - word_begin);

    if (is_keyword(word, QLatin1StringView("info"))) {
        const qsizetype kind_begin = skip_space(s, word_end);
        // The kind must be the last token: "T1 info int|mm" gives the tag T1 with the unit mm,
        // while "T1 info int mm" stays one whole tag.
        if (kind_begin > word_end && skip_token(s, kind_begin) == s.size()) {
            if (auto d = tag_scan::scan_scalar(s.mid(kind_begin)))
                return {semantic.toString(), scalar_spec(*d)};
        }
        return {stripped, std::nullopt};
    }
    if (is_keyword(word, QLatin1StringView("combo"))) {
        if (auto c = tag_scan::scan_combo(s.mid(word_end))) {
            const KolmoComboTail tail = _parse_combo_tail(c->tail.value_or(QStringView()));
            auto spec = _combo_editor_spec(
                c->list, tail.default_text,
                tail.lock_text ? std::optional<QStringView>(*tail.lock_text) : std::nullopt);
            if (spec)
                return {semantic.toString(), std::move(spec)};
        }
        return {stripped, std::nullopt};
    }
    // The compact form: kind, unit and lock all written, nothing after them.
    if (word_end == s.size()) {
        // Ordinary text may end in a kind word, so "T1 int" stays a plain tag. The unit must be
        // written but may be empty, as in "T1 int||true".
        if (auto d = tag_scan::scan_scalar(word); d && d->unit && d->lock)
            return {semantic.toString(), scalar_spec(*d)};
    }
    return {stripped, std::nullopt};
}

KolmoComboTail _parse_combo_tail(QStringView tail) {
    const QString text = strip(tail);
    if (text.isEmpty())
        return {};
    const QStringView r(text);
    // A quoted default may be followed only by a lock word. With anything else behind it, the
    // split below takes over and the quotes become part of the default.
    if (r[0] == QLatin1Char('"')) {
        const qsizetype close = r.indexOf(QLatin1Char('"'), 1);
        if (close > 0) {
            const QStringView inner = r.mid(1, close - 1);
            const QStringView after = r.mid(close + 1);
            if (after.isEmpty())
                return {strip(inner), std::nullopt};
            if (is_space(after[0])) {
                const QStringView word = r.mid(skip_space(r, close + 1));
                if (tag_scan::is_lock_word(word))
                    return {strip(inner), word.toString()};
            }
        }
    }
    QStringList tokens = split_ws(r);
    std::optional<QString> lock;
    const QString last = casefold(tokens.last());
    // A tail that is just "false" is a lock with an empty default, not a default named false.
    if (last == u"true" || last == u"false")
        lock = tokens.takeLast();
    return {tokens.join(QLatin1Char(' ')), lock};
}

std::optional<KolmoValueEditorSpec> _combo_editor_spec(QStringView choices_text,
                                                       QStringView default_display,
                                                       std::optional<QStringView> locked_text) {
    const QList<QStringView> parts = choices_text.split(QLatin1Char('|'));
    if (parts.size() < 2)
        return std::nullopt;
    KolmoChoices choices;
    choices.reserve(parts.size() / 2);
    // A last label without a value is dropped: "A|1|B" gives the single pair A, 1. The size check
    // above guarantees one pair, which the first() below relies on.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        choices.append({strip(parts[i]), strip(parts[i + 1])});

    std::optional<bool> locked;
    if (locked_text)
        locked = casefold(*locked_text) == u"true";

    QString shown = strip(default_display);
    if (shown.isEmpty()) {
        shown = choices.first().first;
    } else {
        // The default may name a label or a stored value, and the first match in list order wins:
        // for "Yes|1|No|0" a default of 0 shows No. A default that matches nothing is kept as
        // written.
        const QString key = casefold(shown);
        for (const auto& [label, stored] : choices) {
            if (casefold(label) == key || casefold(stored) == key) {
                shown = label;
                break;
            }
        }
    }
    return KolmoValueEditorSpec(QStringLiteral("combo"), std::move(choices), {}, locked,
                                std::move(shown));
}

QString _property_tag_key(QStringView tag) {
    return casefold(_parse_kolmo_tag_definition(tag).tag);
}

} // namespace kolmo
