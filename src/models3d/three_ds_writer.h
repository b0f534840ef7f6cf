#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace kolmo {

using MeshVertex = std::array<double, 3>;
using MeshTriangle = std::array<int, 3>;

// One 3DS chunk: the id, the length counting the 6-byte header, then the data (little-endian).
QByteArray chunk(std::uint16_t tag, QByteArrayView data);

// The nearest single-precision value; infinities and NaN stay as they are. A finite value that would
// round to infinity throws kolmo::Error (a plain cast of it is undefined).
float checked_float(double value);
// Writes it little-endian at out.
void put_f32(char* out, double value);

// Fails with the Russian text when a coordinate is not finite (the centre is then undefined).
MeshVertex _bounding_box_centre(const std::vector<MeshVertex>& vertices);

// The minimal 3DS file of the mesh: one object "Object001" with its vertex list and face list,
// 50 + 12·V + 8·F bytes; centred on its bounding box on request. Fails with the Russian size text
// above 65,535 vertices or faces. The caller guarantees both lists non-empty and every index valid.
QByteArray _minimal_3ds_bytes(std::vector<MeshVertex> vertices, const std::vector<MeshTriangle>& faces, bool center);

// The same written to a new ".3ds" file in the model temporary folder, which the caller owns.
QString _write_minimal_3ds(std::vector<MeshVertex> vertices, const std::vector<MeshTriangle>& faces, bool center);

// Writes the bytes to a new ".3ds" file in the model temporary folder that stays after closing (a
// killed run's goes with that folder at the next start); returns its path. A file whose write
// failed is removed; throws Error then, naming the file or the folder refused.
QString write_temporary_3ds(const QByteArray& data);

} // namespace kolmo
