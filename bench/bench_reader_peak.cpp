// The peak resident size of one read of a library whose 500 MiB XML is nearly all white space,
// against the size of the XML and the tree the read leaves. Shapes: the blank run as the body's
// text, between the elements, and after the root; each as a folder library and as an archive. The
// peak is measured in a child process, the tree in the benchmark's own.
#include "library/library_reader.h"
#include "peak_memory.h"
#include "support/zip_fixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <malloc.h>

namespace {

using namespace kolmo;

constexpr qint64 XML_BYTES = qint64(500) << 20;

qint64 heap_in_use() {
    const struct mallinfo2 mi = mallinfo2();
    return qint64(mi.uordblks + mi.hblkhd);
}

// The document written by blocks, never held whole: 10,000 elements, the blank run where the
// shape puts it, the whole file XML_BYTES long.
QString blank_xml(const QTemporaryDir& dir, int shape) {
    const QString path = dir.filePath(QStringLiteral("blank_%1.xml").arg(shape));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("could not write the library");
    QByteArray items;
    for (int i = 0; i < 10000; ++i)
        items += QByteArrayLiteral("<Item Caption=\"Элемент ") + QByteArray::number(i) + QByteArrayLiteral("\" Guid=\"g") +
                 QByteArray::number(i) + QByteArrayLiteral("\"><Properties><Property Name=\"Длина\" Value=\"1500\" Tag=\"L\"/></Properties></Item>");
    const QByteArray head = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Stg><Body>");
    const QByteArray tail = QByteArrayLiteral("</Body></Stg>");
    qint64 blank = XML_BYTES - head.size() - tail.size() - items.size();
    const QByteArray block(1 << 20, ' ');
    const auto write_blank = [&](qint64 n) {
        for (; n > 0; n -= block.size())
            f.write(block.constData(), std::min<qint64>(n, block.size()));
    };
    f.write(head);
    if (shape == 0) {
        write_blank(blank);
        f.write(items);
        f.write(tail);
    } else if (shape == 1) {
        // A blank run of its own after each element: every tail a different length.
        const qint64 each = blank / 10000;
        qint64 left = blank;
        qsizetype from = 0;
        for (int i = 0; i < 10000; ++i) {
            const qsizetype end = items.indexOf("</Item>", from) + 7;
            f.write(items.constData() + from, end - from);
            from = end;
            const qint64 n = i == 9999 ? left : each - i % 7;
            write_blank(n);
            left -= n;
        }
        f.write(tail);
    } else {
        f.write(items);
        f.write(tail);
        write_blank(blank);
    }
    return path;
}

// The document alone in an archive, written before the measure starts.
QString blank_library(const QTemporaryDir& dir, int shape, bool archive) {
    const QString xml = blank_xml(dir, shape);
    if (!archive)
        return xml;
    const QString libx = dir.filePath(QStringLiteral("blank_%1.libx").arg(shape));
    {
        QFile f(xml);
        if (!f.open(QIODevice::ReadOnly) || !test::write_zip(libx, {test::ascii_entry("Lib.xml", f.readAll())}))
            qFatal("could not write the archive");
    }
    QFile::remove(xml);
    return libx;
}

void BM_ReadBlankLibrary(benchmark::State& state) {
    static QTemporaryDir dir;
    const QString path = blank_library(dir, int(state.range(0)), state.range(1) != 0);
    const auto read_once = [&] {
        if (!_extract_body_with_meta(path))
            qFatal("the library did not read");
    };
    double peak = 0;
    qint64 tree = 0;
    for (auto _ : state) {
        peak = bench::peak_mb(read_once);
        state.PauseTiming();
        const qint64 before = heap_in_use();
        auto read = _extract_body_with_meta(path);
        tree = heap_in_use() - before;
        read = std::unexpected(QString());
        state.ResumeTiming();
    }
    QFile::remove(path);
    const double mb = 1 << 20, xml = double(XML_BYTES) / mb;
    state.counters["xml_MB"] = xml;
    state.counters["tree_MB"] = double(tree) / mb;
    state.counters["peak_MB"] = peak;
    state.counters["peak_x_xml"] = peak / xml;
    state.counters["peak_less_tree_x_xml"] = (peak - double(tree) / mb) / xml;
}
BENCHMARK(BM_ReadBlankLibrary)->ArgsProduct({{0, 1, 2}, {0, 1}})->ArgNames({"shape", "archive"})->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
