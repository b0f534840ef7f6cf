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

// Where the tool window goes, at its own size, so that it lies beside the dialog where the screen
// allows. Where the position above covers no part of the dialog it stands. Otherwise, when the
// screen is wide enough for both side by side, the dialog moves along so that the two are centred
// on it; when it is not, the position above stands and the window covers part of the dialog.
struct SidePlacement {
    QRect window;                     // the tool window's place (its frame's top left, as move() takes it) and size
    std::optional<QPoint> dialog_at;  // the dialog's new frame position, when it moves
};
SidePlacement results_panel_placement(const QRect& frame, const QSize& size, const std::optional<QRect>& available);

} // namespace kolmo
