/*
 * Switches the UI theme and the 3D background while the program runs. Each public function
 * normalises its argument, publishes it as an application property, stores it on request and
 * passes it to the existing viewers; the UI theme also installs a Fusion palette and style sheet
 * first.
 */
#include "shell/appearance.h"

#include "app/appearance_settings.h"
#include "shell/fusion_themes.h"
#include "models3d/widgets/model_viewer_widget.h"

#include <QApplication>

namespace kolmo {
namespace {

void store(const QString& key, const QString& value) {
    const auto settings = _app_settings();
    settings->setValue(key, value);
    // Writes the value out now instead of leaving it to a later flush.
    settings->sync();
}

// Every preview, hidden ones and those of open dialogs included.
QList<ModelViewerWidget*> all_model_viewers() {
    QList<ModelViewerWidget*> viewers;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* viewer = qobject_cast<ModelViewerWidget*>(w))
            viewers.append(viewer);
    return viewers;
}

} // namespace

QString _apply_ui_theme(QApplication& app, const QString& theme, bool persist) {
    const QString normalized = normalize_appearance(theme);
    // Whatever normalises to something other than "light" gets the dark theme.
    if (normalized == u"light")
        _apply_light_fusion(app);
    else
        _apply_dark_fusion(app);
    // Set before the viewers are told, so the property is already current during their update.
    app.setProperty(UI_THEME_PROPERTY, normalized);
    if (persist)
        store(THEME_KEY, normalized);
    for (ModelViewerWidget* viewer : all_model_viewers())
        viewer->apply_theme(normalized);
    return normalized;
}

QString _apply_3d_background(QApplication& app, const QString& background_theme, bool persist) {
    const QString normalized = normalize_appearance(background_theme);
    app.setProperty(VIEWER_BACKGROUND_PROPERTY, normalized);
    if (persist)
        store(BACKGROUND_3D_KEY, normalized);
    for (ModelViewerWidget* viewer : all_model_viewers())
        viewer->apply_background_theme(normalized);
    return normalized;
}

} // namespace kolmo
