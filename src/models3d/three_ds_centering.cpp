/*
 * Moves a 3DS model so that the middle of its bounding box lies at the origin, changing nothing
 * but vertex coordinates. The scan supplies both the coordinates for the box and the runs to
 * rewrite. The checks come before the copy is made, so a model that is refused yields no output.
 */
#include "models3d/three_ds_centering.h"

#include "app/error.h"
#include "files/model_file_read.h"
#include "models3d/three_ds_vertex_runs.h"
#include "models3d/three_ds_writer.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace kolmo {

namespace {

double centre_of(const std::vector<double>& values) {
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    return (*lo + *hi) / 2;
}

} // namespace

QByteArray _center_3ds_bytes(QByteArrayView data) {
    const VertexScan scan = scan_vertex_runs(data, ScanCoordinates::Read);
    if (scan.all_xs.empty())
        throw Error(QStringLiteral("3DS файл не содержит вершин"));
    // Checked ahead of the minimum and maximum, because a nan breaks their comparisons and an
    // infinite bound would spoil every vertex.
    for (const auto* axis : {&scan.all_xs, &scan.all_ys, &scan.all_zs})
        for (double v : *axis)
            if (!std::isfinite(v))
                throw Error(QStringLiteral(
                    "Модель содержит нечисловые координаты (inf или nan) и не может быть центрирована"));
    // One centre serves all runs, so the parts of a model keep their places relative to each
    // other. With x from 2 to 10 the centre is 6 and x then runs from -4 to 4.
    const double centre[3] = {centre_of(scan.all_xs), centre_of(scan.all_ys), centre_of(scan.all_zs)};
    QByteArray out = data.toByteArray();
    char* bytes = out.data();
    for (const VertexRun& run : scan.vert_chunks)
        for (int i = 0; i < run.count; ++i) {
            char* at = bytes + run.offset + 12 * qint64(i);
            for (int a = 0; a < 3; ++a)
                put_f32(at + 4 * a, double(qFromLittleEndian<float>(at + 4 * a)) - centre[a]);
        }
    return out;
}

QString _center_3ds_file(const QString& path_3ds) {
    return write_temporary_3ds(_center_3ds_bytes(model_file_bytes(path_3ds)));
}

} // namespace kolmo
