// The 3D preview on a real OpenGL context (run under Xvfb with QT_QPA_PLATFORM=xcb), 600 × 500
// and shown: a 200,000-triangle model loaded up to the end of its first frame, per face and in one
// colour; the shown path selected again; one redraw after an orbit step; and the camera-keeping
// reload of a 65,535-face model up to the end of its frame.
#include "models3d/model_viewer_probe.h"
#include "models3d/widgets/model_viewer_widget.h"
#include "models3d/widgets/preview_gl_view.h"
#include "support/stdout_capture.h"
#include "support/three_ds_builder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

namespace {

using namespace kolmo;
namespace tds = kolmo::test::three_ds;

QString write_model(const QString& name, const QByteArray& bytes) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("could not write the synthetic model");
    return path;
}

// Four objects of 50,000 faces, a material colour on every face.
const QString& coloured_model() {
    static const QString path = write_model(QStringLiteral("coloured.3ds"), tds::synthetic_model({}));
    return path;
}

// The same geometry and one more face that indexes a missing vertex: it is dropped, and a
// model with dropped faces is drawn in one colour.
const QString& single_colour_model() {
    static const QString path = [] {
        QByteArray bytes = tds::synthetic_model({.triangles = 200'000, .meshes = 4, .materials = 0});
        const QByteArray stray = tds::mesh_object("stray", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 3}});
        bytes = tds::main_chunk(tds::editor(bytes.mid(12) + stray));
        return write_model(QStringLiteral("single.3ds"), bytes);
    }();
    return path;
}

const QString& keep_camera_model() {
    static const QString path = write_model(QStringLiteral("rotated.3ds"),
                                            tds::synthetic_model({.triangles = 65'535, .meshes = 1, .materials = 4}));
    return path;
}

// One shown preview for all benchmarks.
ModelViewerWidget& viewer() {
    static ModelViewerWidget* w = [] {
        HAS_MODEL_VIEWER = true;
        auto* widget = new ModelViewerWidget;
        widget->resize(600, 500);
        widget->show();
        if (!QTest::qWaitForWindowExposed(widget))
            qFatal("the preview was not shown");
        return widget;
    }();
    return *w;
}

// One frame, painted now (its paint ends with glFinish) and read back, so it is surely drawn.
void draw_frame(ModelViewerWidget& w) { benchmark::DoNotOptimize(w.view()->grabFramebuffer()); }

void load_and_draw(ModelViewerWidget& w, const QString& path) {
    w.forget_last_path();
    w.load_model(path);
    draw_frame(w);
}

void BM_LoadModelPerFace(benchmark::State& state) {
    ModelViewerWidget& w = viewer();
    const QString& path = coloured_model();
    test::StdoutCapture quiet;
    for (auto _ : state)
        load_and_draw(w, path);
    if (!w.mesh_item() || w.mesh_item()->shading() != Shading::Flat)
        state.SkipWithError("the per-face path was not taken");
}

void BM_LoadModelSingleColour(benchmark::State& state) {
    ModelViewerWidget& w = viewer();
    const QString& path = single_colour_model();
    test::StdoutCapture quiet;
    for (auto _ : state)
        load_and_draw(w, path);
    if (!w.mesh_item() || w.mesh_item()->shading() != Shading::Smooth)
        state.SkipWithError("the single-colour path was not taken");
}

void BM_SelectShownPathAgain(benchmark::State& state) {
    ModelViewerWidget& w = viewer();
    test::StdoutCapture quiet;
    load_and_draw(w, coloured_model());
    const auto shown = w.mesh_item();
    for (auto _ : state)
        w.load_model(coloured_model());
    if (w.mesh_item() != shown)
        state.SkipWithError("the shown path was read again");
}

void BM_RedrawAfterOrbit(benchmark::State& state) {
    ModelViewerWidget& w = viewer();
    test::StdoutCapture quiet;
    load_and_draw(w, coloured_model());
    for (auto _ : state) {
        w.view()->camera().orbit(2, 1);
        draw_frame(w);
    }
}

void BM_KeepCameraReload(benchmark::State& state) {
    ModelViewerWidget& w = viewer();
    const QString& path = keep_camera_model();
    test::StdoutCapture quiet;
    for (auto _ : state) {
        w.load_model_keep_camera(path);
        draw_frame(w);
    }
}

} // namespace

BENCHMARK(BM_LoadModelPerFace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadModelSingleColour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectShownPathAgain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RedrawAfterOrbit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeepCameraReload)->Unit(benchmark::kMillisecond);
