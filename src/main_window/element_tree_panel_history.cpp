// The user's place in the rows kept over a history step, and the short flash of the rows a step
// changed.
#include "main_window/element_tree_panel.h"

#include "app/appearance_settings.h"
#include "dialogs/tree_rows.h"
#include "main_window/main_elements_tree_widget.h"

#include <QApplication>
#include <QFrame>
#include <QSet>
#include <QTimer>
#include <QTreeWidgetItem>

namespace kolmo {

namespace {

constexpr int FLASH_DURATION_MS = 1100;

QString flash_style() {
    const bool light = qApp && qApp->property(UI_THEME_PROPERTY).toString() == u"light";
    const QString fill = light ? QStringLiteral("rgba(35, 165, 75, 72)") : QStringLiteral("rgba(80, 210, 115, 82)");
    const QString border = light ? QStringLiteral("#15913d") : QStringLiteral("#69dd8c");
    return QStringLiteral("background-color: ") + fill + QStringLiteral("; border: 1px solid ") + border +
           QLatin1Char(';');
}

} // namespace

HistoryAnchor ElementTreePanel::_capture_history_selection() const {
    HistoryAnchor anchor;
    for (const QTreeWidgetItem* row : _tree->selectedItems())
        if (const std::optional<QString> key = _make_tree_key(row); key && !key->isEmpty())
            anchor.selected.append(*key);
    for (const QTreeWidgetItem* row = _tree->currentItem(); row; row = row->parent())
        if (const std::optional<QString> key = _make_tree_key(row); key && !key->isEmpty())
            anchor.current_chain.append(*key);
    return anchor;
}

QTreeWidgetItem* ElementTreePanel::_restore_history_selection(const HistoryAnchor& anchor) {
    // The visible row of a tree key in the rebuilt tree, or null.
    const auto visible_row = [this](const QString& key) -> QTreeWidgetItem* {
        QTreeWidgetItem* row = _rows.key_to_row.value(key);
        return row && !row->isHidden() ? row : nullptr;
    };
    _tree->clearSelection();
    QList<QTreeWidgetItem*> restored;
    for (const QString& key : anchor.selected)
        if (QTreeWidgetItem* row = visible_row(key))
            restored.append(row);
    select_tree_rows(_tree, restored);
    // A vanished or hidden current row gives way to its nearest visible ancestor.
    QTreeWidgetItem* chosen = nullptr;
    for (const QString& key : anchor.current_chain)
        if ((chosen = visible_row(key)))
            break;
    if (!chosen && !restored.isEmpty())
        chosen = restored.first();
    if (!chosen)
        return nullptr;
    chosen->setSelected(true);
    // Without NoUpdate the extended selection would shrink to this one row.
    _tree->setCurrentItem(chosen, 0, QItemSelectionModel::NoUpdate);
    _expand_item_and_parents(chosen);
    _tree->scrollToItem(chosen, QAbstractItemView::PositionAtCenter);
    return chosen;
}

void ElementTreePanel::_flash_history_items(const QList<QTreeWidgetItem*>& items) {
    // One flash at a time: a new one ends the one still showing.
    for (const QPointer<QFrame>& frame : std::as_const(_history_flash_overlays))
        if (frame)
            frame->deleteLater();
    _history_flash_overlays.clear();

    QWidget* viewport = _tree->viewport();
    const QRect visible = viewport->rect();
    const QString style = flash_style();
    QSet<const QTreeWidgetItem*> seen;
    for (QTreeWidgetItem* item : items) {
        if (!item || seen.contains(item))
            continue;
        seen.insert(item);
        if (item->treeWidget() != _tree || item->isHidden())
            continue;
        const QRect rect = _tree->visualItemRect(item);
        if (!rect.isValid() || !rect.intersects(visible))
            continue;
        auto* frame = new QFrame(viewport);
        frame->setAttribute(Qt::WA_TransparentForMouseEvents);
        frame->setStyleSheet(style);
        frame->setGeometry(rect.adjusted(0, 0, -1, -1));
        frame->show();
        frame->raise();
        _history_flash_overlays.append(frame);
    }

    const QList<QPointer<QFrame>> own = _history_flash_overlays;
    QTimer::singleShot(FLASH_DURATION_MS, this, [this, own] {
        for (const QPointer<QFrame>& frame : own)
            if (frame)
                frame->deleteLater();
        // A later flash's frames stay listed.
        QList<QPointer<QFrame>> rest;
        for (const QPointer<QFrame>& frame : std::as_const(_history_flash_overlays))
            if (!own.contains(frame))
                rest.append(frame);
        _history_flash_overlays = rest;
    });
}

} // namespace kolmo
