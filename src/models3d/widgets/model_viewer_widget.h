#pragma once
#include "models3d/preview_scene.h"
#include "models3d/three_ds_reader.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QMouseEvent;
class QWheelEvent;

namespace kolmo {

class PreviewGLView;

// The model preview panel: a message line, the 3D view of one 3DS model with its axes and
// connection points, and a bottom row with the controls hint and the view presets. Without a
// usable OpenGL (see the start-up probe) it is the message line alone, saying why.
class ModelViewerWidget : public QWidget {
    Q_OBJECT

public:
    struct AxisStyle {
        std::array<Rgba4f, 3> colors;   // X, Y, Z
        float width;
        bool antialias;
    };
    // (elevation, azimuth) per entry of the view selector; entry 0 has none.
    static const std::array<std::optional<std::pair<int, int>>, 7> _VIEW_PRESETS;
    static const std::array<Rgba4f, 8> CONNECTION_POINT_PALETTE;

    explicit ModelViewerWidget(QWidget* parent = nullptr);

    // Caption colours for the UI theme, then the 3D background in force again.
    void apply_theme(const QString& theme);
    // The 3D view's background and the axis style: "light" or anything else (dark).
    void apply_background_theme(const QString& background_theme);
    static AxisStyle _axis_style_for_theme(const QString& theme);
    void _apply_axis_theme(const QString& theme);

    void _on_view_combo_changed(int idx);
    void _set_view(double elevation, double azimuth);
    void _on_wheel_event(QWheelEvent* event);
    void _on_mouse_press(QMouseEvent* event);
    void _on_mouse_release(QMouseEvent* event);
    void _reset_camera();
    void _toggle_projection_mode();
    void _fit_camera_and_axes(const std::vector<Vertex3f>& vertices);

    // Stores the "brightShaded" program in the shader registry; never throws.
    void _register_custom_shader();
    void move_axes_to(double ox, double oy, double oz);
    void _create_colored_axes(double size = 2.0);

    void clear_view(const QString& message = QString());
    // Shows a 3DS file, fitting the camera, and caption in the message line (the file's name when
    // empty); every failure ends in the message line or a console line, never in an exception.
    void load_model(const QString& path, const QString& caption = QString());
    // Replaces the shown mesh by a file's, in one colour, leaving camera, axes and message alone;
    // reports nothing.
    void load_model_keep_camera(const QString& path);
    void _clear_connection_points();
    void _render_connection_points();
    bool set_connection_points_visible(bool is_visible);
    void _clear_mesh();

    // Reads a 3DS model for display; fails with "Не установлена зависимость OpenGL." when the
    // preview is unavailable, else as _parse_3ds_file does.
    MeshArrays _load_mesh_data(const QString& path);
    // Reads the file whole and hands it to the 3DS reader. The face colours, connection points,
    // origin and mirror flag are replaced only by a read that reached its end; a failure (a
    // kolmo::Error with the Russian text) leaves those of the previous model.
    MeshArrays _parse_3ds_file(const QString& path);

    // The guards over the view's paint routine and repaint request: a failure costs a console line.
    void safe_paintGL();
    void safe_update();

    // The model files' cache invalidation: the next load of the shown path reads it again.
    void forget_last_path() { _last_path.clear(); }

    QLabel* info_label() const { return info_label_; }
    QLabel* hint_label() const { return hint_label_; }
    QComboBox* view_combo() const { return _view_combo; }
    PreviewGLView* view() const { return view_; }
    bool viewer_available() const { return _viewer_ready; }
    // "light" or "dark", as the 3D view's background shows it.
    QString background_theme() const;
    bool connection_points_visible() const { return _show_connections; }
    const std::shared_ptr<MeshItem>& mesh_item() const { return _mesh_item; }
    const QString& last_path() const { return _last_path; }
    const QList<std::shared_ptr<LineItem>>& axis_items() const { return _axis_items; }
    double axis_size() const { return _axis_size.value_or(2.0); }
    const QList<std::shared_ptr<MeshItem>>& connection_items() const { return _connection_items; }
    double model_extent() const { return _model_extent; }
    double default_distance() const { return _default_distance.value_or(10.0); }
    bool ortho_mode() const { return _ortho_mode; }
    const std::optional<std::vector<Rgba4f>>& face_colors() const { return _face_colors; }
    const QList<ConnectionPoint>& connection_points() const { return _connection_points; }
    const std::optional<Point3d>& model_origin() const { return _model_origin; }
    bool model_z_flipped() const { return _model_z_flipped; }
    const Rgba4f& default_color() const { return _default_color; }

private:
    void request_repaint();
    QString background_in_force() const;

    std::shared_ptr<MeshItem> _mesh_item;
    QString _last_path;
    bool _viewer_ready = false;
    QLabel* info_label_ = nullptr;
    PreviewGLView* view_ = nullptr;
    QLabel* hint_label_ = nullptr;
    QComboBox* _view_combo = nullptr;
    QList<std::shared_ptr<LineItem>> _axis_items;
    std::optional<double> _axis_size;
    const Rgba4f _default_color{0.5f, 0.5f, 0.55f, 1.0f};
    std::optional<std::vector<Rgba4f>> _face_colors;
    QList<ConnectionPoint> _connection_points;
    QList<std::shared_ptr<MeshItem>> _connection_items;
    bool _show_connections = false;
    double _model_extent = 1.0;
    bool _ortho_mode = true;
    std::optional<QPoint> _middle_press_pos;
    std::optional<double> _default_distance;
    std::optional<Point3d> _model_origin;
    bool _model_z_flipped = false;
};

} // namespace kolmo
