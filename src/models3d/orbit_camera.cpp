/*
 * Turns the orbit camera's distance, angles and centre into matrices, and mouse movements back
 * into changes of those values. Nothing is cached, so each matrix reflects the fields as they are
 * at the call.
 */
#include "models3d/orbit_camera.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace kolmo {

QVector3D OrbitCamera::eye() const {
    const double elev = qDegreesToRadians(elevation);
    const double azim = qDegreesToRadians(azimuth);
    const QVector3D offset(float(std::cos(elev) * std::cos(azim)), float(std::cos(elev) * std::sin(azim)),
                           float(std::sin(elev)));
    return center + offset * float(distance);
}

QMatrix4x4 OrbitCamera::view_matrix() const {
    // Built from rotations rather than a look-at, so looking straight down or up has no
    // degenerate "up" direction.
    QMatrix4x4 m;
    // The last call acts on a point first: the centre goes to the origin, azimuth and elevation
    // turn the scene, and then it is pushed back by the distance. At elevation 90 the X turn is
    // zero, which is the view straight down.
    m.translate(0, 0, float(-distance));
    m.rotate(float(elevation - 90.0), 1, 0, 0);
    m.rotate(float(azimuth + 90.0), 0, 0, -1);
    m.translate(-center);
    return m;
}

QMatrix4x4 OrbitCamera::projection_matrix(int width_px, int height_px) const {
    const double w = std::max(1, width_px);
    const double h = std::max(1, height_px);
    const double n = near_plane();
    // The field of view is horizontal, so the width fixes r and the height follows from the
    // aspect: at 800 by 600, t is 0.75 r.
    const double r = n * std::tan(qDegreesToRadians(fov) / 2.0);
    const double t = r * h / w;
    QMatrix4x4 m;
    m.frustum(float(-r), float(r), float(-t), float(t), float(n), float(far_plane()));
    return m;
}

void OrbitCamera::orbit(double dx_px, double dy_px) {
    azimuth -= dx_px;
    elevation = std::clamp(elevation + dy_px, -90.0, 90.0);
}

// Scaling keeps a positive distance positive. One notch of 120 gives 0.999^120, about 0.887 of the
// distance, and -120 undoes it.
void OrbitCamera::wheel_zoom(int delta) { distance *= std::pow(0.999, double(delta)); }

void OrbitCamera::pan_view_relative(double dx, double dy, double dz, int width_px) {
    const QMatrix4x4 v = view_matrix();
    // Rows of the view rotation: the screen's right and up, and the direction of view (-z).
    const QVector3D right(v(0, 0), v(0, 1), v(0, 2));
    const QVector3D up(v(1, 0), v(1, 1), v(1, 2));
    const QVector3D forward = -QVector3D(v(2, 0), v(2, 1), v(2, 2));
    // World width seen at the centre divided by the pixels: distance 10, fov 60 and 800 pixels
    // give 11.55 / 800, about 0.0144 per unit.
    const double scale = distance * 2.0 * std::tan(qDegreesToRadians(fov) / 2.0) / std::max(1, width_px);
    center += (right * float(dx) + up * float(dy) + forward * float(dz)) * float(scale);
}

} // namespace kolmo
