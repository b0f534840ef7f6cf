// The bulk-edit dialog's window and controls, and the small parts of its shell: the filter
// summary, the group list, the instructions and the history buttons.
#include "dialogs/bulk_edit/bulk_edit_dialog.h"
#include "workspace/param_entries_table_model.h"
#include "dialogs/window_fit.h"

#include "app/error.h"
#include "dialogs/editor_services.h"
#include "dialogs/enter_edits_cell.h"
#include "dialogs/kolmo_value_delegate.h"
#include "app/plain_tooltip.h"
#include "dialogs/tag_highlight_delegate.h"
#include "dialogs/guarded_slot.h"
#include "planning/bulk_edit_texts.h"
#include "workspace/library_workspace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kolmo {

namespace {

// Shown in a label with word wrap off, so the line breaks here are the ones on screen and a long
// line widens the label.
const QString INSTRUCTIONS_TEXT = QStringLiteral(
    "• Выберите параметр слева — справа откроются все его вхождения\n"
    "• Столбцы с карандашом редактируются двойным щелчком\n"
    "• Редактируйте Значение/Тег прямо в таблице справа\n"
    "• Массовые операции — по отфильтрованным строкам или по всем\n"
    "• Верхние кнопки переименовывают параметр, всю группу параметров или удаляют параметр\n"
    "• Для группы достаточно выбрать любой её параметр (или несколько из одной группы)\n"
    "• Выберите несколько параметров (Ctrl+Click) и нажмите «Объединить» для слияния");

// The colour comes from the style passed in, not from here. The label has no parent until a layout
// takes it over.
QLabel* grey_label(const QString& text, const QString& style, bool wrap) {
    auto* label = new QLabel(text);
    label->setStyleSheet(style);
    label->setWordWrap(wrap);
    return label;
}

// Each button keeps its natural width: a cap cuts its text in another font or theme. None is the
// dialog's default: Enter belongs to the tables and fields it is pressed in.
QPushButton* button(const QString& text, const QString& tooltip = QString()) {
    auto* b = new QPushButton(text);
    b->setAutoDefault(false);
    b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    if (!tooltip.isEmpty())
        b->setToolTip(tooltip);
    return b;
}

// For values that may be picked or typed. NoInsert keeps typed text from becoming a list entry,
// and the width is reckoned from 12 characters instead of the longest entry, so a long value in
// the list does not widen the panel.
QComboBox* value_combo_box() {
    auto* combo = new QComboBox;
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(12);
    return combo;
}

} // namespace

// The order of the steps matters. _assemble places the groups and params_table that the three
// builders create, and it connects the filter controls, so it comes after them. The populate
// calls, refresh_table and update_history_buttons write into finished widgets and come last. The
// base BulkEditDialogState is given the filtered elements before the body runs, which the title
// and the overview already read.
BulkEditDialog::BulkEditDialog(EditorServices& services, const QList<xml::ElementPtr>& filtered)
    : QDialog(services.dialog_parent()), BulkEditDialogState(filtered), services_(services) {
    _pending_refresh = follow_workspace(*this, *this, services_.workspace());
    setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);
    // There may be no primary screen; the size is then worked out without one.
    const QScreen* screen = QGuiApplication::primaryScreen();
    resize(bulk_edit_dialog_size(screen ? std::optional<QRect>(screen->availableGeometry()) : std::nullopt));
    fit_to_screen_on_show(this);
    setWindowTitle(bulk_edit_title(filtered_elements.size()));

    auto* main_layout = new QVBoxLayout(this);
    // Keeps the layout from forcing its own minimum size on the window, so the dialog can be made
    // smaller than its contents would ask for.
    main_layout->setSizeConstraint(QLayout::SetNoConstraint);
    auto* left_panel = new QVBoxLayout;
    _build_overview(left_panel);
    _build_left_tools(left_panel);
    auto* right_panel = new QVBoxLayout;
    _build_entries_group();
    _build_mass_and_create_groups();
    _assemble(main_layout, left_panel, right_panel);

    for (QAbstractItemView* view : std::initializer_list<QAbstractItemView*>{params_table, table, details_tree})
        enter_edits_current_cell(*view);

    populate_groups();
    populate_filters_info();
    refresh_table();
    update_history_buttons();
}

