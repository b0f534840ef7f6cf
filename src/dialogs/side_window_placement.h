#pragma once
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace kolmo {

// Where a tool window of `size` goes beside a dialog whose frame is `frame`: 8 px to its right,
// level with its top; 8 px to its left when it would pass the right edge of `available`; then kept
// inside `available` (left and top edges win for a window larger than it). Without a screen the
// first position stands.
QPoint results_panel_position(const QRect& frame, const QSize& size, const std::optional<QRect>& available);

} // namespace kolmo
