// Every large-library step as a ratio to the floor: unzip + pugixml alone on the same library,
// timed in the same run (processor time of the thread), the rounds of each step interleaved with
// the floor's so that a busy machine slows both alike. Peaks are measured in a forked child, one step at a time.
//   read_x       _extract_body_with_meta / floor (read_wall_x: the same in wall time, which
//                counts the unpacking thread's work where it is not hidden behind the scan)
//   index_x      _build_indexes / floor, both by the wall clock (the build runs on index_threads
//                threads); index_cpu_x its processor time over all threads / the floor's
//   open_x       read + index / floor (the window's rows not included)
//   serialise_x  our library XML writer / pugixml's own save of the same document, wall time
//                (ours runs on serialise_threads threads); serialise_cpu_x the same in processor
//                time of all threads; also in ms (serialise_ms, serialise_cpu_ms, pugixml_save_ms,
//                pugixml_save_cpu_ms) and the page faults of a round (serialise_faults, pugixml_save_faults)
//   save_x       serialise, rewrite, validate, back up, replace / the same steps done plainly
//                (processor time of all threads; save_wall_x in wall time):
//                pugixml save, one deflate of the XML, the other entries copied raw, the archive
//                read back and parsed once, the old file copied aside, the new one renamed in
//   paste_ms, undo_ms   the window's paste of a 30-parameter group into every element (one
//                step, re-indexed) and its undo; redo_ms its redo (wall time; the fastest of three
//                pastes and of five undos and redos; bench_paste_growth times their growth)
//   cond_ms      the slowest of five set-operator conditions over the three tag modes
// Run with --benchmark_filter=/100000 for the growth figures (minutes on a busy machine).
#include "app/filter_condition.h"
#include "library/library_archive_rewrite.h"
#include "library/library_backups.h"
#include "library/library_reader.h"
#include "library/xml_element_pool.h"
#include "library/library_xml_bytes.h"
#include "library/xml_bytes.h"
#include "library/model_reference.h"
#include "library/zip_reader.h"
#include "library/zip_writer.h"
#include "params/condition_eval.h"
#include "params/param_index.h"
#include "floor_library.h"
#include "floor_read.h"
#include "paste_rounds.h"
#include "peak_memory.h"
#include "thread_time.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <pugixml.hpp>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>

namespace {

using namespace kolmo;

using bench::elements_of;
using bench::library_path;
using bench::work_dir;

// Heap bytes in use (glibc), less the element pool's free slots.
qint64 heap_in_use() {
    const struct mallinfo2 mi = mallinfo2();
    return qint64(mi.uordblks + mi.hblkhd) - qint64(xml::free_element_slot_bytes());
}

using bench::peak_mb;
using bench::ms_of;
using bench::PasteRounds;

// Runs the steps round by round, keeps each one's fastest round (thread time, or wall time).
std::vector<double> fastest(int rounds, const std::vector<std::function<void()>>& steps, bool wall = false) {
    std::vector<double> best(steps.size(), 1e300);
    for (int r = 0; r < rounds; ++r)
        for (size_t i = 0; i < steps.size(); ++i)
            best[i] = std::min(best[i], ms_of(steps[i], wall ? CLOCK_MONOTONIC : CLOCK_THREAD_CPUTIME_ID));
    return best;
}

using bench::floor_read;

// pugixml's save into memory, the plain serialiser the floor uses.
struct BytesWriter : pugi::xml_writer {
    QByteArray out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), qsizetype(size)); }
};

