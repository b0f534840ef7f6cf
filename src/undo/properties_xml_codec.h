#pragma once
#include "library/xml_element.h"

#include <QByteArray>

namespace kolmo {

// The byte form of one subtree kept by parameter snapshots: UTF-8, no declaration, attributes in
// stored order, all text and the children's tails, followed by the node's own tail. Parsing it back
// gives an equal detached subtree (the top node without a tail); serialising an unchanged node twice
// gives the same bytes.
QByteArray serialize_xml_fragment(const xml::Element& node);

// Throws kolmo::Error when the bytes are not one well-formed element.
xml::ElementPtr parse_xml_fragment(const QByteArray& bytes);

} // namespace kolmo
