#pragma once
#include "library/xml_element.h"

#include <QByteArray>

#include <cstddef>
#include <functional>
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

// A document's bytes arriving in order into one buffer that stays put (an archive entry being
// unpacked): `wait_for(n)` waits until at least n bytes (no more than size) are there, or until
// no more will come, and gives the number there.
struct ArrivingText {
    const char* data;
    size_t size;
    std::function<size_t(size_t)> wait_for;
};

// As above, reading the bytes as they arrive: the answer is the one scan_plain_document would give
// for the whole text once it is all there; nothing when it stopped short. The bytes are taken as
// they are: whether they are the UTF-8 text the document means is the caller's to check.
std::optional<ElementPtr> scan_plain_document(const ArrivingText& text);

// The same reading without a tree, for a check: whether the root element, or one of its direct
// children, is named tag, when scan_plain_document would take the text; nothing when it would not.
// Beside the text it holds no more than a few of its runs.
std::optional<bool> scan_plain_root_or_child(const ArrivingText& text, QByteArrayView tag);

} // namespace kolmo::xml