// The delegates are destroyed with the child widgets, in the base class destructor, after this
// class's own members are gone. Qt would cut the connections to this object only later still, so a
// closeEditor sent in between would run _after_entry_editor_closed on a half-destroyed dialog.
// Cutting them here prevents that.
BulkEditDialog::~BulkEditDialog() {
    // An editor still open ends as its window goes, when this is no longer a bulk-edit dialog.
    for (QAbstractItemDelegate* delegate : _entry_delegates())
        disconnect(delegate, nullptr, this, nullptr);
}

// The table's general delegate and the one set for column 2. Both the connecting in
// _build_entries_group and the disconnecting in the destructor go through this list, so a further
// delegate that reports closeEditor has to be added here. If the table were given another general
// delegate in between, the first would stay connected.
std::array<QAbstractItemDelegate*, 2> BulkEditDialog::_entry_delegates() const {
    return {table->itemDelegate(), kolmo_value_delegate};
}

// Fills the upper part of the left column: the filter summary and element count, the search field,
// the rename and delete buttons, and the parameter overview. The table's contents come later, from
// refresh_table.
void BulkEditDialog::_build_overview(QVBoxLayout* left_panel) {
    auto* header_group = new QGroupBox(QStringLiteral("Активные фильтры"));
    auto* header_layout = new QVBoxLayout(header_group);
    // This text is a placeholder that populate_filters_info replaces at the end of construction.
    filters_label = grey_label(QStringLiteral("Фильтры не применены"), QStringLiteral("color: #999; padding: 5px;"), true);
    // The summary quotes filter conditions, and a value containing "<" could otherwise be taken
    // for markup.
    filters_label->setTextFormat(Qt::PlainText);
    header_layout->addWidget(filters_label);
    auto* info = new QLabel(bulk_edit_header_text(filtered_elements.size()));
    info->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14px; padding: 5px;"));
    info->setWordWrap(false);
    header_layout->addWidget(info);
    left_panel->addWidget(header_group);

    left_panel->addWidget(grey_label(QStringLiteral("Выберите параметры для редактирования. Для объединения параметров "
                                                    "выберите несколько (Ctrl+клик) и нажмите 'Объединить параметры'."),
                                     QStringLiteral("color: #999; font-style: italic; padding: 5px;"), true));

    auto* search_layout = new QHBoxLayout;
    search_layout->addWidget(new QLabel(QStringLiteral("Поиск:")));
    params_search_le = new QLineEdit;
    params_search_le->setPlaceholderText(QStringLiteral("Название параметра или группы"));
    search_layout->addWidget(params_search_le);
    left_panel->addLayout(search_layout);

    // The three commands follow the overview's selection (on_param_selection_changed); what they
    // start comes with the rename and delete operations.
    auto* attribute_actions = new QHBoxLayout;
    rename_selected_group_btn =
        button(QStringLiteral("✎ Группа параметров"),
               QStringLiteral("Переименовать все параметры выбранной группы во всех отфильтрованных элементах"));
    rename_selected_btn = button(QStringLiteral("✎ Параметры"), QStringLiteral("Переименовать выбранный параметр"));
    delete_selected_btn = button(QStringLiteral("× Удалить"), QStringLiteral("Удалить выбранный параметр"));
    for (QPushButton* b : {rename_selected_group_btn, rename_selected_btn, delete_selected_btn}) {
        b->setEnabled(false);
        attribute_actions->addWidget(b);
    }
    attribute_actions->addStretch();
    left_panel->addLayout(attribute_actions);
    connect(delete_selected_btn, &QPushButton::clicked, this,
            [this] { run_guarded(this, [this] { request_selected_parameter_delete(); }); });
    connect(rename_selected_btn, &QPushButton::clicked, this,
            [this] { run_guarded(this, [this] { request_selected_parameter_rename(); }); });
    connect(rename_selected_group_btn, &QPushButton::clicked, this,
            [this] { run_guarded(this, [this] { request_selected_group_rename(); }); });

    params_table = new QTreeWidget;
    params_table->setHeaderLabels({QStringLiteral("Группа ✎"), QStringLiteral("Параметр ✎"), QStringLiteral("Тип"),
                                   QStringLiteral("Значения"), QStringLiteral("Теги"), QStringLiteral("Кол-во"),
                                   QStringLiteral("Дубли")});
    params_table->setIconSize(QSize(34, 16));
    params_table->headerItem()->setToolTip(0, QStringLiteral("Редактируемый столбец: двойной щелчок изменяет группу"));
    params_table->headerItem()->setToolTip(1, QStringLiteral("Редактируемый столбец: двойной щелчок переименовывает параметр"));
    params_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Sorting moves rows about, so a row number does not identify a parameter for long; hold on to
    // the item instead.
    params_table->setSortingEnabled(true);
    params_table->setRootIsDecorated(false);
    params_table->setTextElideMode(Qt::ElideRight);
    QHeaderView* params_header = params_table->header();
    params_header->setStretchLastSection(false);
    // No section can be made narrower than the 34 pixels of an icon. The type column, at a fixed
    // 42, leaves 8 pixels around it.
    params_header->setMinimumSectionSize(34);
    for (int c = 0; c < params_table->columnCount(); ++c)
        params_header->setSectionResizeMode(c, QHeaderView::Interactive);
    // Has to follow the loop, which makes all the columns resizable by the user, this one
    // included.
    params_header->setSectionResizeMode(2, QHeaderView::Fixed);
    params_table->headerItem()->setToolTip(2, QStringLiteral("Тип редактора значения и состояние свойства в KOLMO"));
    // One width per header label, in the same order, so a new column needs an entry here and a
    // higher bound in the loop below. The sum is 917 pixels, more than the 750 the splitter asks
    // for on this side; the excess is scrolled, since the last section does not stretch.
    const int widths[] = {180, 220, 42, 170, 170, 70, 65};
    for (int c = 0; c < 7; ++c)
        params_table->setColumnWidth(c, widths[c]);
    // Editing the group or parameter cell renames; the other cells are put back.
    params_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    connect(params_table, &QTreeWidget::itemSelectionChanged, this, [this] { on_param_selection_changed(); });
    // itemChanged is sent for changes made by code as well as by the user. Code that writes to an
    // item already in the tree therefore ends up in on_param_item_changed too, unless it blocks
    // the signals.
    connect(params_table, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        run_guarded(this, [&] { on_param_item_changed(item, column); });
    });
    // A view does not own its delegate, so the dialog is made the parent and deletes it.
    tag_delegate = new TagHighlightDelegate(this);
    params_table->setItemDelegate(tag_delegate);
    left_panel->addWidget(params_table);
    // Runs on each keystroke and also when code sets the text.
    connect(params_search_le, &QLineEdit::textChanged, this, [this](const QString& text) { on_params_search_text(text); });
}

