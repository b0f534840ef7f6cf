#pragma once
#include <QDialog>

#include <optional>

class QLabel;
class QPushButton;
class QTableWidget;

namespace kolmo {

class EditorServices;

// "История изменений": the journal of the running program, with a confirmed jump to any state the
// reversible cache still reaches and single undo and redo steps. It reads the workspace's undo
// manager at each refresh and keeps nothing of its own; all moves go through the editor.
class ChangeHistoryDialog : public QDialog {
    Q_OBJECT

public:
    explicit ChangeHistoryDialog(EditorServices* editor);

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

    QLabel* const summary;
    QTableWidget* const table;
    QLabel* const info;
    QPushButton* const jump_button;
    QPushButton* const undo_button;
    QPushButton* const redo_button;
    QPushButton* const close_button;

private:
    EditorServices* const editor_;
};

} // namespace kolmo
