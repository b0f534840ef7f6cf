#pragma once

class QTimer;
class QWidget;

namespace kolmo {

class EditorServices;
class LibraryWorkspace;

// A top-level dialog that edits the parameters of one main window's libraries and shows them in a
// table of its own (the bulk-edit dialog). Its table and its history buttons follow the workspace
// (follow_workspace); the window tells such dialogs among the application's top-level widgets to
// let its undo keys act inside them.
class ParameterEditDialog {
public:
    virtual ~ParameterEditDialog() = default;

    // The window the dialog was opened for; null when it has none.
    virtual EditorServices* main_window() const = 0;
    // Repopulates the dialog's table from the current XML. May throw.
    virtual void refresh_table() = 0;
    // Brings the dialog's undo and redo buttons in line with the history. May throw.
    virtual void update_history_buttons() = 0;
    // True while one of the dialog's own edits writes and commits; that edit renews the rows it
    // changed itself.
    virtual bool editing() const = 0;
};

// While the dialog is shown, its table is repopulated once control is back in the event loop after
// changes of the workspace's parameters, structure or filter made from outside it (undo, redo, the
// window, another dialog). The returned timer holds that refresh: the dialog stops it when its own code
// fills the whole table. While one of the dialog's own edits runs (editing()), the signals ask for
// none, that edit renewing its rows itself; a refresh asked for before it waits until it is over,
// so an edit of the dialog's own never drops it. Shown or hidden, its history buttons follow each
// change of the history. A refresh that fails leaves the table or the buttons as they were and
// reaches no other receiver.
QTimer* follow_workspace(QWidget& dialog, ParameterEditDialog& table, LibraryWorkspace& workspace);

} // namespace kolmo
