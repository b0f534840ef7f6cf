#include "dialogs/element_import/import_rules_dialog.h"
#include "dialogs/window_fit.h"

#include "app/text.h"
#include "dialogs/guarded_slot.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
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

    auto* main_layout = new QVBoxLayout(this);
    auto* header = new QLabel(QStringLiteral("Распределение %1 элементов по правилам").arg(elements.size()));
    header->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14px;"));
    main_layout->addWidget(header);

    auto* splitter = new QSplitter(Qt::Horizontal);
    auto* left_widget = new QWidget;
    auto* left_layout = new QVBoxLayout(left_widget);
    left_layout->setContentsMargins(0, 0, 0, 0);
    auto* preview_group = new QGroupBox(QStringLiteral("Предпросмотр структуры"));
    auto* preview_layout = new QVBoxLayout(preview_group);
    auto* refresh_btn = new QPushButton(QStringLiteral("🔄 Обновить предпросмотр"));
    connect(refresh_btn, &QPushButton::clicked, this, [this] { run_guarded(this, [this] { _update_preview(); }); });
    preview_layout->addWidget(refresh_btn);
    preview_tree = new QTreeWidget;
    preview_tree->setHeaderLabels({QStringLiteral("Папка / Элемент"), QStringLiteral("Кол-во")});
    preview_tree->header()->setStretchLastSection(false);
    preview_tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    preview_tree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    preview_layout->addWidget(preview_tree);
    stats_label = new QLabel;
    stats_label->setTextFormat(Qt::PlainText);
    stats_label->setStyleSheet(QStringLiteral("color: #569cd6; padding: 4px;"));
    preview_layout->addWidget(stats_label);
    left_layout->addWidget(preview_group);

    auto* right_widget = new QWidget;
    auto* right_layout = new QVBoxLayout(right_widget);
    right_layout->setContentsMargins(0, 0, 0, 0);
    levels_group = new QGroupBox(QStringLiteral("Уровни распределения"));
    auto* levels_layout = new QVBoxLayout(levels_group);
    QList<LevelChoice> choices;
    for (const tables::AvailableTag& entry : tables::tags_in_level_order(available_tags))
        choices.append({tables::level_item_text(entry), entry.tag});
    levels_editor = new LevelsEditor(std::move(choices), {120, 180, true});
    levels_layout->addWidget(levels_editor);
    right_layout->addWidget(levels_group);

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
    right_layout->addWidget(options_group);
    right_layout->addStretch();

    splitter->addWidget(left_widget);
    splitter->addWidget(right_widget);
    splitter->setSizes({350, 650});
    main_layout->addWidget(splitter, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Применить"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    main_layout->addWidget(buttons);
}

void ImportRulesDialog::_on_no_param_action_changed(int index) {
    no_param_folder_widget->setVisible(index == 1);
}

void ImportRulesDialog::_add_level() { levels_editor->add_level(); }

void ImportRulesDialog::_remove_level(QWidget* widget) { levels_editor->remove_level(widget); }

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
    const tables::RulesPreview preview = tables::build_rules_preview(elements, levels);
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
