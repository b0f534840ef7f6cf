#include "dialogs/parameter_edit_dialog.h"

#include "workspace/library_workspace.h"

#include <QTimer>
#include <QWidget>

namespace kolmo {

QTimer* follow_workspace(QWidget& dialog, ParameterEditDialog& table, LibraryWorkspace& workspace) {
    auto* pending = new QTimer(&dialog);
    pending->setSingleShot(true);
    pending->setInterval(0);
    QObject::connect(pending, &QTimer::timeout, &dialog, [&dialog, &table, pending] {
        if (!dialog.isVisible())
            return;
        // An edit of the dialog's own lets the events through while it runs (its progress): the
        // rows are read again once it is over.
        if (table.editing()) {
            pending->start();
            return;
        }
        try {
            table.refresh_table();
        } catch (...) {
            // A stale table is the dialog's own affair: the signal's other receivers still follow.
        }
    });
    const auto refresh = [pending, &table] {
        if (!table.editing())
            pending->start();
    };
    QObject::connect(&workspace, &LibraryWorkspace::parameters_changed, &dialog, refresh);
    QObject::connect(&workspace, &LibraryWorkspace::structure_changed, &dialog, refresh);
    QObject::connect(&workspace, &LibraryWorkspace::element_moved, &dialog, refresh);
    QObject::connect(&workspace, &LibraryWorkspace::elements_inserted, &dialog, refresh);
    QObject::connect(&workspace, &LibraryWorkspace::elements_removed, &dialog, refresh);
    // The elements shown are the filter's: those it drops after a change go from the rows too.
    QObject::connect(&workspace, &LibraryWorkspace::filter_changed, &dialog, refresh);
    // Hidden too: the buttons are right when the dialog is shown again.
    QObject::connect(&workspace, &LibraryWorkspace::history_changed, &dialog, [&table] {
        try {
            table.update_history_buttons();
        } catch (...) {
            // As above: the window's own actions follow the history all the same.
        }
    });
    return pending;
}

} // namespace kolmo