// The save's steps done plainly over the same archive.
void plain_save(const QString& path, const pugi::xml_document& doc) {
    BytesWriter w;
    doc.save(w, "  ", pugi::format_raw, pugi::encoding_utf8);
    const QString written = path + QStringLiteral(".plain");
    {
        auto zr = zip::ZipReader::open(path);
        QSaveFile out(written);
        out.open(QIODevice::WriteOnly);
        ZipWriter writer(out);
        for (qsizetype i = 0; i < (*zr)->entries().size(); ++i) {
            const zip::EntryInfo& e = (*zr)->entries()[i];
            ZipWriteRecord record;
            record.name = e.name;
            if (e.name == u"Library.xml") {
                writer.add(record, w.out);
            } else {
                record.method = e.method;
                writer.add_raw(record, *(*zr)->read_raw(i), e.crc, e.uncompressed_size);
            }
        }
        writer.close((*zr)->comment());
        out.commit();
    }
    auto check = zip::ZipReader::open(written);
    benchmark::DoNotOptimize((*check)->test());
    pugi::xml_document parsed;
    benchmark::DoNotOptimize(parsed.load_buffer(w.out.constData(), size_t(w.out.size())));
    std::filesystem::copy_file(path.toStdString(), (path + QStringLiteral(".bak")).toStdString(),
                               std::filesystem::copy_options::overwrite_existing);
}

// One step's wall time, processor time of every thread of the process, and minor page faults.
struct Timed {
    double wall_ms = 1e300;
    double cpu_ms = 1e300;
    long faults = 0;
};

Timed timed(const std::function<void()>& step) {
    rusage before{}, after{};
    timespec cpu_start{}, cpu_end{};
    getrusage(RUSAGE_SELF, &before);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu_start);
    const auto wall_start = std::chrono::steady_clock::now();
    step();
    const auto wall_end = std::chrono::steady_clock::now();
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu_end);
    getrusage(RUSAGE_SELF, &after);
    return {std::chrono::duration<double, std::milli>(wall_end - wall_start).count(),
            double(cpu_end.tv_sec - cpu_start.tv_sec) * 1e3 + double(cpu_end.tv_nsec - cpu_start.tv_nsec) / 1e6,
            after.ru_minflt - before.ru_minflt};
}

// Round by round in turn; each step's fastest wall and processor times, and the faults of its last round.
std::vector<Timed> fastest_timed(int rounds, const std::vector<std::function<void()>>& steps) {
    std::vector<Timed> best(steps.size());
    for (int r = 0; r < rounds; ++r)
        for (size_t i = 0; i < steps.size(); ++i) {
            const Timed t = timed(steps[i]);
            best[i].wall_ms = std::min(best[i].wall_ms, t.wall_ms);
            best[i].cpu_ms = std::min(best[i].cpu_ms, t.cpu_ms);
            best[i].faults = t.faults;
        }
    return best;
}

// pugixml's save into a buffer made ready beforehand.
struct BufferWriter : pugi::xml_writer {
    explicit BufferWriter(QByteArray& out) : out(out) {}
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), qsizetype(size)); }
    QByteArray& out;
};

// Room for a whole document with its pages touched; emptied, it keeps them.
QByteArray ready_buffer(qsizetype size) {
    QByteArray b(size, '\0');
    b.resize(0);
    return b;
}

struct SerialiseFigures {
    Timed pugixml;
    Timed ours;
};

SerialiseFigures serialise_figures(const pugi::xml_document& doc, const xml::ElementPtr& body,
                                   const xml::ElementPtr& stg_context) {
    const qsizetype size = _build_xml_bytes_for(body, stg_context).size();
    QByteArray theirs = ready_buffer(size + size / 8);
    QByteArray ours = ready_buffer(size + size / 8);
    const char* const theirs_at = theirs.constData();
    const char* const ours_at = ours.constData();
    const std::vector<std::function<void()>> steps{
        [&] {
            theirs.resize(0);
            BufferWriter w(theirs);
            doc.save(w, "  ", pugi::format_raw, pugi::encoding_utf8);
            benchmark::DoNotOptimize(theirs.size());
        },
        [&] {
            ours.resize(0);
            _append_xml_bytes_for(ours, body, stg_context);
            benchmark::DoNotOptimize(ours.size());
        },
    };
    fastest_timed(1, steps);   // the warm-up round
    const std::vector<Timed> t = fastest_timed(5, steps);
    if (theirs.constData() != theirs_at || ours.constData() != ours_at)
        qFatal("an output buffer was allocated anew");
    return {t[0], t[1]};
}

