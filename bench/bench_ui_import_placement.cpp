// The import dialog's placement tree at scale: 20,000 records placed into a library of 20,000
// elements in 2,000 folders (sync, distribution, full rebuild), and one tick given to 5,000
// selected rows, offscreen.
#include "dialogs/element_import/import_elements_dialog.h"

#include <QComboBox>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <benchmark/benchmark.h>

namespace {

using namespace kolmo;
using namespace kolmo::tables;

// This counts both the imported records and the library's elements: each of the 2,000 folders gets
// RECORDS / FOLDERS = 10 elements. The division is integral, so a RECORDS that FOLDERS does not
// divide leaves the library short.
constexpr int RECORDS = 20000;
constexpr int FOLDERS = 2000;

SourceMetaPtr library() {
    auto meta = std::make_shared<SourceMeta>();
    meta->body = xml::Element::create(QStringLiteral("Body"));
    auto top = meta->body->sub(QStringLiteral("Items"));
    for (int f = 0; f < FOLDERS; ++f) {
        auto folder = top->sub(QStringLiteral("Item"));
        folder->set(QStringLiteral("Caption"), QStringLiteral("Папка %1").arg(f));
        auto items = folder->sub(QStringLiteral("Items"));
        for (int e = 0; e < RECORDS / FOLDERS; ++e) {
            auto item = items->sub(QStringLiteral("Item"));
            item->set(QStringLiteral("Caption"), QStringLiteral("Элемент %1-%2").arg(f).arg(e));
            item->set(QStringLiteral("Content"), QStringLiteral("m%1-%2.3ds").arg(f).arg(e));
        }
    }
    return meta;
}

// Odd rows ask for a two-level path whose first part differs from a library caption only in the
// case of its first letter: row 7 goes to "папка 7\Под 1" beside "Папка 7". Even rows share 50
// "Импорт" folders. Each tenth row is a duplicate and starts unticked, 2,000 in all.
QList<ImportedElementData> records() {
    QList<ImportedElementData> out;
    for (int r = 0; r < RECORDS; ++r) {
        ImportedElementData rec;
        rec.name = QStringLiteral("Новый %1").arg(r);
        rec.guid = QStringLiteral("guid-%1").arg(r);
        rec.status = QStringLiteral("Новый");
        rec.rel_path = r % 2 ? QStringLiteral("папка %1\\Под %2").arg(r % FOLDERS).arg(r % 3) : QStringLiteral("Импорт %1").arg(r % 100);
        rec.lib_path = rec.rel_path;
        rec.is_duplicate = r % 10 == 0;
        rec.checked = !rec.is_duplicate;
        out << rec;
    }
    return out;
}

// The member order matters: the dialog is constructed from meta, so meta has to come first. The
// records are put straight into the dialog's state, then distributed, and only then is the tree
// built.
struct Fixture {
    SourceMetaPtr meta = library();
    ImportElementsDialog dialog{nullptr, {meta}, {}};
    Fixture() {
        dialog.mutable_state()._parsed_elements = records();
        dialog._apply_distribution();
        dialog._update_structure_tree();
    }
};

// Built on the first call, which both benchmarks make before their timed loop. They share the one
// dialog, so the second finds it as the first left it.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_PlacementRefresh(benchmark::State& state) {
    Fixture& f = fixture();
    // QComboBox signals an index change only when the index differs, so the action flips between 1
    // and 0.
    int action = 0;
    for (auto _ : state) {
        // A change of the duplicate action: the whole refresh the dialog runs for it.
        f.dialog.widgets().dup_action_combo->setCurrentIndex(action ^= 1);
    }
    state.counters["rows"] = double(RECORDS);
}
BENCHMARK(BM_PlacementRefresh)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TickSelection(benchmark::State& state) {
    Fixture& f = fixture();
    QList<QTreeWidgetItem*> rows;
    for (QTreeWidgetItemIterator it(f.dialog.widgets().structure_tree); *it && rows.size() < 5000; ++it)
        if ((*it)->data(0, Qt::UserRole).isValid())
            rows << *it;
    for (auto _ : state) {
        // Set before the tick, because setCheckState emits the tree's itemChanged before it
        // returns, and a selection stored afterwards would come too late for it.
        f.dialog.mutable_state()._pre_click_selection = rows;
        rows.first()->setCheckState(0, rows.first()->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
    state.counters["rows"] = double(rows.size());
}
BENCHMARK(BM_TickSelection)->Unit(benchmark::kMillisecond)->Iterations(6);

} // namespace
