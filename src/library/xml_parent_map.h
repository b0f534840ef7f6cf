#pragma once
#include "library/xml_element.h"

#include <QHash>

namespace kolmo {

// `_xml_parent_by_id`: an Item's identity (Element::id()) -> its logical parent, the Body or Item that
// owns it through its child layout, never the Items container. The element tree fills it on rebuild.
using XmlParentMap = QHash<quint64, xml::ElementPtr>;

} // namespace kolmo
