#pragma once
#include <QString>

namespace kolmo {

// The quick search's lower case of a row text: exactly kolmo::lower(text), put into `buffer`. Texts
// of ASCII, Latin and Cyrillic letters (every GUID, most captions) are lowered one unit for one from
// a table, without ICU and without a new string per row: in the root locale their lowering does not
// depend on what stands around them. Any other text goes through kolmo::lower.
const QString& search_lower(const QString& text, QString& buffer);

} // namespace kolmo
