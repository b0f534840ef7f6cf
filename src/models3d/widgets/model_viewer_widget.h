#pragma once
#include "models3d/three_ds_reader.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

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

    // Reads a 3DS model for display; fails with "Не установлена зависимость OpenGL." when the
    // preview is unavailable, else as _parse_3ds_file does.
    MeshArrays _load_mesh_data(const QString& path);
    // Reads the file whole and hands it to the 3DS reader. The face colours, connection points,
    // origin and mirror flag are replaced only by a read that reached its end; a failure (a
    // kolmo::Error with the Russian text) leaves those of the previous model.
    MeshArrays _parse_3ds_file(const QString& path);

    QLabel* info_label() const { return info_label_; }
    bool viewer_available() const { return viewer_available_; }
    const QString& background_theme() const { return background_theme_; }
    bool connection_points_visible() const { return show_connections_; }
    const std::optional<std::vector<Rgba4f>>& face_colors() const { return _face_colors; }
    const QList<ConnectionPoint>& connection_points() const { return _connection_points; }
    const std::optional<Point3d>& model_origin() const { return _model_origin; }
    bool model_z_flipped() const { return _model_z_flipped; }
    const Rgba4f& default_color() const { return _default_color; }

private:
    QLabel* info_label_ = nullptr;
    bool viewer_available_ = false;
    QString background_theme_ = QStringLiteral("dark");
    bool show_connections_ = false;
    const Rgba4f _default_color{0.5f, 0.5f, 0.55f, 1.0f};
    std::optional<std::vector<Rgba4f>> _face_colors;
    QList<ConnectionPoint> _connection_points;
    std::optional<Point3d> _model_origin;
    bool _model_z_flipped = false;
};

} // namespace kolmo
