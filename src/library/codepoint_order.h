#pragma once
#include <QStringView>

namespace kolmo {

// Ordinal order by Unicode code points. QString's own operator< compares UTF-16 units, which puts
// characters beyond U+FFFF before U+E000..U+FFFF.
int codepoint_compare(QStringView a, QStringView b);
inline bool codepoint_less(QStringView a, QStringView b) { return codepoint_compare(a, b) < 0; }

} // namespace kolmo
