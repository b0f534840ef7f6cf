/*
 * Draws short-lived coloured frames over the tree rows it is given. A call first removes the
 * frames of the previous flash, then lays one over each distinct row in view, and finally starts a
 * timer that deletes them. The window's list of overlays is shared between calls, so the timer
 * works from its own copy and takes just those frames out of the list. The QPointer entries turn
 * null if Qt deletes a frame earlier, which is why they are tested first.
 */
#include "main_window/xml_param_editor.h"
#include "main_window/element_tree_panel.h"

#include "app/appearance_settings.h"
#include "main_window/main_elements_tree_widget.h"

#include <QApplication>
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

void XMLParamEditor::_flash_history_items(const QList<QTreeWidgetItem*>& items) {
    // One flash at a time: a new one ends the one still showing.
    for (const QPointer<QFrame>& frame : std::as_const(_history_flash_overlays))
        if (frame)
            frame->deleteLater();
    _history_flash_overlays.clear();

    QWidget* viewport = _tree_panel->tree_elems()->viewport();
    const QRect visible = viewport->rect();
    const QString style = flash_style();
    QSet<const QTreeWidgetItem*> seen;
    for (QTreeWidgetItem* item : items) {
        // Repeats are skipped because a second frame on the same row would deepen the translucent
        // fill.
        if (!item || seen.contains(item))
            continue;
        seen.insert(item);
        if (item->treeWidget() != _tree_panel->tree_elems() || item->isHidden())
            continue;
        // A row under a collapsed parent has no valid rectangle, and one scrolled away misses the
        // viewport; neither gets a frame.
        const QRect rect = _tree_panel->tree_elems()->visualItemRect(item);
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
    // With the window as context, the callback is dropped if the window is destroyed first.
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
