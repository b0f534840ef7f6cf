#pragma once
#include "library/xml_element.h"

#include <QList>
#include <QString>

namespace kolmo {

// The model reference the recolouring reads: the Content attribute, else ModelFileName, each
// trimmed and then unquoted. A <Content> child is not consulted.
QString _recolor_model_reference(const xml::ElementPtr& elem);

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
