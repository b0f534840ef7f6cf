// Every large-library step as a ratio to the floor: unzip + pugixml alone on the same library,
// timed in the same run, the rounds of each step interleaved with the floor's so that a busy
// machine slows both alike. Steps that run on several threads give both ratios: <step>_wall_x by
// the wall clock, <step>_cpu_x by the processor time of every thread of the process (the floor
// runs on one). Peaks are measured in a forked child, one step at a time.
//   read_x       _extract_body_with_meta / floor, processor time of the calling thread alone
//                (read_ms, floor_ms); read_wall_x, read_cpu_x also count the unpacking thread
//   index_wall_x, index_cpu_x   _build_indexes (on index_threads threads)
//   open_wall_x, open_cpu_x     read + index (the window's rows not included)
//   window_open_wall_x, window_open_cpu_x   the window's open of the library: read, tree rows and
//                indexes (window_open_ms), against the floor timed between its rounds
//   serialise_wall_x, serialise_cpu_x   our library XML writer / pugixml's own save of the same
//                document (ours runs on serialise_threads threads); also in ms (serialise_ms,
//                serialise_cpu_ms, pugixml_save_ms, pugixml_save_cpu_ms) and the page faults of a
//                round (serialise_faults, pugixml_save_faults)
//   save_wall_x, save_cpu_x   serialise, rewrite, validate, back up, replace / the same steps done
//                plainly: pugixml save, one deflate of the XML, the other entries copied raw, the
//                archive read back and parsed once, the old file copied aside, the new one renamed in
//   paste_*, undo_*, redo_*   the paste of a 30-parameter group into every element (one step,
//                re-indexed), its undo and its redo: _ms wall time, and both ratios; the fastest
//                of three pastes and of five undos and redos (bench_paste_growth times their growth)
//   cond_ms      the slowest of five set-operator conditions over the three tag modes
// Run with --benchmark_filter=/100000 for the growth figures (minutes on a busy machine).
#include "app/filter_condition.h"
#include "library/library_archive_rewrite.h"
#include "files/library_backups.h"
#include "library/library_reader.h"
#include "library/xml_element_pool.h"
#include "library/library_xml_bytes.h"
#include "library/xml_bytes.h"
#include "library/model_reference.h"
#include "library/zip_reader.h"
#include "library/zip_writer.h"
#include "main_window/xml_param_editor.h"
#include "params/condition_eval.h"
#include "params/param_index.h"
#include "floor_library.h"
#include "floor_read.h"
#include "paste_rounds.h"
#include "peak_memory.h"
#include "process_memory.h"
#include "thread_time.h"
#include "support/workspace_access.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <pugixml.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <utility>

