#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <array>
#include <cstdint>
#include <optional>

// Our own 3DS bytes for tests, fuzz seeds and benchmarks: chunks by id and payload, names as the
// bytes given, and the few chunk kinds the reader knows. Lengths are right unless a test states one.
namespace kolmo::test::three_ds {

QByteArray u16(std::uint16_t v);
QByteArray u32(std::uint32_t v);
QByteArray f32(float v);
QByteArray name_bytes(QByteArrayView bytes);   // the bytes and a terminating zero

// A chunk whose declared length covers its header and payload, or one with the length given.
QByteArray chunk(std::uint16_t id, const QByteArray& payload);
QByteArray chunk_declared(std::uint16_t id, std::uint32_t declared_length, const QByteArray& payload);

using Vec3 = std::array<float, 3>;
using Tri = std::array<std::uint16_t, 3>;

QByteArray vertices(const QList<Vec3>& points);
// Face records (flags 0) followed by the sub-chunks given, e.g. face_material lists.
QByteArray faces(const QList<Tri>& tris, const QByteArray& sub_chunks = {});
QByteArray face_material(QByteArrayView material_name, const QList<std::uint16_t>& face_indices);
QByteArray local_axis(const Vec3& x, const Vec3& y, const Vec3& z, const Vec3& origin);
QByteArray trimesh(const QByteArray& children);
QByteArray object(QByteArrayView name, const QByteArray& children);

QByteArray color_24(std::uint8_t r, std::uint8_t g, std::uint8_t b);
QByteArray lin_color_24(std::uint8_t r, std::uint8_t g, std::uint8_t b);
QByteArray color_f(float r, float g, float b);
QByteArray lin_color_f(float r, float g, float b);
QByteArray diffuse(const QByteArray& color_chunks);
QByteArray material_name(QByteArrayView name);
QByteArray material(const QByteArray& children);
// A material entry with a name and one 24-bit diffuse colour.
QByteArray material(QByteArrayView name, std::uint8_t r, std::uint8_t g, std::uint8_t b);

QByteArray editor(const QByteArray& children);
QByteArray main_chunk(const QByteArray& children);
// A whole file: one main chunk holding one editor chunk with the children given.
QByteArray model_file(const QByteArray& editor_children);

// An object with one mesh of these vertices and faces (and face-material lists), no local axis.
QByteArray mesh_object(QByteArrayView name, const QList<Vec3>& points, const QList<Tri>& tris,
                       const QByteArray& face_sub_chunks = {});
// The unit triangle as one object, the smallest model with geometry.
QByteArray triangle_object(QByteArrayView name = "tri");

// A synthetic model: `meshes` grid meshes of about triangles/meshes faces each, `materials`
// material entries, and face-material lists that name every face (materials taken in turn).
struct SyntheticModelOptions {
    int triangles = 200'000;
    int meshes = 4;
    int materials = 20;
};
QByteArray synthetic_model(const SyntheticModelOptions& options);

} // namespace kolmo::test::three_ds
