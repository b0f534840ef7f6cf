/*
 * Gathers the choices for laying elements out in folders, previews the outcome and packs the
 * choices into one record. The target tree and the preview tree are both filled from flat row
 * lists in which a row names its parent by index. Target items carry their row's index, and
 * target_rows_ turns the current item back into the folder it stands for. The preview and the
 * record read the levels and the mode from the same widgets, so both describe the same plan as
 * long as the preview is refreshed after the last change.
 */
#include "dialogs/organize_by_param_dialog.h"
#include "dialogs/folder_layout_frame.h"
#include "dialogs/guarded_slot.h"
#include "dialogs/window_fit.h"

#include "app/text.h"
#include "dialogs/editor_services.h"
#include "library/organize_preview.h"
#include "workspace/library_workspace.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kolmo {

OrganizeByParamDialog::OrganizeByParamDialog(QWidget* parent, QList<xml::ElementPtr> elements_, EditorServices* main_window_)
    : QDialog(parent), elements(std::move(elements_)), main_window(main_window_) {
    setWindowTitle(QStringLiteral("Раскладка элементов по папкам"));
    resize(1000, 800);
    fit_to_screen_on_show(this);
    setMinimumWidth(800);
    setMinimumHeight(600);
    setSizeGripEnabled(true);
    // The order is fixed: _init_ui turns available_tags into the level choices, and
    // _populate_target_folders fills the tree that _init_ui creates.
    _collect_available_tags();
    _init_ui();
    _populate_target_folders();
}

void OrganizeByParamDialog::_collect_available_tags() { available_tags = organize::collect_available_tags(elements); }

QString OrganizeByParamDialog::_get_tag_value(const xml::ElementPtr& elem, const QString& tag) const {
    return organize::get_tag_value(elem, tag);
}

