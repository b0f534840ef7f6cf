// Ctrl+S in the real window, offscreen, after one parameter edit, over a library archive of 20,000
// and 100,000 elements × 30 parameters: from the command to the closed summary box, every step the
// window takes (guard, document, rewrite, validation, backup, replacement, new baseline, the
// panels' refresh). rss_mb is what the resident size holds after the save above what it held
// before, peak_mb the most it rose meanwhile. The console lines go to a capture.
#include "library/model_reference.h"
#include "main_window/xml_param_editor.h"
#include "support/stdout_capture.h"
#include "support/synthetic_library.h"
#include "workspace/library_workspace.h"
#include "workspace/parameter_edit.h"
#include "resident_size.h"
#include "ui_bench_window.h"

#include <QElapsedTimer>
#include <QHash>

#include <benchmark/benchmark.h>

namespace {

using namespace kolmo;

struct LoadedWindow {
    XMLParamEditor* window = nullptr;
    xml::ElementPtr element;   // the one whose parameter each round changes
};

const LoadedWindow& loaded_window(int elements) {
    static QHash<int, LoadedWindow> windows;
    auto it = windows.find(elements);
    if (it == windows.end()) {
        test::SyntheticLibraryOptions o;
        o.elements = elements;
        o.parameters = 30;
        o.folders = 20;
        o.krvt_types = 40;
        // Past 65,535 entries an archive needs ZIP64, which the fixture writer does not write.
        o.model_bytes = elements > 60000 ? 0 : 32;
        test::StdoutCapture console;
        XMLParamEditor& w = shown_window_with_library(QStringLiteral("save_%1.libx").arg(elements), o);
        xml::ElementPtr element;
        for (const auto& e : w.workspace().bodies().value(0)->iter(u"Item"))
            if (!is_folder_item(e)) {
                element = e;
                break;
            }
        if (!element)
            qFatal("the library has no element");
        it = windows.insert(elements, {&w, element});
    }
    return *it;
}

void BM_WindowSaveAfterOneEdit(benchmark::State& state) {
    const LoadedWindow& loaded = loaded_window(int(state.range(0)));
    XMLParamEditor& w = *loaded.window;
    static int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            ParameterEdit edit(w.workspace(), {loaded.element}, QStringLiteral("Изменение параметра"));
            loaded.element->find(u"Properties")->find(u"Property")->set(QStringLiteral("Value"), QString::number(++round));
            if (!edit.commit())
                state.SkipWithError("the edit was not taken");
        }
        const bench::ResidentSize before = bench::resident_size_after_peak_reset();
        test::StdoutCapture console;
        state.ResumeTiming();
        answered_at_once([&] { w.save_xml(); });
        state.PauseTiming();
        const bench::ResidentSize after = bench::resident_size();
        state.counters["rss_mb"] = after.rss_mb - before.rss_mb;
        state.counters["peak_mb"] = after.peak_mb - before.rss_mb;
        if (w.workspace().has_unsaved_library_changes())
            state.SkipWithError("the library still has unsaved changes after the save");
        state.ResumeTiming();
    }
}

BENCHMARK(BM_WindowSaveAfterOneEdit)->Arg(20000)->Arg(100000)->Iterations(1)->Repetitions(5)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
