// The bulk-edit dialog's renames: one parameter (its name or its group) or a whole group, from the
// buttons or from an edit of the overview's first two cells. The planning is core code; these slots
// read the row, ask and show.
#include "dialogs/bulk_edit/bulk_edit_dialog.h"

#include "app/constants.h"
#include "app/text.h"
#include "dialogs/plain_message_box.h"
#include "dialogs/editor_services.h"
#include "dialogs/guarded_slot.h"
#include "planning/bulk_rename.h"
#include "workspace/entries_in_document.h"
#include "workspace/library_workspace.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace kolmo {

namespace {

// Title shared by the three warnings below that refuse a "|" in a name.
const QString INVALID_NAME = QStringLiteral("Недопустимое имя");

} // namespace

// Acts on exactly one selected row; with none or with several it returns without a message.
void BulkEditDialog::request_selected_parameter_rename() {
    const QList<QTreeWidgetItem*> selected = params_table->selectedItems();
    if (selected.size() == 1)
        request_parameter_rename(selected.first());
}

void BulkEditDialog::request_parameter_rename(QTreeWidgetItem* parent_item) {
    const ParamRowDataPtr d = row_data(parent_item);
    if (!d)
        return;
    // getText() gives an empty string on cancel too, so this flag is what tells a cancelled prompt
    // from a field the user emptied. The emptied one goes on to the warning in
    // rename_parameter_name().
    bool accepted = false;
    const QString answer =
        QInputDialog::getText(this, QStringLiteral("Переименовать атрибут"),
                              QStringLiteral("Группа: ") + d->group + QStringLiteral("\nНовое название атрибута:"),
                              QLineEdit::Normal, d->param_name, &accepted);
    if (!accepted)
        return;
    // The stripped text is both compared and handed on, so the "unchanged" check and the rename
    // work with the same name.
    const QString new_name = strip(answer);
    if (new_name == d->param_name)
        return;
    rename_parameter_name(d->full_name, d->group, d->param_name, new_name);
}

// Gathers the groups of the selected rows in a set, so several rows of one group still count as
// one. Three rows of group A give A; rows of A and B give no value, and so does an empty
// selection.
std::optional<QString> BulkEditDialog::_selected_single_group() const {
    QSet<QString> groups;
    for (QTreeWidgetItem* item : params_table->selectedItems())
        if (const ParamRowDataPtr d = row_data(item))
            groups.insert(d->group);
    if (groups.size() != 1)
        return std::nullopt;
    return *groups.cbegin();
}

// Prompts with the old group name already filled in. An empty, unchanged or invalid answer is not
// looked at here: rename_parameter_group_all() makes those checks.
void BulkEditDialog::request_selected_group_rename() {
    const std::optional<QString> old_group = _selected_single_group();
    if (!old_group)
        return;
    bool accepted = false;
    const QString answer = QInputDialog::getText(this, QStringLiteral("Переименовать группу целиком"),
                                                 QStringLiteral("Новое название группы:"), QLineEdit::Normal, *old_group,
                                                 &accepted);
    if (accepted)
        rename_parameter_group_all(*old_group, strip(answer));
}

