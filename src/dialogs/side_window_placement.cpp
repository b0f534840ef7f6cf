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

} // namespace kolmo
