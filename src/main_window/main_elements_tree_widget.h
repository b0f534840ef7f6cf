#pragma once
#include "library/xml_element.h"

#include <QList>
#include <QTreeWidget>

#include <functional>

class QDragMoveEvent;
class QMimeData;
class QDropEvent;

namespace kolmo {

class ElementTreePanel;

// The element tree of the main window. It moves folders, or elements, into a folder or to the top
// level of their own library by drag and drop, one undoable move per row, and never moves rows
// itself: its panel's rows stay as they are while the drag runs and follow the XML after it. Its
// view settings are applied by that panel.
class MainElementsTreeWidget : public QTreeWidget {
    Q_OBJECT

public:
    explicit MainElementsTreeWidget(QWidget* parent = nullptr, ElementTreePanel* panel = nullptr);

    ElementTreePanel* const panel;
    bool _drag_in_progress = false;                 // exactly while a drag of this widget runs
    bool _dropping = false;                         // while a drop moves its rows' elements
    std::function<void()> _pending_drop_refresh;    // asked for by a drop of the running drag

    // During a drag, keeps the callback to run once the drag has ended (a later one replaces it);
    // otherwise runs it from the event loop, never within this call.
    void _schedule_drop_refresh(std::function<void()> callback);

    // Whether a drop of the rows at the event's position moves them: rows of one kind ("folder" or
    // "item") onto a folder or library row outside its edge band, or onto the empty area (the top
    // level of the first row's library), all in the target's library, none the target or one of its
    // ancestors, each with a known parent, and at least one of them getting a new parent.
    bool _is_transfer_drop(const QDropEvent* event, const QList<QTreeWidgetItem*>& items) const;

    // Performs a drop that _is_transfer_drop has just accepted: asks, then moves the rows' elements
    // one by one, those that left meanwhile skipped; a target that left refuses it with a box.
    void _transfer_drop_event(QDropEvent* event);

    // Height of the band at the top and at the bottom of a target row where a drop is refused, so a
    // drop aimed between two rows does not land in either.
    static int _drop_edge_margin(int row_height) { return std::min(4, row_height / 3); }

protected:
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    void startDrag(Qt::DropActions supported_actions) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The panel's ordered selection of the selected rows; empty without a panel.
    QList<QTreeWidgetItem*> _dragged_rows() const;
    // The element that would receive the rows dropped at the point, or null when it is no transfer.
    xml::ElementPtr _transfer_target(QPoint point, const QList<QTreeWidgetItem*>& items) const;
    // The question's name of the target.
    QString _target_caption(const QTreeWidgetItem* target_item, const xml::ElementPtr& target_xml) const;
    void _run_end_of_drag_refresh(const std::function<void()>& refresh);
};

} // namespace kolmo
