#pragma once
#include "params/value_editor_spec.h"

#include <QString>
#include <QStringView>

#include <optional>

// The tag text of a property: its first token is the semantic tag when the rest describes the host's
// value editor, one of
//   <tag> info <kind>[|<unit>][|<lock>]      <tag> <kind>|<unit>|<lock>
//   <tag> combo "<list>" [<default>] [<lock>] [)]      <tag> combo <list> [<default>] [<lock>] [)]
// Otherwise the whole stripped text is the semantic tag. No text is an error.
namespace kolmo {

struct KolmoTagDefinition {
    QString tag;                                // the semantic tag
    std::optional<KolmoValueEditorSpec> spec;   // the editor the rest describes
};

struct KolmoComboTail {
    QString default_text;                       // possibly empty
    std::optional<QString> lock_text;           // "true" or "false" in the letter case written
};

KolmoTagDefinition _parse_kolmo_tag_definition(QStringView tag);

// Разбирает default/lock после списка combo с кавычками и без них.
KolmoComboTail _parse_combo_tail(QStringView tail);

// Labels and stored values alternate, separated by "|"; nothing when the list holds no pair.
std::optional<KolmoValueEditorSpec> _combo_editor_spec(
    QStringView choices_text, QStringView default_display = {},
    std::optional<QStringView> locked_text = std::nullopt);

// Ключ смысловой идентичности тега: пробелы и регистр несущественны.
QString _property_tag_key(QStringView tag);

} // namespace kolmo
