#pragma once
#include <QMargins>
#include <QRect>
#include <QSize>

#include <optional>

class QWidget;

namespace kolmo {

// The inner geometry a window at `inner` with frame `frame` takes on a screen whose available area
// is `available`: none where it lies inside (it keeps its size and place); one that fits but lies
// partly outside is moved in by the least; one larger than the area is cut to it, centred on it.
std::optional<QRect> fitted_window_geometry(const QRect& inner, const QMargins& frame, const QRect& available);

// Applies the above each time the window is shown, on the screen it opens on, once the window took
// its own place (a dialog centred over its parent), so that no window opens larger than the screen;
// a minimum size larger than the area gives way too.
void fit_to_screen_on_show(QWidget* window);

} // namespace kolmo
