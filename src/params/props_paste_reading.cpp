/*
 * Recognises <Property> elements and looks up their attributes by walking the attribute list in
 * order. The names it looks for are interned once in the constructor, so one reader is meant to
 * serve many elements.
 */
#include "params/props_paste_reading.h"

namespace kolmo {

namespace {

// The identity test settles the common case without touching characters; the second test keeps a
// text that was not interned from being missed.
bool same_text(const xml::SharedText& text, const xml::SharedText& interned, QStringView expected) {
    return text.identity() == interned.identity() || text.str() == expected;
}

} // namespace

PropertyReader::PropertyReader()
    : property_(xml::intern_name(QStringLiteral("Property"))), name_(xml::intern_name(QStringLiteral("Name"))),
      tag_(xml::intern_name(QStringLiteral("Tag"))) {}

bool PropertyReader::is_property(const xml::Element& e) const { return same_text(e.sharedTag(), property_, u"Property"); }

const QString& PropertyReader::attribute(const xml::Element& prop, const xml::SharedText& interned, QStringView name) {
    static const QString none;
    const xml::AttributeList attributes = prop.attributes();
    for (const xml::AttributeSlot* a = attributes.data(); a != attributes.data() + attributes.size(); ++a)
        if (same_text(a->name, interned, name))
            return a->value.str();
    return none;
}

} // namespace kolmo
