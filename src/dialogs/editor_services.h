#pragma once
#include "library/xml_element.h"
#include "params/computed_parameter_info.h"
#include "params/property_order.h"

#include <QList>
#include <QString>

#include <optional>

class QWidget;

namespace kolmo {

class LibraryWorkspace;

// What a dialog may ask of the editor: the document, a refill of the properties panel, moves
// through the history with the editor's own messages, and error reporting. Dialogs take this,
// never the main window.
class EditorServices {
public:
    virtual ~EditorServices() = default;

    virtual LibraryWorkspace& workspace() = 0;
    // The window a dialog opens over.
    virtual QWidget* dialog_parent() = 0;
    virtual void refresh_properties() = 0;
    // The element tree and its indexes built again from the documents; with preserve_state the
    // expanded, selected and current rows come back by tree key.
    virtual void _refresh_tree_and_collect(bool preserve_state) = 0;

    // Undo and redo one step, or jump to the state after a journal entry (none: the start of the
    // reversible cache); each refreshes the views and reports as the Edit menu does.
    virtual void undo_step() = 0;
    virtual void redo_step() = 0;
    virtual bool jump_to_history_state(std::optional<int> entry_id) = 0;

    virtual void report_error(const QString& title, const QString& message) = 0;

    // The computed-parameter dialog's ways into the editor: show a tested element in its views, and
    // write a tested formula's results with the editor's checks and questions over `ui_parent`.
    // An editor that offers neither shows nothing and answers no handler.
    virtual void focus_computed_test_element(const QString& guid) { (void)guid; }
    virtual std::optional<ComputedApplyOutcome> apply_computed_parameter_from_dialog(const ComputedParameterInfo& info,
                                                                                     QWidget* ui_parent) {
        (void)info;
        (void)ui_parent;
        return std::nullopt;
    }

    // Keeps the property order arrangement of the last apply for the next opening, for this program run.
    virtual void set_property_order_template(const PropertyOrderTemplate& order_template) = 0;
};

} // namespace kolmo
