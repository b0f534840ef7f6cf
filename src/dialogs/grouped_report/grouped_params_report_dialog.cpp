// The grouped report dialog's window: its widgets, layout and wiring.
#include "dialogs/grouped_report/grouped_params_report_dialog.h"
#include "dialogs/window_fit.h"

#include "dialogs/editor_services.h"
#include "dialogs/tag_highlight_delegate.h"
#include "dialogs/guarded_slot.h"
#include "workspace/library_workspace.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kolmo {

namespace {

// The button has no parent yet; it gets one when _build_layout places it.
QPushButton* button(const QString& text, const QString& tooltip = {}) {
    auto* b = new QPushButton(text);
    if (!tooltip.isEmpty())
        b->setToolTip(tooltip);
    return b;
}

// Makes both parameter lists. Only the reorderable one accepts drags, and those move rows within
// the list itself instead of copying them, so dragging changes the order but not the set of
// parameters.
QListWidget* pair_list(bool reorderable) {
    auto* list = new QListWidget;
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A view does not take ownership of its delegate; the delegate is given the list here.
    list->setItemDelegate(new TagHighlightDelegate(list));
    if (reorderable) {
        list->setDragDropMode(QAbstractItemView::InternalMove);
        list->setDefaultDropAction(Qt::MoveAction);
    }
    return list;
}

} // namespace

// The widgets are created in the initialiser of the private base, so they exist before the
// dialog's own members and before the body that sets them up. The designated initialisers must
// follow the order of the fields in that struct. pairs_ reads the main_window_ parameter and not
// the member main_window, so it does not depend on which of the two members is declared first.
GroupedParamsReportDialog::GroupedParamsReportDialog(QWidget* parent, EditorServices& main_window_)
    : QDialog(parent),
      GroupedParamsReportDialogWidgets{
          .scope_all_rb = new QRadioButton(QStringLiteral("Все элементы")),
          .scope_filtered_rb = new QRadioButton(QStringLiteral("Только отфильтрованные")),
          .include_guids_cb = new QCheckBox(QStringLiteral("Добавить GUIDы")),
          .include_paths_cb = new QCheckBox(QStringLiteral("Добавить пути")),
          .merge_by_tag_cb = new QCheckBox(QStringLiteral("Объединять по Tag")),
          .exclusions_btn = button(QStringLiteral("Исключения…"),
                                            QStringLiteral("Выбрать группы/параметры, которые не попадут в сводную часть отчёта")),
          .search_le = new QLineEdit,
          .available_list = pair_list(false),
          .add_btn = button(QStringLiteral(">>"), QStringLiteral("Добавить выбранные параметры в группировку")),
          .remove_btn = button(QStringLiteral("<<"), QStringLiteral("Убрать выбранные параметры из группировки")),
          .selected_list = pair_list(true),
          .move_up_btn = button(QStringLiteral("Вверх")),
          .move_down_btn = button(QStringLiteral("Вниз")),
          .add_all_btn = button(QStringLiteral("Добавить всё")),
          .clear_selected_btn = button(QStringLiteral("Очистить")),
          .summary_label = new QLabel(QStringLiteral("Выберите параметры для группировки и нажмите 'Собрать'.")),
          .table = new QTableWidget,
          .build_btn = button(QStringLiteral("Собрать")),
          .export_btn = button(QStringLiteral("Экспорт в XLSX")),
          .close_btn = button(QStringLiteral("Закрыть"))},
      main_window(main_window_), pairs_(collect_all_params_with_tags(main_window_.workspace().params())) {
    setWindowTitle(QStringLiteral("Группировка элементов по параметрам"));
    resize(1200, 720);
    setMinimumSize(1050, 620);
    fit_to_screen_on_show(this);

    scope_all_rb->setChecked(true);
    // The filtered scope can be chosen only if the filter holds elements when the dialog opens.
    scope_filtered_rb->setEnabled(!main_window.workspace().filtered_elements().isEmpty());
    include_paths_cb->setToolTip(
        QStringLiteral("Берётся из индекса дерева guid_to_path. Если включить вместе с GUID — будет GUID=Путь"));
    // Set before _connect_signals, so this change of state does not trigger a rebuild of the list
    // while the dialog is still being put together.
    merge_by_tag_cb->setChecked(true);
    search_le->setPlaceholderText(QStringLiteral("Поиск параметров для группировки…"));
    // Room for the whole placeholder and a little typing, in the font the style sheet gives it.
    search_le->ensurePolished();
    search_le->setMinimumWidth(search_le->fontMetrics().horizontalAdvance(search_le->placeholderText()) + 40);
    summary_label->setWordWrap(true);
    // Captions and values from the libraries are shown as typed.
    summary_label->setTextFormat(Qt::PlainText);
    // The table only shows the report: an edit in a cell would not reach report_, from which the
    // export is written.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->horizontalHeader()->setStretchLastSection(true);
    // There is no report yet; build_report enables the button once it has rows.
    export_btn->setEnabled(false);

    // The order matters: the widgets are placed, then wired, then the list is filled by a direct
    // call. The search box starts empty and sends no textChanged, so nothing else would fill the
    // list at opening.
    _build_layout();
    _connect_signals();
    _rebuild_pairs_list(QString());
}

