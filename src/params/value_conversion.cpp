/*
 * Finds the editor description that applies to a property and uses it to translate a value between
 * its stored form and its label. Both conversions start from _property_editor_spec, which tries
 * the tag text, then the built-in table, then the other attributes of the property. Only bool and
 * combo values are translated; other kinds, and properties without a description, get their text
 * back trimmed. Nothing is cached, so each conversion parses the tag text again.
 */
#include "params/value_conversion.h"

#include "app/text.h"
#include "params/tag_grammar.h"
#include "params/tag_scan.h"

namespace kolmo {

namespace {

using tag_scan::is_keyword;

const QString YES_LABEL = QStringLiteral("Да");
const QString NO_LABEL = QStringLiteral("Нет");
const QString YES_STORED = QStringLiteral("True");
const QString NO_STORED = QStringLiteral("False");

// Without this filter a property whose Value is the plain text "float" would be read as describing
// a float editor.
bool is_excluded_attribute(const QString& name) {
    const QString key = casefold(name);
    return key == u"name" || key == u"value" || key == u"tag";
}

// An editor description in a service attribute: a combo (quoted, then unquoted list) or a simple kind.
std::optional<KolmoValueEditorSpec> service_field_spec(const QString& value) {
    const QString text = strip(value);
    const QStringView s(text);
    qsizetype word_end = 0;
    while (word_end < s.size() && !is_space(s[word_end]))
        ++word_end;
    const QStringView word = s.left(word_end);
    if (is_keyword(word, QLatin1StringView("combo"))) {
        if (auto c = tag_scan::scan_combo(s.mid(word_end))) {
            const KolmoComboTail tail = _parse_combo_tail(c->tail.value_or(QStringView()));
            return _combo_editor_spec(
                c->list, tail.default_text,
                tail.lock_text ? std::optional<QStringView>(*tail.lock_text) : std::nullopt);
        }
    }
    // A combo text that failed the scan also lands here: with anything after the keyword it holds
    // white space and is rejected below, so only a bare "combo" reaches scan_scalar.
    QStringView token = s;
    // "info float|m|false" leaves the token "float|m|false", while a bare "info" stays the token
    // itself.
    if (is_keyword(word, QLatin1StringView("info")) && word_end < s.size()) {
        qsizetype b = word_end;
        while (b < s.size() && is_space(s[b]))
            ++b;
        token = s.mid(b);
    }
    for (QChar c : token)
        if (is_space(c))
            return std::nullopt;
    auto d = tag_scan::scan_scalar(token);
    if (!d)
        return std::nullopt;
    // Stays unset when the text has no lock part, which _effective_kolmo_locked treats differently
    // from an explicit false.
    std::optional<bool> locked;
    if (d->lock)
        locked = is_keyword(*d->lock, QLatin1StringView("true"));
    return KolmoValueEditorSpec(d->kind, {}, d->unit ? strip(*d->unit) : QString(), locked);
}

} // namespace

std::optional<KolmoValueEditorSpec> _property_editor_spec(const xml::ElementPtr& prop,
                                                          const std::optional<QString>& tag) {
    QString text;
    if (tag)
        text = *tag;
    else if (prop)
        text = prop->get(u"Tag");
    KolmoTagDefinition def = _parse_kolmo_tag_definition(text);
    if (def.spec)
        return std::move(def.spec);
    // The table keys are lower case, so the tag has to be casefolded before the lookup.
    const auto builtin = KOLMO_TAG_EDITOR_SPECS.constFind(casefold(def.tag));
    if (builtin != KOLMO_TAG_EDITOR_SPECS.constEnd())
        return *builtin;
    if (!prop)
        return std::nullopt;
    // The first attribute that parses wins, in attribute order. An explicit tag does not prevent
    // this search when a property is given too.
    for (const auto& [name, value] : prop->attributes()) {
        if (is_excluded_attribute(name))
            continue;
        if (auto spec = service_field_spec(value))
            return spec;
    }
    return std::nullopt;
}

QString _kolmo_display_value(QStringView value, const std::optional<QString>& tag,
                             const xml::ElementPtr& prop) {
    const QString raw = strip(value);
    const auto spec = _property_editor_spec(prop, tag);
    if (!spec)
        return raw;
    if (spec->kind() == u"bool") {
        const QString key = casefold(raw);
        if (key == u"true")
            return YES_LABEL;
        if (key == u"false")
            return NO_LABEL;
        return raw;
    }
    if (spec->kind() != u"combo")
        return raw;
    // This comes before the choices, so the default label wins even over a choice whose stored
    // value is empty. _kolmo_storage_value has no counterpart: an empty text stays empty there.
    if (raw.isEmpty() && !spec->default_display().isEmpty())
        return spec->default_display();
    const QString key = casefold(raw);
    // Labels match as well as stored values, and the first matching entry wins: with the
    // nodeelevationfixtype editor "dynamic" gives "Нет фиксации".
    for (const auto& [label, stored] : spec->choices())
        if (casefold(label) == key || casefold(stored) == key)
            return label;
    return raw;
}

QString _kolmo_storage_value(QStringView value, const std::optional<QString>& tag,
                             const xml::ElementPtr& prop) {
    const QString raw = strip(value);
    const auto spec = _property_editor_spec(prop, tag);
    if (!spec)
        return raw;
    if (spec->kind() == u"bool") {
        const QString key = casefold(raw);
        // Both forms are accepted in any letter case, so "да" and "TRUE" are both stored as
        // "True".
        if (key == u"true" || key == casefold(YES_LABEL))
            return YES_STORED;
        if (key == u"false" || key == casefold(NO_LABEL))
            return NO_STORED;
        return raw;
    }
    if (spec->kind() != u"combo")
        return raw;
    const QString key = casefold(raw);
    for (const auto& [label, stored] : spec->choices())
        if (casefold(label) == key || casefold(stored) == key)
            return stored;
    return raw;
}

KolmoChoices _kolmo_editor_choices(const std::optional<KolmoValueEditorSpec>& spec) {
    if (!spec)
        return {};
    if (spec->kind() == u"bool")
        return {{YES_LABEL, YES_STORED}, {NO_LABEL, NO_STORED}};
    return spec->choices();
}

// No description at all counts as unlocked, whereas a description that leaves the lock out counts
// as locked.
bool _effective_kolmo_locked(const std::optional<KolmoValueEditorSpec>& spec) {
    if (!spec)
        return false;
    return spec->locked().value_or(true);
}

QString _semantic_property_value_key(const std::optional<QString>& tag, QStringView value,
                                     const xml::ElementPtr& prop) {
    // Texts that match no choice keep their letter case in storage form, so the final casefold is
    // what makes them compare without regard to case.
    return casefold(strip(_kolmo_storage_value(value, tag, prop)));
}

} // namespace kolmo
