#include "dialogs/parameter_edit_dialog.h"

#include "workspace/library_workspace.h"

#include <QWidget>

namespace kolmo {

void follow_workspace(QWidget& dialog, ParameterEditDialog& table, LibraryWorkspace& workspace,
                      std::function<bool()> own_edit) {
    const auto refresh = [&dialog, &table, own_edit = std::move(own_edit)] {
        if ((own_edit && own_edit()) || !dialog.isVisible())
            return;
        try {
            table.refresh_table();
        } catch (...) {
            // A stale table is the dialog's own affair: the signal's other receivers still follow.
        }
    };
    QObject::connect(&workspace, &LibraryWorkspace::parameters_changed, &dialog, refresh);
    QObject::connect(&workspace, &LibraryWorkspace::structure_changed, &dialog, refresh);
    QObject::connect(&workspace, &LibraryWorkspace::element_moved, &dialog, refresh);
    QObject::connect(&workspace, &LibraryWorkspace::elements_inserted, &dialog, refresh);
    QObject::connect(&workspace, &LibraryWorkspace::elements_removed, &dialog, refresh);
    // Hidden too: the buttons are right when the dialog is shown again.
    QObject::connect(&workspace, &LibraryWorkspace::history_changed, &dialog, [&table] {
        try {
            table.update_history_buttons();
        } catch (...) {
            // As above: the window's own actions follow the history all the same.
        }
    });
}

} // namespace kolmo
