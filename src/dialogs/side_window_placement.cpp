#include "dialogs/side_window_placement.h"

#include <algorithm>

namespace kolmo {

QPoint results_panel_position(const QRect& frame, const QSize& size, const std::optional<QRect>& available) {
    const int w = size.width();
    const int h = size.height();
    int x = frame.right() + 8;
    int y = frame.top();
    if (!available)
        return {x, y};
    const QRect& a = *available;
    if (x + w > a.right() + 1)
        x = frame.left() - w - 8;
    x = std::max(a.left(), std::min(x, a.right() + 1 - w));
    y = std::max(a.top(), std::min(y, a.bottom() + 1 - h));
    return {x, y};
}

SidePlacement results_panel_placement(const QRect& frame, const QSize& size, int minimum_width,
                                      const std::optional<QRect>& available) {
    const QRect first(results_panel_position(frame, size, available), size);
    if (!available || !first.intersects(frame))
        return {first, std::nullopt};
    const QRect& a = *available;
    const int gap = 8;
    const int width = std::min(size.width(), a.width() - frame.width() - gap);
    if (width < std::max(minimum_width, 1))
        return {first, std::nullopt};
    const QSize narrowed(width, size.height());
    const int y = first.top();
    if (frame.right() + gap + width <= a.right() + 1)
        return {QRect(QPoint(frame.right() + gap, y), narrowed), std::nullopt};
    if (frame.left() - gap - width >= a.left())
        return {QRect(QPoint(frame.left() - gap - width, y), narrowed), std::nullopt};
    const int dialog_x = a.left() + (a.width() - frame.width() - gap - width) / 2;
    return {QRect(QPoint(dialog_x + frame.width() - 1 + gap, y), narrowed), QPoint(dialog_x, frame.top())};
}

} // namespace kolmo
