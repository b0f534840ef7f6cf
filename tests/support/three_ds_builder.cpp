/*
 * Assembles 3DS files as byte arrays from the inside out: leaf chunks first, then the containers
 * that wrap their concatenated bytes. Nearly everything passes through chunk(), which takes the
 * length from the finished payload, so children must be complete before their parent is built.
 * synthetic_model uses the same helpers to make a file with a chosen number of meshes, triangles
 * and materials.
 */
#include "support/three_ds_builder.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace kolmo::test::three_ds {

// qToLittleEndian fixes the byte order whatever the host uses; u32 and f32 do the same.
QByteArray u16(std::uint16_t v) {
    char b[2];
    qToLittleEndian(v, b);
    return QByteArray(b, 2);
}

QByteArray u32(std::uint32_t v) {
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

QByteArray f32(float v) {
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

QByteArray name_bytes(QByteArrayView bytes) { return bytes.toByteArray() + '\0'; }

// Writes the declared length as given, even if it disagrees with the payload; chunk() is the
// variant that computes it.
QByteArray chunk_declared(std::uint16_t id, std::uint32_t declared_length, const QByteArray& payload) {
    return u16(id) + u32(declared_length) + payload;
}

// The length includes the header of 2 bytes id and 4 bytes length. One vertex makes a payload of 2
// + 12 bytes, so its chunk declares 20.
QByteArray chunk(std::uint16_t id, const QByteArray& payload) {
    return chunk_declared(id, std::uint32_t(payload.size() + 6), payload);
}

// The count is 16 bits wide, so a list may hold at most 65,535 points; the same holds for faces.
QByteArray vertices(const QList<Vec3>& points) {
    QByteArray p = u16(std::uint16_t(points.size()));
    for (const Vec3& v : points)
        p += f32(v[0]) + f32(v[1]) + f32(v[2]);
    return chunk(0x4110, p);
}

// The fourth word of a face is its flags, here 0. Sub-chunks follow the last face inside the same
// chunk, so its length covers them.
QByteArray faces(const QList<Tri>& tris, const QByteArray& sub_chunks) {
    QByteArray p = u16(std::uint16_t(tris.size()));
    for (const Tri& t : tris)
        p += u16(t[0]) + u16(t[1]) + u16(t[2]) + u16(0);
    return chunk(0x4120, p + sub_chunks);
}

// The indices count faces of the chunk this one is nested in, so pass the result to faces() as
// sub_chunks.
QByteArray face_material(QByteArrayView material_name, const QList<std::uint16_t>& face_indices) {
    QByteArray p = name_bytes(material_name) + u16(std::uint16_t(face_indices.size()));
    for (std::uint16_t f : face_indices)
        p += u16(f);
    return chunk(0x4130, p);
}

// Twelve floats, the three axes and then the origin, 54 bytes with the header.
QByteArray local_axis(const Vec3& x, const Vec3& y, const Vec3& z, const Vec3& origin) {
    QByteArray p;
    for (const Vec3& row : {x, y, z, origin})
        p += f32(row[0]) + f32(row[1]) + f32(row[2]);
    return chunk(0x4160, p);
}

QByteArray trimesh(const QByteArray& children) { return chunk(0x4100, children); }
QByteArray object(QByteArrayView name, const QByteArray& children) { return chunk(0x4000, name_bytes(name) + children); }

static QByteArray bytes3(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return QByteArray(1, char(r)) + char(g) + char(b);
}
QByteArray color_24(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return chunk(0x0011, bytes3(r, g, b)); }
QByteArray lin_color_24(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return chunk(0x0012, bytes3(r, g, b)); }
QByteArray color_f(float r, float g, float b) { return chunk(0x0010, f32(r) + f32(g) + f32(b)); }
QByteArray lin_color_f(float r, float g, float b) { return chunk(0x0013, f32(r) + f32(g) + f32(b)); }
QByteArray diffuse(const QByteArray& color_chunks) { return chunk(0xA020, color_chunks); }
QByteArray material_name(QByteArrayView name) { return chunk(0xA000, name_bytes(name)); }
QByteArray material(const QByteArray& children) { return chunk(0xAFFF, children); }
QByteArray material(QByteArrayView name, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return material(material_name(name) + diffuse(color_24(r, g, b)));
}

QByteArray editor(const QByteArray& children) { return chunk(0x3D3D, children); }
QByteArray main_chunk(const QByteArray& children) { return chunk(0x4D4D, children); }
QByteArray model_file(const QByteArray& editor_children) { return main_chunk(editor(editor_children)); }

QByteArray mesh_object(QByteArrayView name, const QList<Vec3>& points, const QList<Tri>& tris,
                       const QByteArray& face_sub_chunks) {
    return object(name, trimesh(vertices(points) + faces(tris, face_sub_chunks)));
}

QByteArray triangle_object(QByteArrayView name) {
    return mesh_object(name, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
}

QByteArray synthetic_model(const SyntheticModelOptions& o) {
    QByteArray children;
    // The red and blue steps of 12 wrap past 255 from the 23rd material on, so colours are not
    // bounded by the count.
    for (int m = 0; m < o.materials; ++m)
        children += material(QByteArray("Material_") + QByteArray::number(m), std::uint8_t(m * 12), 128,
                             std::uint8_t(255 - m * 12));
    int material_turn = 0;
    for (int mesh = 0; mesh < o.meshes; ++mesh) {
        // Spreads the remainder over the first meshes: 10 triangles in 3 meshes make 4, 3 and 3.
        const int wanted = o.triangles / o.meshes + (mesh < o.triangles % o.meshes ? 1 : 0);
        // A grid `width` vertices wide with just enough rows for the triangles, cut at the count.
        const int width = std::max(2, int(std::sqrt(double(wanted) / 2.0)) + 1);
        // Rounds up the rows of cells, then adds one for the closing row of vertices. For 10
        // triangles, width is 3 and rows (10 + 4 - 1) / 4 + 1 = 4, room for 12.
        const int rows = (wanted + 2 * (width - 1) - 1) / (2 * (width - 1)) + 1;
        QList<Vec3> points;
        points.reserve(qsizetype(width) * rows);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < width; ++c)
                points.append({float(c), float(r), float(mesh)});
        QList<Tri> tris;
        tris.reserve(wanted);
        for (int r = 0; r + 1 < rows && tris.size() < wanted; ++r) {
            for (int c = 0; c + 1 < width && tris.size() < wanted; ++c) {
                // a and b are neighbours in a row and d lies above a. Indices are 16 bits, so a
                // mesh's grid must stay within that range.
                const auto a = std::uint16_t(r * width + c);
                const auto b = std::uint16_t(a + 1);
                const auto d = std::uint16_t(a + width);
                // Both halves of a cell wind the same way, so their normals agree. The second is
                // left out when the count is reached.
                tris.append({a, b, d});
                if (tris.size() < wanted)
                    tris.append({b, std::uint16_t(d + 1), d});
            }
        }
        // Runs of faces per material, every face named once.
        QByteArray lists;
        // Rounded up, so one mesh needs no more runs than there are materials: 10 faces over 4
        // materials give 3, 3, 3 and 1.
        const int run = std::max<int>(1, int((tris.size() + o.materials - 1) / std::max(1, o.materials)));
        for (int first = 0; first < tris.size(); first += run) {
            QList<std::uint16_t> named;
            for (int f = first; f < std::min<int>(first + run, int(tris.size())); ++f)
                named.append(std::uint16_t(f));
            // material_turn carries on from mesh to mesh: with 4 materials and 3 triangles per
            // mesh, the second mesh starts at Material_3. Small meshes thus still reach the later
            // materials.
            lists += face_material(QByteArray("Material_") + QByteArray::number(material_turn++ % std::max(1, o.materials)),
                                   named);
        }
        children += mesh_object(QByteArray("Mesh_") + QByteArray::number(mesh), points, tris, lists);
    }
    return model_file(children);
}

} // namespace kolmo::test::three_ds
