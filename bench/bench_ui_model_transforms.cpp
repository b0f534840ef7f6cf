// The model dialogs' live preview on a real OpenGL context (run under Xvfb with QT_QPA_PLATFORM=xcb)
// over a model of at least 65,535 vertices (two meshes of 33,306): one rotation preview step (copy and rotate, the temporary file written,
// the camera-keeping reload, without the frame) and one insertion-point preview step (axes only).
#include "dialogs/model_rotation_dialog.h"
#include "dialogs/model_shift_dialog.h"
#include "models3d/model_viewer_probe.h"
#include "models3d/widgets/model_viewer_widget.h"
#include "support/stdout_capture.h"
#include "support/three_ds_builder.h"
#include "support/widgets/stub_editor_services.h"

#include <QDoubleSpinBox>
#include <QTest>

#include <benchmark/benchmark.h>

namespace {

using namespace kolmo;
namespace tds = kolmo::test::three_ds;

struct Fixture {
    test::StubEditorServices services;
    ModelViewerWidget* viewer = nullptr;
    ModelTransformSource source;

    Fixture() {
        HAS_MODEL_VIEWER = true;
        viewer = new ModelViewerWidget;
        viewer->resize(600, 500);
        viewer->show();
        if (!QTest::qWaitForWindowExposed(viewer))
            qFatal("the preview was not shown");
        source.elem = xml::Element::create(QStringLiteral("Item"));
        source.caption = QStringLiteral("E");
        // One mesh holds at most 65,535 faces, about half as many vertices: two reach the vertex count.
        source.raw_data = tds::synthetic_model({.triangles = 2 * 65'535, .meshes = 2, .materials = 4});
        source.scan = scan_vertex_runs(source.raw_data, ScanCoordinates::Read);
    }
    ModelDialogServices dialog_services() { return {&services, viewer, [](const xml::ElementPtr&) {}}; }
};

Fixture& fixture() {
    static Fixture* f = new Fixture;
    return *f;
}

void BM_RotationPreviewStep(benchmark::State& state) {
    Fixture& f = fixture();
    test::StdoutCapture quiet;
    ModelRotationDialog dialog(f.dialog_services(), f.source);
    double angle = 1;
    for (auto _ : state)
        dialog.write_preview(angle++, 15, 0);
    state.counters["vertices"] = double(f.source.scan.all_xs.size());
}
BENCHMARK(BM_RotationPreviewStep)->Unit(benchmark::kMillisecond);

void BM_InsertionPointPreviewStep(benchmark::State& state) {
    Fixture& f = fixture();
    ModelShiftDialog dialog(f.dialog_services(), f.source);
    double x = 0;
    for (auto _ : state) {
        dialog.widgets().spins[0]->setValue(x);   // the user's edit: slider follows, the axes move
        x = x > 1 ? 0 : x + 0.001;
    }
}
BENCHMARK(BM_InsertionPointPreviewStep)->Unit(benchmark::kMicrosecond);

} // namespace
