#include "main_window/xml_param_editor.h"

#include "main_window/model_preview_panel.h"
#include "models3d/widgets/model_viewer_widget.h"

#include <QPushButton>

namespace kolmo {

void XMLParamEditor::_toggle_connection_points() {
    if (!_model_viewer)
        return;
    const bool checked = toggle_connections_btn()->isChecked();
    _model_viewer->set_connection_points_visible(checked);
    toggle_connections_btn()->setText(connection_points_caption(checked));
}

} // namespace kolmo
