#pragma once

#include <functional>

class QAbstractItemView;
class QWidget;

namespace kolmo {

// The editor open on the view's current cell, or null; for views that hold no widget of their own
// in a cell.
QWidget* open_editor(const QAbstractItemView& view);

// Calls `pressed` at each Enter or Return pressed in the editor, before its delegate sees the key
// (and queues its commit and close), while the editor lives.
void on_enter_in_editor(QWidget& editor, std::function<void()> pressed);

// Ends that editor as moving the focus elsewhere ends it: what it holds goes to the model, which
// takes or refuses it, and it closes. Nothing when none is open.
void end_open_editor(QAbstractItemView& view);

} // namespace kolmo
