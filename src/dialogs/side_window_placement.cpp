/*
 * Computes window positions from rectangles alone and moves nothing itself: the placement starts
 * from the simple position and shifts the dialog only if the two would overlap and the screen can
 * hold both.
 */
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

SidePlacement results_panel_placement(const QRect& frame, const QSize& size, const std::optional<QRect>& available) {
    const QRect first(results_panel_position(frame, size, available), size);
    if (!available || !first.intersects(frame))
        return {first, std::nullopt};
    const QRect& a = *available;
    // The pair as the position above lays it out: seven free columns between the two.
    const int gap = 8;
    const int pair = frame.width() + gap - 1 + size.width();
    if (pair > a.width())
        return {first, std::nullopt};
    // With a frame 600 wide, a window 300 wide and a screen of 1000 from 0, the pair takes 907:
    // the dialog goes to 46 and the window to 653, ending at 952.
    const int dialog_x = a.left() + (a.width() - pair) / 2;
    return {QRect(QPoint(dialog_x + frame.width() - 1 + gap, first.top()), size), QPoint(dialog_x, frame.top())};
}

} // namespace kolmo
