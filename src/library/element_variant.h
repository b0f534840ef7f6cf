#pragma once
#include "library/xml_element.h"

#include <QMetaType>
#include <QVariant>

Q_DECLARE_METATYPE(kolmo::xml::ElementPtr)

namespace kolmo {

// Rows and list entries keep their XML element as item data; these are the two sides of that.
inline QVariant element_variant(const xml::ElementPtr& elem) { return QVariant::fromValue(elem); }

// The element held in the data, or null when it holds none.
inline xml::ElementPtr element_from_variant(const QVariant& data) {
    return data.canConvert<xml::ElementPtr>() ? data.value<xml::ElementPtr>() : nullptr;
}

} // namespace kolmo
