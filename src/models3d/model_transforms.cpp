/*
 * Moves or turns the vertices of a 3DS model within a copy of its bytes, and derives the figures
 * for the shift sliders from a vertex scan. Shift and rotation each hand transform_runs a function
 * of one vertex, and it does the reading, bounds check and writing for both. The runs must
 * describe the same bytes, since their offsets are used as they stand. The two slider functions
 * undo each other, up to rounding and clamping, when given the same limit.
 */
#include "models3d/model_transforms.h"

#include "app/error.h"
#include "models3d/three_ds_writer.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kolmo {

namespace {

constexpr double DEGREES_TO_RADIANS = std::numbers::pi / 180.0;

// Runs are rewritten in place in one copy of the bytes; f maps a vertex to its new position.
template <class F>
QByteArray transform_runs(QByteArrayView raw_data, const QList<VertexRun>& vert_chunks, F&& f) {
    QByteArray result = raw_data.toByteArray();
    char* bytes = result.data();
    for (const VertexRun& run : vert_chunks) {
        // Tested before the run is touched, in 64 bits so that a large count cannot wrap: 2
        // vertices at offset 100 need 124 bytes. A throw discards the partly changed copy.
        if (run.offset < 0 || run.offset + 12 * qint64(run.count) > result.size())
            throw Error(QStringLiteral("Повреждённая структура 3DS"));
        for (int i = 0; i < run.count; ++i) {
            char* at = bytes + run.offset + 12 * qint64(i);
            // All three coordinates are read before one is written, because a rotated x also
            // depends on the old y and z.
            const Vec3d v{qFromLittleEndian<float>(at), qFromLittleEndian<float>(at + 4), qFromLittleEndian<float>(at + 8)};
            const Vec3d n = f(v);
            for (int a = 0; a < 3; ++a)
                put_f32(at + 4 * a, n[a]);
        }
    }
    return result;
}

} // namespace

Mat3 mat_mul(const Mat3& a, const Mat3& b) {
    Mat3 out{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k)
                sum = sum + a[i][k] * b[k][j];
            out[i][j] = sum;
        }
    return out;
}

Vec3d mat_vec(const Mat3& m, const Vec3d& v) {
    Vec3d out{};
    for (int i = 0; i < 3; ++i) {
        double sum = 0.0;
        for (int k = 0; k < 3; ++k)
            sum = sum + m[i][k] * v[k];
        out[i] = sum;
    }
    return out;
}

QByteArray apply_shift_to_data(QByteArrayView raw_data, const QList<VertexRun>& vert_chunks, double dx, double dy,
                               double dz) {
    return transform_runs(raw_data, vert_chunks, [&](const Vec3d& v) { return Vec3d{v[0] - dx, v[1] - dy, v[2] - dz}; });
}

QByteArray apply_rotation(QByteArrayView raw_data, const QList<VertexRun>& vert_chunks, double rx_deg, double ry_deg,
                          double rz_deg) {
    const double rx = rx_deg * DEGREES_TO_RADIANS, ry = ry_deg * DEGREES_TO_RADIANS, rz = rz_deg * DEGREES_TO_RADIANS;
    const double cx = std::cos(rx), sx = std::sin(rx), cy = std::cos(ry), sy = std::sin(ry), cz = std::cos(rz),
                 sz = std::sin(rz);
    const Mat3 Rx{{{1, 0, 0}, {0, cx, -sx}, {0, sx, cx}}};
    const Mat3 Ry{{{cy, 0, sy}, {0, 1, 0}, {-sy, 0, cy}}};
    const Mat3 Rz{{{cz, -sz, 0}, {sz, cz, 0}, {0, 0, 1}}};
    // The rightmost factor acts first. With rx = rz = 90, (0, 1, 0) goes to (0, 0, 1) about X and
    // stays there about Z; the opposite order would give (-1, 0, 0).
    const Mat3 R = mat_mul(Rz, mat_mul(Ry, Rx));
    return transform_runs(raw_data, vert_chunks, [&](const Vec3d& v) { return mat_vec(R, v); });
}

ModelBox _model_box(const VertexScan& scan) {
    ModelBox box;
    const std::vector<double>* axes[3] = {&scan.all_xs, &scan.all_ys, &scan.all_zs};
    double limit = 1.0;
    for (int a = 0; a < 3; ++a) {
        const auto [lo, hi] = std::minmax_element(axes[a]->begin(), axes[a]->end());
        box.centre[a] = (*lo + *hi) / 2.0;
        box.spans[a] = *hi - *lo;
        // Bounds count as well as spans, so a small model far from the origin can still be shifted
        // onto it: x from 2 to 10 has span 8 but needs 10.
        limit = std::max({limit, box.spans[a], std::fabs(*lo), std::fabs(*hi)});
    }
    box.slider_limit = limit;
    return box;
}

int shift_slider_position(double value, double slider_limit) {
    // Offsets beyond the limit stop at the slider's end: with limit 10, 2.5 gives 250 and 15 gives
    // 1000.
    const double r = std::max(-1.0, std::min(1.0, value / slider_limit));
    return int(std::nearbyint(r * 1000));
}

double shift_slider_offset(int position, double slider_limit) { return position / 1000.0 * slider_limit; }

} // namespace kolmo
