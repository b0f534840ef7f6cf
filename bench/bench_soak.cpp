// A long session on one library of 20,000 elements × 30 parameters: 1,000 cycles of a parameter
// edit, its undo and its redo, a move or a delete every tenth cycle (in turn) and a save every
// 25th, the way the window runs them. The resident size is taken at cycle 100 and at the end; the
// heap in use beside it shows what the program itself still holds. The file saved last is read
// back: it must hold every edit, move and delete, else the run fails.
//   rss_MB_100, rss_MB_1000, rss_growth_pct   resident size and its growth from cycle 100 on
//   heap_MB_100, heap_MB_1000, heap_growth_pct   the heap in use (glibc's count, the element pool's
//                free slots left out)
//   cycle_ms     the median cycle
#include "library/library_archive_rewrite.h"
#include "files/file_platform.h"
#include "library/library_reader.h"
#include "library/model_reference.h"
#include "library/save_baseline.h"
#include "undo/delete_elements_command.h"
#include "undo/move_element_command.h"
#include "workspace/library_workspace.h"
#include "workspace/parameter_edit.h"
#include "floor_library.h"
#include "process_memory.h"
#include "support/workspace_fixture.h"
#include "thread_time.h"

#include <QFile>
#include <QHash>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

using namespace kolmo;

// KOLMO_SOAK_CYCLES gives a shorter run for a look (the resident size is still taken at 100).
int cycle_count() {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("KOLMO_SOAK_CYCLES", &ok);
    return ok && n > 100 ? n : 1000;
}

double rss_mb() { return double(bench::status_kb("VmRSS:")) / 1024.0; }

double heap_mb() { return double(bench::heap_in_use()) / (1 << 20); }

// What the saved file must hold at the end.
struct Expected {
    QHash<QString, QHash<QString, QString>> values;   // element GUID → parameter name → value
    QHash<QString, QString> folder;                   // moved element's GUID → its folder's GUID
    QSet<QString> deleted;
};

// The element's folder: the nearest <Item> above it.
QString folder_guid(const xml::ElementPtr& element) {
    for (xml::ElementPtr p = element->parent(); p; p = p->parent())
        if (p->tag() == u"Item")
            return p->get(u"Guid");
    return {};
}

// The first difference between the saved file and what was done, or nothing.
QString first_difference(const QString& path, const Expected& expected) {
    auto read = _extract_body_with_meta(path);
    if (!read)
        return QStringLiteral("not read: ") + read.error();
    QHash<QString, xml::ElementPtr> by_guid;
    for (const xml::ElementPtr& e : read->body->iter(u"Item"))
        by_guid.insert(e->get(u"Guid"), e);
    for (const QString& guid : expected.deleted)
        if (by_guid.contains(guid))
            return QStringLiteral("deleted element still there: ") + guid;
    for (auto it = expected.folder.cbegin(); it != expected.folder.cend(); ++it)
        if (!by_guid.contains(it.key()) || folder_guid(by_guid[it.key()]) != it.value())
            return QStringLiteral("moved element not in its folder: ") + it.key();
    for (auto it = expected.values.cbegin(); it != expected.values.cend(); ++it) {
        const xml::ElementPtr e = by_guid.value(it.key());
        if (!e)
            return QStringLiteral("edited element missing: ") + it.key();
        QHash<QString, QString> values;
        for (const xml::ElementPtr& p : e->find(u"Properties")->findAll(u"Property"))
            values.insert(p->get(u"Name"), p->get(u"Value"));
        for (auto v = it.value().cbegin(); v != it.value().cend(); ++v)
            if (values.value(v.key()) != v.value())
                return QStringLiteral("edit lost: ") + it.key() + QLatin1Char(' ') + v.key();
    }
    return {};
}

class Session {
public:
    explicit Session(const QString& path) : path_(path) {
        if (!test::load_library_file(ws_, path))
            qFatal("the library was not read");
        for (const xml::ElementPtr& e : ws_.bodies().value(0)->iter(u"Item"))
            (is_folder_item(e) ? folders_ : elements_).append(e);
        if (elements_.isEmpty() || folders_.size() < 2)
            qFatal("the library has no elements or folders to move them between");
    }

