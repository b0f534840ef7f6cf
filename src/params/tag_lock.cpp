/*
 * Rewrites a tag so that its lock is spelled out. The tag is parsed, a spec is taken from it or
 * from a fallback, and the composed text is parsed again before it is accepted. A refusal gives
 * back the stripped input, so the result alone does not tell a refusal from a tag that was already
 * canonical.
 */
#include "params/tag_lock.h"

#include "app/text.h"
#include "params/tag_grammar.h"
#include "params/value_conversion.h"

namespace kolmo {

namespace {

std::optional<QString> canonical_text(const QString& semantic, const KolmoValueEditorSpec& spec,
                                      bool locked) {
    const QString lock = locked ? QStringLiteral("true") : QStringLiteral("false");
    if (spec.kind() == u"combo") {
        const KolmoChoices choices = _kolmo_editor_choices(spec);
        if (choices.isEmpty())
            return std::nullopt;
        QStringList parts;
        for (const auto& [label, stored] : choices)
            parts << label << stored;
        const QString def =
            spec.default_display().isEmpty() ? choices.first().first : spec.default_display();
        return semantic + QStringLiteral(" combo \"") + parts.join(QLatin1Char('|')) +
               QStringLiteral("\" \"") + def + QStringLiteral("\" ") + lock;
    }
    static const QStringList scalar_kinds = {QStringLiteral("string"), QStringLiteral("float"),
                                             QStringLiteral("int"), QStringLiteral("bool")};
    if (!scalar_kinds.contains(spec.kind()))
        return std::nullopt;
    // Both bars are written even for an empty unit, as in "T1 info int||true". With one bar,
    // "int|true" would read back as a unit named true and no lock.
    return semantic + QStringLiteral(" info ") + spec.kind() + QLatin1Char('|') + spec.unit() +
           QLatin1Char('|') + lock;
}

// A quote or line feed inside a label, value or default, or white space inside the semantic tag,
// would make the written text read back as something else; such a tag is better left alone.
bool reads_back(const QString& text, const QString& semantic, const KolmoValueEditorSpec& spec,
                bool locked) {
    const KolmoTagDefinition back = _parse_kolmo_tag_definition(text);
    // The lock is compared as an optional that holds a value, so a text that reads back without a
    // lock fails too.
    if (!back.spec || back.tag != semantic || back.spec->kind() != spec.kind() ||
        back.spec->locked() != std::optional<bool>(locked))
        return false;
    if (spec.kind() != u"combo")
        return back.spec->unit() == spec.unit();
    const QString def =
        spec.default_display().isEmpty() ? spec.choices().first().first : spec.default_display();
    return back.spec->choices() == spec.choices() && back.spec->default_display() == def;
}

} // namespace

QString _kolmo_tag_with_locked_state(QStringView tag, bool locked, const xml::ElementPtr& prop) {
    const QString raw = strip(tag);
    const KolmoTagDefinition def = _parse_kolmo_tag_definition(raw);
    std::optional<KolmoValueEditorSpec> spec = def.spec;
    if (!spec) {
        // The lookup uses the casefolded tag, so the table's keys must be casefolded to be found.
        const auto builtin = KOLMO_TAG_EDITOR_SPECS.constFind(casefold(def.tag));
        if (builtin != KOLMO_TAG_EDITOR_SPECS.constEnd())
            spec = *builtin;
        else if (prop)
            spec = _property_editor_spec(prop, raw);
    }
    // With an empty semantic tag the text would start with a space, and after stripping the editor
    // keyword would be read as the tag.
    if (!spec || def.tag.isEmpty())
        return raw;
    const auto text = canonical_text(def.tag, *spec, locked);
    if (!text || !reads_back(*text, def.tag, *spec, locked))
        return raw;
    // For example, "T1 int|mm|false" with locked set to true becomes "T1 info int|mm|true".
    return *text;
}

} // namespace kolmo
