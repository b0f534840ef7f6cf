#pragma once
#include "library/xml_element.h"
#include "params/value_editor_spec.h"

#include <QString>
#include <QStringView>

#include <optional>

// Which host value editor applies to a property, and conversion between the stored value the host
// reads ("Dynamic", "True") and the label it shows ("Нет фиксации", "Да"). Lenient: a value that
// matches no choice passes through, trimmed.
namespace kolmo {

// Возвращает известный combo либо описание string/float/int/bool из XML.
// The description in the tag text (an explicit `tag`, even empty, hides the property's own Tag),
// else the built-in editor of the semantic tag, else a description held in any other attribute of
// the property (library versions name it differently; Name, Value and Tag are never read), such as
// "float|m|false", whose last flag is the lock, false meaning editable in the host.
std::optional<KolmoValueEditorSpec> _property_editor_spec(
    const xml::ElementPtr& prop = nullptr, const std::optional<QString>& tag = std::nullopt);

// Stored value -> displayed label.
QString _kolmo_display_value(QStringView value, const std::optional<QString>& tag = std::nullopt,
                             const xml::ElementPtr& prop = nullptr);
// Displayed label (or stored value) -> stored value.
QString _kolmo_storage_value(QStringView value, const std::optional<QString>& tag = std::nullopt,
                             const xml::ElementPtr& prop = nullptr);

// Возвращает пункты редактора вместе с каноническими значениями XML.
KolmoChoices _kolmo_editor_choices(const std::optional<KolmoValueEditorSpec>& spec);

// Неуказанный lock в KOLMO означает заблокированное свойство.
bool _effective_kolmo_locked(const std::optional<KolmoValueEditorSpec>& spec);

// Считает русское combo-значение и его внутренний код одним значением.
QString _semantic_property_value_key(const std::optional<QString>& tag, QStringView value,
                                     const xml::ElementPtr& prop = nullptr);

} // namespace kolmo
