#pragma once
#include <QString>

#include <optional>

namespace kolmo {

// The first code point of the text that an XML 1.0 document cannot hold (control characters other
// than tab, line feed and carriage return, lone surrogates, U+FFFE and U+FFFF); none when all fit.
std::optional<char32_t> _first_xml_forbidden_char(const QString& text);

} // namespace kolmo
