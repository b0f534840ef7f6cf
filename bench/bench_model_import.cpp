// Model import: a 65,535-triangle STL (text and binary) and an OBJ of 100,000 vertex records with
// 65,535 triangles, each converted into a minimal 3DS file; centring a 65,535-vertex 3DS.
#include "models3d/mesh_import.h"
#include "models3d/three_ds_centering.h"
#include "models3d/three_ds_writer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <benchmark/benchmark.h>

namespace {

using namespace kolmo;

// 65,535 is the most a 16-bit count can hold, and 3DS meshes keep their vertex and face counts in
// 16 bits.
constexpr int TRIANGLES = 65'535;

// A zig-zag strip: triangle t uses the corners b, b + 1, b + 2 (b = t mod 65,533), so 65,535 distinct
// vertices, each shared by up to three triangles.
MeshVertex corner(int i) { return {double(i / 2) * 0.5, double(i % 2), double(i % 7) * 0.25}; }

// The file is closed when f goes out of scope, so the data is on disk before the caller uses the
// path. The path is valid only as long as dir lives.
QString write(QTemporaryDir& dir, const QString& name, const QByteArray& data) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        qFatal("could not write the fixture");
    return path;
}

QByteArray text_stl() {
    QByteArray s = "solid grid\n";
    for (int t = 0; t < TRIANGLES; ++t) {
        s += "facet normal 0 0 1\nouter loop\n";
        for (int c = 0; c < 3; ++c) {
            // The largest corner is 65,532 + 2 = 65,534; triangles 65,533 and 65,534 wrap round
            // and repeat triangles 0 and 1.
            const MeshVertex v = corner(t % 65'533 + c);
            // number() writes six significant digits, just enough here: the largest x, 16383.5, is
            // written in full, so distinct corners stay distinct in the text.
            s += "vertex " + QByteArray::number(v[0]) + ' ' + QByteArray::number(v[1]) + ' ' + QByteArray::number(v[2]) + '\n';
        }
        s += "endloop\nendfacet\n";
    }
    return s + "endsolid grid\n";
}

QByteArray binary_stl() {
    // An 80-byte header, a 4-byte count, then 50 bytes per triangle. Normals and the two closing
    // attribute bytes stay zero.
    QByteArray s(84 + 50 * TRIANGLES, '\0');
    qToLittleEndian<std::uint32_t>(TRIANGLES, s.data() + 80);
    for (int t = 0; t < TRIANGLES; ++t)
        for (int c = 0; c < 3; ++c) {
            const MeshVertex v = corner(t % 65'533 + c);
            // The 12 skips the normal: y of the third corner of triangle 1 lands at 84 + 50 + 12 +
            // 24 + 4 = 174.
            for (int a = 0; a < 3; ++a)
                qToLittleEndian<float>(float(v[a]), s.data() + 84 + 50 * t + 12 + 12 * c + 4 * a);
        }
    return s;
}

QByteArray obj() {
    QByteArray s;
    for (int i = 0; i < 100'000; ++i) {
        const MeshVertex v = corner(i);
        s += "v " + QByteArray::number(v[0]) + ' ' + QByteArray::number(v[1]) + ' ' + QByteArray::number(v[2]) + '\n';
    }
    // OBJ counts vertices from 1, so the faces use 1 to 65,535 and the last 34,465 vertex records
    // belong to no triangle.
    for (int t = 0; t < TRIANGLES; ++t)
        s += "f " + QByteArray::number(t % 65'533 + 1) + ' ' + QByteArray::number(t % 65'533 + 2) + ' ' +
             QByteArray::number(t % 65'533 + 3) + '\n';
    return s;
}

void convert(benchmark::State& state, const QByteArray& data, const QString& name, bool stl) {
    QTemporaryDir dir;
    const QString path = write(dir, name, data);
    // The input is written once, outside the timing; removing each result is timed with the
    // conversion.
    for (auto _ : state) {
        const QString out = stl ? _convert_stl_to_3ds(path, true) : _convert_obj_to_3ds(path, true);
        QFile::remove(out);
    }
    state.counters["bytes"] = double(data.size());
}

void BM_stl_text_65535(benchmark::State& state) { convert(state, text_stl(), "grid.stl", true); }
BENCHMARK(BM_stl_text_65535)->Unit(benchmark::kMillisecond);

// Same file name and flag as the text case, so only the content tells the two formats apart.
void BM_stl_binary_65535(benchmark::State& state) { convert(state, binary_stl(), "grid.stl", true); }
BENCHMARK(BM_stl_binary_65535)->Unit(benchmark::kMillisecond);

void BM_obj_100k_vertices_65535_triangles(benchmark::State& state) { convert(state, obj(), "grid.obj", false); }
BENCHMARK(BM_obj_100k_vertices_65535_triangles)->Unit(benchmark::kMillisecond);

void BM_center_65535_vertices(benchmark::State& state) {
    std::vector<MeshVertex> vertices;
    for (int i = 0; i < 65'535; ++i)
        vertices.push_back(corner(i));
    // A single face keeps the triangle list tiny, so the model is almost all vertices.
    const QByteArray model = _minimal_3ds_bytes(vertices, {{0, 1, 2}}, false);
    QTemporaryDir dir;
    const QString path = write(dir, "model.3ds", model);
    for (auto _ : state)
        QFile::remove(_center_3ds_file(path));
}
BENCHMARK(BM_center_65535_vertices)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
