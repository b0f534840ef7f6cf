// The parameter index over a large library: the full build, one re-index, condition sets and a
// "contains" scan, in the three tag modes where they differ.
#include "app/filter_condition.h"
#include "library/model_reference.h"
#include "library/xml_parse.h"
#include "params/condition_eval.h"
#include "params/param_index.h"
#include "support/synthetic_library.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

using namespace kolmo;

// Every element of a synthetic library of the given size, parsed once per process.
const QList<xml::ElementPtr>& library_items(int elements, int parameters) {
    static QHash<QPair<int, int>, std::pair<xml::ElementPtr, QList<xml::ElementPtr>>> cache;
    auto it = cache.find({elements, parameters});
    if (it == cache.end()) {
        test::SyntheticLibraryOptions o;
        o.elements = elements;
        o.parameters = parameters;
        o.folders = 20;
        auto root = xml::parse_xml_bytes(test::synthetic_library_xml(o));
        if (!root)
            qFatal("could not parse the synthetic library");
        QList<xml::ElementPtr> items;
        for (const auto& e : (*root)->iter(u"Item"))
            if (!is_folder_item(e))
                items.append(e);
        it = cache.insert({elements, parameters}, {*root, items});
    }
    return it->second;
}

ParamIndex built_index(const QList<xml::ElementPtr>& items) {
    ParamIndex index;
    index._build_indexes(items, [] {});
    return index;
}

// Time is the wall clock, CPU the processor time of all threads: a large build runs on several.
void BM_BuildIndex(benchmark::State& state) {
    const auto& items = library_items(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        ParamIndex index;
        index._build_indexes(items, [] {});
        benchmark::DoNotOptimize(index.all_guids.size());
    }
    state.counters["threads"] = ParamIndex::build_ranges(items.size());
}
BENCHMARK(BM_BuildIndex)
    ->Args({1000, 30})
    ->Args({20000, 30})
    ->Args({100000, 30})
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_ReindexOne(benchmark::State& state) {
    const auto& items = library_items(20000, 30);
    ParamIndex index = built_index(items);
    qsizetype i = 0;
    for (auto _ : state) {
        index._reindex_single_element(items[i]);
        i = (i + 7919) % items.size();
    }
}
BENCHMARK(BM_ReindexOne)->Unit(benchmark::kMicrosecond);

// Every element of the library re-indexed in one batch, as an undo of a bulk edit does.
void BM_ReindexAll(benchmark::State& state) {
    const auto& items = library_items(20000, 30);
    ParamIndex index = built_index(items);
    for (auto _ : state)
        index._reindex_elements(items);
}
BENCHMARK(BM_ReindexAll)->Unit(benchmark::kMillisecond);

// Every element re-indexed after the Names of its first k properties changed, as a rename of one
// parameter (k = 1) or of a whole group does; the rounds rename there and back.
void BM_ReindexRenamed(benchmark::State& state) {
    const auto& items = library_items(20000, 30);
    const qsizetype renamed = state.range(0);
    ParamIndex index = built_index(items);
    // Each renamed property with its first Name and the new one, one text per distinct name as
    // a rename plans them.
    std::vector<std::pair<xml::ElementPtr, std::pair<QString, QString>>> names;
    QHash<QString, QString> new_names;
    for (const xml::ElementPtr& item : items) {
        const xml::ElementPtr props = item->find(u"Properties");
        for (qsizetype p = 0; props && p < std::min(renamed, props->childCount()); ++p) {
            const QString name = props->child(p)->get(u"Name");
            auto it = new_names.find(name);
            if (it == new_names.end())
                it = new_names.insert(name, QStringLiteral("Новая группа|") + name);
            names.push_back({props->child(p), {name, *it}});
        }
    }
    bool there = false;
    for (auto _ : state) {
        state.PauseTiming();
        there = !there;
        for (const auto& [prop, name] : names)
            prop->set(QStringLiteral("Name"), there ? name.second : name.first);
        state.ResumeTiming();
        index._reindex_elements(items);
    }
    if (there) {
        for (const auto& [prop, name] : names)
            prop->set(QStringLiteral("Name"), name.first);
    }
}
BENCHMARK(BM_ReindexRenamed)->Arg(1)->Arg(30)->Unit(benchmark::kMillisecond);

// Every element re-indexed after a group of 30 new parameters was appended to it, as a paste
// does (copies of the copied properties), and after they are gone again, as its undo does; the
// rounds alternate.
void BM_ReindexAppended(benchmark::State& state) {
    const auto& items = library_items(20000, 30);
    ParamIndex index = built_index(items);
    std::vector<std::pair<xml::ElementPtr, QList<xml::ElementPtr>>> added;   // Properties, its new children
    QList<xml::ElementPtr> copied;
    for (int p = 0; p < 30; ++p) {
        const xml::ElementPtr prop = xml::Element::create(QStringLiteral("Property"));
        prop->set(QStringLiteral("Name"), QStringLiteral("Вставленная группа|Параметр %1").arg(p + 1));
        prop->set(QStringLiteral("Value"), QString::number(p));
        copied.append(prop);
    }
    for (const xml::ElementPtr& item : items) {
        const xml::ElementPtr props = item->find(u"Properties");
        QList<xml::ElementPtr> children;
        for (int p = 0; props && p < 30; ++p)
            children.append(copied[p]->deepCopy());
        if (props)
            added.push_back({props, children});
    }
    bool there = false;
    for (auto _ : state) {
        state.PauseTiming();
        there = !there;
        for (const auto& [props, children] : added)
            for (const xml::ElementPtr& child : children)
                there ? props->append(child) : void(props->remove(child.get()));
        state.ResumeTiming();
        index._reindex_elements(items);
    }
    if (there) {
        for (const auto& [props, children] : added)
            for (const xml::ElementPtr& child : children)
                props->remove(child.get());
    }
}
BENCHMARK(BM_ReindexAppended)->Unit(benchmark::kMillisecond);

void BM_Conditions(benchmark::State& state) {
    const auto& items = library_items(20000, 30);
    const ParamIndex index = built_index(items);
    const QString mode = state.range(0) == 0 ? QStringLiteral("exact") : state.range(0) == 1 ? QStringLiteral("any")
                                                                                              : QStringLiteral("base");
    const bool use_and = state.range(1) != 0;
    QList<FilterCondition> conditions{
        {"Группа 1|Параметр 1", "not_empty", {}, "P1 мм", mode},
        {"Группа 2|Параметр 2", "equals", "серый", "P2 шт", mode},
        {"Группа 3|Параметр 3", "param_exists", {}, "P3 кг", mode},
        {"Группа 4|Параметр 4", "not_equals", "0", "P4 м2", mode},
        {"Группа 1|Параметр 5", "empty", {}, {}, mode},
    };
    for (auto _ : state)
        benchmark::DoNotOptimize(filter_guids_by_conditions(index, conditions, use_and).size());
}
BENCHMARK(BM_Conditions)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_ContainsScan(benchmark::State& state) {
    const auto& items = library_items(20000, 30);
    const ParamIndex index = built_index(items);
    const QString mode = state.range(0) == 0 ? QStringLiteral("exact") : QStringLiteral("base");
    const QList<FilterCondition> conditions{{"Группа 2|Параметр 2", "contains", "ер", "P2 шт", mode}};
    for (auto _ : state)
        benchmark::DoNotOptimize(filter_guids_by_conditions(index, conditions, true).size());
}
BENCHMARK(BM_ContainsScan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