void OrganizeByParamDialog::_init_ui() {
    auto* mode_group = new QGroupBox(QStringLiteral("Режим раскладки"));
    auto* mode_layout = new QVBoxLayout(mode_group);
    mode_simple_rb = new QRadioButton(QStringLiteral("Просто переместить все элементы в одну папку"));
    mode_by_param_rb = new QRadioButton(QStringLiteral("Разложить по параметрам (создать иерархию папок)"));
    mode_by_param_rb->setChecked(true);
    // One connection covers both directions. The two buttons end up with mode_group as their
    // parent and so exclude each other: picking either one toggles this one. The slot uses
    // levels_group, which is created further down, so neither button may be toggled from here
    // until then.
    connect(mode_simple_rb, &QRadioButton::toggled, this, &OrganizeByParamDialog::_on_mode_changed);
    mode_layout->addWidget(mode_simple_rb);
    mode_layout->addWidget(mode_by_param_rb);

    auto* target_group = new QGroupBox(QStringLiteral("Целевая папка (куда перемещать)"));
    auto* target_layout = new QVBoxLayout(target_group);
    target_tree = new QTreeWidget;
    target_tree->setHeaderLabels({QStringLiteral("Папка")});
    target_tree->setMinimumHeight(120);
    target_tree->setMaximumHeight(180);
    target_layout->addWidget(target_tree);
    auto* new_folder_row = new QHBoxLayout;
    create_new_folder_cb = new QCheckBox(QStringLiteral("Создать подпапку:"));
    new_folder_name_le = new QLineEdit;
    new_folder_name_le->setPlaceholderText(QStringLiteral("Имя новой подпапки"));
    // toggled fires only on a change, so the field is disabled by hand to match the box, which
    // starts unchecked.
    new_folder_name_le->setEnabled(false);
    connect(create_new_folder_cb, &QCheckBox::toggled, new_folder_name_le, &QLineEdit::setEnabled);
    new_folder_row->addWidget(create_new_folder_cb);
    new_folder_row->addWidget(new_folder_name_le, 1);
    target_layout->addLayout(new_folder_row);

    levels_group = new QGroupBox(QStringLiteral("Уровни раскладки (иерархия папок)"));
    auto* levels_layout = new QVBoxLayout(levels_group);
    QList<LevelChoice> choices;
    for (const organize::OrganizeTag& tag : organize::level_choices(available_tags))
        choices.append({organize::level_choice_text(tag), tag.tag});
    levels_editor = new LevelsEditor(std::move(choices), {100, 150, false});
    connect(levels_editor, &LevelsEditor::add_requested, this, [this] { run_guarded(this, [this] { _add_level(); }); });
    connect(levels_editor, &LevelsEditor::remove_requested, this,
            [this](QWidget* row) { run_guarded(this, [&] { _remove_level(row); }); });
    levels_layout->addWidget(levels_editor);

    auto* options_group = new QGroupBox(QStringLiteral("Опции"));
    auto* options_layout = new QVBoxLayout(options_group);
    create_folders_cb = new QCheckBox(QStringLiteral("Создавать папки если не существуют"));
    create_folders_cb->setChecked(true);
    options_layout->addWidget(create_folders_cb);
    case_insensitive_cb = new QCheckBox(QStringLiteral("Игнорировать регистр при сопоставлении папок"));
    case_insensitive_cb->setChecked(true);
    options_layout->addWidget(case_insensitive_cb);
    auto* no_param_layout = new QHBoxLayout;
    no_param_layout->addWidget(new QLabel(QStringLiteral("Без параметра:")));
    no_param_combo = new QComboBox;
    // The position of an item is its meaning: the index goes into the record as no_param_action
    // and is compared with NO_PARAM_TO_FOLDER. Reordering these texts or putting one in between
    // changes what is done with elements that lack the parameter.
    no_param_combo->addItems({QStringLiteral("Пропустить (оставить на месте)"), QStringLiteral("Переместить в указанную папку"),
                              QStringLiteral("Переместить в целевую папку")});
    // Connected after the items are added, because filling an empty combo moves its index from -1
    // to 0 and emits the signal. The slot would then use no_value_folder_widget while it is still
    // null.
    connect(no_param_combo, &QComboBox::currentIndexChanged, this, &OrganizeByParamDialog::_on_no_param_action_changed);
    no_param_layout->addWidget(no_param_combo, 1);
    options_layout->addLayout(no_param_layout);
    no_value_folder_widget = new QWidget;
    auto* no_value_layout = new QVBoxLayout(no_value_folder_widget);
    no_value_layout->setContentsMargins(20, 0, 0, 0);
    auto* no_value_target_row = new QHBoxLayout;
    no_value_target_row->addWidget(new QLabel(QStringLiteral("Где создать:")));
    no_value_target_combo = new QComboBox;
    // The place is kept as item data and read back with currentData(), so unlike the combo above,
    // this one may have its items reordered or reworded freely.
    no_value_target_combo->addItem(QStringLiteral("В целевой папке"), NO_VALUE_IN_TARGET);
    no_value_target_combo->addItem(QStringLiteral("В корне библиотеки"), NO_VALUE_AT_ROOT);
    no_value_target_row->addWidget(no_value_target_combo, 1);
    no_value_layout->addLayout(no_value_target_row);
    auto* no_value_name_row = new QHBoxLayout;
    no_value_name_row->addWidget(new QLabel(QStringLiteral("Имя папки:")));
    no_value_folder_name_le = new QLineEdit(NO_VALUE_FOLDER_DEFAULT_NAME);
    no_value_name_row->addWidget(no_value_folder_name_le, 1);
    no_value_layout->addLayout(no_value_name_row);
    // Hidden by hand, as the slot that shows or hides it has not run for the starting index.
    no_value_folder_widget->hide();
    options_layout->addWidget(no_value_folder_widget);

    const FolderLayoutPreview preview = build_folder_layout_frame(
        *this,
        {QStringLiteral("Раскладка %1 элементов по папкам").arg(elements.size()), QStringLiteral("Разложить"),
         {mode_group, target_group, levels_group, options_group}, {300, 700}},
        [this] { _update_preview(); });
    // Until here preview_tree and stats_label are null, so _update_preview must not run before the
    // frame is built.
    preview_tree = preview.tree;
    stats_label = preview.stats;
}

// This disables the levels without clearing them: they are still there when the user switches
// back, and _get_selected_tags reads them in either mode.
void OrganizeByParamDialog::_on_mode_changed(bool simple_mode) { levels_group->setEnabled(!simple_mode); }

void OrganizeByParamDialog::_on_no_param_action_changed(int index) { no_value_folder_widget->setVisible(index == NO_PARAM_TO_FOLDER); }

void OrganizeByParamDialog::_add_level() { levels_editor->add_level(); }

void OrganizeByParamDialog::_remove_level(QWidget* widget) {
    levels_editor->remove_level(widget);
    // With `this` as its context, the pending call is dropped if the dialog is destroyed first.
    // Two quick removals queue two passes, each numbering the rows left at that time.
    QTimer::singleShot(LEVEL_RENUMBER_MS, this, [this] { _update_level_numbers(); });
}

