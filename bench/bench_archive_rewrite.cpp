// Rewriting a large library archive against copying the same file, the body signature that tells
// whether a library is unsaved, and Ctrl+S after one edit at 20,000 and 100,000 elements.
#include "library/library_archive_rewrite.h"
#include "files/library_backups.h"
#include "library/library_reader.h"
#include "library/library_xml_bytes.h"
#include "library/save_baseline.h"
#include "library/save_guard.h"
#include "files/replacing_write.h"
#include "support/synthetic_library.h"
#include "floor_library.h"
#include "resident_size.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

using namespace kolmo;

using bench::work_dir;

// One archive per size: `elements` models of `model_bytes` each.
const QString& archive_path(int elements, int model_bytes) {
    // Each archive is written the first time its pair of sizes is asked for, then kept for the
    // process, so the copy and the rewrite of {2000, 25000} work from one file. The returned
    // reference points into the hash, where a later insert may move the values: hold it only until
    // a call with a new pair.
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

// Both throughput figures are in bytes of the archive file, so the rewrite's rate can be read
// directly against the plain copy's. The size is looked up after the loop.
void set_bytes_processed(benchmark::State& state, const QString& path) {
    state.SetBytesProcessed(int64_t(state.iterations()) * QFileInfo(path).size());
}

void BM_CopyArchiveFile(benchmark::State& state) {
    const QString& path = archive_path(int(state.range(0)), int(state.range(1)));
    const QString copy = path + QStringLiteral(".copy");
    for (auto _ : state) {
        std::filesystem::copy_file(path.toStdString(), copy.toStdString(),
                                   std::filesystem::copy_options::overwrite_existing);
        // The copy is removed outside the timing, so each round creates a new file and none pays
        // for overwriting the last one.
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
    // The loop serialises from meta->body, so the tree that was read has to be attached before the
    // first round. Reading is done once and is not part of the figure.
    meta->body = read->body;
    QList<SourceMetaPtr> sources{meta};
    PendingArchiveFiles pending;
    QSet<quint64> new_ids;
    LibrarySaveState window{sources, pending, new_ids};
    for (auto _ : state) {  // each rewrite prints its backup line
        const QByteArray xml = _build_xml_bytes_for(meta->body, meta->stg_context, meta->xml_size);
        _update_xml_in_libx_with_meta(*meta, xml, {}, window);
        state.PauseTiming();
        // At 20,000 models of 25,000 bytes a single backup is about 500 MB. Clearing the folder
        // after each round keeps the disk from filling, and the pause keeps the deletion out of
        // the time.
        QDir(_library_backup_directory(path)).removeRecursively();
        state.ResumeTiming();
    }
    set_bytes_processed(state, path);
}

// Only the parsed body is hashed, so the archive is asked for with models of 0 bytes, and the read
// stays outside the loop.
void BM_BodySignature(benchmark::State& state) {
    auto read = _extract_body_with_meta(archive_path(int(state.range(0)), 0));
    if (!read) {
        state.SkipWithError(qPrintable(read.error()));
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(_body_state(read->body));
}

struct LoadedArchive {
    SourceMetaPtr meta;
    // Points into the tree that meta->body holds, so setting its value is an edit the next save
    // writes out.
    xml::ElementPtr property;  // the one whose value each round changes
};

// Loaded once per size and shared by the repetitions, so edits and the updated baseline carry over
// from one save to the next. The first element must have Properties with at least one Property,
// since neither lookup is checked.
const LoadedArchive& loaded_archive(int elements) {
    static QHash<int, LoadedArchive> loaded;
    auto it = loaded.find(elements);
    if (it == loaded.end()) {
        auto read = _extract_body_with_meta(bench::library_path(elements));
        if (!read)
            qFatal("could not read the synthetic library");
        read->meta->body = read->body;
        _set_source_baseline(*read->meta, read->body);
        const xml::ElementPtr first = bench::elements_of(read->body).first();
        it = loaded.insert(elements, {read->meta, first->find(u"Properties")->find(u"Property")});
    }
    return *it;
}

// Milliseconds since the step's start at each step of the save.
struct StepClock {
    // Every time in `at` counts from the same start, so a stage's length is the difference of two
    // entries. Nanoseconds are divided to keep fractions: 1,500,000 ns reads as 1.5.
    QElapsedTimer clock;
    QHash<WriteStep, double> at;
    double now() const { return double(clock.nsecsElapsed()) / 1e6; }
};

// The window's save of one loaded archive after one parameter value changed: the guard, the
// document (build_ms), the rewrite (write_ms; validate_ms; backup_ms with the flush before it;
// replace_ms) and the new baseline (baseline_ms). rss_mb is what the resident size holds after the
// save above what it held before, peak_mb the most it rose meanwhile.
void BM_SaveAfterOneEdit(benchmark::State& state) {
    const LoadedArchive& archive = loaded_archive(int(state.range(0)));
    SourceMeta& meta = *archive.meta;
    QList<SourceMetaPtr> sources{archive.meta};
    PendingArchiveFiles pending;
    QSet<quint64> new_ids;
    LibrarySaveState window{sources, pending, new_ids};
    StepClock steps;
    _set_replacing_write_probe([&steps](WriteStep s, const ReplacingWrite&) { steps.at[s] = steps.now(); });
    // Static, so the value keeps changing across repetitions and sizes: 1 to 5 at the first size,
    // 6 to 10 at the second. A counter starting anew would write the same value again, and the
    // later saves would have no edit.
    static int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        archive.property->set(QStringLiteral("Value"), QString::number(++round));
        const bench::ResidentSize before = bench::resident_size_after_peak_reset();
        state.ResumeTiming();
        // Everything up to `built` counts from here, so build_ms includes the guard's check.
        steps.clock.start();
        if (_save_guard_reason(meta, meta.body, false))
            state.SkipWithError("the save guard refused the save");
        BodyBytes body_bytes;
        QByteArray xml = _build_xml_bytes_for(meta.body, meta.stg_context, meta.xml_size, &body_bytes);
        const double built = steps.now();
        // The size and the baseline are both taken from the XML before it is moved into the
        // rewrite; afterwards its contents can't be relied on.
        const qsizetype written_size = xml.size();
        const BodyBaseline baseline = _document_body_baseline(*meta.body, xml, body_bytes);
        const double hashed = steps.now();
        _update_xml_in_libx_with_meta(meta, std::move(xml), {}, window);
        const double rewritten = steps.now();
        _set_source_baseline(meta, meta.body, baseline);
        meta.xml_size = written_size;
        const double done = steps.now();
        state.PauseTiming();
        const bench::ResidentSize after = bench::resident_size();
        state.counters["rss_mb"] = after.rss_mb - before.rss_mb;
        state.counters["peak_mb"] = after.peak_mb - before.rss_mb;
        state.counters["build_ms"] = built;
        state.counters["write_ms"] = steps.at[WriteStep::TempWritten] - hashed;
        state.counters["validate_ms"] = steps.at[WriteStep::Validated] - steps.at[WriteStep::TempWritten];
        state.counters["backup_ms"] = steps.at[WriteStep::BackedUp] - steps.at[WriteStep::Validated];
        state.counters["replace_ms"] = rewritten - steps.at[WriteStep::BackedUp];
        // The baseline's cost falls in two places: hashing before the rewrite and storing after
        // it. With built 100, hashed 130, rewritten 400 and done 402 this gives 30 + 2 = 32 ms.
        state.counters["baseline_ms"] = hashed - built + done - rewritten;
        QDir(_library_backup_directory(meta.path)).removeRecursively();
        state.ResumeTiming();
    }
    // The probe captures the local `steps` by reference, so it has to be taken off before this
    // function returns.
    _set_replacing_write_probe({});
}

// 20,000 models of 25 KB: an archive of about 500 MB.
BENCHMARK(BM_CopyArchiveFile)->Args({2000, 25000})->Args({20000, 25000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveRewrite)->Args({2000, 25000})->Args({20000, 25000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BodySignature)->Arg(20000)->Unit(benchmark::kMillisecond);
// One save per repetition, because the counters are assigned and not summed: each repetition
// reports its own save. Real time is used since waiting for the disk would not show in processor
// time.
BENCHMARK(BM_SaveAfterOneEdit)->Arg(20000)->Arg(100000)->Iterations(1)->Repetitions(5)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
