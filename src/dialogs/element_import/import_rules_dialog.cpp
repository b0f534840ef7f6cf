#include "dialogs/element_import/import_rules_dialog.h"
#include "dialogs/folder_layout_frame.h"
#include "dialogs/window_fit.h"

#include "app/text.h"
#include "dialogs/guarded_slot.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kolmo {

namespace {

// Preview rows carry names from the table: plain items, no rich text anywhere.
QTreeWidgetItem* preview_item(const QString& first, const QString& second) {
    return new QTreeWidgetItem(QStringList{first, second});
}

QTreeWidgetItem* folder_item(const tables::RulesPreviewFolder& folder) {
    QTreeWidgetItem* item = preview_item(folder.name, QString::number(folder.count));
    for (const tables::RulesPreviewFolder& child : folder.children)
        item->addChild(folder_item(child));
    for (const QString& name : folder.element_names)
        item->addChild(preview_item(QStringLiteral("  📄 ") + name, QString()));
    if (folder.more > 0)
        item->addChild(preview_item(QStringLiteral("  ... и ещё ") + QString::number(folder.more), QString()));
    return item;
}

} // namespace

ImportRulesDialog::ImportRulesDialog(QWidget* parent, const QList<tables::ImportedElementData>& elements)
    : QDialog(parent), elements(elements) {
    _collect_available_tags();
    _init_ui();
    _update_preview();
}

void ImportRulesDialog::_collect_available_tags() {
    available_tags = tables::collect_available_tags(elements);
}

void ImportRulesDialog::_init_ui() {
    setWindowTitle(QStringLiteral("Распределение по правилам"));
    setMinimumSize(1100, 600);
    resize(1200, 700);
    fit_to_screen_on_show(this);

    levels_group = new QGroupBox(QStringLiteral("Уровни распределения"));
    auto* levels_layout = new QVBoxLayout(levels_group);
    QList<LevelChoice> choices;
    for (const tables::AvailableTag& entry : tables::tags_in_level_order(available_tags))
        choices.append({tables::level_item_text(entry), entry.tag});
    levels_editor = new LevelsEditor(std::move(choices), {120, 180, true});
    connect(levels_editor, &LevelsEditor::add_requested, this, [this] { run_guarded(this, [this] { _add_level(); }); });
    connect(levels_editor, &LevelsEditor::remove_requested, this,
            [this](QWidget* row) { run_guarded(this, [&] { _remove_level(row); }); });
    levels_layout->addWidget(levels_editor);

    auto* options_group = new QGroupBox(QStringLiteral("Опции"));
    auto* options_layout = new QVBoxLayout(options_group);
    auto* no_param_layout = new QHBoxLayout;
    no_param_layout->addWidget(new QLabel(QStringLiteral("Без параметров:")));
    no_param_combo = new QComboBox;
    no_param_combo->addItems({QStringLiteral("Оставить путь из файла"), QStringLiteral("Переместить в указанную папку"),
                              QStringLiteral("Переместить в корень")});
    connect(no_param_combo, &QComboBox::currentIndexChanged, this, &ImportRulesDialog::_on_no_param_action_changed);
    no_param_layout->addWidget(no_param_combo, 1);
    options_layout->addLayout(no_param_layout);
    no_param_folder_widget = new QWidget;
    auto* no_param_folder_layout = new QHBoxLayout(no_param_folder_widget);
    no_param_folder_layout->setContentsMargins(20, 0, 0, 0);
    no_param_folder_layout->addWidget(new QLabel(QStringLiteral("Папка:")));
    no_param_folder_name_le = new QLineEdit(tables::NO_PARAM_FOLDER_DEFAULT);
    no_param_folder_name_le->setPlaceholderText(QStringLiteral("Например: Требуют решения"));
    no_param_folder_layout->addWidget(no_param_folder_name_le, 1);
    no_param_folder_widget->setVisible(false);
    options_layout->addWidget(no_param_folder_widget);

    const FolderLayoutPreview preview = build_folder_layout_frame(
        *this,
        {QStringLiteral("Распределение %1 элементов по правилам").arg(elements.size()), QStringLiteral("Применить"),
         {levels_group, options_group}, {350, 650}},
        [this] { _update_preview(); });
    preview_tree = preview.tree;
    stats_label = preview.stats;
}

void ImportRulesDialog::_on_no_param_action_changed(int index) {
    no_param_folder_widget->setVisible(index == 1);
}

void ImportRulesDialog::_add_level() { levels_editor->add_level(); }

void ImportRulesDialog::_remove_level(QWidget* widget) {
    levels_editor->remove_level(widget);
    QTimer::singleShot(LEVEL_RENUMBER_MS, this, [this] { _update_level_numbers(); });
}

void ImportRulesDialog::_update_level_numbers() { levels_editor->update_level_numbers(); }

QString ImportRulesDialog::_get_tag_value(const tables::ImportedElementData& elem, const QString& tag) const {
    return tables::tag_value_of(elem, tag);
}

QList<QPair<QString, QString>> ImportRulesDialog::_get_selected_tags() const {
    return levels_editor->selected_levels(tables::level_tag);
}

void ImportRulesDialog::_update_preview() {
    preview_tree->clear();
    const QList<QPair<QString, QString>> levels = _get_selected_tags();
    if (levels.isEmpty()) {
        stats_label->setText(QStringLiteral("Добавьте хотя бы один уровень для распределения"));
        return;
    }
    const tables::RulesPreview preview =
        tables::build_rules_preview(elements, levels, [this](const tables::ImportedElementData& elem, const QString& tag) {
            return _get_tag_value(elem, tag);
        });
    for (const tables::RulesPreviewFolder& folder : preview.folders)
        preview_tree->addTopLevelItem(folder_item(folder));
    if (preview.without_param > 0) {
        QTreeWidgetItem* node =
            preview_item(QStringLiteral("⚠ Без нужных параметров"), QString::number(preview.without_param));
        node->setForeground(0, QColor(QStringLiteral("#e0922a")));
        for (const QString& name : preview.without_param_names)
            node->addChild(preview_item(QStringLiteral("  ") + name, QString()));
        if (preview.without_param > tables::RULES_PREVIEW_LISTED)
            node->addChild(preview_item(
                QStringLiteral("  ... и ещё ") + QString::number(preview.without_param - tables::RULES_PREVIEW_LISTED),
                QString()));
        preview_tree->addTopLevelItem(node);
    }
    const int top = preview_tree->topLevelItemCount();
    for (int i = 0; i < top; ++i)
        preview_tree->topLevelItem(i)->setExpanded(true);
    stats_label->setText(tables::rules_preview_stats(preview));
}

tables::ImportRules ImportRulesDialog::get_rules_data() const {
    tables::ImportRules rules;
    rules.tags = _get_selected_tags();
    rules.no_param_action = no_param_combo->currentIndex();
    const QString folder = strip(no_param_folder_name_le->text());
    rules.no_param_folder_path = folder.isEmpty() ? tables::NO_PARAM_FOLDER_DEFAULT : folder;
    return rules;
}

} // namespace kolmo