// Fills the lower part of the left column: the foldable instructions, the two tag searches, and
// the history and command buttons. These buttons act at once; the ones that change parameters run
// inside run_guarded.
void BulkEditDialog::_build_left_tools(QVBoxLayout* left_panel) {
    // The caption, the right-pointing arrow and the hidden group below spell out the unchecked
    // state by hand. The toggled signal comes with the first click, not at the start, so nothing
    // else would bring them into line.
    instructions_toggle_btn = new QToolButton;
    instructions_toggle_btn->setText(QStringLiteral("Показать инструкции"));
    instructions_toggle_btn->setCheckable(true);
    instructions_toggle_btn->setChecked(false);
    instructions_toggle_btn->setAutoRaise(true);
    instructions_toggle_btn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    instructions_toggle_btn->setArrowType(Qt::RightArrow);
    left_panel->addWidget(instructions_toggle_btn, 0, Qt::AlignLeft);
    instructions_group = new QGroupBox(QStringLiteral("Инструкции"));
    auto* info_layout = new QVBoxLayout(instructions_group);
    info_layout->addWidget(grey_label(INSTRUCTIONS_TEXT, QStringLiteral("color: #999; padding: 5px;"), false));
    instructions_group->hide();
    left_panel->addWidget(instructions_group);
    connect(instructions_toggle_btn, &QToolButton::toggled, this, [this](bool on) { _toggle_bulk_instructions(on); });

    auto* tag_buttons_group = new QGroupBox(QStringLiteral("Работа с тегами"));
    auto* tag_buttons_layout = new QVBoxLayout(tag_buttons_group);
    select_same_tags_btn =
        button(QStringLiteral("Выбрать атрибуты с совпадающими тегами"),
               QStringLiteral("Выбирает другие атрибуты, у которых встречается хотя бы один тег выбранного атрибута"));
    find_inconsistent_btn =
        button(QStringLiteral("Найти атрибуты с несколькими тегами"),
               QStringLiteral("Выбирает атрибуты, у которых среди текущих элементов найдено два и более непустых тега"));
    tag_buttons_layout->addWidget(select_same_tags_btn);
    tag_buttons_layout->addWidget(find_inconsistent_btn);
    tag_buttons_layout->addWidget(grey_label(QStringLiteral("«Совпадающие» ищет другие атрибуты с общим тегом. «Несколько "
                                                            "тегов» ищет один атрибут, записанный с разными тегами."),
                                             QStringLiteral("color: #999; padding: 3px;"), true));
    left_panel->addWidget(tag_buttons_group);
    connect(select_same_tags_btn, &QPushButton::clicked, this, [this] { select_same_tags(); });
    connect(find_inconsistent_btn, &QPushButton::clicked, this, [this] { find_inconsistent_tags(); });

    bulk_undo_btn = button(QStringLiteral("↶ Отменить"));
    bulk_redo_btn = button(QStringLiteral("↷ Повторить"));
    refresh_btn = button(QStringLiteral("Обновить"));
    merge_btn = button(QStringLiteral("Объединить параметры"));
    dedupe_btn = button(QStringLiteral("Убрать дубли"));
    close_btn = button(QStringLiteral("Закрыть"));
    // Both stay disabled until update_history_buttons has looked at the undo manager, at the end
    // of the constructor.
    bulk_undo_btn->setEnabled(false);
    bulk_redo_btn->setEnabled(false);
    // Two rows, so that the column keeps every caption whole at the dialog's smallest size.
    auto* history_row = new QHBoxLayout;
    for (QPushButton* b : {bulk_undo_btn, bulk_redo_btn, refresh_btn})
        history_row->addWidget(b);
    history_row->addStretch();
    auto* commands_row = new QHBoxLayout;
    for (QPushButton* b : {merge_btn, dedupe_btn})
        commands_row->addWidget(b);
    commands_row->addStretch();
    commands_row->addWidget(close_btn);
    connect(bulk_undo_btn, &QPushButton::clicked, this, [this] { services_.undo_step(); });
    connect(bulk_redo_btn, &QPushButton::clicked, this, [this] { services_.redo_step(); });
    connect(refresh_btn, &QPushButton::clicked, this, [this] { run_refresh(); });
    connect(merge_btn, &QPushButton::clicked, this, [this] { run_guarded(this, [this] { merge_parameters(); }); });
    connect(dedupe_btn, &QPushButton::clicked, this, [this] { run_guarded(this, [this] { dedupe_selected_parameters(); }); });
    connect(close_btn, &QPushButton::clicked, this, &QDialog::accept);
    left_panel->addLayout(history_row);
    left_panel->addLayout(commands_row);
}

