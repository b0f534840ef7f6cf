/*
 * Builds a two-level tree of groups and parameters from the given elements and the optional
 * template, lets the user rearrange it by dragging, buttons or context menu, and applies the
 * result. The tree itself holds the order being edited: read_tree() turns its rows into plain
 * readings, from which both the order to apply and the template to remember are derived. Applying
 * hands the template to the main window, runs the workspace's pass under a progress dialog, and
 * then reports failure, cancellation or the counts.
 */
#include "dialogs/property_order/property_order_dialog.h"
#include "dialogs/column_widths.h"
#include "dialogs/window_fit.h"

#include "app/constants.h"
#include "app/error.h"
#include "dialogs/editor_services.h"
#include "dialogs/plain_message_box.h"
#include "dialogs/progress_dialog_sink.h"
#include "dialogs/property_order/property_order_tree_widget.h"
#include "dialogs/guarded_slot.h"
#include "workspace/library_workspace.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kolmo {

namespace {

// Rows of both levels accept drags and drops alike; which row may land where is decided in
// PropertyOrderTreeWidget::dropEvent().
QTreeWidgetItem* order_row(const QStringList& cells) {
    auto* item = new QTreeWidgetItem(cells);
    item->setFlags(item->flags() | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
    return item;
}

} // namespace

PropertyOrderDialog::PropertyOrderDialog(QWidget* parent, EditorServices* main_window_, QList<xml::ElementPtr> elements_,
                                         std::optional<PropertyOrderTemplate> order_template)
    : QDialog(parent), main_window(main_window_), elements(std::move(elements_)), _template(std::move(order_template)) {
    setWindowTitle(QStringLiteral("Порядок параметров"));
    resize(1050, 680);
    fit_to_screen_on_show(this);
    setMinimumWidth(980);
    setMinimumHeight(620);
    prefer_tag_cb = new QCheckBox(QStringLiteral("Использовать Tag как идентификатор (если есть)"));
    prefer_tag_cb->setChecked(true);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Задайте порядок групп и параметров (перетаскиванием).")));
    top->addStretch();
    top->addWidget(prefer_tag_cb);
    layout->addLayout(top);

    tree = new PropertyOrderTreeWidget;
    tree->setHeaderLabels({QStringLiteral("Группа"), QStringLiteral("Параметр"), QStringLiteral("Тег"), QStringLiteral("Имя в XML")});
    tree->setDragDropMode(QAbstractItemView::InternalMove);
    tree->setDefaultDropAction(Qt::MoveAction);
    tree->setDragEnabled(true);
    tree->setAcceptDrops(true);
    tree->setDropIndicatorShown(true);
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree->header()->setStretchLastSection(true);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree, &QTreeWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { run_guarded(this, [&] { _on_tree_context_menu(pos); }); });
    layout->addWidget(tree);
    // A parameter row dragged into another group still shows the old group's title in column 0, so
    // the column is rewritten after the drop.
    tree->after_drop_callback = [this] { _sync_group_column(); };