// Sorts a cell change by column: 3, 4 and 5 are summaries and are put back, 0 and 1 may start a
// rename, others are ignored. The old names come from the row data, because the cell already holds
// the new text.
void BulkEditDialog::on_param_item_changed(QTreeWidgetItem* item, int column) {
    const ParamRowDataPtr d = row_data(item);
    if (!d)
        return;
    switch (column) {
    // The three summary columns are written again from the row data, so text typed there does not
    // stay. Setting a text equal to the present one reports no further change, so this does not go
    // on calling itself.
    case 3:
        item->setText(3, cell_summary(d->display_values.non_empty(), QStringLiteral("(пустые)")));
        return;
    case 4:
        item->setText(4, cell_summary(d->tags.non_empty(), QStringLiteral("(без тега)")));
        return;
    case 5:
        item->setText(5, QString::number(d->elements.size()));
        return;
    case 0:
    case 1:
        break;
    default:
        return;
    }
    // Only an edit the user commits renames (its editor is still open): code that rewrites a row's
    // data or texts does not.
    if (!params_table->indexWidget(params_table->indexFromItem(item, column)))
        return;
    // The delayed calls below capture the row data and these strings by value, never the item,
    // which may be gone when the timer fires. With the dialog as the timer's context, a call still
    // waiting is dropped if the dialog is destroyed.
    const QString new_group = strip(item->text(0));
    const QString new_param_name = strip(item->text(1));
    // The rename rebuilds the rows, this one too: it runs once the editor has let go of it.
    if (column == 0 && new_group != d->group)
        QTimer::singleShot(0, this, [this, d, new_group] {
            // Only the edited half changes: a group edit passes the stored parameter name, and the
            // name edit below passes the stored group.
            run_guarded(this, [&] { rename_parameter_group(d->full_name, d->group, new_group, d->param_name); });
        });
    else if (column == 1 && new_param_name != d->param_name)
        QTimer::singleShot(0, this, [this, d, new_param_name] {
            run_guarded(this, [&] { rename_parameter_name(d->full_name, d->group, d->param_name, new_param_name); });
        });
}

// Checks the new group, then joins it with the unchanged parameter name into a full name. The old
// group is not needed, since the old full name already contains it; hence the unnamed argument.
void BulkEditDialog::rename_parameter_group(const QString& old_full_name, const QString&, const QString& new_group,
                                            const QString& param_name) {
    if (new_group.isEmpty()) {
        plain_box::warning(this, QStringLiteral("Ошибка"), QStringLiteral("Имя группы не может быть пустым"));
        // After a cell edit the cell already shows the refused text, so a refusal does not just
        // return: it asks for a refresh with no touched rows. The other early exits of the
        // single-parameter rename do the same.
        _refresh_touched_rows({});
        return;
    }
    // The bar separates group and name in a full name. A group "A|B" with the parameter "C" would
    // read "A|B|C", and it would no longer be clear where the group ends.
    if (new_group.contains(QLatin1Char('|'))) {
        plain_box::warning(this, INVALID_NAME, QStringLiteral("Название группы не должно содержать символ «|»."));
        _refresh_touched_rows({});
        return;
    }
    _rename_parameter_full_name(old_full_name, param_row_full_name({new_group, param_name}),
                                QStringLiteral("Изменить группу атрибута"));
}

// The counterpart for the name: the group is kept and the new name is checked. Both the prompt and
// an edit of column 1 end here, so these checks must cover text from either.
void BulkEditDialog::rename_parameter_name(const QString& old_full_name, const QString& group, const QString&,
                                           const QString& new_param_name) {
    if (new_param_name.isEmpty()) {
        plain_box::warning(this, QStringLiteral("Ошибка"), QStringLiteral("Имя параметра не может быть пустым"));
        _refresh_touched_rows({});
        return;
    }
    if (new_param_name.contains(QLatin1Char('|'))) {
        plain_box::warning(this, INVALID_NAME,
                           QStringLiteral("Название атрибута не должно содержать символ «|»: он разделяет группу и название."));
        _refresh_touched_rows({});
        return;
    }
    _rename_parameter_full_name(old_full_name, param_row_full_name({group, new_param_name}),
                                QStringLiteral("Переименовать атрибут"));
}

