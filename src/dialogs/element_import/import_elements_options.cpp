// The import dialog's distribution options: mode, target folder, rules, duplicates, extra folder,
// and the refreshes they run.
#include "dialogs/element_import/import_elements_dialog.h"

#include "dialogs/element_import/import_rules_dialog.h"
#include "dialogs/plain_message_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace kolmo {

namespace {

QString data_or(const QComboBox* combo, const QString& fallback) {
    const QString value = combo->currentData().toString();
    return value.isEmpty() ? fallback : value;
}

} // namespace

tables::PlacementSettings ImportElementsDialog::placement_settings() const {
    tables::PlacementSettings s;
    s.mode = _distribution_mode;
    s.rules = _rules_data;
    s.target_folder = target_folder_le->text();
    s.extra_folder_on = extra_folder_cb->isChecked();
    s.extra_folder = extra_folder_le->text();
    s.dup_action = data_or(dup_action_combo, QStringLiteral("skip"));
    s.conflict_folder = conflict_folder_le->text();
    return s;
}

void ImportElementsDialog::_apply_distribution() {
    tables::_apply_distribution(_parsed_elements, placement_settings());
}

void ImportElementsDialog::placement_refresh() {
    _sync_checked_from_tree();
    _apply_distribution();
    _update_structure_tree();
}

void ImportElementsDialog::_on_distribution_mode_changed_combo(int) {
    const QString mode = data_or(dist_combo, QStringLiteral("path"));
    _distribution_mode = mode;
    rules_btn->setVisible(mode == u"rules");
    target_folder_le->setVisible(mode == u"folder");
    extra_folder_cb->setVisible(mode == u"path");
    extra_folder_le->setVisible(mode == u"path" && extra_folder_cb->isChecked());
    if (mode != u"path")
        extra_folder_cb->setChecked(false);
    if (mode == u"folder")
        target_folder_le->setFocus();
    if (!_parsed_elements.isEmpty())
        placement_refresh();
}

void ImportElementsDialog::_on_target_folder_changed(const QString&) {
    if (!_parsed_elements.isEmpty() && _distribution_mode == u"folder")
        _debounce_timer->start();
}

void ImportElementsDialog::_show_rules_dialog() {
    if (_parsed_elements.isEmpty()) {
        plain_box::warning(this, QStringLiteral("Внимание"), QStringLiteral("Сначала загрузите файл с элементами"));
        return;
    }
    tables::ImportRules rules;
    {
        ImportRulesDialog dialog(this, _parsed_elements);
        if (dialog.exec() != QDialog::Accepted)
            return;
        rules = dialog.get_rules_data();
    }
    if (rules.tags.isEmpty()) {
        plain_box::warning(this, QStringLiteral("Внимание"), QStringLiteral("Добавьте хотя бы один уровень распределения"));
        return;
    }
    _rules_data = rules;
    _distribution_mode = QStringLiteral("rules");
    dist_combo->setCurrentIndex(1);
    placement_refresh();
}

void ImportElementsDialog::_on_dup_action_changed(int) {
    conflict_folder_le->setVisible(data_or(dup_action_combo, QStringLiteral("skip")) == u"folder");
    if (!_parsed_elements.isEmpty())
        placement_refresh();
}

void ImportElementsDialog::_on_conflict_folder_changed(const QString&) {
    if (!_parsed_elements.isEmpty())
        _debounce_timer->start();
}

void ImportElementsDialog::_on_extra_folder_toggled(bool checked) {
    extra_folder_le->setVisible(checked);
    if (checked)
        extra_folder_le->setFocus();
    if (!_parsed_elements.isEmpty())
        placement_refresh();
}

void ImportElementsDialog::_on_extra_folder_changed(const QString&) {
    if (!_parsed_elements.isEmpty() && extra_folder_cb->isChecked())
        _debounce_timer->start();
}

void ImportElementsDialog::_deferred_update() {
    if (!_parsed_elements.isEmpty())
        placement_refresh();
}

void ImportElementsDialog::_select_all() {
    for (tables::ImportedElementData& record : _parsed_elements)
        record.checked = true;
    _update_structure_tree();
}

void ImportElementsDialog::_deselect_all() {
    for (tables::ImportedElementData& record : _parsed_elements)
        record.checked = false;
    _update_structure_tree();
}

void ImportElementsDialog::_update_preview() {
    _update_structure_tree();
}

} // namespace kolmo
