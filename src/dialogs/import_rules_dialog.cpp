#include "dialogs/import_rules_dialog.h"

#include "app/text.h"
#include "main_window/guarded_slot.h"

#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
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
    auto* levels_help = new QLabel(QStringLiteral("Добавьте параметры для создания иерархии папок.\n"
                                                  "Например: Материал → SDR создаст: [Материал]/[SDR]/элементы"));
    levels_help->setStyleSheet(QStringLiteral("color: #999; font-style: italic; font-size: 11px;"));
    levels_layout->addWidget(levels_help);
    levels_scroll = new QScrollArea;
    levels_scroll->setWidgetResizable(true);
    levels_scroll->setMinimumHeight(120);
    levels_scroll->setMaximumHeight(180);
    levels_area = new QWidget;
    levels_area_layout = new QVBoxLayout(levels_area);
    levels_area_layout->setContentsMargins(0, 0, 0, 0);
    levels_area_layout->setSpacing(4);
    levels_area_layout->addStretch();
    levels_scroll->setWidget(levels_area);
    levels_layout->addWidget(levels_scroll);
    auto* add_level_btn = new QPushButton(QStringLiteral("+ Добавить уровень"));
    connect(add_level_btn, &QPushButton::clicked, this, [this] { run_guarded(this, [this] { _add_level(); }); });
    levels_layout->addWidget(add_level_btn);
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

void ImportRulesDialog::_add_level() {
    auto* level_widget = new QWidget;
    auto* level_layout = new QHBoxLayout(level_widget);
    level_layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral("Уровень %1:").arg(level_widgets.size() + 1));
    label->setMinimumWidth(70);
    label->setProperty("level_label", true);
    level_layout->addWidget(label);
    auto* prefix_edit = new QLineEdit;
    prefix_edit->setPlaceholderText(QStringLiteral("Префикс"));
    prefix_edit->setMaximumWidth(80);
    prefix_edit->setToolTip(QStringLiteral("Префикс для имени папки (например: 'SDR: ')"));
    level_layout->addWidget(prefix_edit);
    auto* combo = new QComboBox;
    combo->setMinimumWidth(350);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    QStringList display_list;
    for (const tables::AvailableTag& entry : tables::tags_in_level_order(available_tags)) {
        const QString text = tables::level_item_text(entry);
        combo->addItem(text, entry.tag);
        display_list.append(text);
    }
    auto* completer = new QCompleter(display_list, combo);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    combo->setCompleter(completer);
    level_layout->addWidget(combo);
    auto* remove_btn = new QPushButton(QStringLiteral("✕"));
    remove_btn->setMaximumWidth(30);
    connect(remove_btn, &QPushButton::clicked, this,
            [this, level_widget] { run_guarded(this, [&] { _remove_level(level_widget); }); });
    level_layout->addWidget(remove_btn);
    level_layout->addStretch();
    levels_area_layout->insertWidget(int(level_widgets.size()), level_widget);
    level_widgets.append({level_widget, combo, prefix_edit});
}

void ImportRulesDialog::_remove_level(QWidget* widget) {
    for (qsizetype i = 0; i < level_widgets.size(); ++i)
        if (level_widgets[i].widget == widget) {
            level_widgets.removeAt(i);
            break;
        }
    widget->deleteLater();
    QTimer::singleShot(LEVEL_RENUMBER_MS, this, [this] { _update_level_numbers(); });
}

void ImportRulesDialog::_update_level_numbers() {
    for (qsizetype i = 0; i < level_widgets.size(); ++i)
        for (QLabel* label : level_widgets[i].widget->findChildren<QLabel*>())
            if (label->property("level_label").toBool())
                label->setText(QStringLiteral("Уровень %1:").arg(i + 1));
}

QString ImportRulesDialog::_get_tag_value(const tables::ImportedElementData& elem, const QString& tag) const {
    return tables::tag_value_of(elem, tag);
}

QList<QPair<QString, QString>> ImportRulesDialog::_get_selected_tags() const {
    QList<QPair<QString, QString>> out;
    for (const LevelRow& row : level_widgets) {
        const QString prefix = lstrip(row.prefix_edit->text());
        if (const auto tag = tables::level_tag(row.combo->currentData().toString(), row.combo->currentText()))
            out.append({*tag, prefix});
    }
    return out;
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