namespace {

using namespace kolmo;

using bench::elements_of;
using bench::library_path;
using bench::work_dir;

using bench::heap_in_use;
using bench::peak_mb;
using bench::status_kb;
using bench::ms_of;
using bench::PasteRounds;

// Runs the steps round by round, keeps each one's fastest round (thread time).
std::vector<double> fastest(int rounds, const std::vector<std::function<void()>>& steps) {
    std::vector<double> best(steps.size(), 1e300);
    for (int r = 0; r < rounds; ++r)
        for (size_t i = 0; i < steps.size(); ++i)
            best[i] = std::min(best[i], ms_of(steps[i]));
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

using bench::keep_fastest;
using bench::timed;
using bench::Timed;

// Round by round in turn; each step's fastest wall and processor times, and the faults of its last round.
std::vector<Timed> fastest_timed(int rounds, const std::vector<std::function<void()>>& steps) {
    std::vector<Timed> best(steps.size());
    for (int r = 0; r < rounds; ++r)
        for (size_t i = 0; i < steps.size(); ++i)
            keep_fastest(best[i], timed(steps[i]));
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
        double floor = 1e300, read_ms = 1e300;
        Timed floor_times, read_times, index_times;
        for (int round = 0; round < 3; ++round) {
            keep_fastest(floor_times, timed([&] { floor = std::min(floor, ms_of([&] { floor_read(path); })); }));
            keep_fastest(read_times, timed([&] {
                read_ms = std::min(read_ms, ms_of([&] { benchmark::DoNotOptimize(_extract_body_with_meta(path)); }));
            }));
            keep_fastest(index_times, timed([&] {
                ParamIndex index;
                index._build_indexes(items, [] {});
                benchmark::DoNotOptimize(index.all_guids.size());
            }));
        }
        const auto wall_x = [&](double ms) { return ms / floor_times.wall_ms; };
        const auto cpu_x = [&](double ms) { return ms / floor_times.cpu_ms; };
        state.counters["floor_ms"] = floor;
        state.counters["floor_wall_ms"] = floor_times.wall_ms;
        state.counters["read_x"] = read_ms / floor;
        state.counters["read_ms"] = read_ms;
        state.counters["read_wall_x"] = wall_x(read_times.wall_ms);
        state.counters["read_cpu_x"] = cpu_x(read_times.cpu_ms);
        state.counters["index_wall_x"] = wall_x(index_times.wall_ms);
        state.counters["index_cpu_x"] = cpu_x(index_times.cpu_ms);
        state.counters["index_ms"] = index_times.wall_ms;
        state.counters["index_threads"] = ParamIndex::build_ranges(items.size());
        state.counters["open_wall_x"] = wall_x(read_times.wall_ms + index_times.wall_ms);
        state.counters["open_cpu_x"] = cpu_x(read_times.cpu_ms + index_times.cpu_ms);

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
        state.counters["serialise_wall_x"] = f.ours.wall_ms / f.pugixml.wall_ms;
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
        LibrarySaveState window{sources, pending, new_ids};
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
        state.counters["save_cpu_x"] = v[1].cpu_ms / v[0].cpu_ms;
        state.counters["save_wall_x"] = v[1].wall_ms / v[0].wall_ms;
        state.counters["save_ms"] = v[1].cpu_ms;

        // The group pasted into every element, its undo and its redo: each the fastest of several
        // rounds (one alone varied by a third between runs at 100,000).
        {
            PasteRounds rounds(items);
            Timed paste, undo, redo;
            for (int round = 0; round < 3; ++round) {
                const std::optional<Timed> t = rounds.paste();
                if (!t) {
                    state.SkipWithError("nothing recorded");
                    return;
                }
                keep_fastest(paste, *t);
            }
            for (int round = 0; round < 5; ++round) {
                keep_fastest(undo, rounds.undo());
                keep_fastest(redo, rounds.redo());
            }
            for (const auto& [name, t] : {std::pair{"paste", paste}, std::pair{"undo", undo}, std::pair{"redo", redo}}) {
                state.counters[std::string(name) + "_ms"] = t.wall_ms;
                state.counters[std::string(name) + "_wall_x"] = wall_x(t.wall_ms);
                state.counters[std::string(name) + "_cpu_x"] = cpu_x(t.cpu_ms);
            }
        }

        // The window's open of the same library (read, tree rows, indexes), rounds in turn with
        // the floor's; what the window frees on its release thread is waited for between them.
        {
            XMLParamEditor window;
            Timed open, open_floor;
            for (int round = 0; round < 3; ++round) {
                keep_fastest(open_floor, timed([&] { floor_read(path); }));
                keep_fastest(open, timed([&] { window._load_xml_path(path); }));
                test::access(window.workspace()).wait_for_releases();
            }
            state.counters["window_open_ms"] = open.wall_ms;
            state.counters["window_open_wall_x"] = open.wall_ms / open_floor.wall_ms;
            state.counters["window_open_cpu_x"] = open.cpu_ms / open_floor.cpu_ms;
        }
    }
}

} // namespace

BENCHMARK(BM_FloorRatios)->Arg(20000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

