#pragma once
#include <QString>

namespace kolmo::test {

// Path of the built editor, for tests that run the real program.
inline QString editor_binary() { return QStringLiteral(KOLMO_EDITOR_BINARY); }

} // namespace kolmo::test
