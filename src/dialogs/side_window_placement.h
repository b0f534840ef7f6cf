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

// Where the tool window goes so that it lies beside the dialog, not over it. Where the position
// above covers no part of the dialog it stands, at the window's size. Otherwise the window is
// narrowed to what the screen leaves beside the dialog (not below `minimum_width`) and put on the
// side with room; when neither side has room the dialog moves along so that the two fit side by
// side, centred on the screen. When even the narrowest window cannot stand beside the dialog,
// the position above stands.
struct SidePlacement {
    QRect window;                     // inner geometry of the tool window
    std::optional<QPoint> dialog_at;  // the dialog's new frame position, when it moves
};
SidePlacement results_panel_placement(const QRect& frame, const QSize& size, int minimum_width,
                                      const std::optional<QRect>& available);

} // namespace kolmo
