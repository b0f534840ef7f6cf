/*
 * Finds a menu entry by its caption, compared whole, so a mnemonic's ampersand counts too.
 */
#include "support/widgets/menu_entries.h"

#include <QAction>
#include <QMenu>

namespace kolmo::test {

QAction* action_named(QMenu& menu, const QString& text) {
    for (QAction* a : menu.actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

} // namespace kolmo::test
