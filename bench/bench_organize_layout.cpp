// The folder layout over 20,000 filtered elements with three levels: what the organize dialog
// computes when it opens and for a preview, and the layout run with the one rebuild after it.
#include "library/organize_preview.h"
#include "library/organize_tags.h"
#include "library/organize_targets.h"
#include "support/synthetic_library.h"
#include "support/workspace_access.h"
#include "support/workspace_fixture.h"
#include "workspace/folder_layout.h"

#include <QTemporaryDir>

#include <optional>

#include <benchmark/benchmark.h>

namespace {

using namespace kolmo;

const QList<std::pair<QString, QString>> LEVELS{{"P2 шт", ""}, {"P8 кг", "Отделка: "}, {"P11 мм", ""}};

const QString& library_path() {
    static QTemporaryDir dir;
    static const QString path = [] {
        test::SyntheticLibraryOptions o;
        o.elements = 20000;
        o.parameters = 30;
        o.folders = 20;
        o.model_bytes = 0;
        const QString p = dir.filePath("organize.libx");
        if (!test::write_synthetic_libx(p, o))
            qFatal("could not write the synthetic library");
        return p;
    }();
    return path;
}

void load(LibraryWorkspace& workspace) {
    if (!test::load_library_file(workspace, library_path()))
        qFatal("could not load the synthetic library");
    workspace.set_filter({workspace.all_items()});
}

void BM_OrganizeDialogData(benchmark::State& state) {
    LibraryWorkspace workspace;
    load(workspace);
    for (auto _ : state) {
        const auto catalogue = organize::level_choices(organize::collect_available_tags(workspace.filtered_elements()));
        const auto targets = organize::target_folder_rows(workspace.sources());
        const auto preview = organize::build_layout_preview(workspace.filtered_elements(), LEVELS, false, organize::get_tag_value);
        benchmark::DoNotOptimize(catalogue.size() + targets.size() + preview.rows.size());
    }
}

// The run, then the indexes rebuilt once, as the window does: the parameter index kept (what a
// layout asks for), built afresh, or left out. The workspace is made and let go outside the timing.
enum class AfterRun { KeepParameters, RebuildParameters, ElementIndexOnly };

void folder_layout_run(benchmark::State& state, AfterRun after) {
    std::optional<LibraryWorkspace> workspace;
    for (auto _ : state) {
        state.PauseTiming();
        workspace.reset();
        workspace.emplace();
        load(*workspace);
        OrganizationData data;
        data.elements = workspace->filtered_elements();
        data.tags = LEVELS;
        data.target_folder = workspace->sources().first()->body;
        data.target_meta = workspace->sources().first();
        state.ResumeTiming();
        const FolderLayoutReport report = run_folder_layout(data, *workspace, {});
        if (after == AfterRun::ElementIndexOnly)
            workspace->rebuild_element_index();
        else
            test::access(*workspace).rebuild(after == AfterRun::KeepParameters ? ParamIndexUpdate::keep()
                                                                         : ParamIndexUpdate::rebuild());
        state.PauseTiming();
        if (report.moved != 20000)
            state.SkipWithError("not every element moved");
        state.ResumeTiming();
    }
    workspace.reset();   // after the loop: untimed
}

void BM_FolderLayoutRun(benchmark::State& state) { folder_layout_run(state, AfterRun::KeepParameters); }
// The same with the parameter index built afresh, and without it: the run's own share.
void BM_FolderLayoutRunFullRebuild(benchmark::State& state) { folder_layout_run(state, AfterRun::RebuildParameters); }
void BM_FolderLayoutRunAndElementIndex(benchmark::State& state) { folder_layout_run(state, AfterRun::ElementIndexOnly); }

BENCHMARK(BM_OrganizeDialogData)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FolderLayoutRun)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FolderLayoutRunFullRebuild)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FolderLayoutRunAndElementIndex)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
