/*
 * Turns one XML subtree into bytes and back through the library's writer and parser; a failed
 * parse surfaces as a thrown Error.
 */
#include "undo/properties_xml_codec.h"

#include "app/error.h"
#include "library/xml_bytes.h"
#include "library/xml_parse.h"

namespace kolmo {

QByteArray serialize_xml_fragment(const xml::Element& node) { return element_bytes(node); }

xml::ElementPtr parse_xml_fragment(const QByteArray& bytes) {
    auto parsed = xml::parse_xml_bytes(bytes);
    if (!parsed)
        throw Error(parsed.error());
    return *parsed;
}

} // namespace kolmo
