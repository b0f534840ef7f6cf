#pragma once
#include <QSettings>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <memory>
#include <optional>

namespace kolmo {

inline const QString THEME_KEY = QStringLiteral("appearance/theme");
inline const QString BACKGROUND_3D_KEY = QStringLiteral("appearance/3d_background");
inline const QString SHOW_3D_PANEL_KEY = QStringLiteral("appearance/show_3d_panel");

// Application properties that publish the appearance in force, always "light" or "dark".
inline constexpr const char* UI_THEME_PROPERTY = "ui_theme";
inline constexpr const char* VIEWER_BACKGROUND_PROPERTY = "viewer_background";

// The editor's settings store (native format, user scope), opened anew for every use.
std::unique_ptr<QSettings> _app_settings();

// "light" when the lower-cased text is exactly "light", otherwise "dark"; nothing is trimmed.
QString normalize_appearance(QStringView value);

// Text form of a stored value, or nothing when it counts as empty (missing, empty text, zero,
// false, empty list). Whatever a foreign or corrupt store holds, this never fails.
std::optional<QString> stored_appearance_text(const QVariant& value);

// The saved UI theme and 3D background, "light" or "dark"; they write nothing. The background
// follows the saved theme while its own key is missing or empty.
QString _saved_ui_theme();
QString _saved_3d_background();

} // namespace kolmo
