// The element import at scale: the file plan of 5,000 ticked rows against a library archive of
// 20,000 model entries, and 5,000 new elements put into the real window's library of 20,000
// elements (insertion, the stubs queued, one tree rebuild, one index rebuild), offscreen. Then
// 20,000 rows, each naming a model the archive lacks, into a library of 20,000 just opened, and
// the open of that library after such an import was discarded, beside an open with nothing to
// discard, and what that open spends on the discarded import's staged files.
#include "main_window/xml_param_editor.h"
#include "support/stdout_capture.h"
#include "support/widgets/message_box_answers.h"
#include "support/workspace_access.h"
#include "tables/import_file_plan.h"
#include "ui_bench_window.h"

#include <QFile>
#include <QMessageBox>

#include <benchmark/benchmark.h>

namespace {

using namespace kolmo;
using namespace kolmo::tables;

constexpr int LIBRARY = 20000;
constexpr int ROWS = 5000;

test::SyntheticLibraryOptions library_options() {
    test::SyntheticLibraryOptions o;
    o.elements = LIBRARY;
    o.parameters = 30;
    o.folders = 20;
    o.model_bytes = 16;
    return o;
}

// Half the rows name a model the archive already holds, so they are numbered on.
QList<ImportedElementData> rows(int round) {
    QList<ImportedElementData> out;
    for (int r = 0; r < ROWS; ++r) {
        ImportedElementData rec;
        rec.name = QStringLiteral("Импорт %1-%2").arg(round).arg(r);
        rec.guid = QStringLiteral("%1-%2-4000-8000-000000000000").arg(round, 8, 16, QLatin1Char('0')).arg(r, 4, 16, QLatin1Char('0'));
        rec.model = r % 2 ? test::synthetic_model_name(r) : QString();
        rec.lib_path = QStringLiteral("Импорт %1/Группа %2").arg(round).arg(r % 50);
        rec.custom_params = {{QStringLiteral("Г"), {{QStringLiteral("П"), QStringLiteral("T"), QString::number(r)}}}};
        rec.checked = true;
        out << rec;
    }
    return out;
}

void BM_FilePlan(benchmark::State& state) {
    XMLParamEditor& win = shown_window_with_library(QStringLiteral("import_plan.libx"), library_options());
    const SourceMeta& meta = *win.workspace().sources().first();
    for (auto _ : state) {
        QList<ImportedElementData> records = rows(0);
        test::StdoutCapture quiet;
        const QSet<QString> existing = existing_content_names(meta, win.workspace().pending_libx_files());
        const ImportFilePlan plan = plan_import(records, QStringLiteral("skip"), existing);
        quiet.finish();
        benchmark::DoNotOptimize(plan);
    }
}
BENCHMARK(BM_FilePlan)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ImportIntoWindow(benchmark::State& state) {
    XMLParamEditor& win = shown_window_with_library(QStringLiteral("import_plan.libx"), library_options());
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QList<ImportedElementData> records = rows(++round);
        const QSet<QString> existing =
            existing_content_names(*win.workspace().sources().first(), win.workspace().pending_libx_files());
        test::StdoutCapture quiet;
        const ImportFilePlan plan = plan_import(records, QStringLiteral("skip"), existing);
        QList<ImportedElementData> chosen;
        for (qsizetype i : plan.records)
            chosen << records[i];
        state.ResumeTiming();
        test::answer_boxes([&] {
            win._import_new_elements(chosen, win.workspace().sources().first()->body, plan.files_to_copy,
                                     win.workspace().sources().first());
        });
        state.PauseTiming();
        quiet.finish();
        for (const PendingArchiveFile& f : win.workspace().pending_libx_files())
            if (f.local_path.endsWith(QStringLiteral(".3ds")) && f.local_path.contains(QStringLiteral("kolmo_import_stub_")))
                QFile::remove(f.local_path);
        test::access(win.workspace()).drop_pending_files_of(win.workspace().sources().first()->path);
        state.ResumeTiming();
    }
    state.counters["elements"] = double(win.workspace().all_items().size());
}
BENCHMARK(BM_ImportIntoWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

constexpr int LARGE_ROWS = 20000;

// The records the dialog's OK hands over: every row with a placeholder for its model. Each round
// lets go of them before its timing resumes.
struct PlannedImport {
    QList<ImportedElementData> records;
    QList<FileToCopy> files_to_copy;
};

PlannedImport planned_missing_models(XMLParamEditor& win, int round) {
    QList<ImportedElementData> records;
    for (int r = 0; r < LARGE_ROWS; ++r) {
        ImportedElementData rec;
        rec.name = QStringLiteral("Новый %1-%2").arg(round).arg(r);
        rec.guid = QStringLiteral("%1-%2-4000-8000-000000000000").arg(round + 100, 8, 16, QLatin1Char('0')).arg(r, 4, 16, QLatin1Char('0'));
        rec.model = QStringLiteral("Новая модель %1.3ds").arg(r);
        rec.lib_path = QStringLiteral("Новые/Группа %1").arg(r % 50);
        rec.custom_params = {{QStringLiteral("Г"), {{QStringLiteral("П"), QStringLiteral("T"), QString::number(r)}}}};
        rec.checked = true;
        records << rec;
    }
    const SourceMeta& meta = *win.workspace().sources().first();
    test::StdoutCapture quiet;
    const ImportFilePlan plan =
        plan_import(records, QStringLiteral("skip"), existing_content_names(meta, win.workspace().pending_libx_files()));
    quiet.finish();
    PlannedImport out;
    for (qsizetype i : plan.records)
        out.records << records[i];
    out.files_to_copy = plan.files_to_copy;
    return out;
}

void import_planned(XMLParamEditor& win, const PlannedImport& planned) {
    const SourceMetaPtr meta = win.workspace().sources().first();
    test::answer_boxes([&] { win._import_new_elements(planned.records, meta->body, planned.files_to_copy, meta); });
}

// Placeholders an editor left in the system temporary folder for good, which no open removes.
void remove_loose_placeholders(XMLParamEditor& win) {
    for (const PendingArchiveFile& f : win.workspace().pending_libx_files())
        if (f.local_path.contains(QStringLiteral("kolmo_import_stub_")))
            QFile::remove(f.local_path);
}

// "Загрузить библиотеку…" again, any changes discarded.
void reopen_discarding(XMLParamEditor& win, const QString& path) {
    test::answer_boxes([&] { win._load_xml_path(path); }, [](const test::SeenBox&) { return QMessageBox::Discard; });
}

void BM_ImportMissingModels20000(benchmark::State& state) {
    XMLParamEditor& win = shown_window_with_library(QStringLiteral("import_large.libx"), library_options());
    const QString path = win.workspace().sources().first()->path;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            const PlannedImport planned = planned_missing_models(win, ++round);
            test::StdoutCapture quiet;
            state.ResumeTiming();
            import_planned(win, planned);
            state.PauseTiming();
        }
        if (win.workspace().pending_libx_files().size() != LARGE_ROWS)
            state.SkipWithError("placeholders lost");
        remove_loose_placeholders(win);
        reopen_discarding(win, path);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportMissingModels20000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The open after a discarded import, beside BM_OpenUnchanged: the difference is what letting go
// of the staged placeholders costs the open.
void BM_OpenAfterDiscardedImport(benchmark::State& state) {
    XMLParamEditor& win = shown_window_with_library(QStringLiteral("import_discarded.libx"), library_options());
    const QString path = win.workspace().sources().first()->path;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            const PlannedImport planned = planned_missing_models(win, ++round);
            test::StdoutCapture quiet;
            import_planned(win, planned);
        }
        remove_loose_placeholders(win);
        state.ResumeTiming();
        reopen_discarding(win, path);
    }
}
BENCHMARK(BM_OpenAfterDiscardedImport)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OpenUnchanged(benchmark::State& state) {
    XMLParamEditor& win = shown_window_with_library(QStringLiteral("import_unchanged.libx"), library_options());
    const QString path = win.workspace().sources().first()->path;
    for (auto _ : state)
        reopen_discarding(win, path);
}
BENCHMARK(BM_OpenUnchanged)->Unit(benchmark::kMillisecond)->Iterations(5);

// What such an open spends on the discarded import's staged files alone: its pending files
// dropped and their staged placeholders removed.
void BM_ReleaseDiscardedImport(benchmark::State& state) {
    XMLParamEditor& win = shown_window_with_library(QStringLiteral("import_released.libx"), library_options());
    const QString path = win.workspace().sources().first()->path;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        reopen_discarding(win, path);
        {
            const PlannedImport planned = planned_missing_models(win, ++round);
            test::StdoutCapture quiet;
            import_planned(win, planned);
        }
        remove_loose_placeholders(win);
        state.ResumeTiming();
        test::access(win.workspace()).drop_pending_files_of(path);
    }
}
BENCHMARK(BM_ReleaseDiscardedImport)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
