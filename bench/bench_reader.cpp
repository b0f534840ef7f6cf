// Reading a large library: unzip + parse + tree against unzip + pugixml alone on the same bytes,
// the memory the tree holds, and entry-name repair over many entries.
#include "library/code_pages.h"
#include "library/entry_name_repair.h"
#include "library/library_reader.h"
#include "library/xml_element_pool.h"
#include "library/zip_reader.h"
#include "support/synthetic_library.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <pugixml.hpp>

namespace {

using namespace kolmo;

// One library per size, written once per process.
const QString& library_path(int elements, int parameters) {
    static QTemporaryDir dir;
    static QHash<QPair<int, int>, QString> paths;
    auto it = paths.find({elements, parameters});
    if (it == paths.end()) {
        test::SyntheticLibraryOptions o;
        o.elements = elements;
        o.parameters = parameters;
        o.folders = 20;
        o.krvt_types = 40;
        // Past 65,535 entries an archive needs ZIP64, which the fixture writer does not write.
        o.model_bytes = elements > 60000 ? 0 : 32;
        const QString p = dir.filePath(QStringLiteral("lib_%1_%2.libx").arg(elements).arg(parameters));
        if (!test::write_synthetic_libx(p, o))
            qFatal("could not write the synthetic library");
        it = paths.insert({elements, parameters}, p);
    }
    return *it;
}

// Heap bytes in use (glibc), less the element pool's free slots; what a read leaves allocated is
// the memory its tree holds.
qint64 heap_in_use() {
#ifdef __GLIBC__
    const struct mallinfo2 mi = mallinfo2();
    return qint64(mi.uordblks + mi.hblkhd) - qint64(xml::free_element_slot_bytes());
#else
    return 0;
#endif
}

void BM_ReadLibrary(benchmark::State& state) {
    const QString& path = library_path(int(state.range(0)), int(state.range(1)));
    qint64 tree_bytes = 0;
    for (auto _ : state) {
        const qint64 before = heap_in_use();
        auto read = _extract_body_with_meta(path);
        if (!read)
            state.SkipWithError(qPrintable(read.error()));
        benchmark::DoNotOptimize(read);
        state.PauseTiming();   // freeing the tree is not part of reading it
        tree_bytes = std::max(tree_bytes, heap_in_use() - before);
        read = std::unexpected(QString());
        state.ResumeTiming();
    }
    state.counters["tree_MB"] = double(tree_bytes) / (1 << 20);
}

void BM_UnzipAndPugixmlAlone(benchmark::State& state) {
    const QString& path = library_path(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        auto zr = zip::ZipReader::open(path);
        auto bytes = (*zr)->read((*zr)->index_of(QStringLiteral("Library.xml")));
        pugi::xml_document doc;
        auto res = doc.load_buffer(bytes->constData(), size_t(bytes->size()),
                                   pugi::parse_default | pugi::parse_ws_pcdata, pugi::encoding_utf8);
        benchmark::DoNotOptimize(res);
    }
}

void BM_NameRepair(benchmark::State& state) {
    const int n = int(state.range(0));
    QStringList stored;
    stored.reserve(n);
    for (int i = 0; i < n; ++i) {
        const QString name = QStringLiteral("Content/Шкаф_%1.3ds").arg(i);
        const QString caps = QStringLiteral("Content/ПОЛКА_%1.3DS").arg(i);
        QByteArray raw;
        switch (i % 3) {
        case 0: raw = *encode_code_page(CodePage::Cp866, name); break;
        case 1: raw = *encode_code_page(CodePage::Cp1251, caps); break;
        default: raw = "Content/model_" + QByteArray::number(i) + ".3ds"; break;
        }
        stored.append(*decode_code_page(CodePage::Cp437, raw));
    }
    for (auto _ : state) {
        FilenameCorrections corrections;
        for (const QString& s : stored)
            benchmark::DoNotOptimize(repaired_entry_name(s, false, corrections));
        benchmark::DoNotOptimize(corrections);
    }
}

} // namespace

// 100,000 elements for the growth figure: --benchmark_filter=/100000.
BENCHMARK(BM_ReadLibrary)->Args({1000, 30})->Args({20000, 30})->Args({100000, 30})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UnzipAndPugixmlAlone)->Args({1000, 30})->Args({20000, 30})->Args({100000, 30})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_NameRepair)->Arg(40000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
