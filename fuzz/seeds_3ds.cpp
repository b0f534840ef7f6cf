// Writes the 3DS fuzz target's seed inputs, small models made by the tests' builder, into the
// folder given: every chunk kind the reader knows, and a few damaged lengths.
#include "support/three_ds_builder.h"

#include <QDir>
#include <QFile>

#include <cstdio>

using namespace kolmo::test::three_ds;

// Exits with 2 on a wrong argument count and with 1 when the folder or a seed cannot be written;
// seeds written before a failure stay on disk.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: seeds_3ds FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // Creates the folder itself together with any missing parents, and also succeeds when it is
    // already there.
    if (!out.mkpath(QStringLiteral(".")))
        return 1;

    // The unit square's two triangles share the diagonal from vertex 0 to vertex 2; faces 0 and 1
    // are what the material lists below refer to.
    const QList<Vec3> quad{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const QList<Tri> two{{0, 1, 2}, {0, 2, 3}};
    // Each face gets a material of its own. The second name is raw non-ASCII bytes and must stay
    // byte for byte the same as in the material below for the two to match.
    const QByteArray lists = face_material("Red", {0}) + face_material("\xcf\xf0\xee\xe7\xf0\xe0\xf7\xed\xfb\xe9", {1});
    const QByteArray materials = material("Red", 255, 0, 0)
                                 + material(material_name("\xcf\xf0\xee\xe7\xf0\xe0\xf7\xed\xfb\xe9")
                                            + diffuse(color_f(0.2f, 0.4f, 0.6f) + lin_color_24(1, 2, 3)))
                                 + material(material_name("lin") + diffuse(lin_color_f(1, 1, 1)));
    // The axes differ in handedness: the first has determinant -1 (its third axis is flipped) and
    // an origin off zero, the second has 2 * 3 * 4 = 24, a pure scaling about zero.
    const QByteArray axis_left = local_axis({1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {1, 2, 3});
    const QByteArray axis_right = local_axis({2, 0, 0}, {0, 3, 0}, {0, 0, 4}, {0, 0, 0});

    const QList<std::pair<const char*, QByteArray>> seeds{
        {"triangle", model_file(triangle_object())},
        {"materials", model_file(mesh_object("box", quad, two, lists) + materials)},
        {"mirrored", model_file(object("m", trimesh(vertices(quad) + faces(two) + axis_left))
                                + object("r", trimesh(vertices(quad) + faces(two) + axis_right)))},
        {"connection_points", model_file(triangle_object() + object("-pin", trimesh(vertices(quad)) + trimesh(vertices({{5, 5, 5}}))))},
        {"two_editors", main_chunk(editor(triangle_object("a")) + editor(materials + triangle_object("b")))},
        {"zero_length", model_file(triangle_object() + chunk_declared(0x4000, 0, {}) + triangle_object())},
        {"past_parent", model_file(chunk_declared(0x4000, 4096, name_bytes("wide") + trimesh(vertices(quad) + faces(two))))},
        {"synthetic", synthetic_model({.triangles = 64, .meshes = 2, .materials = 3})},
    };
    for (const auto& [name, bytes] : seeds) {
        QFile f(out.filePath(QString::fromLatin1(name) + QStringLiteral(".3ds")));
        // A short write counts as a failure too, so a truncated seed is never reported as success.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            return 1;
    }
    return 0;
}