// The common end of both single-parameter renames: plan, refuse or ask, check the plans again,
// apply, refresh, report. It returns true only when the edit has run; a refusal, a "no" or a
// failed edit gives false.
bool BulkEditDialog::_rename_parameter_full_name(const QString& old_full_name, const QString& new_full_name,
                                                 const QString& action_title) {
    if (old_full_name == new_full_name) {
        _refresh_touched_rows({});
        return false;
    }
    // Only filtered_elements are planned for, so an element outside that list takes no part in the
    // rename, even if it has the same parameter.
    const RenamePlanning planning = plan_parameter_rename(filtered_elements, old_full_name, new_full_name);
    if (planning.affected.count == 0) {
        plain_box::information(this, QStringLiteral("Нет изменений"), QStringLiteral("Атрибут не найден в выбранных элементах."));
        _refresh_touched_rows({});
        return false;
    }
    // A single conflict refuses the whole rename; the elements without a conflict are not renamed
    // on their own.
    if (!planning.conflicts.isEmpty()) {
        plain_box::warning(this, QStringLiteral("Переименование отменено"), rename_refusal_text(planning.conflicts));
        _refresh_touched_rows({});
        return false;
    }
    if (!plain_box::ask_yes_no(this, action_title, rename_question_text(old_full_name, new_full_name, planning),
                               QMessageBox::No)) {
        _refresh_touched_rows({});
        return false;
    }
    // The plans were made before the question, and a modal box keeps processing events while it
    // waits. They are therefore checked once more after the answer, just before anything is
    // written.
    if (!_plans_still_held(planned_elements_of(planning.plans, &RenamePlan::props)))
        return false;
    // Gathered from the plans before they are applied, and used for the refresh only once the edit
    // has succeeded.
    TouchedRows touched;
    add_touched_rows(touched, planning.plans);
    // The hold must be a named variable: a temporary would end with this statement and not cover
    // the edit. As a local it is released on each return below.
    const LibraryWorkspace::VerbHold hold(services_.workspace());   // to its report
    // The edit itself is the lambda: it applies the plans and returns the description of the step.
    // If the run gives false, neither the refresh nor the report follows.
    if (!_run_parameter_edit(planning.affected.nodes, QString(), [&] {
            apply_rename_plans(planning.plans);
            return rename_description(old_full_name, new_full_name, planning.affected.count);
        }))
        return false;
    // The rows are refreshed before the report opens, so the table behind the box already shows
    // the new name.
    _refresh_touched_rows(touched);
    plain_box::information(this, QStringLiteral("Готово"), rename_report_text(planning));
    return true;
}

// Renames a group in all planned elements at once, with the same order of steps as the single
// rename. Its refusals return without a refresh, because the new name came from a prompt and no
// cell holds the refused text.
bool BulkEditDialog::rename_parameter_group_all(const QString& old_group, const QString& new_group) {
    if (new_group.isEmpty()) {
        plain_box::warning(this, QStringLiteral("Ошибка"), QStringLiteral("Имя группы не может быть пустым"));
        return false;
    }
    if (new_group.contains(QLatin1Char('|'))) {
        plain_box::warning(this, INVALID_NAME, QStringLiteral("Название группы не должно содержать символ «|»."));
        return false;
    }
    if (new_group == old_group)
        return false;
    const GroupRenamePlanning planning = plan_group_rename(filtered_elements, old_group, new_group);
    // No affected element means that the group was not found. This differs from the empty plan
    // list further down, where the group is there but nothing has to change.
    if (planning.affected.count == 0) {
        plain_box::information(this, QStringLiteral("Нет изменений"),
                               QStringLiteral("Группа «") + old_group + QStringLiteral("» не найдена."));
        return false;
    }
    if (!planning.conflicts.isEmpty()) {
        plain_box::warning(this, QStringLiteral("Конфликт групп"), group_refusal_text(planning.conflicts));
        return false;
    }
    // Tested after the conflicts, so a conflict is reported even when there is no plan to apply.
    if (planning.plans.isEmpty()) {
        plain_box::information(this, QStringLiteral("Нет изменений"), QStringLiteral("Группа уже имеет требуемое состояние."));
        return false;
    }
    if (!plain_box::ask_yes_no(this, QStringLiteral("Переименовать группу целиком"),
                               group_question_text(old_group, new_group, planning), QMessageBox::No))
        return false;
    // Group plans are checked through their props_node member, where parameter plans use props. As
    // above, this has to come after the question and before the edit.
    if (!_plans_still_held(planned_elements_of(planning.plans, &GroupRenamePlan::props_node)))
        return false;
    TouchedRows touched;
    add_touched_rows(touched, planning.plans);
    const LibraryWorkspace::VerbHold hold(services_.workspace());   // to its report
    if (!_run_parameter_edit(planning.affected.nodes, QString(), [&] {
            apply_group_rename_plans(planning.plans);
            return group_description(old_group, new_group, planning.affected.count);
        }))
        return false;
    _refresh_touched_rows(touched);
    plain_box::information(this, QStringLiteral("Готово"), group_report_text(planning));
    return true;
}

} // namespace kolmo
