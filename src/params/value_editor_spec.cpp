/*
 * Hashes and prints editor descriptions and builds the table of built-in combo editors. The hash
 * covers the same five fields as the defaulted equality, so a field added to the class should be
 * considered here and in the debug output.
 */
#include "params/value_editor_spec.h"

#include <QDebug>
#include <QHashFunctions>

namespace kolmo {

size_t qHash(const KolmoValueEditorSpec& spec, size_t seed) noexcept {
    // Folds the three lock states into 0 (unset), 1 (false) and 2 (true), so unset and false feed
    // different numbers into the hash.
    const int locked = spec.locked() ? (*spec.locked() ? 2 : 1) : 0;
    return qHashMulti(seed, spec.kind(), spec.choices(), spec.unit(), locked, spec.default_display());
}

QDebug operator<<(QDebug dbg, const KolmoValueEditorSpec& spec) {
    // Restores the caller's stream settings, which nospace() changes.
    QDebugStateSaver saver(dbg);
    dbg.nospace() << "KolmoValueEditorSpec(kind=" << spec.kind() << ", choices=" << spec.choices()
                  << ", unit=" << spec.unit() << ", locked=";
    if (spec.locked())
        dbg << (*spec.locked() ? "true" : "false");
    else
        dbg << "none";
    dbg << ", default_display=" << spec.default_display() << ')';
    return dbg;
}

namespace {

KolmoValueEditorSpec builtin_combo(KolmoChoices choices) {
    // The list must not be empty. The label is copied out before the list is moved from, and
    // becomes the text shown for an empty stored value.
    QString first = choices.first().first;
    return KolmoValueEditorSpec(QStringLiteral("combo"), std::move(choices), {}, std::nullopt,
                                std::move(first));
}

} // namespace

// Keys must be lower case, because _property_editor_spec looks them up with a casefolded tag.
const QHash<QString, KolmoValueEditorSpec> KOLMO_TAG_EDITOR_SPECS = {
    {QStringLiteral("nodeelevationfixtype"),
     builtin_combo({{QStringLiteral("Нет фиксации"), QStringLiteral("Dynamic")},
                    {QStringLiteral("Фиксировать отметку"), QStringLiteral("FixedElevation")},
                    {QStringLiteral("Фиксировать превышение"), QStringLiteral("FixedSurplus")},
                    {QStringLiteral("Фиксировать заглубление"), QStringLiteral("FixedDepth")}})},
    {QStringLiteral("throughparamsnode"),
     builtin_combo({{QStringLiteral("Нет"), QStringLiteral("No")},
                    {QStringLiteral("Да"), QStringLiteral("Yes")}})},
    {QStringLiteral("throughprofilenode"),
     builtin_combo({{QStringLiteral("По-умолчанию"), QStringLiteral("Default")},
                    {QStringLiteral("Прямолинейный"), QStringLiteral("StraightLine")},
                    {QStringLiteral("Шарнирный"), QStringLiteral("Joint")}})},
};

} // namespace kolmo
