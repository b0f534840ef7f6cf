#pragma once
#include <QString>

class QApplication;

namespace kolmo {

// Applies the UI theme to the whole application, publishes it as the property "ui_theme" and
// tells every 3D preview; stores it only when asked. Returns the normalised theme.
QString _apply_ui_theme(QApplication& app, const QString& theme, bool persist = false);

// Publishes the 3D background as "viewer_background" and tells every 3D preview; stores it only
// when asked. Returns the normalised background.
QString _apply_3d_background(QApplication& app, const QString& background_theme, bool persist = false);

} // namespace kolmo