    move_up_btn = new QPushButton(QStringLiteral("Вверх"));
    move_down_btn = new QPushButton(QStringLiteral("Вниз"));
    apply_btn = new QPushButton(QStringLiteral("Применить к отфильтрованным"));
    close_btn = new QPushButton(QStringLiteral("Закрыть"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(move_up_btn);
    buttons->addWidget(move_down_btn);
    buttons->addWidget(apply_btn);
    buttons->addStretch();
    buttons->addWidget(close_btn);
    layout->addLayout(buttons);
    connect(move_up_btn, &QPushButton::clicked, this, [this] { run_guarded(this, [this] { _move_selected(-1); }); });
    connect(move_down_btn, &QPushButton::clicked, this, [this] { run_guarded(this, [this] { _move_selected(1); }); });
    connect(apply_btn, &QPushButton::clicked, this, [this] { run_guarded(this, [this] { apply_to_elements(); }); });
    connect(close_btn, &QPushButton::clicked, this, &QDialog::close);

    // Comes last because it fills the tree created above and fits its columns.
    _populate_from_elements();
}

// The leading :: is needed: inside the class the member hides the namespace function of the same
// name, and an unqualified call would find the member. The same holds for the two _collect
// functions below.
PropertyKeyInfo PropertyOrderDialog::_build_key_info() const { return ::kolmo::_build_key_info(elements); }

// Discards the present arrangement and builds it anew from the elements and the template, so any
// unsaved dragging is lost when this is called again.
void PropertyOrderDialog::_populate_from_elements() {
    tree->clear();
    for (const OrderTreeGroup& group : _order_tree_groups(_build_key_info(), _template)) {
        QTreeWidgetItem* group_row = order_row({group.title, QString(), QString(), QString()});
        group_row->setData(0, Qt::UserRole, QStringList{QStringLiteral("group"), group.title});
        tree->addTopLevelItem(group_row);
        for (const OrderTreeRow& row : group.rows)
            group_row->addChild(order_row({group.title, row.param, row.tag, row.xml_name}));
    }
    tree->expandAll();
    _sync_group_column();
    fit_columns_to_contents(tree);
}

void PropertyOrderDialog::_sync_group_column() {
    for (int g = 0; g < tree->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = tree->topLevelItem(g);
        // An untitled group lends its rows NO_GROUP_TITLE for display only. The group row's own
        // cell stays empty, and that cell is what read_tree() takes as the title.
        const QString title = group->text(0).isEmpty() ? NO_GROUP_TITLE : group->text(0);
        for (int c = 0; c < group->childCount(); ++c)
            group->child(c)->setText(0, title);
    }
}

// Moves the current row, not the whole selection, one place among its siblings. A parameter row
// stops at the ends of its group; changing groups takes a drag.
void PropertyOrderDialog::_move_selected(int direction) {
    if (direction != -1 && direction != 1)
        return;
    QTreeWidgetItem* item = tree->currentItem();
    if (!item)
        return;
    if (QTreeWidgetItem* group = item->parent()) {
        const int idx = group->indexOfChild(item);
        const int new_idx = idx + direction;
        if (idx < 0 || new_idx < 0 || new_idx >= group->childCount())
            return;
        // The row is taken out before it is inserted, so new_idx counts in the shortened list:
        // moving A down in A, B, C leaves B, C, and inserting at 1 gives B, A, C.
        group->insertChild(new_idx, group->takeChild(idx));
    } else {
        const int idx = tree->indexOfTopLevelItem(item);
        const int new_idx = idx + direction;
        if (idx < 0 || new_idx < 0 || new_idx >= tree->topLevelItemCount())
            return;
        // The expanded state belongs to the view and is lost when the item leaves the tree, so it
        // is kept here and set again after the insertion.
        const bool expanded = item->isExpanded();
        tree->insertTopLevelItem(new_idx, tree->takeTopLevelItem(idx));
        item->setExpanded(expanded);
    }
    // Taking the row out made another one current; restoring it lets repeated presses keep moving
    // the same row.
    tree->setCurrentItem(item);
    _sync_group_column();
}

void PropertyOrderDialog::_on_tree_context_menu(const QPoint& pos) {
    if (!tree->itemAt(pos))
        return;
    QMenu menu(this);
    QAction* up = menu.addAction(QStringLiteral("Переместить вверх"));
    QAction* down = menu.addAction(QStringLiteral("Переместить вниз"));
    // A dismissed menu returns null, which matches neither action, so nothing moves.
    QAction* chosen = menu.exec(tree->viewport()->mapToGlobal(pos));
    if (chosen == up)
        _move_selected(-1);
    else if (chosen == down)
        _move_selected(1);
}

// Reads the groups and their rows from top to bottom. Of each parameter row only the tag and XML
// name are taken, since the group comes from the parent row; a group without rows still yields a
// reading with no cells.
QList<OrderTreeReading> PropertyOrderDialog::read_tree() const {
    QList<OrderTreeReading> out;
    for (int g = 0; g < tree->topLevelItemCount(); ++g) {
        const QTreeWidgetItem* group = tree->topLevelItem(g);
        OrderTreeReading reading{group->text(0), {}};
        for (int c = 0; c < group->childCount(); ++c)
            reading.cells.append({group->child(c)->text(2), group->child(c)->text(3)});
        out.append(reading);
    }
    return out;
}

QList<OrderEntry> PropertyOrderDialog::_collect_order() const { return ::kolmo::_collect_order(read_tree()); }

PropertyOrderTemplate PropertyOrderDialog::_collect_template() const { return ::kolmo::_collect_template(read_tree()); }

void PropertyOrderDialog::apply_to_elements() {
    const QString attention = QStringLiteral("Внимание");
    if (elements.isEmpty()) {
        plain_box::warning(this, attention, QStringLiteral("Нет элементов для применения"));
        return;
    }
    const QList<OrderEntry> order = _collect_order();
    if (order.isEmpty()) {
        plain_box::warning(this, attention, QStringLiteral("Порядок пуст"));
        return;
    }
    // Handed over before the pass starts, so cancelling or failing below does not take the new
    // template back.
    main_window->set_property_order_template(_collect_template());
    const OrderPositions positions(order);
    const bool prefer_tag = prefer_tag_cb->isChecked();
    LibraryWorkspace& workspace = main_window->workspace();
    // To its report: the changes handed on meanwhile wait for the box's answer.
    const LibraryWorkspace::VerbHold hold(workspace);
    const int n = int(elements.size());
    QProgressDialog progress(QStringLiteral("Применение порядка параметров…"), QStringLiteral("Отмена"), 0, n, this);
    progress.setWindowTitle(QStringLiteral("В процессе"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    // With automatic closing and resetting off, reaching n leaves the dialog up until close() is
    // called below.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setValue(0);
    LibraryWorkspace::PropertyOrderApplied applied;
    QString failure;
    try {
        DialogProgressSink steps(progress);
        applied = workspace.apply_property_order(elements, positions, prefer_tag, &steps);
    } catch (const std::exception& e) {
        failure = exception_text(e);
    }
    // Read from the pass's own result, because closing a QProgressDialog counts as cancelling it
    // and its flag would no longer tell the two apart.
    const bool cancelled = applied.cancelled;
    const int changed = int(applied.reordered);
    if (!cancelled && failure.isEmpty())
        progress.setValue(n);
    progress.close();
    if (!failure.isEmpty()) {
        plain_box::critical(this, QStringLiteral("Ошибка"), failure);
        return;
    }
    if (cancelled) {
        plain_box::information(this, QStringLiteral("Отменено"), QStringLiteral("Отменено пользователем"));
        return;
    }
    main_window->refresh_properties();
    // Elements left out are taken off the total: with 10 elements, 2 left and 5 reordered, the
    // text says 5 of 8.
    QString report = QStringLiteral("Порядок применён к %1 элементам из %2").arg(changed).arg(n - applied.left);
    report += skipped_line(LEFT_DOCUMENT_LINE, applied.left);
    plain_box::information(this, QStringLiteral("Готово"), report);
}

} // namespace kolmo