// Builds the entries panel from top to bottom: the filter controls, the table, and the details box
// for the selected element. The filter controls are not connected here but in _assemble, so
// setting them up starts no filtering. The table has no model yet at this point.
void BulkEditDialog::_build_entries_group() {
    entries_group = new QGroupBox(QStringLiteral("Записи"));
    auto* entries_layout = new QVBoxLayout(entries_group);
    auto* filters_grid = new QGridLayout;
    filters_grid->setSpacing(6);
    // The column with the input fields takes the spare width; labels and check boxes keep theirs.
    filters_grid->setColumnStretch(1, 1);
    auto fixed_label = [](const QString& text) {
        auto* l = new QLabel(text);
        l->setMinimumWidth(70);
        return l;
    };
    filter_le = new QLineEdit;
    filter_le->setPlaceholderText(QStringLiteral("Поиск по наименованию / GUID / значению / тегу"));
    entries_count_lbl = new QLabel(QStringLiteral("0 записей"));
    entries_count_lbl->setMinimumWidth(110);
    tag_combo = new QComboBox;
    tag_combo->setEditable(true);
    tag_not_cb = new QCheckBox(QStringLiteral("≠"));
    value_combo = new QComboBox;
    value_combo->setEditable(true);
    value_not_cb = new QCheckBox(QStringLiteral("≠"));
    filters_grid->addWidget(fixed_label(QStringLiteral("Фильтр:")), 0, 0);
    filters_grid->addWidget(filter_le, 0, 1);
    filters_grid->addWidget(entries_count_lbl, 0, 2, Qt::AlignRight);
    filters_grid->addWidget(fixed_label(QStringLiteral("Тег:")), 1, 0);
    filters_grid->addWidget(tag_combo, 1, 1);
    filters_grid->addWidget(tag_not_cb, 1, 2);
    filters_grid->addWidget(fixed_label(QStringLiteral("Значение:")), 2, 0);
    filters_grid->addWidget(value_combo, 2, 1);
    filters_grid->addWidget(value_not_cb, 2, 2);
    auto* buttons_row = new QHBoxLayout;
    show_outliers_btn = button(QStringLiteral("Отклонения по тегу"));
    select_visible_btn = button(QStringLiteral("Выбрать видимые"));
    clear_filters_btn = button(QStringLiteral("Сброс"));
    buttons_row->addWidget(show_outliers_btn);
    buttons_row->addWidget(select_visible_btn);
    buttons_row->addWidget(clear_filters_btn);
    buttons_row->addStretch();
    filters_grid->addLayout(buttons_row, 3, 0, 1, 3);
    entries_layout->addLayout(filters_grid);

    table = new QTableView;
    table->setSortingEnabled(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->horizontalHeader()->setSectionsMovable(true);
    table->horizontalHeader()->setStretchLastSection(false);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(35);
    table->verticalHeader()->setMinimumSectionSize(30);
    table->horizontalHeader()->resizeSection(1, 180);
    // Widths by logical column, the number that sectionResized reports. The user can drag columns
    // to other places, so the visual position would not do as a key.
    _entry_column_widths = {{1, 180}, {2, 180}, {3, 155}};
    connect(table->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int logical, int old_size, int new_size) { _remember_entry_column_width(logical, old_size, new_size); });
    // Parented to the table because setting a column delegate does not pass ownership. In column
    // 2, the value column, it takes the place of the table's general delegate.
    kolmo_value_delegate = new KolmoValueDelegate(table);
    // Must stay before the closeEditor connections below. Qt calls slots in the order they were
    // connected, and this call is what connects the table to the delegate; reversed, the dialog's
    // handler would run while the table still held the editor.
    table->setItemDelegateForColumn(2, kolmo_value_delegate);
    // After the table's own handling of each close, which has let go of the editor by then.
    for (QAbstractItemDelegate* delegate : _entry_delegates())
        connect(delegate, &QAbstractItemDelegate::closeEditor, this, [this] { _after_entry_editor_closed(); });
    entries_layout->addWidget(table);
    entries_layout->addWidget(grey_label(QStringLiteral("Двойной щелчок по столбцу «Значение» или «Тег» изменяет одну "
                                                        "запись. Для всей пачки используйте блок ниже."),
                                         QStringLiteral("color: #999; padding: 2px 0;"), true));

    // The check mark works as a fold: checking the box shows the tree and unchecking hides it. The
    // box starts unchecked before the signal is connected, so the tree is hidden by hand below.
    // The box as a whole stays hidden until show_element_details has an element for it.
    details_group = new QGroupBox(QStringLiteral("Характеристики выбранного элемента"));
    details_group->setCheckable(true);
    details_group->setChecked(false);
    auto* details_layout = new QVBoxLayout(details_group);
    details_tree = new QTreeWidget;
    details_tree->setHeaderLabels({QStringLiteral("Параметр"), QStringLiteral("Тип"), QStringLiteral("Значение"),
                                   QStringLiteral("Тег")});
    details_tree->setIconSize(QSize(34, 16));
    details_tree->setRootIsDecorated(true);
    details_tree->setAlternatingRowColors(true);
    // The tree stays between 110 and 170 pixels high, so opening it leaves the remaining height to
    // the entries table; longer details are scrolled.
    details_tree->setMinimumHeight(110);
    details_tree->setMaximumHeight(170);
    details_tree->header()->setStretchLastSection(true);
    details_tree->header()->setSectionsMovable(true);
    details_tree->header()->setSectionResizeMode(0, QHeaderView::Interactive);
    details_tree->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    details_tree->header()->setSectionResizeMode(2, QHeaderView::Stretch);
    details_tree->header()->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    details_tree->setColumnWidth(0, 180);
    details_tree->setColumnWidth(1, 42);
    // The details are for reading and copying; values are edited in the table above.
    details_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    details_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    details_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    details_layout->addWidget(details_tree);
    details_tree->hide();
    connect(details_group, &QGroupBox::toggled, details_tree, &QWidget::setVisible);
    connect(details_tree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { _on_details_tree_context_menu(pos); });
    details_group->hide();
    entries_layout->addWidget(details_group);
}

