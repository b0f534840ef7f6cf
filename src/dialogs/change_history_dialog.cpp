/*
 * Shows the change journal as a table and moves the document to another state from it. Filling the
 * table stores a jump value in each cell; reading the selected row turns that value back into a
 * target, which both the jump button's state and the jump itself use. The editor makes the moves.
 * After each undo, redo or attempted jump the rows are rebuilt first, and only then is the jump
 * button set, because it depends on the row that is selected and on the new undo stack.
 */
#include "dialogs/change_history_dialog.h"
#include "dialogs/window_fit.h"
#include "dialogs/plain_message_box.h"

#include "dialogs/editor_services.h"
#include "workspace/library_workspace.h"
#include "undo/history_table_rows.h"

#include <QBrush>
#include <QColor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cstdlib>

namespace kolmo {

namespace {

// The step and size limits are plain text here, so a change to the cache's limits has to be
// repeated in this string.
const QString NOTE = QStringLiteral(
    "Журнал хранится только в памяти текущего запуска. XML и ссылки на удалённые элементы находятся только в "
    "ограниченном обратимом кэше (50 шагов / 128 МБ). После очистки кэша остаётся лишь текстовая запись, "
    "перейти к ней нельзя.");

} // namespace

// The widgets are created without a parent; adding them to the layouts makes them children of the
// dialog, which then deletes them. The editor is used at once for the parent window and kept as a
// bare pointer, so it must not be null and must outlive the dialog.
ChangeHistoryDialog::ChangeHistoryDialog(EditorServices* editor)
    : QDialog(editor->dialog_parent()),
      ChangeHistoryDialogWidgets{.summary = new QLabel(),
                                 .table = new QTableWidget(0, 5),
                                 .info = new QLabel(NOTE),
                                 .jump_button = new QPushButton(QStringLiteral("Перейти к выбранному состоянию")),
                                 .undo_button = new QPushButton(QStringLiteral("↶ Отменить последний")),
                                 .redo_button = new QPushButton(QStringLiteral("↷ Повторить")),
                                 .close_button = new QPushButton(QStringLiteral("Закрыть"))},
      editor_(editor) {
    setWindowTitle(QStringLiteral("История изменений"));
    resize(940, 520);
    fit_to_screen_on_show(this);
    auto* layout = new QVBoxLayout(this);

    summary->setWordWrap(true);
    layout->addWidget(summary);

    table->setHorizontalHeaderLabels({QStringLiteral("№"), QStringLiteral("Состояние"), QStringLiteral("Время"),
                                      QStringLiteral("Операция"), QStringLiteral("Кэш")});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    QHeaderView* header = table->horizontalHeader();
    // The operation column, 3, takes the remaining width; the other four fit their contents.
    for (int column : {0, 1, 2, 4})
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(3, QHeaderView::Stretch);
    layout->addWidget(table);

    info->setWordWrap(true);
    layout->addWidget(info);

    jump_button->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    auto* button_row = new QHBoxLayout();
    button_row->addWidget(jump_button);
    button_row->addStretch(1);
    button_row->addWidget(undo_button);
    button_row->addWidget(redo_button);
    button_row->addWidget(close_button);
    layout->addLayout(button_row);

    summary->setObjectName(QStringLiteral("summary"));
    table->setObjectName(QStringLiteral("table"));
    info->setObjectName(QStringLiteral("info"));
    jump_button->setObjectName(QStringLiteral("jump_button"));
    undo_button->setObjectName(QStringLiteral("undo_button"));
    redo_button->setObjectName(QStringLiteral("redo_button"));
    close_button->setObjectName(QStringLiteral("close_button"));

    connect(table, &QTableWidget::itemSelectionChanged, this, [this] { update_jump_button(); });
    connect(jump_button, &QPushButton::clicked, this, [this] { jump_selected(); });
    connect(undo_button, &QPushButton::clicked, this, [this] { undo_from_dialog(); });
    connect(redo_button, &QPushButton::clicked, this, [this] { redo_from_dialog(); });
    connect(close_button, &QPushButton::clicked, this, &QDialog::accept);

    // Filled before the button is set: until the table has a selected row, there is no target to
    // judge.
    refresh_table();
    update_jump_button();
}

// Replaces every cell from a fresh reading of the undo manager, then picks the row to select. An
// id found in no row is no error: the row of the current state is selected instead.
void ChangeHistoryDialog::refresh_table(std::optional<int> select_entry_id) {
    const UndoManager& manager = editor_->workspace().undo_manager();
    const HistoryTable rows = history_table(manager);

    // Columns sized to their contents would be measured over all rows after every single cell;
    // they are sized once, when the filling is done.
    QHeaderView* header = table->horizontalHeader();
    QList<QHeaderView::ResizeMode> modes;
    // The present modes are saved and put back after the fill, so the constructor stays the only
    // place that decides them.
    for (int c = 0; c < header->count(); ++c) {
        modes << header->sectionResizeMode(c);
        header->setSectionResizeMode(c, QHeaderView::Interactive);
    }
    table->setRowCount(int(rows.rows.size()));
    const QBrush grey{QColor(QStringLiteral("#888888"))};
    std::optional<int> selected;
    for (int r = 0; r < rows.rows.size(); ++r) {
        const HistoryTableRow& row = rows.rows[r];
        for (int c = 0; c < row.cells.size(); ++c) {
            auto* item = new QTableWidgetItem(row.cells[c]);
            // Each cell gets the value, though selected_target() reads it from column 0 alone.
            item->setData(Qt::UserRole, row.jump_value);
            if (!row.reachable)
                item->setForeground(grey);
            // The table takes ownership of the new item and deletes the one it replaces, so
            // repeated refreshes do not pile up items.
            table->setItem(r, c, item);
        }
        // Row 0 is left out of the match, so it can be selected only as the current row.
        if (r > 0 && select_entry_id && row.entry_id == *select_entry_id)
            selected = r;
    }
    for (int c = 0; c < modes.size(); ++c)
        header->setSectionResizeMode(c, modes[c]);
    summary->setText(rows.summary);
    undo_button->setEnabled(manager.can_undo());
    redo_button->setEnabled(manager.can_redo());

    if (const std::optional<int> target = selected ? selected : rows.current_row)
        table->selectRow(*target);
}

// Turns the stored value into a target. No current row, no item or a value that is not a number
// gives an invalid target; 0 gives a valid target without an id, the start of the cache; 17 gives
// entry 17. Zero therefore cannot serve as an entry id.
ChangeHistoryDialog::JumpTarget ChangeHistoryDialog::selected_target() const {
    const int row = table->currentRow();
    if (row < 0)
        return {};
    const QTableWidgetItem* item = table->item(row, 0);
    if (!item)
        return {};
    const QVariant value = item->data(Qt::UserRole);
    bool ok = false;
    const int id = value.toInt(&ok);
    // This has to come before the test for 0: a failed conversion also returns 0 and would
    // otherwise pass for the start of the cache.
    if (!value.isValid() || !ok)
        return {};
    if (id == 0)
        return {true, std::nullopt};
    return {true, id};
}

// Allows a jump only to a state that is within reach and is not the current one. A position equals
// the undo stack's size when it is the current state: with 5 steps on the stack, position 3
// enables the button, while 5 or no position disables it.
void ChangeHistoryDialog::update_jump_button() {
    const JumpTarget target = selected_target();
    const UndoManager& manager = editor_->workspace().undo_manager();
    const std::optional<int> position = target.valid ? manager.target_position(target.entry_id) : std::nullopt;
    jump_button->setEnabled(position && *position != manager.undo_stack().size());
}

void ChangeHistoryDialog::jump_selected() {
    const JumpTarget target = selected_target();
    if (!target.valid)
        return;
    const UndoManager& manager = editor_->workspace().undo_manager();
    const std::optional<int> position = manager.target_position(target.entry_id);
    // The row can be selected although its step is no longer held, so the position is looked up
    // again here and its absence explained to the user.
    if (!position) {
        plain_box::information(this, QStringLiteral("Состояние недоступно"),
                                 QStringLiteral("Обратимые данные этого шага уже очищены. В журнале осталась "
                                                "только безопасная текстовая запись."));
        return;
    }
    // The sign is dropped because the question only states a number of steps. With 5 steps on the
    // undo stack, position 2 means 3 undos and position 7 means 2 redos.
    const int steps = std::abs(int(manager.undo_stack().size()) - *position);
    if (steps == 0)
        return;
    const auto answer = plain_box::question(
        this, QStringLiteral("Перейти к состоянию?"),
        QStringLiteral("Будет выполнено шагов отмены/повтора: ") + QString::number(steps) +
            QStringLiteral(".\nПри ошибке программа попытается атомарно вернуться в текущее состояние."),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    // A successful jump selects the row that was asked for. After a failed one the table is
    // rebuilt as well, with the current state's row selected. A jump to the start of the cache
    // passes no id and so also ends on the current row.
    if (editor_->jump_to_history_state(target.entry_id))
        refresh_table(target.entry_id);
    else
        refresh_table();
    update_jump_button();
}

// The button is updated by hand because the refresh may select the row that was selected before,
// and then the table sends no selection signal although the undo stack has changed.
void ChangeHistoryDialog::undo_from_dialog() {
    editor_->undo_step();
    refresh_table();
    update_jump_button();
}

// Mirrors the undo slot. The refresh also sets the undo and redo buttons anew, so a redo that
// empties the redo side turns its own button off.
void ChangeHistoryDialog::redo_from_dialog() {
    editor_->redo_step();
    refresh_table();
    update_jump_button();
}

} // namespace kolmo
