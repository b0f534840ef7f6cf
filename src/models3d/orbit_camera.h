#pragma once
#include <QMatrix4x4>
#include <QVector3D>

namespace kolmo {

// The preview's orbit camera: it looks at `center` from `distance` away, `elevation` degrees above
// the XY plane and `azimuth` degrees around Z from +X. Plain values; the view draws with them.
struct OrbitCamera {
    double distance = 10.0;
    double elevation = 30.0;
    double azimuth = 45.0;
    QVector3D center{0, 0, 0};
    double fov = 60.0;   // horizontal field of view, degrees

    // Places the camera; the centre and the field of view stay.
    void set_camera_position(double new_distance, double new_elevation, double new_azimuth) {
        distance = new_distance;
        elevation = new_elevation;
        azimuth = new_azimuth;
    }

    QVector3D eye() const;
    QMatrix4x4 view_matrix() const;
    // Perspective for a viewport of the size given. The near and far planes follow the distance,
    // so a far, narrow look neither clips the model nor runs out of depth precision.
    QMatrix4x4 projection_matrix(int width_px, int height_px) const;
    double near_plane() const { return distance * 0.01; }
    double far_plane() const { return distance * 100.0; }

    // The standard mouse handling: a left drag of (dx, dy) pixels turns the camera a degree per
    // pixel; a wheel step of `delta` (120 a notch) moves it closer for a positive delta.
    void orbit(double dx_px, double dy_px);
    void wheel_zoom(int delta);
    // Moves the centre by (dx, dy, dz) in the plane of the view (x right, y up the screen, z along
    // the direction of view); 1.0 is about one pixel of a viewport `width_px` wide at the centre.
    void pan_view_relative(double dx, double dy, double dz, int width_px);
};

} // namespace kolmo
