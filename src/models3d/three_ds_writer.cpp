/*
 * Packs a triangle mesh into the bytes of a small 3DS file and can save them as a temporary file.
 * The payload is built from the inside out: vertex and face records first, then each enclosing
 * chunk around finished bytes, because a chunk stores its own total length in its header.
 * Coordinates stay double until put_f32 narrows them, so centring is computed at full precision
 * and the range check sees the final values.
 */
#include "models3d/three_ds_writer.h"

#include "app/error.h"
#include "app/text.h"
#include "files/editor_temp_folder.h"
#include "files/file_errors.h"
#include "files/file_failure_text.h"
#include "models3d/three_ds_chunks.h"

#include <QFile>
#include <QtEndian>

#include <cmath>
#include <limits>

namespace kolmo {

namespace {

// The vertex and face counts are stored as 16-bit numbers, so 65535 is the largest that fits; one
// more would wrap to 0 in the file.
constexpr qsizetype MAX_3DS_COUNT = 65535;

// 2^128 − 2^103: half-way between the largest float and 2^128; from here on rounding gives infinity.
const double FLOAT_OVERFLOW = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);

} // namespace

QByteArray chunk(std::uint16_t tag, QByteArrayView data) {
    QByteArray out(6, Qt::Uninitialized);
    qToLittleEndian<std::uint16_t>(tag, out.data());
    qToLittleEndian<std::uint32_t>(std::uint32_t(data.size() + 6), out.data() + 2);
    out.append(data);
    return out;
}

float checked_float(double value) {
    if (!std::isfinite(value))
        return float(value);
    const double magnitude = std::fabs(value);
    if (magnitude >= FLOAT_OVERFLOW)
        throw Error(QStringLiteral("Координата модели выходит за пределы диапазона 3DS: ") + format_real(value));
    // Values just above the largest float, such as 3.4028235e38, still round down to it, but
    // casting them directly is undefined, so the limit is returned with the sign of the input.
    if (magnitude > double(std::numeric_limits<float>::max()))
        return float(std::copysign(double(std::numeric_limits<float>::max()), value));
    return float(value);
}

void put_f32(char* out, double value) { qToLittleEndian<float>(checked_float(value), out); }

MeshVertex _bounding_box_centre(const std::vector<MeshVertex>& vertices) {
    MeshVertex lo{}, hi{};
    bool first = true;
    for (const MeshVertex& v : vertices) {
        for (int a = 0; a < 3; ++a) {
            if (!std::isfinite(v[a]))
                throw Error(QStringLiteral(
                    "Модель содержит нечисловые координаты (inf или nan) и не может быть центрирована"));
            // The first vertex sets both corners; starting from zero would stretch the box to the
            // origin for a model lying away from it.
            lo[a] = first ? v[a] : std::min(lo[a], v[a]);
            hi[a] = first ? v[a] : std::max(hi[a], v[a]);
        }
        first = false;
    }
    return {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
}

QByteArray _minimal_3ds_bytes(std::vector<MeshVertex> vertices, const std::vector<MeshTriangle>& faces, bool center) {
    const qsizetype v_count = qsizetype(vertices.size());
    const qsizetype f_count = qsizetype(faces.size());
    if (v_count > MAX_3DS_COUNT || f_count > MAX_3DS_COUNT)
        throw Error(QStringLiteral("Модель слишком большая для 3DS: %1 вершин, %2 граней (максимум 65535). "
                                   "Упростите модель перед импортом.")
                        .arg(v_count)
                        .arg(f_count));
    if (center) {
        // The vertices came in by value, so shifting them here leaves the caller's list as it was.
        const MeshVertex c = _bounding_box_centre(vertices);
        for (MeshVertex& v : vertices)
            v = {v[0] - c[0], v[1] - c[1], v[2] - c[2]};
    }
    QByteArray verts(2 + 12 * v_count, Qt::Uninitialized);
    qToLittleEndian<std::uint16_t>(std::uint16_t(v_count), verts.data());
    char* out = verts.data() + 2;
    for (const MeshVertex& v : vertices) {
        for (int a = 0; a < 3; ++a)
            put_f32(out + 4 * a, v[a]);
        out += 12;
    }
    QByteArray tris(2 + 8 * f_count, Qt::Uninitialized);
    qToLittleEndian<std::uint16_t>(std::uint16_t(f_count), tris.data());
    out = tris.data() + 2;
    for (const MeshTriangle& f : faces) {
        for (int c = 0; c < 3; ++c)
            qToLittleEndian<std::uint16_t>(std::uint16_t(f[c]), out + 2 * c);
        qToLittleEndian<std::uint16_t>(0, out + 6);
        out += 8;
    }
    using namespace three_ds;
    const QByteArray mesh = chunk(CHUNK_TRIMESH, chunk(CHUNK_VERTICES, verts) + chunk(CHUNK_FACES, tris));
    // The name takes 10 bytes because its terminating zero is stored too; scan_vertex_runs looks
    // for that zero to find where the mesh chunk starts.
    const QByteArray object = chunk(CHUNK_OBJECT, QByteArrayView("Object001", 10).toByteArray() + mesh);
    return chunk(CHUNK_MAIN, chunk(CHUNK_3D_EDITOR, object));
}

QString _write_minimal_3ds(std::vector<MeshVertex> vertices, const std::vector<MeshTriangle>& faces, bool center) {
    return write_temporary_3ds(_minimal_3ds_bytes(std::move(vertices), faces, center));
}

QString write_temporary_3ds(const QByteArray& data) {
    return _write_editor_temp_file(QStringLiteral("kolmo_model_"), QStringLiteral(".3ds"), data);
}

} // namespace kolmo
