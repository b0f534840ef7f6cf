// The computed-parameter dialog's working set: the source set, the part the current target has not
// reached, re-resolution against the editor's current elements, and the parameter sources built
// from them.
#include "dialogs/computed_parameter/computed_parameter_dialog.h"

#include "dialogs/editor_services.h"
#include "workspace/computed_target.h"
#include "workspace/library_workspace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStringListModel>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolButton>

namespace kolmo {

// Asks the workspace for the held elements by their Guid and keeps only the `standing` part of its
// answer, so a list put through here can come back shorter than it went in.
QList<xml::ElementPtr> ComputedParameterDialog::resolved(const QList<xml::ElementPtr>& held) const {
    return services_.workspace().standing_targets(held, HeldBy::Guid).standing;
}

QList<xml::ElementPtr> ComputedParameterDialog::_resolve_working_elements() {
    // Both lists go through the same resolution before the counts are redrawn. Callers should go
    // on with the returned list, not with a copy of `elements` taken earlier, which may hold
    // elements that no longer stand.
    _all_working_elements = resolved(_all_working_elements);
    elements = resolved(elements);
    _update_working_set_ui();
    return elements;
}

void ComputedParameterDialog::_update_working_set_ui() {
    const qsizetype total = _all_working_elements.size();
    const qsizetype remaining = elements.size();
    // With 10 elements in the source set and 7 left, processed is 3 and the label reads 3 of 10, 7
    // left. The two lists are resolved separately, so the clamp at zero keeps a remainder longer
    // than the source set from giving a negative count.
    const qsizetype processed = std::max<qsizetype>(0, total - remaining);
    if (processed > 0) {
        working_set_label->setText(
            QStringLiteral("Текущий параметр: обработано %1 из %2 · осталось %3").arg(processed).arg(total).arg(remaining));
        test_formula_btn->setText(QStringLiteral("Протестировать остаток (%1)").arg(remaining));
    } else {
        working_set_label->setText(QStringLiteral("Рабочий набор: %1 элементов").arg(remaining));
        test_formula_btn->setText(QStringLiteral("Протестировать на всех (%1)").arg(remaining));
    }
    // The flag is read only when this method runs, so a change of it reaches these three buttons
    // with the next call.
    const bool busy = _formula_operation_running;
    reset_working_set_btn->setEnabled(processed > 0 && !busy);
    test_formula_btn->setEnabled(remaining > 0 && !busy);
    apply_formula_btn->setEnabled(remaining > 0 && !busy);
    // This button is only ever switched off here. A remainder that is not empty leaves it as it
    // was.
    if (remaining == 0)
        apply_successful_btn->setEnabled(false);
}

void ComputedParameterDialog::_reset_working_set(bool clear_fields) {
    // The source set is resolved first and then copied, so both lists hold the same elements,
    // processed comes out as 0 and the reset button goes grey in the update below.
    _all_working_elements = resolved(_all_working_elements);
    elements = _all_working_elements;
    _processed_element_guids.clear();
    _batch_target_key.reset();
    if (clear_fields) {
        name_combo->setCurrentText(QString());
        tag_combo->setCurrentText(QString());
        formula_edit->clear();
        apply_to_caption_cb->setChecked(false);
        only_empty_values_cb->setChecked(true);
        results_table->setRowCount(0);
        results_row_texts_.clear();
        results_summary_label->setText(QStringLiteral("Новый цикл обработки ещё не проверялся"));
        results_summary_label->setStyleSheet(QString());
        _set_results_visible(false);
    }
    // The sources are collected over both lists, so this has to follow their assignment above.
    _refresh_available_parameter_sources();
    _last_formula_test.reset();
    apply_successful_btn->setEnabled(false);
    _update_working_set_ui();
}

void ComputedParameterDialog::_remove_applied_from_working_set(const QList<xml::ElementPtr>& applied_elements) {
    for (const auto& element : applied_elements) {
        const QString guid = element->get(u"Guid");
        if (!guid.isEmpty())
            _processed_element_guids.insert(guid);
    }
    // Only the remainder shrinks; `_all_working_elements` stays whole, and the difference between
    // the two is the progress shown. From 10 and 10, dropping 4 leaves 10 and 6, so 4 count as
    // processed. An element without a Guid is missing from `_processed_element_guids` but is still
    // passed on here.
    elements = without_applied(elements, applied_elements);
    _update_working_set_ui();
}

ParameterSourcesSignature ComputedParameterDialog::_parameter_sources_signature() const {
    // The qualified name is needed: unqualified lookup would stop at this member, which takes no
    // arguments.
    return kolmo::_parameter_sources_signature(_all_working_elements, elements);
}

void ComputedParameterDialog::_refresh_available_parameter_sources() {
    // Nothing changed in any tree since the last look, over the same elements: the sources stand.
    ParameterSourcesLook look{xml::Element::changes(), _all_working_elements, elements};
    if (_available_sources_signature && look == _available_sources_look)
        return;
    ParameterSourcesSignature signature = _parameter_sources_signature();
    // A tree or a list has changed, but not in what the signature covers. The new look is kept so
    // that the next call can stop at the comparison above without building a signature again.
    if (_available_sources_signature && *_available_sources_signature == signature) {
        _available_sources_look = std::move(look);
        return;
    }
    ComputedParameterSources sources = collect_parameter_sources(_all_working_elements, elements);
    store_available_tags(std::move(sources.tags));
    store_metadata(std::move(sources.metadata));

    // New groups go behind the rows the field already has; the completer offers exactly the groups.
    QSet<QString> existing;
    for (int i = 0; i < group_combo->count(); ++i)
        existing.insert(group_combo->itemText(i));
    QStringList groups;
    for (const QString& group : sorted_codepoint(_existing_groups))
        if (!group.isEmpty())
            groups.append(group);
    {
        // Adding the first row to an empty combo box can make it current and emit change signals.
        // They are held back while the rows go in, and the handler is called once below instead.
        const QSignalBlocker blocker(group_combo);
        for (const QString& group : groups)
            if (!existing.contains(group))
                group_combo->addItem(group);
    }
    if (auto* model = group_combo->completer() ? qobject_cast<QStringListModel*>(group_combo->completer()->model())
                                               : nullptr)
        model->setStringList(groups);

    _on_target_group_changed();
    _populate_tags_list(tag_search_edit->text());
    // The look was taken before the collecting, so a tree changed in the meantime makes the next
    // look differ and is not missed.
    _available_sources_signature = std::move(signature);
    _available_sources_look = std::move(look);
}

} // namespace kolmo
