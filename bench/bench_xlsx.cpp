// The XLSX exchange over a large selection: the template export of 20,000 elements × 30 keys, the
// change log of 100,000 records, both readings of that template, and the whole import of it back
// into the 20,000 elements (read, analyse, plan, apply, one re-index pass over the touched ones)
// with every value edited. Peak memory is the process's high-water mark after each run. Then both
// readings of large numeric sheets (10^5, 10^6 and 8*10^6 cells, eight a row, and 10^6 rows of one
// cell): time, and the most memory one reading adds, measured in a child process; and of 10^6
// date-times as fifteen to seventeen digits store them. Then the shapes
// that once built whole trees or tables: 8*10^6 distinct shared strings (read, through each
// import's table, and, for comparison, only inflating and parsing its two parts), one row of 250 MiB
// of empty cells, the same row and 4.4*10^7 empty rows behind a comment, 10^6 cells behind a
// comment, and a header cell in column XFD over 20,000 rows through the import's table; "refused"
// is 1 when the reading ends in its Russian message.
#include "peak_memory.h"
#include "app/error.h"
#include "library/source_meta.h"
#include "library/zip_reader.h"
#include "support/xlsx_fixture.h"
#include "workspace/library_workspace.h"
#include "params/param_index.h"
#include "tables/change_log_workbook.h"
#include "tables/import_rows.h"
#include "tables/param_import.h"
#include "tables/param_template.h"
#include "tables/xlsx_reader.h"
#include "tables/xlsx_writer.h"

#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <sys/resource.h>

#include <cstdio>
#include <functional>
#include <optional>

