#pragma once
#include <QString>

class QAction;
class QMenu;

namespace kolmo::test {

// The menu's first entry with exactly this caption, or null.
QAction* action_named(QMenu& menu, const QString& text);

} // namespace kolmo::test
