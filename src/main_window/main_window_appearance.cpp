#include "main_window/xml_param_editor.h"

#include "main_window/model_preview_panel.h"
#include "app/appearance_settings.h"
#include "shell/appearance.h"

#include <QApplication>
#include <QGroupBox>

namespace kolmo {

void XMLParamEditor::_toggle_model_panel(bool checked) {
    const auto settings = _app_settings();
    settings->setValue(SHOW_3D_PANEL_KEY, checked);
    settings->sync();
    if (_model_group)
        _model_group->setVisible(checked);
}

void XMLParamEditor::_set_ui_theme(const QString& theme) {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        _apply_ui_theme(*app, theme, true);
}

void XMLParamEditor::_set_3d_background(const QString& background_theme) {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        _apply_3d_background(*app, background_theme, true);
}

} // namespace kolmo
