// The target fields of the computed-parameter dialog: suggestions, the stored spelling of existing
// groups and names, the preferred tag, the hint line, and the record the dialog hands over.
#include "dialogs/computed_parameter/computed_parameter_dialog.h"

#include "app/constants.h"
#include "app/text.h"
#include "dialogs/kolmo_tag_definition_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QStringListModel>
#include <QTextEdit>
#include <QToolButton>

namespace kolmo {

namespace {

// Keeps the group, name and tag fields in step and reads them out as one record. A changed group
// refills the names, and a changed group or name refills the tags, each time matching typed text
// against the known entries to find its stored spelling. The handlers share
// _updating_parameter_fields to ignore changes they cause themselves, and the refills block the
// combo's signals as well. The hint line has several writers, so the order of calls within a
// handler decides which message remains.
QCompleter* contains_completer(const QStringList& items, QComboBox* combo) {
    auto* completer = new QCompleter(items, combo);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    return completer;
}

QString group_hint(const QString& group, qsizetype count) {
    return QStringLiteral("Группа «%1»: выберите один из %2 параметров или введите название нового.")
        .arg(group)
        .arg(count);
}

} // namespace

// Prepares an editable combo with suggestions, a matching completer and a scrollable popup. The
// signal connection at the end is added on each call, so this belongs to a combo's one-time setup;
// later refills go through _set_target_combo_choices.
void ComputedParameterDialog::_setup_editable_combo(QComboBox* combo, const QStringList& items,
                                                    const QString& placeholder, bool allow_blank) {
    // Has to come first: the line edit used for the placeholder and the completer exists only
    // while the combo is editable.
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    // The width follows the 24-character minimum instead of the longest entry, so a long name
    // cannot widen the dialog.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(24);
    combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    combo->clear();
    const QStringList suggestions = setup_combo_suggestions(items);
    if (allow_blank)
        combo->addItem(QString());
    combo->addItems(suggestions);
    // Filling an empty combo can select its first entry. Resetting the index and then clearing the
    // text makes the field start blank.
    combo->setCurrentIndex(allow_blank ? 0 : -1);
    combo->setEditText(QString());
    if (auto* edit = combo->lineEdit())
        edit->setPlaceholderText(placeholder);
    combo->setCompleter(contains_completer(suggestions, combo));
    auto* popup = new QListView(combo);
    popup->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    popup->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    popup->setTextElideMode(Qt::ElideNone);
    popup->setWordWrap(false);
    combo->setView(popup);
    combo->setToolTip(combo->currentText());
    connect(combo, &QComboBox::currentTextChanged, combo, &QWidget::setToolTip);
}

// Swaps the suggestions of a combo that is already set up and then restores or clears its text. A
// text missing from the suggestions is kept as typed.
void ComputedParameterDialog::_set_target_combo_choices(QComboBox* combo, const QStringList& values,
                                                        const QString& current_text, bool allow_blank,
                                                        const QString& placeholder) {
    const QStringList suggestions = refill_combo_suggestions(values);
    // Without this, clearing and refilling would report text changes and start the field handlers
    // in the middle of the update.
    const QSignalBlocker blocker(combo);
    combo->clear();
    if (allow_blank)
        combo->addItem(QString());
    combo->addItems(suggestions);
    const QString text = strip(current_text);
    if (!text.isEmpty()) {
        combo->setCurrentText(text);
    } else {
        combo->setCurrentIndex(allow_blank ? 0 : -1);
        combo->setEditText(QString());
    }
    if (auto* edit = combo->lineEdit())
        edit->setPlaceholderText(placeholder);
    // A completer built from a string list uses a QStringListModel, so normally its strings are
    // just replaced and its matching settings survive. A new completer is made only if there is
    // none or it has another model.
    auto* model = combo->completer() ? qobject_cast<QStringListModel*>(combo->completer()->model()) : nullptr;
    if (model)
        model->setStringList(suggestions);
    else
        combo->setCompleter(contains_completer(suggestions, combo));
    // Set by hand because the blocked signals also silence the connection that normally keeps the
    // tooltip equal to the text.
    combo->setToolTip(text);
}

// Opens the tag definition dialog with the current tag and takes over its result only when
// accepted. The combo's signals are not blocked here, so the change is reported like typing.
void ComputedParameterDialog::_configure_target_tag_definition() {
    KolmoTagDefinitionDialog dialog(this, strip(tag_combo->currentText()));
    if (dialog.exec() == QDialog::Accepted)
        tag_combo->setCurrentText(dialog.get_tag());
}

// Resolves the entered group and rebuilds the names and tags that depend on it. A known group
// offers its own names, while an unknown one is treated as new and gets no suggestions.
void ComputedParameterDialog::_on_target_group_changed() {
    if (_updating_parameter_fields)
        return;
    _updating_parameter_fields = true;
    // Clears the flag on every way out; if it stayed set, both handlers would ignore all later
    // input.
    const auto clear_flag = qScopeGuard([this] { _updating_parameter_fields = false; });

    const QString entered = strip(group_combo->currentText());
    const std::optional<QString> group = _canonical_combo_value(entered, sorted_codepoint(_existing_groups));
    const QString current_name = strip(name_combo->currentText());
    if (group) {
        // Replaces the typed form with the stored one, so the record refers to the existing group
        // rather than a second spelling of it.
        if (entered != *group) {
            const QSignalBlocker blocker(group_combo);
            group_combo->setCurrentText(*group);
        }
        const QStringList names = sorted_codepoint(_group_to_names.value(*group));
        // The name survives a change of group only if the new group has it too; otherwise the
        // field is emptied.
        const QString selected = _canonical_combo_value(current_name, names).value_or(QString());
        _set_target_combo_choices(name_combo, names, selected, false, _name_placeholder);
        if (selected.isEmpty())
            parameter_selection_hint->setText(group_hint(*group, names.size()));
    } else {
        _set_target_combo_choices(name_combo, {}, current_name, false, QStringLiteral("Название нового параметра"));
        parameter_selection_hint->setText(
            entered.isEmpty()
                ? QStringLiteral("Сначала выберите существующую группу или введите название новой.")
                : QStringLiteral("Будет создана новая группа «%1». Введите название и тег параметра.").arg(entered));
    }
    // Called last, because it may replace the hint set above with a more specific one about the
    // tag.
    _sync_target_tag_choices(group, strip(name_combo->currentText()));
}

// Refreshes the tags for the typed name. The name itself is not rewritten to its stored spelling
// here, so the text does not change under the user's caret.
void ComputedParameterDialog::_on_target_name_changed() {
    if (_updating_parameter_fields)
        return;
    _updating_parameter_fields = true;
    const auto clear_flag = qScopeGuard([this] { _updating_parameter_fields = false; });

    const std::optional<QString> group =
        _canonical_combo_value(group_combo->currentText(), sorted_codepoint(_existing_groups));
    const QString name = strip(name_combo->currentText());
    _sync_target_tag_choices(group, name);
    if (!name.isEmpty())
        return;
    // Written after the sync, so with an empty name the invitation to choose or enter one is what
    // stays visible.
    parameter_selection_hint->setText(group ? group_hint(*group, _group_to_names.value(*group).size())
                                            : QStringLiteral("Введите название нового параметра."));
}

// Refills the tag field for a group and name and discards what it held before. A known pair with
// tags gets the preferred tag, a known pair without tags gets a blank field, and a new name gets a
// blank field with a prompt.
void ComputedParameterDialog::_sync_target_tag_choices(const std::optional<QString>& group, const QString& name) {
    bool pair_exists = false;
    QSet<QString> tags;
    std::optional<QString> canonical;
    if (group) {
        canonical = _canonical_combo_value(name, sorted_codepoint(_group_to_names.value(*group)));
        if (canonical) {
            pair_exists = true;
            tags = _group_param_to_tags.value(*group).value(*canonical);
        }
    }
    if (!tags.isEmpty()) {
        const QString preferred =
            _preferred_parameter_tag(_group_param_tag_counts.value(*group).value(*canonical), tags);
        _set_target_combo_choices(tag_combo, sorted_codepoint(tags), preferred, true, _tag_placeholder);
        parameter_selection_hint->setText(
            tags.size() == 1
                ? QStringLiteral("Найден существующий параметр. Тег «%1» подставлен автоматически.").arg(preferred)
                : QStringLiteral("У параметра найдено тегов: %1. Подставлен наиболее частый — «%2»; при необходимости "
                                 "выберите другой.")
                      .arg(tags.size())
                      .arg(preferred));
        return;
    }
    _set_target_combo_choices(tag_combo, {}, QString(), true, QStringLiteral("Новый тег (необязательно)"));
    if (pair_exists)
        parameter_selection_hint->setText(QStringLiteral("Существующий параметр не имеет тега; поле оставлено пустым."));
    else if (group && !strip(name).isEmpty())
        parameter_selection_hint->setText(
            QStringLiteral("Новый параметр в выбранной группе: укажите новый тег или оставьте поле пустым."));
}

// Reads the widgets without changing or validating them; name, tag and formula may be empty. A
// blank group becomes NO_GROUP_TITLE.
ComputedParameterInfo ComputedParameterDialog::get_parameter_info() const {
    ComputedParameterInfo info;
    const QString group = strip(group_combo->currentText());
    info.group = group.isEmpty() ? NO_GROUP_TITLE : group;
    info.name = strip(name_combo->currentText());
    info.tag = strip(tag_combo->currentText());
    info.formula = strip(formula_edit->toPlainText());
    info.apply_to_caption = apply_to_caption_cb && apply_to_caption_cb->isChecked();
    // Writing to the caption overrides the restriction to empty values: with both boxes ticked,
    // apply_to_caption is true and this is false. A check box that does not exist counts as
    // unticked.
    info.only_empty_values = only_empty_values_cb && only_empty_values_cb->isChecked() && !info.apply_to_caption;
    return info;
}

} // namespace kolmo