namespace {

using namespace kolmo;
using namespace kolmo::tables;

// Counts the steps a pass reports, as a dialog would take them; never cancels.
class CountingProgress final : public ProgressSink {
public:
    qsizetype events = 0;
    void step(qsizetype, qsizetype, const QString&) override { ++events; }
    bool cancelled() override { return false; }
};

constexpr int ELEMENTS = 20000;
constexpr int KEYS = 30;

// Elements with model files and KEYS parameters each; every tenth one lacks the last key.
QList<xml::ElementPtr> selection() {
    QList<xml::ElementPtr> items;
    for (int i = 0; i < ELEMENTS; ++i) {
        auto item = xml::Element::create(QStringLiteral("Item"));
        item->set(QStringLiteral("Guid"), QStringLiteral("{%1-guid}").arg(i, 8, 10, QLatin1Char('0')));
        item->set(QStringLiteral("Caption"), QStringLiteral("Элемент %1").arg(i));
        item->set(QStringLiteral("ModelFileName"), QStringLiteral("m%1.3ds").arg(i));
        auto props = item->sub(QStringLiteral("Properties"));
        for (int p = 0; p < KEYS - (i % 10 == 0 ? 1 : 0); ++p) {
            auto prop = props->sub(QStringLiteral("Property"));
            prop->set(QStringLiteral("Name"), QStringLiteral("Габариты %1|Размер %2").arg(p % 4).arg(p));
            prop->set(QStringLiteral("Value"), QString::number(i * 31 + p));
            if (p % 3)
                prop->set(QStringLiteral("Tag"), QStringLiteral("D%1 info float|мм|false").arg(p));
        }
        items << item;
    }
    return items;
}

void report_peak(benchmark::State& state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
}

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

const QString& template_path() {
    static const QString path = [] {
        const QString p = folder().filePath(QStringLiteral("template.xlsx"));
        ExportProgress quiet;
        write_param_template(p, selection(), quiet);
        return p;
    }();
    return path;
}

void BM_TemplateExport(benchmark::State& state) {
    const QList<xml::ElementPtr> items = selection();
    const QString path = folder().filePath(QStringLiteral("export.xlsx"));
    ExportProgress quiet;
    for (auto _ : state)
        benchmark::DoNotOptimize(write_param_template(path, items, quiet));
    report_peak(state);
}

void BM_ChangeLog(benchmark::State& state) {
    QList<ChangeRecord> records;
    for (int i = 0; i < 100000; ++i)
        records << ChangeRecord{QStringLiteral("{%1}").arg(i), QStringLiteral("Элемент %1").arg(i / 5), QStringLiteral("Габариты|Размер[[D]]"),
                                QStringLiteral("update-ok"), QString::number(i), QString::number(i + 1)};
    const QString path = folder().filePath(QStringLiteral("log.xlsx"));
    for (auto _ : state)
        write_change_log(path, records);
    report_peak(state);
}

void BM_ReadWhole(benchmark::State& state) {
    const QString& path = template_path();
    for (auto _ : state)
        benchmark::DoNotOptimize(read_xlsx_sheet_texts(path, QStringLiteral("шаблон")));
    report_peak(state);
}

void BM_ReadOnlyPass(benchmark::State& state) {
    const QString& path = template_path();
    for (auto _ : state)
        benchmark::DoNotOptimize(read_xlsx_active_sheet_texts(path));
    report_peak(state);
}

// Every value edited in a copy of the template, then imported into fresh elements.
void BM_WholeImport(benchmark::State& state) {
    QList<QStringList> edited = read_xlsx_sheet_texts(template_path(), QStringLiteral("шаблон")).to_rows();
    for (qsizetype r = 1; r < edited.size(); ++r)
        for (qsizetype c = 2; c < edited[r].size(); ++c)
            if (edited[r][c] != QLatin1String("[[None]]"))
                edited[r][c] += QLatin1Char('0');
    const QString path = folder().filePath(QStringLiteral("edited.xlsx"));
    {
        XlsxSheetWriter w(path, QStringLiteral("шаблон"));
        for (const QStringList& r : edited)
            w.write_row(r);
        w.save();
    }
    LibraryWorkspace window;
    qsizetype ops = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QList<xml::ElementPtr> items = selection();
        QHash<QString, xml::ElementPtr> by_guid;
        for (const auto& item : items)
            by_guid.insert(item->get(u"Guid"), item);
        ParamIndex index;
        index._build_indexes(items, [] {});
        const GuidLookup& lookup = by_guid;
        state.ResumeTiming();

        CountingProgress progress;
        const ImportTable table = prepare_import_table(read_xlsx_sheet_texts(path, QStringLiteral("шаблон")), &progress);
        const HeaderAnalysis analysis = analyse_headers(table, lookup);
        const ImportPlan plan = plan_import(table, analysis, false, lookup, &progress);
        const ImportApplied applied = apply_import(plan, &progress, window);
        index._reindex_elements(applied.touched_elements);
        ops = plan.ops.size();
        benchmark::DoNotOptimize(progress.events);
    }
    state.counters["operations"] = double(ops);
    report_peak(state);
}

// The same import of the same edited sheet as the window runs it: the elements loaded as a
// library, the plan applied through the workspace, which looks its elements up in the document
// first and then re-indexes the touched ones.
void BM_WholeImportThroughWorkspace(benchmark::State& state) {
    const QString path = folder().filePath(QStringLiteral("edited.xlsx"));
    if (!QFileInfo::exists(path)) {
        state.SkipWithError("BM_WholeImport writes the edited sheet first");
        return;
    }
    qsizetype ops = 0;
    std::optional<LibraryWorkspace> window;
    for (auto _ : state) {
        state.PauseTiming();
        window.reset();
        window.emplace();
        auto meta = std::make_shared<SourceMeta>();
        meta->path = folder().filePath(QStringLiteral("lib.xml"));
        meta->body = xml::Element::create(QStringLiteral("Body"));
        const xml::ElementPtr container = meta->body->sub(QStringLiteral("Items"));
        for (const auto& item : selection())
            container->append(item);
        window->replace_libraries({{meta}, false, meta->path}, QStringLiteral("Загружена библиотека"));
        state.ResumeTiming();

        CountingProgress progress;
        const GuidLookup& lookup = window->guid_to_element();
        const ImportTable table = prepare_import_table(read_xlsx_sheet_texts(path, QStringLiteral("шаблон")), &progress);
        const HeaderAnalysis analysis = analyse_headers(table, lookup);
        const ImportPlan plan = plan_import(table, analysis, false, lookup, &progress);
        const ImportApplied applied = window->apply_parameter_import(plan, &progress);
        ops = plan.ops.size();
        benchmark::DoNotOptimize(applied.touched_elements.size());
    }
    window.reset();   // after the loop: untimed
    state.counters["operations"] = double(ops);
    report_peak(state);
}

