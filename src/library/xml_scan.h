#pragma once
#include "library/xml_element.h"

#include <QByteArray>

#include <optional>

namespace kolmo::xml {

// Reads the usual shape of a library document straight into our tree, with no parser's tree in
// between: the declaration, elements, attributes, text, the five named and the numeric character
// references. Everything else (comments, CDATA, processing instructions, a document type, other
// references, names beyond ASCII) and every error is left to the general parser: then this gives
// nothing and the caller reads the document that way, which also words the error. utf8 is the
// document's checked UTF-8 text, read where it is: only texts with references or line ends to
// decode are copied.
std::optional<ElementPtr> scan_plain_document(const QByteArray& utf8);

} // namespace kolmo::xml