void OrganizeByParamDialog::_update_level_numbers() { levels_editor->update_level_numbers(); }

void OrganizeByParamDialog::_populate_target_folders() {
    target_tree->clear();
    // Replaced together with the tree, since the items hold indexes into this list; renewing one
    // without the other would make a choice point to the wrong folder.
    target_rows_ = organize::target_folder_rows(main_window->workspace().sources());
    // items[i] is the item of row i, which needs exactly one append per row and each parent placed
    // before its children. With parents -1, 0, 0, 1, row 3 goes under items[1]; a parent index not
    // below the row's own would read past the end of the list.
    QList<QTreeWidgetItem*> items;
    items.reserve(target_rows_.size());
    for (qsizetype i = 0; i < target_rows_.size(); ++i) {
        const organize::TargetFolderRow& row = target_rows_[i];
        auto* item = new QTreeWidgetItem(QStringList{row.text});
        item->setData(0, Qt::UserRole, qlonglong(i));
        if (row.parent < 0)
            target_tree->addTopLevelItem(item);
        else
            items[row.parent]->addChild(item);
        items.append(item);
    }
    // A second pass, once the children are attached. Only the top level is opened; deeper folders
    // stay collapsed.
    for (qsizetype i = 0; i < target_rows_.size(); ++i)
        if (target_rows_[i].parent < 0)
            items[i]->setExpanded(true);
}

QList<std::pair<QString, QString>> OrganizeByParamDialog::_get_selected_tags() const {
    return levels_editor->selected_levels(organize::level_tag);
}

void OrganizeByParamDialog::_update_preview() {
    preview_tree->clear();
    // Computed anew from the current widgets on each call, with nothing kept from the last
    // preview. Values are fetched through _get_tag_value, so a change there changes where the
    // preview places an element.
    const organize::LayoutPreview preview =
        organize::build_layout_preview(elements, _get_selected_tags(), mode_simple_rb->isChecked(),
                                       [this](const xml::ElementPtr& elem, const QString& tag) {
                                           return _get_tag_value(elem, tag);
                                       });
    // Same scheme as in _populate_target_folders: a row's parent must come before it in the list.
    QList<QTreeWidgetItem*> items;
    items.reserve(preview.rows.size());
    for (const organize::PreviewRow& row : preview.rows) {
        auto* item = new QTreeWidgetItem(QStringList{row.name, row.count});
        if (row.warning)
            item->setForeground(0, QColor(QString::fromLatin1(organize::NO_PARAM_GROUP_COLOR)));
        if (row.parent < 0)
            preview_tree->addTopLevelItem(item);
        else
            items[row.parent]->addChild(item);
        items.append(item);
    }
    for (int i = 0; i < preview_tree->topLevelItemCount(); ++i)
        preview_tree->topLevelItem(i)->setExpanded(true);
    stats_label->setText(preview.stats);
}

OrganizationData OrganizeByParamDialog::get_organization_data() const {
    OrganizationData data;
    data.elements = elements;
    // Filled in simple mode too, so a reader of the record has to look at simple_mode before using
    // the tags.
    data.tags = _get_selected_tags();
    data.simple_mode = mode_simple_rb->isChecked();
    // With no current item, target_folder and target_meta keep the defaults of OrganizationData.
    // The range check does the same for an index that has no row in target_rows_.
    if (const QTreeWidgetItem* current = target_tree->currentItem()) {
        const qsizetype at = current->data(0, Qt::UserRole).toLongLong();
        if (at >= 0 && at < target_rows_.size()) {
            data.target_folder = target_rows_[at].element;
            data.target_meta = target_rows_[at].meta;
        }
    }
    data.create_new_folder = create_new_folder_cb->isChecked();
    // Passed on even when the box is unchecked, and possibly empty: unlike the folder name below,
    // it gets no default.
    data.new_folder_name = strip(new_folder_name_le->text());
    data.create_folders = create_folders_cb->isChecked();
    data.case_insensitive = case_insensitive_cb->isChecked();
    data.no_param_action = no_param_combo->currentIndex();
    data.no_value_folder_location = no_value_target_combo->currentData().toString();
    // A name of blanks only counts as none: "  " is stripped to "" and the default name takes its
    // place, so this field of the record is not left empty by clearing the edit.
    const QString name = strip(no_value_folder_name_le->text());
    data.no_value_folder_name = name.isEmpty() ? NO_VALUE_FOLDER_DEFAULT_NAME : name;
    return data;
}

} // namespace kolmo