    void cycle(int c) {
        const xml::ElementPtr element = elements_[qsizetype(c) * 7919 % elements_.size()];
        edit(element, c);
        ws_.undo();
        ws_.redo();
        if (c % 10 == 0) {
            const xml::ElementPtr other = elements_[qsizetype(c) * 104729 % elements_.size()];
            c % 20 == 0 ? remove(other) : move(other);
        }
        if (c % 25 == 0)
            save();
    }
    void save() {
        ws_.save_library(path_);
        _refresh_source_baseline_for_path(ws_.sources(), path_);
    }
    const Expected& expected() const { return expected_; }

private:
    void edit(const xml::ElementPtr& element, int c) {
        ParameterEdit step(ws_, {element}, QStringLiteral("Изменение параметра"));
        const QList<xml::ElementPtr> properties = element->find(u"Properties")->findAll(u"Property");
        const xml::ElementPtr& property = properties[c % properties.size()];
        const QString value = QStringLiteral("правка %1").arg(c);
        property->set(QStringLiteral("Value"), value);
        if (step.commit())
            expected_.values[element->get(u"Guid")][property->get(u"Name")] = value;
    }
    void move(const xml::ElementPtr& element) {
        const xml::ElementPtr from = ws_._xml_parent_by_id().value(element->id());
        if (!from)
            qFatal("an element without its folder");
        const xml::ElementPtr to = folders_[(folders_.indexOf(from) + 1) % folders_.size()];
        const auto command = std::make_shared<MoveElementCommand>(&ws_, element, from, to, QStringLiteral("item"));
        if (!ws_.execute_command(command))
            return;
        expected_.folder[element->get(u"Guid")] = to->get(u"Guid");
    }
    void remove(const xml::ElementPtr& element) {
        const QString guid = element->get(u"Guid");
        const xml::ElementPtr parent = ws_._xml_parent_by_id().value(element->id());
        const auto command = std::make_shared<DeleteElementsCommand>(
            &ws_, QList<DeletionRecord>{{element, parent, ws_.bodies().value(0), QStringLiteral("item"), element->get(u"Caption")}});
        if (!command->execute())
            return;
        ws_.record_executed_command(command);
        elements_.removeOne(element);
        expected_.values.remove(guid);
        expected_.folder.remove(guid);
        expected_.deleted.insert(guid);
    }

    QString path_;
    LibraryWorkspace ws_;
    QList<xml::ElementPtr> elements_;
    QList<xml::ElementPtr> folders_;
    Expected expected_;
};

void BM_Soak(benchmark::State& state) {
    for (auto _ : state) {
        // A copy of its own: the saves change it.
        const QString path = bench::work_dir().filePath(QStringLiteral("soak.libx"));
        QFile::remove(path);
        QFile::copy(bench::library_path(20000), path);
        double rss_100 = 0, heap_100 = 0;
        std::vector<double> cycles;
        {
            Session session(path);
            const int cycle_count = ::cycle_count();
            for (int c = 1; c <= cycle_count; ++c) {
                cycles.push_back(bench::ms_of([&] { session.cycle(c); }, CLOCK_MONOTONIC));
                if (c == 100) {
                    rss_100 = rss_mb();
                    heap_100 = heap_mb();
                }
            }
            const double rss_1000 = rss_mb();
            const double heap_1000 = heap_mb();
            state.counters["rss_MB_100"] = rss_100;
            state.counters["rss_MB_1000"] = rss_1000;
            state.counters["rss_growth_pct"] = (rss_1000 / rss_100 - 1) * 100;
            state.counters["heap_MB_100"] = heap_100;
            state.counters["heap_MB_1000"] = heap_1000;
            state.counters["heap_growth_pct"] = (heap_1000 / heap_100 - 1) * 100;
            std::nth_element(cycles.begin(), cycles.begin() + qsizetype(cycles.size() / 2), cycles.end());
            state.counters["cycle_ms"] = cycles[cycles.size() / 2];
            session.save();
            const QString difference = first_difference(path, session.expected());
            if (!difference.isEmpty()) {
                state.SkipWithError(qPrintable(difference));
                return;
            }
            state.counters["edited_elements"] = double(session.expected().values.size());
        }
    }
}

} // namespace

BENCHMARK(BM_Soak)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    // The heap as the editor's start-up sets it up.
    kolmo::limit_heap_arenas();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
