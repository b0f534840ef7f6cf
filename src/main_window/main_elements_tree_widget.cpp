/*
 * Lets selected rows be dragged into another folder or the root of their own library, and turns
 * the drop into one MoveElementCommand per element. startDrag spans the whole drag; dragMoveEvent
 * and dropEvent arrive inside it and ask _transfer_target whether the place under the pointer will
 * do. _transfer_drop_event then asks the user, runs the commands and leaves a callback in
 * _pending_drop_refresh. The rows lag behind the documents until the drag ends and that callback
 * runs, or the full refresh if there is none.
 */
#include "main_window/main_elements_tree_widget.h"
#include "dialogs/plain_message_box.h"

#include "app/constants.h"
#include "app/error.h"
#include "app/text.h"
#include "library/xml_structure.h"
#include "main_window/element_tree_row.h"
#include "dialogs/tree_rows.h"
#include "dialogs/editor_services.h"
#include "main_window/element_tree_panel.h"
#include "dialogs/guarded_slot.h"
#include "workspace/library_workspace.h"
#include "undo/move_element_command.h"

#include <QDataStream>
#include <QDrag>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QSet>
#include <QTimer>

#include <memory>

namespace kolmo {

namespace {

const QString ERROR_TITLE = QStringLiteral("Ошибка");
constexpr int LISTED_CAPTIONS = 5;

// The refresh after a drop that moved rows: the rows catch up with the moves the workspace followed
// while the drag held them, then the target opens and the last moved row (or the target) becomes
// the current one.
std::function<void()> after_drop_refresh(ElementTreePanel* panel, QList<quint64> moved_ids, quint64 target_id) {
    // Holds ids and a guarded pointer instead of rows: catching up may replace the rows, and the
    // panel may be gone by the time this runs.
    return [panel = QPointer<ElementTreePanel>(panel), moved_ids = std::move(moved_ids), target_id] {
        if (!panel)
            return;
        panel->with_one_selection_signal([&] {
            panel->catch_up_rows();
            QTreeWidgetItem* target_widget = panel->tree_key_to_itemwidget().value(target_id);
            ElementTreePanel::_expand_item_and_parents(target_widget);
            QTreeWidgetItem* moved_widget =
                moved_ids.isEmpty() ? nullptr : panel->tree_key_to_itemwidget().value(moved_ids.last());
            if (moved_widget)
                ElementTreePanel::_expand_item_and_parents(moved_widget);
            if (QTreeWidgetItem* shown = moved_widget ? moved_widget : target_widget) {
                panel->tree_elems()->setCurrentItem(shown);
                shown->setSelected(true);
                panel->tree_elems()->scrollToItem(shown);
            }
        });
    };
}

} // namespace

MainElementsTreeWidget::MainElementsTreeWidget(QWidget* parent, ElementTreePanel* panel)
    : QTreeWidget(parent), panel(panel) {}

// The selection in the panel's order; without a panel it is empty, and an empty list is refused as
// a drop.
QList<QTreeWidgetItem*> MainElementsTreeWidget::_dragged_rows() const {
    return panel ? panel->_ordered_tree_selection(selectedItems()) : QList<QTreeWidgetItem*>();
}

QMimeData* MainElementsTreeWidget::mimeData(const QList<QTreeWidgetItem*>& items) const {
    // The item model's own encoding of the rows. Nothing reads it back, so the rows' XML elements,
    // which have no stream form, are left out instead of warning once per row.
    QByteArray encoded;
    QDataStream stream(&encoded, QIODevice::WriteOnly);
    for (QTreeWidgetItem* item : items) {
        const QModelIndex index = indexFromItem(item, 0);
        // An ElementTreeRow answers some roles from its members, which itemData does not report,
        // so they are added by hand. The type check has to come first, as the static_cast verifies
        // nothing.
        QMap<int, QVariant> roles = model()->itemData(index);
        if (item->type() == ElementTreeRow::RowType)
            static_cast<const ElementTreeRow*>(item)->add_own_roles(0, roles);
        // Runs after the row's own roles are in, because they include the element, which cannot be
        // streamed.
        roles.removeIf([](const auto& role) { return !role.value().metaType().hasRegisteredDataStreamOperators(); });
        stream << index.row() << index.column() << roles;
    }
    auto* mime = new QMimeData;
    // Stored under the model's first MIME type, the one the base class looks for when it judges a
    // drag over the view.
    mime->setData(model()->mimeTypes().value(0), encoded);
    return mime;
}

void MainElementsTreeWidget::startDrag(Qt::DropActions supported_actions) {
    // The drag runs a nested event loop, so a second one could otherwise start inside the first.
    if (!panel || _drag_in_progress)
        return;
    const QList<QTreeWidgetItem*> rows = _dragged_rows();
    if (rows.isEmpty() || !(supported_actions & Qt::MoveAction))
        return;
    QModelIndexList indexes;
    indexes.reserve(rows.size());
    for (QTreeWidgetItem* row : rows) {
        // One row that may not be dragged stops the whole drag, so a selection is never moved in
        // part.
        if (!(row->flags() & Qt::ItemIsDragEnabled))
            return;
        // Column 0 only, so that a row with two columns is encoded once.
        indexes.append(indexFromItem(row, 0));
    }
    // The model passes this on to the tree's own mimeData.
    QMimeData* mime = model()->mimeData(indexes);
    if (!mime)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    // Only the visible part can be grabbed; if the first row is scrolled out of view, the drag
    // goes without a picture.
    const QRect shown = visualItemRect(rows.first()).intersected(viewport()->rect());
    if (!shown.isEmpty()) {
        drag->setPixmap(viewport()->grab(shown));
        // A visible part of 300 by 24 puts the hot spot at (20, 12); one only 10 wide puts it at
        // (9, 12), still inside the picture.
        drag->setHotSpot(QPoint(std::min(20, shown.width() - 1), shown.height() / 2));
    }

    // A callback left from an earlier drag must not run at the end of this one.
    _pending_drop_refresh = nullptr;
    // Whatever happens inside the drag, it ends with the flag reset (the rollback below, which
    // goes first) and exactly one refresh.
    const auto end_of_drag = qScopeGuard([this, drag] {
        // Taken out of the member before it runs, so it cannot run a second time.
        const std::function<void()> refresh = std::exchange(_pending_drop_refresh, nullptr);
        // A leave event made by hand ends the view's auto-scroll and dragging state, however exec
        // came back.
        QDragLeaveEvent leave;
        dragLeaveEvent(&leave);
        drag->deleteLater();
        _run_end_of_drag_refresh(refresh);
        viewport()->update();
    });
    const QScopedValueRollback dragging(_drag_in_progress, true);
    // Blocks until the drop or a cancel, with the move and drop events handled meanwhile. The
    // result is not used: the base class would delete the dragged rows after a move, while here
    // the refresh brings them in line.
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

void MainElementsTreeWidget::_run_end_of_drag_refresh(const std::function<void()>& refresh) {
    // The rebuild reads every loaded library; a failure must not leave this event handler.
    run_guarded(window(), [&] {
        // Without a callback, as after a cancelled or refused drag, the full refresh runs.
        if (refresh)
            refresh();
        else if (panel)
            panel->services()._refresh_tree_and_collect(true);
    });
}

void MainElementsTreeWidget::_schedule_drop_refresh(std::function<void()> callback) {
    // Inside a drag the callback waits for the end of startDrag, and a later one replaces an
    // earlier one.
    if (_drag_in_progress) {
        _pending_drop_refresh = std::move(callback);
        return;
    }
    // Outside a drag it runs from the event loop once the current handler has returned, and not at
    // all if the tree is destroyed first.
    QTimer::singleShot(0, this, [this, callback = std::move(callback)] { _run_end_of_drag_refresh(callback); });
}

void MainElementsTreeWidget::dragMoveEvent(QDragMoveEvent* event) {
    // The base goes first for its auto-scroll; the verdict it leaves on the event is overruled
    // below.
    QTreeWidget::dragMoveEvent(event);
    bool accept = false;
    try {
        accept = event->source() == this && _is_transfer_drop(event, _dragged_rows());
    } catch (const std::exception&) {
        accept = false;   // a verdict that cannot be reached is a refusal; the drag goes on
    }
    if (accept)
        event->acceptProposedAction();
    else
        event->ignore();
}

bool MainElementsTreeWidget::_is_transfer_drop(const QDropEvent* event, const QList<QTreeWidgetItem*>& items) const {
    return _transfer_target(event->position().toPoint(), items) != nullptr;
}

// Gives the element the rows would move into, or null to refuse the drop. The rows must be all
// folders or all items and belong to the target's library, none may be the target or lie above it,
// and at least one must change its parent. Empty space below the rows stands for the root of the
// first row's library.
xml::ElementPtr MainElementsTreeWidget::_transfer_target(QPoint point, const QList<QTreeWidgetItem*>& items) const {
    if (!panel || items.isEmpty())
        return nullptr;
    const QString kind = tree_row_kind(items.first());
    if (kind != ROW_KIND_FOLDER && kind != ROW_KIND_ITEM)
        return nullptr;
    for (const QTreeWidgetItem* row : items)
        if (tree_row_kind(row) != kind)
            return nullptr;

    const XmlParentMap& parents = panel->workspace()._xml_parent_by_id();
    xml::ElementPtr target_xml;
    if (QTreeWidgetItem* target_item = itemAt(point)) {
        const QString target_kind = tree_row_kind(target_item);
        if (target_kind != ROW_KIND_FOLDER && target_kind != ROW_KIND_FILE)
            return nullptr;
        // Only the middle of a row takes a drop. For a row from y 100 to 119 and a margin of 4,
        // points from 104 to 115 count and the rest are refused.
        const QRect rect = visualItemRect(target_item);
        const int margin = _drop_edge_margin(rect.height());
        if (rect.isEmpty() || point.y() < rect.top() + margin || point.y() > rect.bottom() - margin)
            return nullptr;
        target_xml = tree_row_element(target_item);
    } else {
        target_xml = _root_body_for_xml(tree_row_element(items.first()), parents);
    }
    if (!target_xml)
        return nullptr;
    const xml::ElementPtr target_root = _root_body_for_xml(target_xml, parents);
    if (!target_root)
        return nullptr;

    // The target and everything above it, once: no dragged element may be among them.
    QSet<quint64> target_chain;
    // For folder C inside B inside body A the chain is C, B, A, so dropping B onto C is refused.
    // The contains check also ends the walk should the parent links form a loop.
    for (xml::ElementPtr up = target_xml; up && !target_chain.contains(up->id()); up = parents.value(up->id()))
        target_chain.insert(up->id());

    bool changed_parent = false;
    for (const QTreeWidgetItem* row : items) {
        const xml::ElementPtr elem = tree_row_element(row);
        if (!elem || _root_body_for_xml(elem, parents) != target_root || target_chain.contains(elem->id()))
            return nullptr;
        const xml::ElementPtr old_parent = parents.value(elem->id());
        if (!old_parent)
            return nullptr;
        // One such row is enough; rows already in the target are let through with it. Dropping
        // rows back where they all are is refused.
        if (old_parent != target_xml)
            changed_parent = true;
    }
    return changed_parent ? target_xml : nullptr;
}

void MainElementsTreeWidget::dropEvent(QDropEvent* event) {
    // Drops run inside the drag's event loop: nothing may escape into it.
    bool handled = false;
    // The source is checked before the panel is used: a drag from this tree implies a panel, since
    // startDrag does not begin without one.
    run_guarded(window(), [&] {
        // A verb that holds the document keeps it as its door found it.
        if (event->source() == this && !panel->workspace().document_held() &&
            _is_transfer_drop(event, _dragged_rows())) {
            _transfer_drop_event(event);
            // Reached only when the transfer returned, having accepted or ignored the event
            // itself. A refusal or an exception leaves the flag false, and the event is ignored
            // below.
            handled = true;
        }
    });
    if (!handled)
        event->ignore();
}

QString MainElementsTreeWidget::_target_caption(const QTreeWidgetItem* target_item,
                                                const xml::ElementPtr& target_xml) const {
    static const QString ROOT_SUFFIX = QStringLiteral(" (корень)");
    if (target_item) {
        if (tree_row_kind(target_item) == ROW_KIND_FILE)
            return target_item->text(0) + ROOT_SUFFIX;
        const QString caption = strip(target_xml->get(CAPTION_TAG));
        return caption.isEmpty() ? QStringLiteral("<папка>") : caption;
    }
    // The drop hit empty space, so the name comes from the file row whose library body is the
    // target.
    const XmlParentMap& parents = panel->workspace()._xml_parent_by_id();
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = topLevelItem(i);
        if (tree_row_kind(row) != ROW_KIND_FILE)
            continue;
        const xml::ElementPtr elem = tree_row_element(row);
        if (elem && _root_body_for_xml(elem, parents) == target_xml)
            return row->text(0) + ROOT_SUFFIX;
    }
    return QStringLiteral("корень файла");
}

void MainElementsTreeWidget::_transfer_drop_event(QDropEvent* event) {
    QWidget* const box_parent = window();
    const QList<QTreeWidgetItem*> items = _dragged_rows();
    const QPoint pos = event->position().toPoint();
    QTreeWidgetItem* target_item = itemAt(pos);
    if (!panel || items.isEmpty()) {
        event->ignore();
        return;
    }
    const QString first_kind = tree_row_kind(items.first());
    const XmlParentMap& parents = panel->workspace()._xml_parent_by_id();
    // The target is found again without the checks on edges, ancestors and library, so this may
    // run only after _is_transfer_drop has accepted the same event.
    xml::ElementPtr target_xml;
    if (target_item) {
        const QString target_kind = tree_row_kind(target_item);
        if (target_kind == ROW_KIND_FOLDER || target_kind == ROW_KIND_FILE)
            target_xml = tree_row_element(target_item);
    } else {
        target_xml = _root_body_for_xml(tree_row_element(items.first()), parents);
    }
    if (!target_xml || !_root_body_for_xml(target_xml, parents)) {
        event->ignore();
        return;
    }

    // Held as elements: a change handed on while the question is open may rebuild the rows.
    QList<xml::ElementPtr> dragged;
    QStringList items_to_move;
    for (const QTreeWidgetItem* row : items) {
        const xml::ElementPtr elem = tree_row_element(row);
        if (!elem)
            continue;
        dragged.append(elem);
        const QString caption = strip(elem->get(CAPTION_TAG));
        // An element without a caption is listed by the kind of the first row, which all dragged
        // rows share.
        items_to_move.append(caption.isEmpty() ? QLatin1Char('<') + first_kind + QLatin1Char('>') : caption);
    }
    const QString item_type = first_kind == ROW_KIND_FOLDER ? QStringLiteral("папок") : QStringLiteral("элементов");
    QStringList lines;
    // With 7 rows the box lists 5 captions and one line for the other 2.
    for (qsizetype i = 0; i < std::min<qsizetype>(LISTED_CAPTIONS, items_to_move.size()); ++i)
        lines.append(QStringLiteral("• ") + items_to_move[i]);
    if (items_to_move.size() > LISTED_CAPTIONS)
        lines.append(QStringLiteral("• … и ещё %1 %2").arg(items_to_move.size() - LISTED_CAPTIONS).arg(item_type));
    const QString title = QStringLiteral("Перенести ") + item_type;
    // Both texts go in through a single arg call, so a caption containing %1 is not taken for a
    // placeholder; the listed captions are joined on afterwards and escape it too.
    const QString question = QStringLiteral("Перенести %1 %2 в папку '%3'?\n\n")
                                 .arg(items_to_move.size())
                                 .arg(item_type, _target_caption(target_item, target_xml)) +
                             lines.join(QLatin1Char('\n'));
    if (plain_box::question(box_parent, title, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) !=
        QMessageBox::Yes) {
        event->ignore();
        return;
    }

    // From the moves to the failure's box: the changes handed on meanwhile wait for its answer.
    const LibraryWorkspace::VerbHold hold(panel->workspace());
    // Looked up now: the question let deletions, undos and closed libraries through. What left of
    // the dragged is skipped; a target that left takes nothing.
    if (!panel->workspace().stands(target_xml)) {
        plain_box::warning(box_parent, title,
                           QStringLiteral("Перенесено %1: 0").arg(item_type) +
                               skipped_line(LEFT_TARGET_LINE, dragged.size()));
        event->ignore();
        return;
    }
    dragged = panel->workspace().standing_targets(dragged).standing;
    QList<quint64> moved_ids;
    std::optional<QString> failure;
    try {
        // The rows stay as they are until the refresh after the drop.
        const QScopedValueRollback dropping(_dropping, true);
        for (const xml::ElementPtr& elem : std::as_const(dragged)) {
            // Read just before each move, since the parent seen at the drop check may have changed
            // while the question was open.
            const xml::ElementPtr old_parent = parents.value(elem->id());
            if (!old_parent)
                continue;
            // Only commands reported as done are counted, in order, so the last id names the row
            // that becomes current after the drop.
            if (panel->workspace().execute_command(
                    std::make_shared<MoveElementCommand>(&panel->workspace(), elem, old_parent, target_xml, first_kind)))
                moved_ids.append(elem->id());
        }
    } catch (const std::exception& e) {
        // The moves made so far stay made and recorded; the refresh below still brings the rows in line.
        failure = exception_text(e);
    }
    // Also done after a failure if at least one element moved. The drag is still running, so the
    // callback is stored and runs after the failure's box has been closed.
    if (!moved_ids.isEmpty())
        _schedule_drop_refresh(after_drop_refresh(panel, moved_ids, target_xml->id()));
    if (failure)
        plain_box::critical(box_parent, ERROR_TITLE, *failure);
    // With nothing moved no callback was left, and the end of the drag does the full refresh.
    if (moved_ids.isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

} // namespace kolmo
