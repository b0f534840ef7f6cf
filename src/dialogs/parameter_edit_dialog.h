#pragma once

namespace kolmo {

class EditorServices;

// A top-level dialog that edits the parameters of one main window's libraries and shows them in a
// table of its own (the bulk-edit dialog). The window finds such dialogs among the application's
// top-level widgets: it refreshes them after edits made elsewhere and after history moves, keeps
// their history buttons in step, and lets its undo keys act inside them.
class ParameterEditDialog {
public:
    virtual ~ParameterEditDialog() = default;

    // The window the dialog was opened for; null when it has none.
    virtual EditorServices* main_window() const = 0;
    // Repopulates the dialog's table from the current XML. May throw.
    virtual void refresh_table() = 0;
    // Brings the dialog's undo and redo buttons in line with the history. May throw.
    virtual void update_history_buttons() = 0;
};

} // namespace kolmo
