// The bulk-edit dialog's parameter operations: delete, create, merge and de-duplicate a parameter
// across the filtered elements. The planning and the changes are core code; these slots ask, show
// and run each change as one parameter edit (one snapshot, one re-index pass, one step).
#include "dialogs/bulk_edit/bulk_edit_dialog.h"

#include "app/error.h"
#include "app/text.h"
#include "dialogs/dedupe_options_dialog.h"
#include "dialogs/editor_services.h"
#include "dialogs/kolmo_tag_definition_dialog.h"
#include "dialogs/kolmo_value_combo.h"
#include "dialogs/parameter_merge_dialog.h"
#include "dialogs/plain_message_box.h"
#include "planning/bulk_parameter_ops.h"
#include "params/value_conversion.h"
#include "params/widgets/combo_storage_text.h"
#include "workspace/entries_in_document.h"
#include "workspace/parameter_edit.h"
#include "workspace/library_workspace.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QTreeWidget>

namespace kolmo {

namespace {

const QString ATTENTION = QStringLiteral("Внимание");

} // namespace

bool BulkEditDialog::_entries_still_held(const QList<BulkEntry>& entries) {
    return _still_held(entries_in_document(services_.workspace(), entries));
}

bool BulkEditDialog::_plans_still_held(const QList<PlannedElement>& planned) {
    return _still_held(planned_elements_in_document(services_.workspace(), planned));
}

bool BulkEditDialog::_still_held(bool in_document) {
    if (in_document)
        return true;
    refresh_table();
    plain_box::warning(this, ATTENTION,
                       QStringLiteral("Параметры изменились вне этого окна и прочитаны заново.\n\nОперация не внесла изменений."));
    return false;
}

// Each operation holds the document from its write to its report, so that a change handed on
// meanwhile runs after the report's answer.
bool BulkEditDialog::_run_parameter_edit(const QList<xml::ElementPtr>& elements, const QString& error_prefix,
                                         const std::function<QString()>& change) {
    try {
        // The caller renews the rows it changed.
        const QScopedValueRollback own(_running_parameter_edit, true);
        ParameterEdit edit(services_.workspace(), elements, QString());
        edit.set_description(change());
        edit.commit();
        return true;
    } catch (const std::exception& error) {
        // The edit has put every element back and recorded nothing; the rows still name the nodes
        // the restore replaced, so they are read again.
        plain_box::critical(this, QStringLiteral("Ошибка"), error_prefix + exception_text(error));
        refresh_table();
        return false;
    }
}

QList<MergeSource> BulkEditDialog::_selected_sources() const {
    QList<MergeSource> sources;
    for (QTreeWidgetItem* item : params_table->selectedItems())
        if (const ParamRowDataPtr d = row_data(item))
            sources.append({d->group, d->param_name, d->elements});
    return sources;
}

void BulkEditDialog::request_selected_parameter_delete() {
    const QList<QTreeWidgetItem*> selected = params_table->selectedItems();
    if (selected.size() == 1)
        delete_parameter(selected.first());
}

void BulkEditDialog::delete_parameter(QTreeWidgetItem* parent_item) {
    const ParamRowDataPtr d = row_data(parent_item);
    if (!d)
        return;
    if (plain_box::question(this, QStringLiteral("Удалить параметр"), delete_question_text(d->group, d->param_name)) !=
        QMessageBox::Yes)
        return;
    if (!_entries_still_held(d->elements))
        return;
    QList<xml::ElementPtr> elements;
    for (const BulkEntry& e : d->elements)
        elements.append(e.element);
    int removed = 0;
    const LibraryWorkspace::VerbHold hold(services_.workspace());   // to its report
    if (!_run_parameter_edit(elements, QString(), [&] {
            removed = remove_entries(d->elements);
            return delete_description(d->group, d->param_name, removed);
        }))
        return;
    // The row goes: the entries side must not keep standing for it.
    if (current_parent_item == parent_item) {
        current_parent_item = nullptr;
        update_entries_panel({});
    }
    if (const int index = params_table->indexOfTopLevelItem(parent_item); index >= 0)
        delete params_table->takeTopLevelItem(index);
    _overview_rows.removeIf([&](const OverviewRow& row) { return row.data == d; });
    plain_box::information(this, QStringLiteral("Готово"), QStringLiteral("Параметр удален из %1 элементов.").arg(removed));
}

void BulkEditDialog::_configure_new_value_editor() {
    const std::optional<KolmoValueEditorSpec> spec = _property_editor_spec(nullptr, strip(new_tag_le->text()));
    _fill_kolmo_value_combo(*new_value_le, spec);
    new_value_le->setToolTip(kolmo_value_field_tooltip(spec));
}

void BulkEditDialog::_configure_new_tag_definition() {
    KolmoTagDefinitionDialog dialog(this, strip(new_tag_le->text()));
    if (dialog.exec() == QDialog::Accepted)
        new_tag_le->setText(dialog.get_tag());
}

void BulkEditDialog::create_new_parameter() {
    const QString group = strip(new_group_cb->currentText());
    const QString param = strip(new_param_le->text());
    const QString value = _combo_current_storage_text(*new_value_le);
    const QString tag = strip(new_tag_le->text());
    if (param.isEmpty()) {
        plain_box::warning(this, QStringLiteral("Ошибка"), QStringLiteral("Имя параметра обязательно"));
        return;
    }
    const CreationPlanning planning = plan_parameter_creation(filtered_elements, group, param, value, tag);
    if (!planning.conflicts.isEmpty()) {
        plain_box::warning(this, QStringLiteral("Создание отменено"), creation_refusal_text(planning.conflicts));
        return;
    }
    if (planning.plans.isEmpty()) {
        plain_box::information(this, QStringLiteral("Нет изменений"),
                               QStringLiteral("Такой параметр уже есть у всех выбранных элементов."));
        return;
    }
    if (!plain_box::ask_yes_no(this, QStringLiteral("Создать параметр"), creation_question_text(planning), QMessageBox::No))
        return;
    if (!_plans_still_held(planned_elements_of(planning.plans, &CreationPlan::props)))
        return;
    const QList<xml::ElementPtr> elements = planned_elements(planning.plans);
    TouchedRows touched;
    add_touched_rows(touched, planning.plans);
    const LibraryWorkspace::VerbHold hold(services_.workspace());   // to its report
    if (!_run_parameter_edit(elements, QString(), [&] {
            apply_creation_plans(planning.plans);
            return creation_description(planning.full_name, elements.size());
        }))
        return;
    new_param_le->clear();
    new_value_le->clear();
    new_value_le->setEditText(QString());
    new_tag_le->clear();
    _refresh_touched_rows(touched);
    plain_box::information(this, QStringLiteral("Готово"), creation_report_text(planning, elements.size()));
}

void BulkEditDialog::merge_parameters() {
    if (params_table->selectedItems().size() < 2) {
        plain_box::warning(this, ATTENTION, QStringLiteral("Выберите минимум 2 параметра для объединения"));
        return;
    }
    const QList<MergeSource> sources = _selected_sources();
    if (sources.isEmpty()) {
        plain_box::warning(this, ATTENTION, QStringLiteral("Не найдено валидных параметров для объединения"));
        return;
    }
    ParameterMergeDialog dialog(this, sources);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QList<BulkEntry> held;
    for (const MergeSource& s : sources)
        held += s.elements;
    if (!_entries_still_held(held))
        return;
    const auto [group, name, tag] = dialog.get_result();
    const MergePlanning planning = plan_parameter_merge(sources, group, name, tag);
    if (!planning.conflicts.isEmpty()) {
        plain_box::warning(this, QStringLiteral("Объединение отменено"), merge_refusal_text(planning.conflicts));
        return;
    }
    TouchedRows touched;
    for (const MergeSource& s : sources)
        touched.add_name(param_row_full_name({s.group, s.param_name}));
    add_touched_rows(touched, planning.plans);
    int updated = 0;
    const LibraryWorkspace::VerbHold hold(services_.workspace());   // to its report
    if (!_run_parameter_edit(planning.elements, QStringLiteral("Ошибка при объединении параметров: "), [&] {
            updated = apply_merge_plans(planning.plans);
            return merge_description(sources.size(), planning.elements.size());
        }))
        return;
    plain_box::information(this, QStringLiteral("Успех"), merge_report_text(sources.size(), planning.merged_count, updated));
    _refresh_touched_rows(touched);
}

void BulkEditDialog::dedupe_selected_parameters() {
    if (params_table->selectedItems().isEmpty()) {
        plain_box::warning(this, ATTENTION, QStringLiteral("Выберите параметр(ы) слева"));
        return;
    }
    const QList<MergeSource> sources = _selected_sources();
    if (sources.isEmpty()) {
        plain_box::warning(this, ATTENTION, QStringLiteral("Не найдено валидных параметров"));
        return;
    }
    DedupeOptionsDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const DedupeOptions options = dialog.get_options();
    QList<QList<BulkEntry>> lists;
    QList<BulkEntry> held;
    for (const MergeSource& s : sources) {
        lists.append(s.elements);
        held += s.elements;
    }
    if (!_entries_still_held(held))
        return;
    DedupeOutcome outcome;
    const LibraryWorkspace::VerbHold hold(services_.workspace());   // to its report
    if (!_run_parameter_edit(entry_elements(lists), QStringLiteral("Ошибка при удалении дублей: "), [&] {
            outcome = dedupe_parameters(lists, options);
            return dedupe_description(outcome.removed);
        }))
        return;
    plain_box::information(this, QStringLiteral("Готово"), dedupe_report_text(outcome));
    // Only the sources' own duplicates go, and nothing at all when none was found.
    TouchedRows touched;
    if (outcome.removed > 0)
        for (const MergeSource& s : sources)
            touched.add_name(param_row_full_name({s.group, s.param_name}));
    _refresh_touched_rows(touched);
}

} // namespace kolmo