// A sheet of `cells` numeric cells, `per_row` a row, with its used range recorded; made once.
const QString& numeric_sheet(qsizetype cells, int per_row) {
    static QHash<QPair<qsizetype, int>, QString> made;
    QString& path = made[{cells, per_row}];
    if (path.isEmpty()) {
        const qsizetype rows = cells / per_row;
        QByteArray data;
        data.reserve(rows * (per_row * 20 + 16));
        for (qsizetype r = 1; r <= rows; ++r) {
            const QByteArray n = QByteArray::number(r);
            data += "<row r=\"" + n + "\">";
            for (int c = 0; c < per_row; ++c) {
                data += "<c><v>";   // cells follow on without references, which keeps the part within its bound
                data += c % 2 ? QByteArray::number(r * 7 + c) : QByteArray::number(double(r) + 0.25 * c, 'g', 12);
                data += "</v></c>";
            }
            data += "</row>";
        }
        test::XlsxFixture f;
        f.sheets = {{QStringLiteral("шаблон"), data, "A1:" + QByteArray(1, char('A' + per_row - 1)) + QByteArray::number(rows)}};
        path = folder().filePath(QStringLiteral("numeric_%1x%2.xlsx").arg(rows).arg(per_row));
        test::write_xlsx_fixture(path, f);
    }
    return path;
}

void large_sheet(benchmark::State& state, bool whole) {
    const qsizetype cells = state.range(0);
    const QString& path = numeric_sheet(cells, int(state.range(1)));
    const auto read = [&] {
        const auto rows = whole ? read_xlsx_sheet_texts(path, QStringLiteral("шаблон")) : read_xlsx_active_sheet_texts(path);
        benchmark::DoNotOptimize(rows.size());
    };
    for (auto _ : state)
        read();
    const double peak = bench::peak_mb(read);
    state.counters["peak_MB"] = peak;
    state.counters["bytes_per_cell"] = peak * 1024 * 1024 / double(cells);
    state.counters["file_MB"] = double(QFileInfo(path).size()) / (1024 * 1024);
}

void BM_LargeSheetWhole(benchmark::State& state) { large_sheet(state, true); }
void BM_LargeSheetReadOnly(benchmark::State& state) { large_sheet(state, false); }

