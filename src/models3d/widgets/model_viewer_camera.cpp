// The preview's camera: the fit to a model, presets, the two looks, and the mouse and wheel.
#include "models3d/widgets/model_viewer_widget.h"

#include "models3d/widgets/preview_gl_view.h"

#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>

namespace kolmo {
namespace {

// The orthographic look is a narrow field of view from far away.
constexpr double ORTHO_FACTOR = 32.0;

} // namespace

void ModelViewerWidget::_fit_camera_and_axes(const std::vector<Vertex3f>& vertices) {
    if (vertices.empty())
        return;
    Vertex3f lo = vertices.front();
    Vertex3f hi = vertices.front();
    for (const Vertex3f& v : vertices) {
        for (size_t c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], v[c]);
            hi[c] = std::max(hi[c], v[c]);
        }
    }
    double extent = 0;
    for (size_t c = 0; c < 3; ++c)
        extent = std::max(extent, double(hi[c]) - double(lo[c]));
    // A single point or coincident vertices have no extent; 1.0 keeps the distance and the axis
    // length above zero.
    if (!(extent > 0))
        extent = 1.0;
    _model_extent = extent;
    view_->camera().center = QVector3D(float((double(lo[0]) + hi[0]) / 2), float((double(lo[1]) + hi[1]) / 2),
                                       float((double(lo[2]) + hi[2]) / 2));
    _create_colored_axes(extent * 0.4);
    // _create_colored_axes puts fresh lines at zero, so the move to the model's origin has to come
    // after it. For a flipped model the height is taken from the lowest vertex instead.
    if (_model_origin) {
        const Point3d& o = *_model_origin;
        move_axes_to(o[0], o[1], _model_z_flipped ? double(lo[2]) : o[2]);
    }
    double distance = extent * 2.5;
    // Stored without the orthographic factor, which the other camera methods apply themselves to
    // default_distance().
    _default_distance = distance;
    if (_ortho_mode)
        distance *= ORTHO_FACTOR;
    view_->camera().set_camera_position(distance, 25, 45);
    request_repaint();
}

void ModelViewerWidget::_reset_camera() {
    const double base = default_distance();
    OrbitCamera& camera = view_->camera();
    camera.distance = _ortho_mode ? base * ORTHO_FACTOR : base;
    camera.elevation = 25;
    camera.azimuth = 45;
    camera.center = QVector3D(0, 0, 0);
    request_repaint();
    if (_view_combo) {
        const bool blocked = _view_combo->blockSignals(true);
        _view_combo->setCurrentIndex(0);
        _view_combo->blockSignals(blocked);
    }
}

void ModelViewerWidget::_set_view(double elevation, double azimuth) {
    if (!view_)
        return;
    OrbitCamera& camera = view_->camera();
    camera.elevation = elevation;
    camera.azimuth = azimuth;
    camera.center = QVector3D(0, 0, 0);
    camera.distance = _ortho_mode ? default_distance() * ORTHO_FACTOR : default_distance();
    request_repaint();
}

void ModelViewerWidget::_on_view_combo_changed(int idx) {
    if (idx <= 0 || size_t(idx) >= _VIEW_PRESETS.size() || !_VIEW_PRESETS[size_t(idx)])
        return;
    const auto [elevation, azimuth] = *_VIEW_PRESETS[size_t(idx)];
    _set_view(double(elevation), double(azimuth));
}

void ModelViewerWidget::_toggle_projection_mode() {
    _ortho_mode = !_ortho_mode;
    const double base = default_distance();
    // The distance is taken from the base rather than from the current value, so repeated
    // switching cannot pile up the factor; earlier zooming is dropped, while the angles and the
    // centre stay.
    OrbitCamera& camera = view_->camera();
    if (_ortho_mode) {
        camera.fov = 1;
        camera.distance = base * ORTHO_FACTOR;
        if (hint_label_)
            hint_label_->setText(QStringLiteral("ЛКМ — вращение, Shift+🖱 — pan, СКМ — сброс, ПКМ — [ОРТО]"));
    } else {
        camera.fov = 60;
        camera.distance = base;
        if (hint_label_)
            hint_label_->setText(QStringLiteral("ЛКМ — вращение, Shift+🖱 — pan, СКМ — сброс, ПКМ — орто/перспектива"));
    }
    request_repaint();
}

void ModelViewerWidget::_on_mouse_press(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton)
        _middle_press_pos = event->position().toPoint();
    view_->standard_mouse_press(event);
}

void ModelViewerWidget::_on_mouse_release(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        _toggle_projection_mode();
    } else if (event->button() == Qt::MiddleButton) {
        if (_middle_press_pos) {
            // An offset of (3, 3) is about 4.2 pixels and resets the camera; (3, 4) is exactly 5
            // and counts as a drag.
            const QPoint d = event->position().toPoint() - *_middle_press_pos;
            // A click, not a drag: the button came up less than 5 pixels from where it went down.
            if (std::sqrt(double(d.x()) * d.x() + double(d.y()) * d.y()) < 5.0)
                _reset_camera();
        }
        _middle_press_pos.reset();
    }
    view_->standard_mouse_release(event);
}

void ModelViewerWidget::_on_wheel_event(QWheelEvent* event) {
    const int dx = event->angleDelta().x();
    const int dy_raw = event->angleDelta().y();
    // Some platforms report Shift plus wheel as horizontal scrolling, so the x value is used when
    // y is zero.
    const int delta = dy_raw != 0 ? dy_raw : dx;
    const bool is_shift = event->modifiers().testFlag(Qt::ShiftModifier);
    if ((dy_raw == 0 && dx != 0) || is_shift) {
        // One wheel notch is 120 units and pans by 1.5% of the camera distance, 12 units at
        // distance 800, so the step keeps its apparent size as the zoom changes.
        const double pan_dy = view_->camera().distance * 0.015 * delta / 120.0;
        view_->pan(0, pan_dy, 0);
        event->accept();
        return;
    }
    view_->standard_wheel(event);
    // Zooming in stops at 5% of the default distance, 1.25 for a default of 25; the limit carries
    // no orthographic factor.
    const double min_dist = default_distance() * 0.05;
    if (view_->camera().distance < min_dist) {
        view_->camera().distance = min_dist;
        request_repaint();
    }
}

} // namespace kolmo
