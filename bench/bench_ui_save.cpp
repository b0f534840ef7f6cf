// Ctrl+S in the real window, offscreen, after one parameter edit, over the libraries of 20,000 and
// 100,000 elements × 30 parameters the floor benchmarks share, each element with its model entry
// in the archive as in a real library: from the command to the closed summary box, every step the
// window takes (guard, document, rewrite, validation, backup, replacement, new baseline, the
// panels' refresh). Each size is saved several times, each save one reported round: `save` is its
// number in the run (1: the first save of that library), rss_mb what the resident size holds after
// the save above what it held before, peak_mb the most it rose meanwhile (the save's own peak).
// The console lines go to a capture.
#include "main_window/xml_param_editor.h"
#include "support/stdout_capture.h"
#include "workspace/library_workspace.h"
#include "workspace/parameter_edit.h"
#include "floor_library.h"
#include "resident_size.h"
#include "ui_bench_window.h"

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
        const QString path = bench::library_path(elements);
        test::StdoutCapture console;
        auto* w = new XMLParamEditor();   // kept until the process ends
        w->resize(1200, 900);
        w->show();
        w->_load_xml_path(path);
        const QList<xml::ElementPtr> items = bench::elements_of(w->workspace().bodies().value(0));
        if (items.isEmpty())
            qFatal("the library has no element");
        it = windows.insert(elements, {w, items.first()});
    }
    return *it;
}

void BM_WindowSaveAfterOneEdit(benchmark::State& state) {
    const LoadedWindow& loaded = loaded_window(int(state.range(0)));
    XMLParamEditor& w = *loaded.window;
    static int round = 0;
    static QHash<int, int> saves;   // by size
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
        state.counters["save"] = ++saves[int(state.range(0))];
        if (w.workspace().has_unsaved_library_changes())
            state.SkipWithError("the library still has unsaved changes after the save");
        state.ResumeTiming();
    }
}

BENCHMARK(BM_WindowSaveAfterOneEdit)->Arg(20000)->Arg(100000)->Iterations(1)->Repetitions(6)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
