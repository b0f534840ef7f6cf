/*
 * Builds the import window and wires its controls; reading, placing and previewing happen in the
 * slots it connects. The constructor takes the first library as the target, prepares a delay timer
 * and then calls _setup_ui(), which lays out three panes: options above the structure tree, the
 * properties of an element, and a 3D preview. The choices and the tree signals reach their
 * handlers through run_guarded(), while the folder text fields call theirs directly. Accepting or
 * rejecting only closes the window; the caller asks for the ticked records afterwards.
 */
#include "dialogs/element_import/import_elements_dialog.h"
#include "dialogs/window_fit.h"

#include "dialogs/guarded_slot.h"
#include "models3d/widgets/model_viewer_widget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kolmo {

// sources.value(0) gives a null pointer for an empty list instead of failing, and the state then
// keeps target_body null as well. With several sources only the first becomes the target. The
// timer is made before _setup_ui() connects the handlers, so a slot that uses it finds it ready.
ImportElementsDialog::ImportElementsDialog(QWidget* parent, const QList<SourceMetaPtr>& sources,
                                           const QList<xml::ElementPtr>& existing_items,
                                           const PendingArchiveFiles& pending)
    : QDialog(parent), ImportElementsDialogState(sources.value(0), existing_items, pending) {
    setWindowTitle(QStringLiteral("Добавление элементов из CSV/XLSX"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    setMinimumSize(900, 600);
    resize(1500, 900);
    fit_to_screen_on_show(this);
    setSizeGripEnabled(true);
    _debounce_timer = new QTimer(this);
    _debounce_timer->setSingleShot(true);
    // Each start() during the wait begins the 400 ms again, so a quick series of starts ends in
    // one _deferred_update() call.
    _debounce_timer->setInterval(DEBOUNCE_MS);
    connect(_debounce_timer, &QTimer::timeout, this, [this] { run_guarded(this, [this] { _deferred_update(); }); });
    _setup_ui();
}

// Creates the widgets without parents; the layouts and the splitter adopt them as they are added,
// and the dialog then deletes them with itself, so the member pointers own nothing. It must run
// once, before code reads those pointers, which are null until then.
void ImportElementsDialog::_setup_ui() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    auto* main_splitter = new QSplitter(Qt::Horizontal);

    auto* left_panel = new QWidget;
    auto* left_vbox = new QVBoxLayout(left_panel);
    left_vbox->setContentsMargins(0, 0, 0, 0);
    left_vbox->setSpacing(4);

    auto* ctrl = new QGroupBox(QStringLiteral("Импорт элементов"));
    auto* ctrl_layout = new QGridLayout(ctrl);
    ctrl_layout->setContentsMargins(6, 8, 6, 6);
    ctrl_layout->setSpacing(4);
    ctrl_layout->setColumnStretch(0, 0);
    ctrl_layout->setColumnStretch(1, 0);
    // Only the third column stretches, so the folder fields take the spare width and the captions
    // and combo boxes keep theirs.
    ctrl_layout->setColumnStretch(2, 1);

    browse_btn = new QPushButton(QStringLiteral("📂 CSV/XLSX…"));
    connect(browse_btn, &QPushButton::clicked, this, [this] { run_guarded(this, [this] { _browse_file(); }); });
    ctrl_layout->addWidget(browse_btn, 0, 0);
    file_name_label = new QLabel(QStringLiteral("Файл не выбран"));
    // Plain text keeps a file name that contains markup characters from being rendered as rich
    // text.
    file_name_label->setTextFormat(Qt::PlainText);
    file_name_label->setStyleSheet(QStringLiteral("color: #999;"));
    file_name_label->setToolTip(QString());
    ctrl_layout->addWidget(file_name_label, 0, 1, 1, 2);

    ctrl_layout->addWidget(new QLabel(QStringLiteral("Распределение:")), 1, 0);
    dist_combo = new QComboBox;
    // The path mode must stay at index 0: it matches the initial _distribution_mode, and
    // _load_file() returns to it by that index.
    dist_combo->addItem(QStringLiteral("По пути из файла"), QStringLiteral("path"));
    dist_combo->addItem(QStringLiteral("По правилам"), QStringLiteral("rules"));
    dist_combo->addItem(QStringLiteral("В указанную папку"), QStringLiteral("folder"));
    // Connected after the items are added, because the first addItem() moves the index from -1 to
    // 0 and emits the signal, when target_folder_le and rules_btn are still null. The inner lambda
    // holds index by reference, so it has to run before the slot returns.
    connect(dist_combo, &QComboBox::currentIndexChanged, this,
            [this](int index) { run_guarded(this, [&] { _on_distribution_mode_changed_combo(index); }); });
    ctrl_layout->addWidget(dist_combo, 1, 1);
    target_folder_le = new QLineEdit;
    target_folder_le->setPlaceholderText(QStringLiteral("Папка/Подпапка"));
    target_folder_le->setVisible(false);
    connect(target_folder_le, &QLineEdit::textChanged, this, &ImportElementsDialog::_on_target_folder_changed);
    ctrl_layout->addWidget(target_folder_le, 1, 2);
    rules_btn = new QPushButton(QStringLiteral("Настроить…"));
    rules_btn->setVisible(false);
    connect(rules_btn, &QPushButton::clicked, this, [this] { run_guarded(this, [this] { _show_rules_dialog(); }); });
    // Shares its grid cell with target_folder_le. Both start hidden, as the path mode needs
    // neither, and they would overlap if shown together.
    ctrl_layout->addWidget(rules_btn, 1, 2);

    ctrl_layout->addWidget(new QLabel(QStringLiteral("Дубликаты:")), 2, 0);
    dup_action_combo = new QComboBox;
    dup_action_combo->addItem(QStringLiteral("Пропускать"), QStringLiteral("skip"));
    dup_action_combo->addItem(QStringLiteral("Добавить в папку"), QStringLiteral("folder"));
    dup_action_combo->setToolTip(QStringLiteral("Пропускать — дубликаты не импортируются, даже если отмечены\n"
                                                "Добавить в папку — дубликаты помещаются в указанную папку"));
    // Connected late for the same reason as dist_combo: filling the list changes the index before
    // conflict_folder_le exists.
    connect(dup_action_combo, &QComboBox::currentIndexChanged, this,
            [this](int index) { run_guarded(this, [&] { _on_dup_action_changed(index); }); });
    ctrl_layout->addWidget(dup_action_combo, 2, 1);
    // The default name is given in the constructor, before textChanged is connected, so it does
    // not run the handler. The field starts hidden because skipping duplicates is the first
    // choice.
    conflict_folder_le = new QLineEdit(QStringLiteral("Требуют решения"));
    conflict_folder_le->setPlaceholderText(QStringLiteral("Папка для дубликатов"));
    conflict_folder_le->setVisible(false);
    connect(conflict_folder_le, &QLineEdit::textChanged, this, &ImportElementsDialog::_on_conflict_folder_changed);
    ctrl_layout->addWidget(conflict_folder_le, 2, 2);

    extra_folder_cb = new QCheckBox(QStringLiteral("Доп. папка:"));
    extra_folder_cb->setToolTip(QStringLiteral("Все элементы будут помещены внутрь указанной папки,\n"
                                               "сохраняя свою структуру путей"));
    connect(extra_folder_cb, &QCheckBox::toggled, this,
            [this](bool checked) { run_guarded(this, [&] { _on_extra_folder_toggled(checked); }); });
    ctrl_layout->addWidget(extra_folder_cb, 3, 0);
    extra_folder_le = new QLineEdit;
    extra_folder_le->setPlaceholderText(QStringLiteral("Имя папки"));
    extra_folder_le->setVisible(false);
    connect(extra_folder_le, &QLineEdit::textChanged, this, &ImportElementsDialog::_on_extra_folder_changed);
    ctrl_layout->addWidget(extra_folder_le, 3, 1, 1, 2);

    auto* sel_row = new QHBoxLayout;
    select_all_btn = new QPushButton(QStringLiteral("Выбрать все"));
    connect(select_all_btn, &QPushButton::clicked, this, [this] { run_guarded(this, [this] { _select_all(); }); });
    sel_row->addWidget(select_all_btn);
    deselect_all_btn = new QPushButton(QStringLiteral("Снять выбор"));
    connect(deselect_all_btn, &QPushButton::clicked, this, [this] { run_guarded(this, [this] { _deselect_all(); }); });
    sel_row->addWidget(deselect_all_btn);
    sel_row->addStretch();
    ctrl_layout->addLayout(sel_row, 4, 0, 1, 3);
    left_vbox->addWidget(ctrl, 0);

    auto* tree_group = new QGroupBox(QStringLiteral("Структура размещения в библиотеке"));
    auto* tree_layout = new QVBoxLayout(tree_group);
    tree_layout->setContentsMargins(4, 4, 4, 4);
    structure_tree = new QTreeWidget;
    structure_tree->setHeaderLabels(
        {QStringLiteral("Путь / Элемент"), QStringLiteral("Статус"), QStringLiteral("Распределение")});
    // Before any row: the caption reads whole (the rows widen the column later).
    structure_tree->resizeColumnToContents(0);
    structure_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // One line per row: a tick then costs no size computation of its row.
    structure_tree->setUniformRowHeights(true);
    connect(structure_tree, &QTreeWidget::itemSelectionChanged, this,
            [this] { run_guarded(this, [this] { _on_structure_selection_changed(); }); });
    // itemChanged also fires when code sets a row's text or check state, not just on a user's
    // tick. Code that fills the tree or ticks other rows from the handler must block signals or
    // cope with being called again.
    connect(structure_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        run_guarded(this, [&] { _on_tree_item_changed(item, column); });
    });
    tree_layout->addWidget(structure_tree);
    stats_label = new QLabel(QStringLiteral("Загрузите файл для просмотра элементов"));
    stats_label->setTextFormat(Qt::PlainText);
    tree_layout->addWidget(stats_label);
    // With stretch 1 against 0 for the options box, added height goes to the tree.
    left_vbox->addWidget(tree_group, 1);
    main_splitter->addWidget(left_panel);

    auto* props_group = new QGroupBox(QStringLiteral("Свойства элемента"));
    auto* props_layout = new QVBoxLayout(props_group);
    props_tree = new QTreeWidget;
    props_tree->setHeaderLabels(
        {QStringLiteral("Группа"), QStringLiteral("Параметр"), QStringLiteral("Значение"), QStringLiteral("Тег")});
    props_tree->setRootIsDecorated(true);
    props_tree->header()->setStretchLastSection(true);
    props_layout->addWidget(props_tree);
    main_splitter->addWidget(props_group);

    auto* preview_group = new QGroupBox(QStringLiteral("Предпросмотр 3D модели"));
    auto* preview_layout = new QVBoxLayout(preview_group);
    model_viewer = new ModelViewerWidget;
    preview_layout->addWidget(model_viewer);
    main_splitter->addWidget(preview_group);
    // Equal shares of the initial 1500 pixel width; the splitter scales them to the space really
    // left after margins and handles.
    main_splitter->setSizes({500, 500, 500});
    layout->addWidget(main_splitter, 1);

    auto* btn_row = new QHBoxLayout;
    btn_row->addStretch();
    import_btn = new QPushButton(QStringLiteral("Добавить выбранные"));
    // Disabled at the start, as there are no records to import before a table is loaded.
    import_btn->setEnabled(false);
    // Goes straight to accept(), which only ends the dialog; files_to_copy is filled later, when
    // the caller runs get_elements_to_import().
    connect(import_btn, &QPushButton::clicked, this, &QDialog::accept);
    btn_row->addWidget(import_btn);
    auto* cancel_btn = new QPushButton(QStringLiteral("Отмена"));
    connect(cancel_btn, &QPushButton::clicked, this, &QDialog::reject);
    btn_row->addWidget(cancel_btn);
    layout->addLayout(btn_row);
    // Comes last, when each pointer in ImportElementsDialogWidgets has been set.
    _install_shift_click_filter();
}

} // namespace kolmo