void large_sheet_args(benchmark::internal::Benchmark* b) {
    b->Args({100'000, 8})->Args({1'000'000, 8})->Args({8'000'000, 8})->Args({1'000'000, 1});
}

// 10^6 date-times of 2024 in a date-time format, eight a row, as the writers of workbooks store
// their serials: fifteen digits, "%.16G" and "%.17G" in turn, every other one with microseconds.
const QString& date_time_sheet() {
    static QString path;
    if (path.isEmpty()) {
        constexpr int ROWS = 125'000, PER_ROW = 8;
        QByteArray data;
        data.reserve(qsizetype(ROWS) * (PER_ROW * 40 + 16));
        const char* const formats[] = {"%.15G", "%.16G", "%.17G"};
        for (int r = 1; r <= ROWS; ++r) {
            data += "<row r=\"" + QByteArray::number(r) + "\">";
            for (int c = 0; c < PER_ROW; ++c) {
                const int i = r * PER_ROW + c, second = i % 86400, micro = c % 2 ? i * 7919 % 1'000'000 : 0;
                char digits[40];
                std::snprintf(digits, sizeof digits, formats[i % 3], 45292 + i / 86400 + (second + micro / 1e6) / 86400);
                data += "<c s=\"1\"><v>" + QByteArray(digits) + "</v></c>";
            }
            data += "</row>";
        }
        test::XlsxFixture f;
        f.sheets = {{QStringLiteral("шаблон"), data, "A1:H" + QByteArray::number(ROWS)}};
        f.num_fmts_xml = "<numFmt numFmtId=\"164\" formatCode=\"yyyy\\-mm\\-dd hh:mm:ss\"/>";
        f.xf_num_fmt_ids = {0, 164};
        path = folder().filePath(QStringLiteral("date_times.xlsx"));
        test::write_xlsx_fixture(path, f);
    }
    return path;
}

void date_time_sheet_read(benchmark::State& state, bool whole) {
    const QString& path = date_time_sheet();
    for (auto _ : state) {
        const auto rows = whole ? read_xlsx_sheet_texts(path, QStringLiteral("шаблон")) : read_xlsx_active_sheet_texts(path);
        benchmark::DoNotOptimize(rows.size());
    }
}

void BM_DateTimeSheetWhole(benchmark::State& state) { date_time_sheet_read(state, true); }
void BM_DateTimeSheetReadOnly(benchmark::State& state) { date_time_sheet_read(state, false); }

// A workbook of one sheet titled "шаблон" made once from its rows' XML and its string table's.
const QString& made_workbook(const QString& name, const std::function<QByteArray()>& data, const std::function<QByteArray()>& strings = {}) {
    static QHash<QString, QString> made;
    QString& path = made[name];
    if (path.isEmpty()) {
        test::XlsxFixture f;
        f.sheets = {{QStringLiteral("шаблон"), data()}};
        if (strings)
            f.shared_strings_xml = strings();
        path = folder().filePath(name + QStringLiteral(".xlsx"));
        test::write_xlsx_fixture(path, f);
    }
    return path;
}

const QString& distinct_strings_workbook() {
    constexpr int STRINGS = 8'000'000, PER_ROW = 8;
    return made_workbook(QStringLiteral("distinct_strings"), [] {
        QByteArray data;
        data.reserve(qsizetype(STRINGS) * 30);
        for (int r = 0; r < STRINGS / PER_ROW; ++r) {
            data += "<row r=\"" + QByteArray::number(r + 1) + "\">";
            for (int c = 0; c < PER_ROW; ++c)
                data += "<c t=\"s\"><v>" + QByteArray::number(r * PER_ROW + c) + "</v></c>";
            data += "</row>";
        }
        return data;
    }, [] {
        QByteArray sst;
        sst.reserve(qsizetype(STRINGS) * 26);
        for (int i = 0; i < STRINGS; ++i)
            sst += "<si><t>s" + QByteArray::number(i) + "</t></si>";
        return sst;
    });
}

// One reading of the sheet, time and peak; refused when it ends in an Error.
void read_shape(benchmark::State& state, const QString& path, const std::function<void()>& read) {
    bool refused = false;
    QString message;
    const auto step = [&] {
        try {
            read();
        } catch (const Error& e) {
            refused = true;
            message = e.message();
        }
    };
    for (auto _ : state)
        step();
    state.counters["peak_MB"] = bench::peak_mb(step);
    state.counters["refused"] = refused ? 1 : 0;
    state.counters["file_MB"] = double(QFileInfo(path).size()) / (1024 * 1024);
    if (refused)
        state.SetLabel(message.left(120).toStdString());
}

void read_sheet_shape(benchmark::State& state, const QString& path) {
    read_shape(state, path, [&] { benchmark::DoNotOptimize(read_xlsx_sheet_texts(path, QStringLiteral("шаблон")).size()); });
}

void BM_DistinctSharedStrings(benchmark::State& state) { read_sheet_shape(state, distinct_strings_workbook()); }

// The same workbook through each import up to its table: the parameter import's kept rows, and the
// element import's row processing over the read-only pass (its header names no element column, so
// no record is made and the figure is the table's alone).
void BM_DistinctSharedStringsParamImport(benchmark::State& state) {
    const QString& path = distinct_strings_workbook();
    read_shape(state, path, [&] {
        CountingProgress progress;
        benchmark::DoNotOptimize(prepare_import_table(read_xlsx_sheet_texts(path, QStringLiteral("шаблон")), &progress).rows.size());
    });
}

void BM_DistinctSharedStringsElementImport(benchmark::State& state) {
    const QString& path = distinct_strings_workbook();
    read_shape(state, path, [&] {
        ExistingElementIndex none;
        QList<ImportedElementData> records;
        process_import_rows(read_xlsx_active_sheet_texts(path), QString(), none, records);
        benchmark::DoNotOptimize(records.size());
    });
}

// What reading the same workbook cannot go below: its string table and sheet inflated and parsed.
void BM_DistinctSharedStringsInflateParse(benchmark::State& state) {
    const QString& path = distinct_strings_workbook();
    read_shape(state, path, [&] {
        const auto zip = zip::ZipReader::open(path);
        for (const char* part : {"xl/sharedStrings.xml", "xl/worksheets/sheet1.xml"}) {
            auto bytes = (*zip)->read((*zip)->index_of(QString::fromLatin1(part)), quint64(256) << 20);
            pugi::xml_document doc;
            benchmark::DoNotOptimize(doc.load_buffer_inplace(bytes->data(), size_t(bytes->size())).status);
        }
    });
}

// A row of empty cells filling the part; `comment` puts a comment before the rows.
QByteArray huge_row(bool comment) {
    const qsizetype cells = (qsizetype(250) << 20) / 4;
    return (comment ? QByteArray("<!-- a note -->") : QByteArray()) + "<row r=\"1\">" + QByteArray("<c/>").repeated(cells) + "</row>";
}

void BM_HugeRow(benchmark::State& state) {
    read_sheet_shape(state, made_workbook(QStringLiteral("huge_row"), [] { return huge_row(false); }));
}

void BM_HugeRowBehindComment(benchmark::State& state) {
    read_sheet_shape(state, made_workbook(QStringLiteral("huge_row_comment"), [] { return huge_row(true); }));
}

void BM_EmptyRowsBehindComment(benchmark::State& state) {
    read_sheet_shape(state, made_workbook(QStringLiteral("empty_rows_comment"), [] {
        return "<!-- a note -->" + QByteArray("<row/>").repeated(44'000'000);
    }));
}

void BM_MillionCellsBehindComment(benchmark::State& state) {
    read_sheet_shape(state, made_workbook(QStringLiteral("million_comment"), [] {
        QByteArray data = "<!-- a note -->";
        for (int r = 1; r <= 125'000; ++r) {
            data += "<row r=\"" + QByteArray::number(r) + "\">";
            for (int c = 0; c < 8; ++c)
                data += "<c><v>" + QByteArray::number(r * 8 + c) + "</v></c>";
            data += "</row>";
        }
        return data;
    }));
}

void BM_FarHeaderImportTable(benchmark::State& state) {
    const QString& path = made_workbook(QStringLiteral("far_header"), [] {
        QByteArray data = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>GUID</t></is></c>"
                          "<c r=\"XFD1\" t=\"inlineStr\"><is><t>Дальний</t></is></c></row>";
        for (int r = 2; r <= 20'001; ++r)
            data += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) + "\"><v>" + QByteArray::number(r) + "</v></c></row>";
        return data;
    });
    read_shape(state, path, [&] {
        CountingProgress progress;
        benchmark::DoNotOptimize(prepare_import_table(read_xlsx_sheet_texts(path, QStringLiteral("шаблон")), &progress).rows.size());
    });
}

} // namespace

BENCHMARK(BM_LargeSheetWhole)->Apply(large_sheet_args)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LargeSheetReadOnly)->Apply(large_sheet_args)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DateTimeSheetWhole)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DateTimeSheetReadOnly)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DistinctSharedStrings)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DistinctSharedStringsParamImport)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DistinctSharedStringsElementImport)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DistinctSharedStringsInflateParse)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_HugeRow)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_HugeRowBehindComment)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_EmptyRowsBehindComment)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MillionCellsBehindComment)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FarHeaderImportTable)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TemplateExport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ChangeLog)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadWhole)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadOnlyPass)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WholeImport)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WholeImportThroughWorkspace)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
