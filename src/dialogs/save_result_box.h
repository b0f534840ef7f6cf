#pragma once
#include "library/save_report_text.h"

class QWidget;

namespace kolmo {

// The save's result box over parent: an information box, or a warning one when the save left a model out.
void show_save_result(QWidget* parent, const SaveResult& result);

} // namespace kolmo
