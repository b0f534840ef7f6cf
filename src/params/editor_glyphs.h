#pragma once
#include "params/value_editor_spec.h"

#include <QIcon>
#include <QImage>
#include <QString>

#include <optional>

// The small glyphs and the one-line description that tell the user which editor the host offers
// for a value and whether it locks it. Both leave the parameter's text alone.
namespace kolmo {

// Компактные векторные значки editor/lock, не меняющие текст параметра.
// A list glyph (combo) or check-box glyph (bool), then a padlock: closed amber when the effective
// lock is on, open green when it is off. 34 x 16 with an editor glyph, 17 x 16 without; a null
// icon without an editor description. Needs a QGuiApplication (the icon holds a QPixmap).
QIcon _kolmo_editor_icon(const std::optional<KolmoValueEditorSpec>& spec);

// The same picture as an image (ARGB32, transparent background); a null image without
// an editor description. Usable without a GUI application.
QImage _kolmo_editor_image(const std::optional<KolmoValueEditorSpec>& spec);

// "Редактор KOLMO: float; единица: m; в KOLMO значение заблокировано по умолчанию."
QString _kolmo_editor_description(const std::optional<KolmoValueEditorSpec>& spec);

} // namespace kolmo
