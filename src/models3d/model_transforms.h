#pragma once
#include "models3d/three_ds_vertex_runs.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <array>

namespace kolmo {

using Mat3 = std::array<std::array<double, 3>, 3>;
using Vec3d = std::array<double, 3>;

// Products whose every entry is summed ((0 + p0) + p1) + p2, so the results are the same figures
// everywhere (no fused multiply-add, no reordering).
Mat3 mat_mul(const Mat3& a, const Mat3& b);
Vec3d mat_vec(const Mat3& m, const Vec3d& v);

// A copy of the 3DS bytes with every vertex of the runs moved by (−dx, −dy, −dz): the point
// (dx, dy, dz) becomes the origin. Worked in double, stored as the nearest single; a finite value
// beyond the single range throws kolmo::Error. Every other byte as it was.
QByteArray apply_shift_to_data(QByteArrayView raw_data, const QList<VertexRun>& vert_chunks, double dx, double dy,
                               double dz);

// A copy with every vertex turned about X by rx, then Y by ry, then Z by rz (degrees, about the
// origin): v' = Rz·(Ry·Rx)·v, R formed once. A run that passes the end of the bytes or a result
// beyond the single range throws kolmo::Error.
QByteArray apply_rotation(QByteArrayView raw_data, const QList<VertexRun>& vert_chunks, double rx_deg, double ry_deg,
                          double rz_deg);

// The insertion-point dialog's figures of a model's bounding box.
struct ModelBox {
    Vec3d centre{};
    Vec3d spans{};
    double slider_limit = 1.0;   // the largest of 1, the spans and the bounds' magnitudes
};
// The scan must hold at least one vertex.
ModelBox _model_box(const VertexScan& scan);

// A shift slider's position (−1000…1000) for an offset, halves to even; and the offset of a position.
int shift_slider_position(double value, double slider_limit);
double shift_slider_offset(int position, double slider_limit);

} // namespace kolmo
