#pragma once
#include "library/xml_element.h"

#include <QByteArray>

#include <functional>

namespace kolmo {

// The byte form of library XML: UTF-8 without BOM, attributes in stored order, short form
// "<Tag />" for an element without children and text, text escaping of & < >, attribute escaping
// adding " CR LF TAB. Characters XML 1.0 forbids (C0 controls other than TAB/LF/CR, U+FFFE,
// U+FFFF, unpaired surrogates) are left out, so every output parses again. A CR in a text is
// written as "&#13;" so the line-end conversion of the document writer cannot merge it away.
// Line feeds are written as LF; the document builders turn them into CR LF.
void append_element_bytes(QByteArray& out, const xml::Element& elem, bool with_tail = true);

// The same bytes in pieces: whenever about a megabyte has gathered, drain takes what is in out
// and must leave it empty. What remains at the end is left in out.
void stream_element_bytes(QByteArray& out, const xml::Element& elem, bool with_tail,
                          const std::function<void(QByteArray&)>& drain);

// The element and its tail, no declaration.
QByteArray element_bytes(const xml::Element& elem);

} // namespace kolmo
