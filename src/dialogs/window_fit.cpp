/*
 * Fits a window into the available area of its screen whenever it is shown. An event filter
 * catches the Show event, lets the window handle it first, then measures the window with and
 * without its frame. A function that touches no window computes the new inner rectangle, or
 * nothing when the window already fits, and the filter applies the result with a resize and a
 * move.
 */
#include "dialogs/window_fit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace kolmo {

namespace {

class FitOnShow : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show)
            return false;
        // The window takes its own place first (a dialog centres itself over its parent on this
        // event) and is fitted from there; fitted before, it would keep wherever it was made.
        watched->event(event);
        auto* window = static_cast<QWidget*>(watched);
        QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
        // The event was delivered above, so even without a screen the filter must report it as
        // handled.
        if (!screen)
            return true;
        const QRect inner = window->geometry();
        const QRect outer = window->frameGeometry();
        // Frame thickness per side: an inner left of 108 and an outer left of 100 give 8.
        const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                             outer.bottom() - inner.bottom());
        if (const std::optional<QRect> fitted = fitted_window_geometry(inner, frame, screen->availableGeometry())) {
            // A fitted place is not one the program chose: a dialog shown again centres itself anew.
            const bool placed = window->testAttribute(Qt::WA_Moved);
            // Lowered before the resize, which would otherwise stop at the old minimum.
            window->setMinimumSize(window->minimumSize().boundedTo(fitted->size()));
            window->resize(fitted->size());
            // move() places the frame's corner, while the fitted rectangle is the inner one.
            window->move(fitted->topLeft() - QPoint(frame.left(), frame.top()));
            window->setAttribute(Qt::WA_Moved, placed);
        }
        // Returning false would deliver the same Show event to the window a second time.
        return true;
    }
};

} // namespace

std::optional<QRect> fitted_window_geometry(const QRect& inner, const QMargins& frame, const QRect& available) {
    if (available.contains(inner.marginsAdded(frame)))
        return std::nullopt;
    const QSize room = available.size().shrunkBy(frame);
    const QSize size = inner.size();
    if (size.width() <= room.width() && size.height() <= room.height()) {
        // QRect::right() is left + width - 1, hence the + 1. With an area of 0..1919, a frame of 8
        // and a width of 800 the largest x is 1112, and the frame ends at 1919. The size check
        // above keeps the lower bound from passing the upper one, as std::clamp requires.
        const int x = std::clamp(inner.left(), available.left() + frame.left(),
                                 available.right() - frame.right() - size.width() + 1);
        const int y = std::clamp(inner.top(), available.top() + frame.top(),
                                 available.bottom() - frame.bottom() - size.height() + 1);
        return QRect(QPoint(x, y), size);
    }
    // At least 1 by 1, even where the frame alone fills the area.
    const QSize fitted = size.boundedTo(room).expandedTo(QSize(1, 1));
    const int x = available.left() + (available.width() - fitted.width() - frame.left() - frame.right()) / 2;
    const int y = available.top() + (available.height() - fitted.height() - frame.top() - frame.bottom()) / 2;
    return QRect(QPoint(std::max(x, available.left()) + frame.left(), std::max(y, available.top()) + frame.top()),
                 fitted);
}

void fit_to_screen_on_show(QWidget* window) {
    // The window is the filter's parent and deletes it.
    window->installEventFilter(new FitOnShow(window));
}

} // namespace kolmo
