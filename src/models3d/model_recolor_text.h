#pragma once
#include "library/xml_element.h"

#include <QList>
#include <QString>

namespace kolmo {

// How the model tools clean an attribute: trimmed then unquoted (recolouring, import, insertion
// point), or unquoted then trimmed (rotation).
enum class ReferenceTrim { TrimThenUnquote, UnquoteThenTrim };

// The model reference the model tools read: the Content attribute, else ModelFileName, cleaned as
// told. A <Content> child is not consulted.
QString _tool_model_reference(const xml::ElementPtr& elem, ReferenceTrim trim = ReferenceTrim::TrimThenUnquote);

// Comparison form of a model reference: trimmed, unquoted, "/" separators, no leading "/", one
// leading "Content/" dropped, case-folded. "Content\Box.3DS", "/content/box.3ds" and "box.3ds" agree.
QString model_key(const QString& value);

// "#RRGGBB" in upper case for a text of six hexadecimal digits with or without "#" (blanks around
// allowed); the empty text otherwise.
QString normalize_hex(const QString& text);

// The <Item>s below body, in document order, whose Content or ModelFileName has the model key
// wanted_key; none for an empty key.
QList<xml::ElementPtr> _items_sharing_model(const xml::ElementPtr& body, const QString& wanted_key);

} // namespace kolmo
