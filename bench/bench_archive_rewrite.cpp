// Rewriting a large library archive against copying the same file, and the body signature that
// tells whether a library is unsaved.
#include "library/library_archive_rewrite.h"
#include "library/library_backups.h"
#include "library/library_reader.h"
#include "library/library_xml_bytes.h"
#include "library/save_baseline.h"
#include "support/synthetic_library.h"
#include "floor_library.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

using namespace kolmo;

using bench::work_dir;

// One archive per size: `elements` models of `model_bytes` each.
const QString& archive_path(int elements, int model_bytes) {
    static QHash<QPair<int, int>, QString> paths;
    auto it = paths.find({elements, model_bytes});
    if (it == paths.end()) {
        test::SyntheticLibraryOptions o;
        o.elements = elements;
        o.parameters = 12;
        o.folders = 20;
        o.model_bytes = model_bytes;
        const QString p = work_dir().filePath(QStringLiteral("lib_%1_%2.libx").arg(elements).arg(model_bytes));
        if (!test::write_synthetic_libx(p, o))
            qFatal("could not write the synthetic library");
        it = paths.insert({elements, model_bytes}, p);
    }
    return *it;
}

void set_bytes_processed(benchmark::State& state, const QString& path) {
    state.SetBytesProcessed(int64_t(state.iterations()) * QFileInfo(path).size());
}

void BM_CopyArchiveFile(benchmark::State& state) {
    const QString& path = archive_path(int(state.range(0)), int(state.range(1)));
    const QString copy = path + QStringLiteral(".copy");
    for (auto _ : state) {
        std::filesystem::copy_file(path.toStdString(), copy.toStdString(),
                                   std::filesystem::copy_options::overwrite_existing);
        state.PauseTiming();
        QFile::remove(copy);
        state.ResumeTiming();
    }
    set_bytes_processed(state, path);
}

void BM_ArchiveRewrite(benchmark::State& state) {
    const QString& path = archive_path(int(state.range(0)), int(state.range(1)));
    auto read = _extract_body_with_meta(path);
    if (!read) {
        state.SkipWithError(qPrintable(read.error()));
        return;
    }
    SourceMetaPtr meta = read->meta;
    meta->body = read->body;
    QList<SourceMetaPtr> sources{meta};
    PendingArchiveFiles pending;
    QSet<quint64> new_ids;
    LibraryWindowState window{sources, pending, new_ids, {}};
    for (auto _ : state) {  // each rewrite prints its backup line
        const QByteArray xml = _build_xml_bytes_for(meta->body, meta->stg_context, meta->xml_size);
        _update_xml_in_libx_with_meta(*meta, xml, {}, window);
        state.PauseTiming();
        QDir(_library_backup_directory(path)).removeRecursively();
        state.ResumeTiming();
    }
    set_bytes_processed(state, path);
}

void BM_BodySignature(benchmark::State& state) {
    auto read = _extract_body_with_meta(archive_path(int(state.range(0)), 0));
    if (!read) {
        state.SkipWithError(qPrintable(read.error()));
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(_body_state(read->body));
}

// 20,000 models of 25 KB: an archive of about 500 MB.
BENCHMARK(BM_CopyArchiveFile)->Args({2000, 25000})->Args({20000, 25000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveRewrite)->Args({2000, 25000})->Args({20000, 25000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BodySignature)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
