// The save guard and the close test over ten loaded libraries of 20,000 elements each: the work a
// Ctrl+S does before it writes, and the work closing the window does before it asks.
#include "library/library_reader.h"
#include "library/save_baseline.h"
#include "library/save_guard.h"
#include "support/synthetic_library.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace kolmo;

constexpr int LIBRARIES = 10;
constexpr int ELEMENTS = 20000;

// Ten folder libraries read as the window holds them, each with its baseline.
const QList<SourceMetaPtr>& loaded_sources() {
    static QTemporaryDir dir;
    static const QList<SourceMetaPtr> sources = [] {
        QList<SourceMetaPtr> out;
        for (int i = 0; i < LIBRARIES; ++i) {
            test::SyntheticLibraryOptions o;
            o.elements = ELEMENTS;
            o.parameters = 12;
            o.folders = 20;
            o.model_bytes = 0;
            o.seed = quint32(i + 1);
            const QString path = dir.filePath(QStringLiteral("lib_%1.xml").arg(i));
            if (!test::write_synthetic_folder_library(path, o))
                qFatal("could not write the synthetic library");
            auto read = _extract_body_with_meta(path);
            if (!read)
                qFatal("could not read the synthetic library");
            read->meta->body = read->body;
            _set_source_baseline(*read->meta, read->body);
            out.append(read->meta);
        }
        return out;
    }();
    return sources;
}

void BM_SaveGuardAllLibraries(benchmark::State& state) {
    const auto& sources = loaded_sources();
    for (auto _ : state)
        for (const auto& meta : sources)
            benchmark::DoNotOptimize(_save_guard_reason(*meta, meta->body, false));
}
BENCHMARK(BM_SaveGuardAllLibraries)->Unit(benchmark::kMillisecond);

// Nothing changed: the close test has to look at every library.
void BM_CloseTestNothingChanged(benchmark::State& state) {
    const auto& sources = loaded_sources();
    const PendingArchiveFiles none;
    for (auto _ : state)
        benchmark::DoNotOptimize(_has_unsaved_library_changes(sources, none));
}
BENCHMARK(BM_CloseTestNothingChanged)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