// Builds two independent groups. ops_group changes the value or tag of the chosen parameter, and
// create_group adds a new parameter; _assemble puts the first below the tabs and the second on a
// tab of its own.
void BulkEditDialog::_build_mass_and_create_groups() {
    ops_group = new QGroupBox(QStringLiteral("Массовое изменение выбранного параметра"));
    auto* form = new QGridLayout(ops_group);
    mass_value_le = value_combo_box();
    mass_tag_le = new QLineEdit;
    configure_mass_tag_btn = new QToolButton;
    configure_mass_tag_btn->setText(QStringLiteral("⚙"));
    configure_mass_tag_btn->setToolTip(QStringLiteral("Настроить тип нового тега"));
    form->addWidget(new QLabel(QStringLiteral("Новое значение:")), 0, 0);
    form->addWidget(mass_value_le, 0, 1, 1, 2);
    QPushButton* btn_apply_value_vis = button(QStringLiteral("По отфильтрованным"));
    QPushButton* btn_apply_value_all = button(QStringLiteral("По всем"));
    form->addWidget(btn_apply_value_vis, 1, 1);
    form->addWidget(btn_apply_value_all, 1, 2);
    form->addWidget(new QLabel(QStringLiteral("Новый тег:")), 2, 0);
    form->addWidget(mass_tag_le, 2, 1, 1, 2);
    form->addWidget(configure_mass_tag_btn, 2, 3);
    QPushButton* btn_apply_tag_vis = button(QStringLiteral("По отфильтрованным"));
    QPushButton* btn_apply_tag_all = button(QStringLiteral("По всем"));
    form->addWidget(btn_apply_tag_vis, 3, 1);
    form->addWidget(btn_apply_tag_all, 3, 2);
    // Connects a button to apply_mass with an entry column, 2 for the value and 3 for the tag, and
    // a scope word. Clicking btn_apply_tag_vis thus calls apply_mass(3, "visible"). The lambda
    // keeps the bare scope pointer until the click, so pass string literals, which live as long as
    // the program.
    auto mass = [this](QPushButton* b, int col, const char16_t* scope) {
        connect(b, &QPushButton::clicked, this, [this, col, scope] {
            run_guarded(this, [&] { apply_mass(col, QString::fromUtf16(scope)); });
        });
    };
    mass(btn_apply_value_vis, 2, u"visible");
    mass(btn_apply_value_all, 2, u"all");
    mass(btn_apply_tag_vis, 3, u"visible");
    mass(btn_apply_tag_all, 3, u"all");
    connect(configure_mass_tag_btn, &QToolButton::clicked, this,
            [this] { run_guarded(this, [this] { _configure_mass_tag_definition(); }); });

    auto* group = new QGroupBox(QStringLiteral("Создать новый параметр"));
    create_group = group;
    auto* create_layout = new QFormLayout(group);
    new_group_cb = new QComboBox;
    // Existing groups are offered by populate_groups, but a new name can be typed as well.
    new_group_cb->setEditable(true);
    new_param_le = new QLineEdit;
    new_value_le = value_combo_box();
    new_tag_le = new QLineEdit;
    configure_new_tag_btn = button(QStringLiteral("Настроить тип…"));
    // Holds the tag field and its button together in one form row. Without margins the field lines
    // up with the ones above.
    auto* new_tag_widget = new QWidget;
    auto* new_tag_layout = new QHBoxLayout(new_tag_widget);
    new_tag_layout->setContentsMargins(0, 0, 0, 0);
    new_tag_layout->setSpacing(5);
    new_tag_layout->addWidget(new_tag_le, 1);
    new_tag_layout->addWidget(configure_new_tag_btn);
    create_layout->addRow(QStringLiteral("Группа:"), new_group_cb);
    create_layout->addRow(QStringLiteral("Параметр:"), new_param_le);
    create_layout->addRow(QStringLiteral("Значение:"), new_value_le);
    create_layout->addRow(QStringLiteral("Тег:"), new_tag_widget);
    create_btn = button(QStringLiteral("Создать для всех элементов"));
    create_layout->addRow(create_btn);
    // The value field is set up anew whenever the tag text changes, by typing or by code.
    connect(new_tag_le, &QLineEdit::textChanged, this, [this] { _configure_new_value_editor(); });
    connect(configure_new_tag_btn, &QPushButton::clicked, this,
            [this] { run_guarded(this, [this] { _configure_new_tag_definition(); }); });
    connect(create_btn, &QPushButton::clicked, this, [this] { run_guarded(this, [this] { create_new_parameter(); }); });
    // Called once by hand, because textChanged is not sent for the empty text the tag field starts
    // with.
    _configure_new_value_editor();
}

