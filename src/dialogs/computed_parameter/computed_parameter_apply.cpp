// The apply step of the computed-parameter dialog: the target check, a fresh test, the refusals,
// the hand-over to the editor, and the cycle's bookkeeping afterwards.
#include "dialogs/computed_parameter/computed_parameter_dialog.h"

#include "dialogs/editor_services.h"
#include "dialogs/plain_message_box.h"
#include "dialogs/guarded_slot.h"
#include "workspace/computed_target.h"

#include <QComboBox>
#include <QPushButton>
#include <QScopeGuard>

namespace kolmo {

// Both apply buttons end up here: a second run is refused while one is going, and the busy state
// spans the whole implementation.
void ComputedParameterDialog::_apply_and_continue(bool only_successful) {
    if (_formula_operation_running)
        return;
    _set_formula_operation_busy(true);
    // The guard ends the busy state on each return of the implementation and also when an
    // exception unwinds through it, so early exits there need no cleanup.
    const auto release = qScopeGuard([this] { _set_formula_operation_busy(false); });
    _apply_and_continue_impl(only_successful);
}

void ComputedParameterDialog::_apply_successful_only() {
    _apply_and_continue(true);
}

bool ComputedParameterDialog::_prepare_target_scope(const ComputedParameterInfo& info) {
    const ComputedTargetKey key = _target_parameter_key(info);
    // Without a stored key no application has bound this cycle to a target, so any target passes;
    // after that the key must match or the user must agree to start over.
    if (!_batch_target_key || *_batch_target_key == key)
        return true;
    if (!plain_box::ask_yes_no(this, QStringLiteral("Изменён целевой параметр"),
                               QStringLiteral("Название, тег или режим записи изменились, но часть исходного набора уже "
                                              "обработана для предыдущего параметра.\n\nНачать новый цикл для всего "
                                              "исходного набора?"),
                               QMessageBox::Yes))
        return false;
    // Passes clear_fields as false, because the typed fields already name the target of the new
    // cycle.
    _reset_working_set(false);
    return true;
}

void ComputedParameterDialog::_apply_and_continue_impl(bool only_successful) {
    ComputedParameterInfo info = get_parameter_info();
    // This comes before the test because agreeing to a new cycle resets the working set, and the
    // test must run on the set that results.
    if (!_prepare_target_scope(info))
        return;
    const std::optional<FormulaTestRecord> record = _run_formula_test(true);
    if (!record)
        return;
    if (record->canceled) {
        plain_box::information(this, QStringLiteral("Применение отменено"),
                               QStringLiteral("Сначала завершите проверку формулы на всём рабочем наборе."));
        return;
    }
    // A single error blocks the full application: with 7 successes and 3 errors the message shows
    // 3 and 7, and only the partial mode goes on.
    if (record->errors != 0 && !only_successful) {
        plain_box::warning(this, QStringLiteral("Формула не применена"),
                           QStringLiteral("Обнаружено элементов с ошибками: %1.\nВ боковой панели уже показаны только "
                                          "проблемные элементы.\nИсправьте исходные параметры либо используйте кнопку "
                                          "«Применить только успешные (%2)».")
                               .arg(record->errors)
                               .arg(record->success));
        return;
    }
    QList<xml::ElementPtr> targets = elements;
    const QList<xml::ElementPtr> completed_without_change = _last_formula_skipped_elements;
    if (only_successful) {
        targets = _last_formula_successful_elements;
        if (targets.isEmpty()) {
            plain_box::information(this, QStringLiteral("Нет успешных элементов"),
                                   QStringLiteral("Формула не дала ни одного результата, который можно применить."));
            return;
        }
    }
    info.target_elements = targets;
    // An empty result means there was no handler and is reported, while one with applied false
    // ends quietly; on both paths the key and working set are not updated.
    const std::optional<ComputedApplyOutcome> outcome = services_.apply_computed_parameter_from_dialog(info, this);
    if (!outcome) {
        plain_box::critical(this, QStringLiteral("Ошибка"),
                            QStringLiteral("Не удалось получить обработчик применения вычисляемого параметра."));
        return;
    }
    if (!outcome->applied)
        return;
    _batch_target_key = _target_parameter_key(info);
    // A stopped application reached only part of its targets; the rest stay in the working set.
    QList<xml::ElementPtr> applied = outcome->reached;
    // Elements the test skipped count as done too: 6 reached and 1 skipped make a list of 7 to
    // remove.
    applied += completed_without_change;
    _remove_applied_from_working_set(applied);
    _refresh_available_parameter_sources();
    if (only_successful && record->errors != 0)
        results_filter_combo->setCurrentIndex(1);
    // The record counted the set before this removal, so it no longer describes what is left.
    _last_formula_test.reset();
    apply_successful_btn->setEnabled(false);
}

} // namespace kolmo
