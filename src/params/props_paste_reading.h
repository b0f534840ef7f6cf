#pragma once
#include "library/xml_element.h"

#include <QString>

namespace kolmo {

// Reads the <Property> children of many targets in place, without copying a text. Tags and
// attribute names are interned by the reader and every builder, so they are compared by identity
// first and by their characters only when that fails.
class PropertyReader {
public:
    PropertyReader();

    bool is_property(const xml::Element& e) const;
    // The first attribute of that name, the empty text when there is none.
    const QString& name(const xml::Element& prop) const { return attribute(prop, name_, u"Name"); }
    const QString& tag(const xml::Element& prop) const { return attribute(prop, tag_, u"Tag"); }

private:
    static const QString& attribute(const xml::Element& prop, const xml::SharedText& interned, QStringView name);

    xml::SharedText property_;
    xml::SharedText name_;
    xml::SharedText tag_;
};

} // namespace kolmo