// Joins the finished groups into two panels with a splitter between them, then connects the entry
// filters. The mass-change group sits under the tabs, not in one, so it stays in view on both.
void BulkEditDialog::_assemble(QVBoxLayout* main_layout, QVBoxLayout* left_panel, QVBoxLayout* right_panel) {
    right_tabs = new QTabWidget;
    auto* entries_tab = new QWidget;
    auto* entries_tab_layout = new QVBoxLayout(entries_tab);
    entries_tab_layout->setContentsMargins(0, 0, 0, 0);
    entries_tab_layout->addWidget(entries_group);
    auto* edit_tab = new QWidget;
    auto* edit_tab_layout = new QVBoxLayout(edit_tab);
    edit_tab_layout->setContentsMargins(0, 0, 0, 0);
    edit_tab_layout->addWidget(create_group);
    edit_tab_layout->addStretch();
    right_tabs->addTab(entries_tab, QStringLiteral("Поиск / информация"));
    right_tabs->addTab(edit_tab, QStringLiteral("Новый атрибут"));
    right_panel->addWidget(right_tabs, 1);
    right_panel->addWidget(ops_group);

    auto* left_widget = new QWidget;
    left_widget->setLayout(left_panel);
    // Ignored makes the layout disregard the width the contents would like, so a wide table or
    // long caption does not push the other panel aside. The same is set for the right side, the
    // parameter table and the tabs.
    left_widget->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    auto* right_widget = new QWidget;
    right_widget->setLayout(right_panel);
    right_widget->setMaximumWidth(QWIDGETSIZE_MAX);
    right_widget->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    params_table->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    right_tabs->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    // Neither side can be dragged shut.
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(left_widget);
    splitter->addWidget(right_widget);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    // The two numbers count as proportions: the splitter scales them to its real width, so at 1200
    // pixels each side gets about 600. The equal stretch factors keep later resizing even.
    splitter->setSizes({750, 750});
    main_layout->addWidget(splitter);
    _content = splitter;

    // All five filter controls lead to the same full filter pass, which reads their current state.
    // They also report changes made by code, so filling a combo box or clearing several controls
    // can start a pass for each change unless signals are blocked. They are connected before the
    // constructor's first refresh_table, which can therefore trigger them already.
    connect(filter_le, &QLineEdit::textChanged, this, [this] { apply_entries_filters(); });
    connect(tag_combo, &QComboBox::currentTextChanged, this, [this] { apply_entries_filters(); });
    connect(tag_not_cb, &QCheckBox::toggled, this, [this] { apply_entries_filters(); });
    connect(value_combo, &QComboBox::currentTextChanged, this, [this] { apply_entries_filters(); });
    connect(value_not_cb, &QCheckBox::toggled, this, [this] { apply_entries_filters(); });
    connect(clear_filters_btn, &QPushButton::clicked, this, [this] { reset_entries_filters(); });
    connect(show_outliers_btn, &QPushButton::clicked, this, [this] { show_tag_outliers(); });
    connect(select_visible_btn, &QPushButton::clicked, this, [this] { select_visible_rows(); });
}

