// The grouped report over 20,000 elements with 30 parameters each and 5,000 group-by pairs: a
// search keystroke rebuilding the available list, "Добавить всё" on 2,000 listed pairs, a report
// over three pairs (build, preview and summary), and the export of 20,000 rows × 8 columns with
// the progress dialog processing events once per row.
#include "dialogs/grouped_report/grouped_params_report_dialog.h"
#include "dialogs/xlsx_save_boxes.h"
#include "support/item_builder.h"
#include "support/widgets/stub_editor_services.h"
#include "support/workspace_fixture.h"
#include "tables/group_report_workbook.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace kolmo;

constexpr int ELEMENTS = 20000;
constexpr int PARAMETERS = 30;
constexpr int PAIRS = 5000;
constexpr int LISTED = 2000;   // pairs the add-all search leaves

// Parameter p of 5,000: named "A…" for the first 2,000 so one search lists exactly those; the tag
// of p is shared with p + 2,500. Three more parameters hold few values to group by.
test::StubEditorServices& editor() {
    static test::StubEditorServices* s = [] {
        auto* e = new test::StubEditorServices;
        xml::ElementPtr body = xml::Element::create("Body");
        body->set("Caption", "bench");
        xml::ElementPtr items = body->sub("Items");
        for (int i = 0; i < ELEMENTS; ++i) {
            QList<test::PropFields> props;
            for (int j = 0; j < PARAMETERS - 3; ++j) {
                const int p = (i * 31 + j * 167) % PAIRS;
                props.append({QStringLiteral("Группа %1|Параметр %2%3").arg(p % 12).arg(p < LISTED ? QStringLiteral("A") : QStringLiteral("B")).arg(p),
                              QString::number((i + j) % 50), QStringLiteral("T%1").arg(p % 2500)});
            }
            props.append({QStringLiteral("Тип|Материал"), QStringLiteral("М%1").arg(i % 10), QStringLiteral("MAT")});
            props.append({QStringLiteral("Тип|Класс"), QStringLiteral("К%1").arg(i % 7), {}});
            props.append({QStringLiteral("Тип|Серия"), QStringLiteral("С%1").arg(i % 13), QStringLiteral("SER")});
            xml::ElementPtr item = test::make_item(QStringLiteral("guid-%1").arg(i), QStringLiteral("Элемент %1").arg(i), props);
            item->set("Content", "m.3ds");
            items->append(item);
        }
        test::adopt_named_libraries(e->ws, {{body, "bench.libx"}});
        return e;
    }();
    return *s;
}

void BM_SearchKeystroke(benchmark::State& state) {
    GroupedParamsReportDialog dialog(&editor().parent, editor());
    bool flip = false;
    for (auto _ : state) {
        dialog.widgets().search_le->setText(flip ? QStringLiteral("параметр b1") : QStringLiteral("параметр"));
        flip = !flip;
    }
    state.counters["pairs"] = double(dialog.pairs().all_pairs().size());
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

void BM_AddAllListed(benchmark::State& state) {
    GroupedParamsReportDialog dialog(&editor().parent, editor());
    dialog.widgets().search_le->setText(QStringLiteral("параметр a"));
    for (auto _ : state) {
        state.PauseTiming();
        dialog._clear_selected();
        state.ResumeTiming();
        dialog.widgets().add_all_btn->click();
    }
    state.counters["added"] = double(dialog.widgets().selected_list->count());
}
BENCHMARK(BM_AddAllListed)->Unit(benchmark::kMillisecond);

void BM_BuildThreePairs(benchmark::State& state) {
    GroupedParamsReportDialog dialog(&editor().parent, editor());
    for (const ParamTagPair& p : {ParamTagPair{"Тип|Материал", "MAT"}, ParamTagPair{"Тип|Класс", ""}, ParamTagPair{"Тип|Серия", "SER"}})
        dialog._add_pair_to_selected(p);
    for (auto _ : state)
        dialog.widgets().build_btn->click();
    state.counters["rows"] = double(dialog.rows().size());
}
BENCHMARK(BM_BuildThreePairs)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportRows(benchmark::State& state) {
    QStringList headers{"Tag[[MAT]]", "Тип|Класс", "Группа", "Параметр", "Tag", "Значения", "GUIDs", "Пути"};
    QList<QStringList> rows;
    for (int i = 0; i < 20000; ++i)
        rows.append({QStringLiteral("М%1").arg(i % 10), QStringLiteral("0%1").arg(i % 7), QStringLiteral("Группа %1").arg(i % 12),
                     QStringLiteral("Параметр %1").arg(i), QStringLiteral("T%1").arg(i % 2500), QStringLiteral("%1 | %2").arg(i).arg(i + 1),
                     QStringLiteral("guid-%1;guid-%2").arg(i).arg(i + 1), QStringLiteral("bench.libx > Элемент %1").arg(i)});
    QTemporaryDir dir;
    QWidget parent;
    for (auto _ : state) {
        XlsxExportProgress progress(&parent, QStringLiteral("Строка %1/%2…"), std::nullopt);
        benchmark::DoNotOptimize(tables::write_group_report(dir.filePath("report.xlsx"), headers, rows, progress).rows);
        progress.close();
    }
}
BENCHMARK(BM_ExportRows)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
