#pragma once
#include <QDialog>

#include <optional>

class QLabel;
class QPushButton;
class QTableWidget;

namespace kolmo {

class EditorServices;

// ChangeHistoryDialog's widgets, held privately; widgets() hands them to code that drives the dialog.
struct ChangeHistoryDialogWidgets {
    QLabel* summary = nullptr;
    QTableWidget* table = nullptr;
    QLabel* info = nullptr;
    QPushButton* jump_button = nullptr;
    QPushButton* undo_button = nullptr;
    QPushButton* redo_button = nullptr;
    QPushButton* close_button = nullptr;
};

// "История изменений": the journal of the running program, with a confirmed jump to any state the
// reversible cache still reaches and single undo and redo steps. It reads the workspace's undo
// manager at each refresh and keeps nothing of its own; all moves go through the editor.
class ChangeHistoryDialog : public QDialog, private ChangeHistoryDialogWidgets {
    Q_OBJECT

public:
    explicit ChangeHistoryDialog(EditorServices* editor);

    const ChangeHistoryDialogWidgets& widgets() const { return *this; }

    // The row's jump value: an entry id, or no value for the start of the reversible cache.
    struct JumpTarget {
        bool valid = false;
        std::optional<int> entry_id;
    };

    // Rebuilds every row, the summary and the undo/redo buttons; selects the row of
    // `select_entry_id`, else the row of the current state.
    void refresh_table(std::optional<int> select_entry_id = std::nullopt);
    JumpTarget selected_target() const;
    void update_jump_button();
    void jump_selected();
    void undo_from_dialog();
    void redo_from_dialog();

private:
    EditorServices* const editor_;
};

} // namespace kolmo