// The guarded way to refresh, for use from a signal. The constructor calls refresh_table directly,
// so an exception there goes to whoever is creating the dialog.
void BulkEditDialog::run_refresh() {
    run_guarded(this, [this] { refresh_table(); });
}

// Appends without clearing first, so a second call would list each group twice.
void BulkEditDialog::populate_groups() {
    new_group_cb->addItems(bulk_group_names(filtered_elements));
}

// Describes the filter last recorded in the workspace. It is read at the moment of the call, so
// the label does not follow later changes by itself.
void BulkEditDialog::populate_filters_info() {
    const LibraryWorkspace& ws = services_.workspace();
    filters_label->setText(active_filter_summary(ws.last_filter_conditions(), ws.last_filter_use_and_logic()));
}

// Changes the group, the arrow and the caption together, so that the button always offers the
// opposite of what is shown.
void BulkEditDialog::_toggle_bulk_instructions(bool visible) {
    instructions_group->setVisible(visible);
    instructions_toggle_btn->setArrowType(visible ? Qt::DownArrow : Qt::RightArrow);
    instructions_toggle_btn->setText(visible ? QStringLiteral("Скрыть инструкции") : QStringLiteral("Показать инструкции"));
}

// True while a parameter edit is running or the entries model reports an edit of its own. The
// model may not exist yet, so it is tested before it is asked.
bool BulkEditDialog::editing() const {
    return _running_parameter_edit || (model && model->editing());
}

// Reads the workspace's undo manager rather than a history of the dialog's own, so the buttons can
// name steps made elsewhere. Call it again after the history changes, or the buttons keep their
// old state.
void BulkEditDialog::update_history_buttons() {
    const UndoManager& manager = services_.workspace().undo_manager();
    bulk_undo_btn->setEnabled(manager.can_undo());
    bulk_redo_btn->setEnabled(manager.can_redo());
    const QList<CommandPtr>& undo = manager.undo_stack();
    const QList<CommandPtr>& redo = manager.redo_stack();
    // The next step to undo or redo is the last in its stack. last() must not be called on an
    // empty list, hence the test first; with undo steps A, B and C the tooltip describes C.
    bulk_undo_btn->setToolTip(
        undo.isEmpty() ? QStringLiteral("Нет действий для отмены") : plain_tooltip(undo.last()->get_description()));
    bulk_redo_btn->setToolTip(
        redo.isEmpty() ? QStringLiteral("Нет действий для повтора") : plain_tooltip(redo.last()->get_description()));
}

} // namespace kolmo