// Stacks the option bar, the splitter and the bottom buttons. Placing a widget in a layout of the
// dialog, or in one of the panes, gives it the parent that will delete it.
void GroupedParamsReportDialog::_build_layout() {
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    // The layout gives both radio buttons the same parent, and that is what makes them exclude
    // each other; put into separate containers, they could both be checked.
    top->addWidget(scope_all_rb);
    top->addWidget(scope_filtered_rb);
    top->addSpacing(12);
    top->addWidget(include_guids_cb);
    top->addWidget(include_paths_cb);
    top->addWidget(merge_by_tag_cb);
    top->addWidget(exclusions_btn);
    top->addStretch();
    top->addWidget(search_le);
    layout->addLayout(top);

    auto* splitter = new QSplitter(Qt::Horizontal);
    auto* left = new QWidget;
    auto* left_layout = new QVBoxLayout(left);
    left_layout->setContentsMargins(0, 0, 0, 0);
    left_layout->addWidget(new QLabel(QStringLiteral("Доступные параметры (поиск сверху):")));
    // The factors 3 here and 2 below divide the height left for the lists: of 500 pixels about 300
    // go to the available parameters and 200 to the chosen ones.
    left_layout->addWidget(available_list, 3);
    auto* pick_row = new QHBoxLayout;
    pick_row->addWidget(add_btn);
    pick_row->addWidget(remove_btn);
    pick_row->addStretch();
    left_layout->addLayout(pick_row);
    left_layout->addWidget(new QLabel(QStringLiteral("Параметры группировки (порядок важен):")));
    left_layout->addWidget(selected_list, 2);
    auto* order_row = new QHBoxLayout;
    order_row->addWidget(move_up_btn);
    order_row->addWidget(move_down_btn);
    order_row->addSpacing(12);
    order_row->addWidget(add_all_btn);
    order_row->addWidget(clear_selected_btn);
    order_row->addStretch();
    left_layout->addLayout(order_row);

    auto* right = new QWidget;
    auto* right_layout = new QVBoxLayout(right);
    right_layout->setContentsMargins(0, 0, 0, 0);
    right_layout->addWidget(summary_label);
    right_layout->addWidget(table);

    splitter->addWidget(left);
    splitter->addWidget(right);
    // QSplitter weighs each factor by the widget's initial size, so 1 and 3 favour the preview
    // without fixing an exact ratio.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 3);
    layout->addWidget(splitter);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(build_btn);
    bottom->addWidget(export_btn);
    bottom->addStretch();
    bottom->addWidget(close_btn);
    layout->addLayout(bottom);
}

void GroupedParamsReportDialog::_connect_signals() {
    // Wraps a handler that takes no arguments, so that an exception ends in run_guarded and does
    // not leave the slot, which Qt's event loop does not support. The handler is copied because
    // the connection outlives this call. Qt lets a slot take fewer arguments than its signal, so
    // the bool of clicked and toggled is dropped; the two handlers that need an argument call
    // run_guarded themselves.
    const auto guarded = [this](auto handler) { return [this, handler] { run_guarded(this, handler); }; };
    connect(search_le, &QLineEdit::textChanged, this,
            [this](const QString& text) { run_guarded(this, [&] { _rebuild_pairs_list(text); }); });
    connect(add_btn, &QPushButton::clicked, this, guarded([this] { _add_selected_from_available(); }));
    connect(remove_btn, &QPushButton::clicked, this, guarded([this] { _remove_selected_from_groupby(); }));
    // The argument is the direction in the list: -1 towards the top, +1 towards the bottom.
    connect(move_up_btn, &QPushButton::clicked, this, guarded([this] { _move_selected(-1); }));
    connect(move_down_btn, &QPushButton::clicked, this, guarded([this] { _move_selected(+1); }));
    connect(add_all_btn, &QPushButton::clicked, this, guarded([this] { _add_all_visible(); }));
    connect(clear_selected_btn, &QPushButton::clicked, this, guarded([this] { _clear_selected(); }));
    connect(available_list, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { run_guarded(this, [&] { _on_available_double_click(item); }); });
    // Passing the current search text keeps the user's filter across the rebuild. The report
    // itself takes up the new setting at the next build_report.
    connect(merge_by_tag_cb, &QCheckBox::toggled, this, guarded([this] { _rebuild_pairs_list(search_le->text()); }));
    connect(exclusions_btn, &QPushButton::clicked, this, guarded([this] { _open_exclusions_dialog(); }));
    connect(build_btn, &QPushButton::clicked, this, guarded([this] { build_report(); }));
    connect(export_btn, &QPushButton::clicked, this, guarded([this] { export_report(); }));
    // Connected straight to Qt's own slot, as no code of the dialog runs in between.
    connect(close_btn, &QPushButton::clicked, this, &QWidget::close);
}

} // namespace kolmo
