#pragma once
#include "dialogs/editor_services.h"
#include "workspace/library_workspace.h"

#include <QStringList>
#include <QWidget>

namespace kolmo::test {

// The editor as a dialog sees it, without a main window: an empty workspace (of the given kind),
// a plain parent window, and a log of the refreshes and errors asked for.
template <class Workspace = LibraryWorkspace>
class BasicStubEditorServices : public EditorServices {
public:
    Workspace ws;
    QWidget parent;
    QStringList calls;

    LibraryWorkspace& workspace() override { return ws; }
    QWidget* dialog_parent() override { return &parent; }
    void refresh_properties() override { calls << QStringLiteral("properties"); }
    void _refresh_tree_and_collect(bool) override { calls << QStringLiteral("tree"); }
    void undo_step() override { calls << QStringLiteral("undo"); }
    void redo_step() override { calls << QStringLiteral("redo"); }
    bool jump_to_history_state(std::optional<int>) override { return false; }
    void report_error(const QString& title, const QString& message) override { calls << title + QStringLiteral(": ") + message; }
    void set_property_order_template(const PropertyOrderTemplate&) override { calls << QStringLiteral("order template"); }
};

using StubEditorServices = BasicStubEditorServices<>;

} // namespace kolmo::test