QList<FilterCondition> five_conditions(const QString& mode) {
    // Parameters the synthetic library holds: the n-th is "Группа (n-1)%4+1|Параметр n", tagged
    // "Pn " and a unit unless n is a multiple of 5.
    return {
        {"Группа 2|Параметр 2", "not_empty", {}, "P2 шт", mode},
        {"Группа 2|Параметр 2", "equals", "серый", "P2 шт", mode},
        {"Группа 3|Параметр 3", "param_exists", {}, "P3 кг", mode},
        {"Группа 4|Параметр 4", "not_equals", "0", "P4 м2", mode},
        {"Группа 1|Параметр 5", "empty", {}, {}, mode},
    };
}

// The group each element gets: 30 parameters under a new group name.
void BM_FloorRatios(benchmark::State& state) {
    const int elements = int(state.range(0));
    const QString path = library_path(elements);
    for (auto _ : state) {
        // Read and index against the floor, interleaved.
        auto read = _extract_body_with_meta(path);
        if (!read) {
            state.SkipWithError(qPrintable(read.error()));
            return;
        }
        const QList<xml::ElementPtr> items = elements_of(read->body);
        double floor = 1e300, floor_wall = 1e300, read_ms = 1e300;
        Timed index_times;
        for (int round = 0; round < 3; ++round) {
            const Timed f = timed([&] { floor = std::min(floor, ms_of([&] { floor_read(path); })); });
            floor_wall = std::min(floor_wall, f.wall_ms);
            read_ms = std::min(read_ms, ms_of([&] { benchmark::DoNotOptimize(_extract_body_with_meta(path)); }));
            const Timed i = timed([&] {
                ParamIndex index;
                index._build_indexes(items, [] {});
                benchmark::DoNotOptimize(index.all_guids.size());
            });
            index_times.wall_ms = std::min(index_times.wall_ms, i.wall_ms);
            index_times.cpu_ms = std::min(index_times.cpu_ms, i.cpu_ms);
        }
        state.counters["floor_ms"] = floor;
        state.counters["read_x"] = read_ms / floor;
        state.counters["index_x"] = index_times.wall_ms / floor_wall;
        state.counters["index_cpu_x"] = index_times.cpu_ms / floor;
        state.counters["index_ms"] = index_times.wall_ms;
        state.counters["index_threads"] = ParamIndex::build_ranges(items.size());
        state.counters["open_x"] = read_ms / floor + index_times.wall_ms / floor_wall;
        const auto w = fastest(3, {[&] { floor_read(path); }, [&] { benchmark::DoNotOptimize(_extract_body_with_meta(path)); }},
                               true);
        state.counters["read_wall_x"] = w[1] / w[0];

        // Memory: what the tree and the index keep, and the peaks while reading.
        {
            const qint64 before = heap_in_use();
            ParamIndex index;
            index._build_indexes(items, [] {});
            state.counters["index_MB"] = double(heap_in_use() - before) / (1 << 20);
        }
        {
            malloc_trim(0);
            const qint64 before = heap_in_use();
            auto other = _extract_body_with_meta(path);
            state.counters["tree_MB"] = double(heap_in_use() - before) / (1 << 20);
        }
        const double floor_peak = peak_mb([&] { floor_read(path); });
        state.counters["floor_peak_MB"] = floor_peak;
        state.counters["open_peak_x"] = peak_mb([&] {
            auto r = _extract_body_with_meta(path);
            ParamIndex index;
            index._build_indexes(elements_of(r->body), [] {});
        }) / floor_peak;

        // Conditions, three modes.
        {
            ParamIndex index;
            index._build_indexes(items, [] {});
            double worst = 0;
            for (const QString& mode : {QStringLiteral("exact"), QStringLiteral("any"), QStringLiteral("base")})
                for (const auto& c : five_conditions(mode))
                    for (const bool use_and : {true, false})
                        worst = std::max(worst, fastest(3, {[&] {
                                                     benchmark::DoNotOptimize(
                                                         filter_guids_by_conditions(index, {c}, use_and).size());
                                                 }})[0]);
            state.counters["cond_ms"] = worst;
        }

        // Serialising against pugixml's save of the same document, then the whole save.
        SourceMetaPtr meta = read->meta;
        meta->body = read->body;
        pugi::xml_document doc;
        {
            const QByteArray xml = _build_xml_bytes_for(meta->body, meta->stg_context);
            doc.load_buffer(xml.constData(), size_t(xml.size()), pugi::parse_default | pugi::parse_ws_pcdata);
        }
        // Both sides write into an output buffer of the final size whose pages are already in
        // memory, start from the same heap (one round of each before the measured ones, so that
        // our threads' blocks come from memory already used) and are timed round by round in
        // turn: the figures are the writing work, not page faults or the heap's growth. The
        // faults per round are given too, to show there are none (or how many).
        const SerialiseFigures f = serialise_figures(doc, meta->body, meta->stg_context);
        state.counters["serialise_x"] = f.ours.wall_ms / f.pugixml.wall_ms;
        state.counters["serialise_cpu_x"] = f.ours.cpu_ms / f.pugixml.cpu_ms;
        state.counters["serialise_ms"] = f.ours.wall_ms;
        state.counters["serialise_cpu_ms"] = f.ours.cpu_ms;
        state.counters["serialise_faults"] = double(f.ours.faults);
        state.counters["serialise_threads"] = write_threads({});
        state.counters["pugixml_save_ms"] = f.pugixml.wall_ms;
        state.counters["pugixml_save_cpu_ms"] = f.pugixml.cpu_ms;
        state.counters["pugixml_save_faults"] = double(f.pugixml.faults);
        const QString copy = work_dir().filePath(QStringLiteral("save_%1.libx").arg(elements));
        QFile::remove(copy);
        QFile::copy(path, copy);
        SourceMeta saved = *meta;
        saved.path = copy;
        saved.filename = QFileInfo(copy).fileName();
        QList<SourceMetaPtr> sources{std::make_shared<SourceMeta>(saved)};
        PendingArchiveFiles pending;
        QSet<quint64> new_ids;
        LibraryWindowState window{sources, pending, new_ids, {}};
        // Our save's serialise runs on several threads: processor time of the whole process.
        const auto v = fastest_timed(2, {
            [&] { plain_save(copy, doc); },
            [&] {
                // Given the room the window's save gives it: the size the library was read with.
                const QByteArray xml = _build_xml_bytes_for(meta->body, meta->stg_context, meta->xml_size);
                _update_xml_in_libx_with_meta(saved, xml, {}, window);
                QDir(_library_backup_directory(copy)).removeRecursively();
            },
        });
        state.counters["save_x"] = v[1].cpu_ms / v[0].cpu_ms;
        state.counters["save_wall_x"] = v[1].wall_ms / v[0].wall_ms;
        state.counters["save_ms"] = v[1].cpu_ms;

        // The group pasted into every element, its undo and its redo: each the fastest of several
        // rounds (one alone varied by a third between runs at 100,000).
        {
            PasteRounds rounds(items);
            double paste_ms = HUGE_VAL, undo_ms = HUGE_VAL, redo_ms = HUGE_VAL;
            for (int round = 0; round < 3; ++round) {
                const std::optional<double> ms = rounds.paste();
                if (!ms) {
                    state.SkipWithError("nothing recorded");
                    return;
                }
                paste_ms = std::min(paste_ms, *ms);
            }
            for (int round = 0; round < 5; ++round) {
                undo_ms = std::min(undo_ms, rounds.undo());
                redo_ms = std::min(redo_ms, rounds.redo());
            }
            state.counters["paste_ms"] = paste_ms;
            state.counters["undo_ms"] = undo_ms;
            state.counters["redo_ms"] = redo_ms;
        }
    }
}

} // namespace

BENCHMARK(BM_FloorRatios)->Arg(20000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
