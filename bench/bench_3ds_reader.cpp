// Reading a 3DS model of 200,000 triangles in four meshes, with 20 materials and face-material
// lists naming every face: the whole read (walk, merge, face colours) from memory and from a file,
// and the read's peak memory against the file size and the result arrays.
#include "models3d/three_ds_reader.h"
#include "support/stdout_capture.h"
#include "support/three_ds_builder.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Bytes held through operator new (std containers, Qt's hash tables), and their peak.
std::atomic<long long> g_live{0};
std::atomic<long long> g_peak{0};

void count_in(void* p) {
    const long long now = g_live += (long long)malloc_usable_size(p);
    long long peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
}

const QByteArray& model_bytes() {
    static const QByteArray bytes = kolmo::test::three_ds::synthetic_model({.triangles = 200'000, .meshes = 4, .materials = 20});
    return bytes;
}

const QString& model_path() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("model.3ds"));
        QFile f(p);
        if (!f.open(QIODevice::WriteOnly) || f.write(model_bytes()) != model_bytes().size())
            qFatal("could not write the synthetic model");
        return p;
    }();
    return path;
}

constexpr std::array<float, 3> GREY{0.5f, 0.5f, 0.55f};

double result_bytes(const kolmo::ThreeDsModel& m) {
    return double(m.mesh.vertices.size() * sizeof(kolmo::Vertex3f) + m.mesh.faces.size() * sizeof(kolmo::Face3i)
                  + m.face_colors.size() * sizeof(kolmo::Rgba4f));
}

void BM_Read3dsFromMemory(benchmark::State& state) {
    const QByteArray& bytes = model_bytes();
    kolmo::test::StdoutCapture quiet;   // the reader's console lines stay out of the figures
    for (auto _ : state) {
        kolmo::ThreeDsModel m = kolmo::read_3ds(bytes, GREY);
        benchmark::DoNotOptimize(m);
    }
    state.counters["file_MB"] = double(bytes.size()) / (1 << 20);
}

// As the preview reads: the file into one buffer, then the reader over it. The peak counts the
// buffer (the file's size) and everything the read holds at once through operator new.
void BM_Read3dsFile(benchmark::State& state) {
    const QString& path = model_path();
    const double file_bytes = double(model_bytes().size());
    kolmo::test::StdoutCapture quiet;   // the reader's console lines stay out of the figures
    double peak = 0;
    double results = 0;
    for (auto _ : state) {
        const long long base = g_live.load();
        g_peak = base;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            state.SkipWithError("cannot open the model");
        const QByteArray data = f.readAll();
        kolmo::ThreeDsModel m = kolmo::read_3ds(data, GREY);
        benchmark::DoNotOptimize(m);
        peak = double(g_peak.load() - base) + double(data.size());
        results = result_bytes(m);
    }
    state.counters["file_MB"] = file_bytes / (1 << 20);
    state.counters["results_MB"] = results / (1 << 20);
    state.counters["peak_MB"] = peak / (1 << 20);
    state.counters["budget_MB"] = (2 * file_bytes + results) / (1 << 20);
}

} // namespace

void* operator new(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    count_in(p);
    return p;
}
void operator delete(void* p) noexcept {
    if (p)
        g_live -= (long long)malloc_usable_size(p);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

BENCHMARK(BM_Read3dsFromMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read3dsFile)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
