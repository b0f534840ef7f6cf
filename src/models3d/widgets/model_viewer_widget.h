#pragma once
#include <QString>
#include <QWidget>

class QLabel;

namespace kolmo {

// The model preview panel. Without a usable OpenGL (see the start-up probe) it only explains why
// in its info label; the widget exists and takes theme notifications either way.
class ModelViewerWidget : public QWidget {
    Q_OBJECT

public:
    explicit ModelViewerWidget(QWidget* parent = nullptr);

    // Caption colours for the UI theme, then the 3D background in force again.
    void apply_theme(const QString& theme);
    // The 3D view's background, independent of the UI theme: "light" or "dark".
    void apply_background_theme(const QString& background_theme);
    void set_connection_points_visible(bool is_visible);

    QLabel* info_label() const { return info_label_; }
    bool viewer_available() const { return viewer_available_; }
    const QString& background_theme() const { return background_theme_; }
    bool connection_points_visible() const { return show_connections_; }

private:
    QLabel* info_label_ = nullptr;
    bool viewer_available_ = false;
    QString background_theme_ = QStringLiteral("dark");
    bool show_connections_ = false;
};

} // namespace kolmo
