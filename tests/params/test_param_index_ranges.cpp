// A build split into several ranges of elements gives exactly the index one range gives: the
// same ids for GUIDs and texts, the same orders of names, tags, buckets and records, the same sets.
#include "app/constants.h"
#include "app/parallel_ranges.h"
#include "params/param_index.h"
#include "support/forced_index_ranges.h"
#include "support/item_builder.h"

#include <QTest>

#include <optional>
#include <stdexcept>
#include <tuple>

using namespace kolmo;
using kolmo::test::ForcedRanges;

namespace {

QString attr(const char* name, const QString& value) {
    return QStringLiteral(" %1=\"%2\"").arg(QLatin1String(name), value);
}

// Items read from a document, so that equal texts share their characters as in a real library:
// GUIDs met again far apart, an empty and a missing GUID, captions repeated, missing and distinct,
// names given bare and with the default group (one full name), a name met again after another,
// values repeated, distinct, equal once normalised, blank and empty, values met first under
// another parameter, the same name under several tags and under none, properties filed nowhere.
QList<xml::ElementPtr> library_items(int count) {
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><Stg><Body><Items>");
    const QStringList colours = {"Серый", "серый", "СЕРЫЙ ", " серый", "Дуб", "", " ", QString(QChar(0x00A0)) + "Дуб"};
    for (int i = 0; i < count; ++i) {
        xml += "<Item";
        if (i != 23)
            xml += attr("Guid", i == 9 ? QString() : i % 17 == 5 ? "dup" + QString::number(i % 3) : "g" + QString::number(i));
        if (i != 31)
            xml += attr("Caption", i % 4 == 0 ? QStringLiteral("Шкаф") : "Элемент " + QString::number(i));
        xml += ">";
        if (i % 11 != 10) {
            xml += "<Properties>";
            auto prop = [&](const std::optional<QString>& name, const QString& value, const std::optional<QString>& tag) {
                xml += "<Property";
                if (name)
                    xml += attr("Name", *name);
                xml += attr("Value", value);
                if (tag)
                    xml += attr("Tag", *tag);
                xml += "/>";
            };
            prop(i % 2 ? "Длина" : "Разное|Длина", QString::number(i % 5), i % 7 == 0 ? "L см" : "L мм");
            prop("Размеры|Ширина", "w" + QString::number(i), i % 2 ? std::optional<QString>("W") : std::nullopt);
            prop("Цвет", colours[i % colours.size()], i % 3 == 0 ? std::optional<QString>() : "C");
            prop("Размеры|Высота", "w" + QString::number(i - 3), "W");
            prop(std::nullopt, "x", "T");
            prop(QString(), "y", "T");
            if (i % 6 == 0)
                prop("Длина", i % 12 == 0 ? "" : "7", "L мм");
            xml += "</Properties>";
        }
        xml += "</Item>";
    }
    xml += "</Items></Body></Stg>";
    const xml::ElementPtr body = test::body_of(xml);
    return body->iter(u"Item");
}

ParamIndex built(const QList<xml::ElementPtr>& items, int ranges) {
    const ForcedRanges forced(ranges);
    ParamIndex index;
    index._build_indexes(items, {});
    return index;
}

QString tables_differ(const GuidTable& a, const GuidTable& b, const QString& what) {
    if (a.size() != b.size())
        return what + ": " + QString::number(a.size()) + " texts against " + QString::number(b.size());
    for (int i = 0; i < a.size(); ++i)
        if (a.guid(i) != b.guid(i) || a.guid(i).isNull() != b.guid(i).isNull())
            return what + " " + QString::number(i) + ": " + a.guid(i) + " against " + b.guid(i);
    return {};
}

QString buckets_differ(const IndexBucket& a, const IndexBucket& b, const QString& where) {
    if (!(a.present.ids() == b.present.ids()))
        return where + ": present";
    if (!(a.empty.ids() == b.empty.ids()))
        return where + ": empty";
    if (!(a.values_raw.ids() == b.values_raw.ids()))
        return where + ": values_raw";
    if (a.value_to_guids.size() != b.value_to_guids.size())
        return where + ": value count";
    // The same values in the same slots: filed in the same order.
    for (auto x = a.value_to_guids.cbegin(), y = b.value_to_guids.cbegin(); x != a.value_to_guids.cend(); ++x, ++y)
        if (x.key_id() != y.key_id() || !(x->ids() == y->ids()))
            return where + ": value " + x.key();
    return {};
}

// Every id, text, order and set of the two indexes, compared as ids.
QString indexes_differ(const ParamIndex& a, const ParamIndex& b) {
    if (QString d = tables_differ(*a.guid_table(), *b.guid_table(), "GUID"); !d.isEmpty())
        return d;
    if (!(a.all_guids.ids() == b.all_guids.ids()))
        return "all_guids";
    if (a.item_props.keys() != b.item_props.keys())
        return "item_props order";
    for (auto x = a.item_props.begin(), y = b.item_props.begin(); x != a.item_props.end(); ++x, ++y)
        if (x->second.occurrences() != y->second.occurrences() || x->second.size() != y->second.size())
            return "record of " + x->first;
    if (!a.item_props.isEmpty()) {
        const IndexTexts& ta = *a.item_props.begin()->second.texts();
        const IndexTexts& tb = *b.item_props.begin()->second.texts();
        using Tables = std::tuple<const GuidTable*, const GuidTable*, const char*>;
        for (const auto& [x, y, what] : {Tables{ta.raws.get(), tb.raws.get(), "stored value"},
                                          Tables{ta.norms.get(), tb.norms.get(), "normalised value"},
                                          Tables{&ta.names, &tb.names, "name"}, Tables{&ta.tags, &tb.tags, "tag"}})
            if (QString d = tables_differ(*x, *y, what); !d.isEmpty())
                return d;
        if (ta.norm_of_raw != tb.norm_of_raw)
            return "normalised ids of the stored values";
    }
    if (a.param_index.keys() != b.param_index.keys())
        return "param_index order";
    for (const auto& [name, tags] : a.param_index) {
        const TagBuckets& other = *b.param_index.find(name);
        if (tags.keys() != other.keys())
            return name + ": tag order";
        for (const auto& [tag, bucket] : tags)
            if (QString d = buckets_differ(bucket, *other.find(tag), name + "/" + tag); !d.isEmpty())
                return d;
    }
    if (a.param_any_index.keys() != b.param_any_index.keys())
        return "param_any_index order";
    for (const auto& [name, bucket] : a.param_any_index)
        if (QString d = buckets_differ(bucket, *b.param_any_index.find(name), name); !d.isEmpty())
            return d;
    return {};
}

} // namespace

class TestParamIndexRanges : public QObject {
    Q_OBJECT
private slots:
    void split_build_equals_one_range_data() {
        QTest::addColumn<int>("elements");
        QTest::addColumn<int>("ranges");
        QTest::newRow("2 ranges") << 120 << 2;
        QTest::newRow("3 ranges") << 120 << 3;
        QTest::newRow("7 ranges") << 120 << 7;
        QTest::newRow("one element a range") << 40 << 40;
        QTest::newRow("more ranges than elements") << 5 << 9;
        QTest::newRow("8 ranges, 450 elements") << 450 << 8;
    }
    void split_build_equals_one_range() {
        QFETCH(int, elements);
        QFETCH(int, ranges);
        const QList<xml::ElementPtr> items = library_items(elements);
        const ParamIndex one = built(items, 1);
        const ParamIndex split = built(items, ranges);
        QCOMPARE(indexes_differ(split, one), QString());
        if (elements < 40)
            return;
        // The fixture holds what it says.
        QVERIFY(one.find_any_bucket("Разное|Длина")->value_to_guids.value("7").size() > 1);
        QVERIFY(one.find_tag_bucket("Разное|Цвет", QString()));
        QVERIFY(one.item_props.find("dup0"));
    }

    // The GUIDs keep the ids an earlier build gave them (the table outlives a clear), so a build
    // over the elements in another order meets ids out of walk order; a build over maps not
    // cleared adds to what they hold.
    void split_build_equals_one_range_over_an_earlier_build_data() {
        QTest::addColumn<bool>("cleared");
        QTest::newRow("cleared, reversed") << true;
        QTest::newRow("not cleared, reversed") << false;
    }
    void split_build_equals_one_range_over_an_earlier_build() {
        QFETCH(bool, cleared);
        const QList<xml::ElementPtr> items = library_items(150);
        QList<xml::ElementPtr> reversed(items.rbegin(), items.rend());
        auto twice = [&](int ranges) {
            const ForcedRanges forced(ranges);
            ParamIndex index;
            index._build_indexes(items, {});
            if (cleared)
                index.clear();
            index._build_indexes(reversed, {});
            return index;
        };
        QCOMPARE(indexes_differ(twice(4), twice(1)), QString());
    }

    void split_build_runs_the_events_every_200_elements_data() {
        QTest::addColumn<int>("elements");
        QTest::addColumn<int>("ranges");
        QTest::addColumn<int>("calls");
        QTest::newRow("199, 2 ranges") << 199 << 2 << 1;
        QTest::newRow("200, 3 ranges") << 200 << 3 << 1;
        QTest::newRow("201, 3 ranges") << 201 << 3 << 2;
        QTest::newRow("1000, 4 ranges") << 1000 << 4 << 5;
        QTest::newRow("1001, 8 ranges") << 1001 << 8 << 6;
    }
    void split_build_runs_the_events_every_200_elements() {
        QFETCH(int, elements);
        QFETCH(int, ranges);
        QFETCH(int, calls);
        QList<xml::ElementPtr> items;
        for (int i = 0; i < elements; ++i)
            items.append(test::make_item(QString::number(i), "c", {{"P", QString::number(i % 3), "t"}}));
        const ForcedRanges forced(ranges);
        ParamIndex index;
        int seen = 0;
        // The events see the index as it was before the build: nothing filed yet.
        bool saw_filing = false;
        index._build_indexes(items, [&] {
            ++seen;
            saw_filing = saw_filing || !index.item_props.isEmpty();
        });
        QCOMPARE(seen, calls);
        QVERIFY(!saw_filing);
        QCOMPARE(index.item_props.size(), qsizetype(elements));
        QCOMPARE(index.find_any_bucket("Разное|P")->present.size(), qsizetype(elements));
    }

    // The events see the index as it was before the build; a re-index they ask for is run after
    // the build has filed every element (once), what a clear empties is gone at once.
    void split_build_and_events_that_write_the_index_data() {
        QTest::addColumn<bool>("reindex");
        QTest::addColumn<bool>("clear");
        QTest::newRow("re-index") << true << false;
        QTest::newRow("clear") << false << true;
        QTest::newRow("re-index, then clear") << true << true;
    }
    void split_build_and_events_that_write_the_index() {
        QFETCH(bool, reindex);
        QFETCH(bool, clear);
        const QList<xml::ElementPtr> items = library_items(450);
        ParamIndex expected = built(items, 1);
        if (reindex && !clear)
            expected._reindex_single_element(items[5]);
        const ForcedRanges forced(3);
        ParamIndex index;
        int calls = 0;
        index._build_indexes(items, [&] {
            ++calls;
            if (reindex && calls == 2)
                index._reindex_single_element(items[5]);
            if (clear && calls == 3)
                index.clear();
        });
        QCOMPARE(calls, 3);
        QCOMPARE(indexes_differ(index, expected), QString());
    }

    // Work run on this thread while the walk runs (the clear a rebuild makes, after the rows)
    // sees the index as it was and leaves it what the work and a plain build after it give; no
    // event runs meanwhile, and a re-index an event asks for afterwards is run once, as without
    // the work. The texts a split build has made meanwhile serve only an index left empty.
    void work_meanwhile_data() {
        QTest::addColumn<int>("ranges");
        QTest::addColumn<bool>("clear");
        QTest::newRow("one thread") << 1 << true;
        QTest::newRow("3 ranges") << 3 << true;
        QTest::newRow("8 ranges") << 8 << true;
        QTest::newRow("one thread, not cleared") << 1 << false;
        QTest::newRow("3 ranges, not cleared") << 3 << false;
    }
    void work_meanwhile() {
        QFETCH(int, ranges);
        QFETCH(bool, clear);
        const QList<xml::ElementPtr> items = library_items(450);
        const QList<xml::ElementPtr> reversed(items.rbegin(), items.rend());
        ParamIndex untouched = built(items, 1);   // what the events may see of a split build
        ParamIndex expected = built(items, 1);
        if (clear) {
            untouched.clear();
            expected.clear();
        }
        expected._build_indexes(reversed, {});
        // Asked for by the split build's first turn, which comes after the work.
        const xml::ElementPtr edited = items[445];
        const bool reindex = clear && ranges > 1;
        if (reindex)
            expected._reindex_single_element(edited);

        const ForcedRanges forced(ranges);
        ParamIndex index;
        index._build_indexes(items, {});
        const ParamIndex earlier = index;
        QString seen_meanwhile = "not run";
        QString seen_by_events;
        bool done = false;
        int events = 0;
        int early_events = 0;   // run before the work was done
        index._build_indexes(
            reversed,
            [&] {
                early_events += !done;
                if (ranges > 1 && seen_by_events.isEmpty())
                    seen_by_events = indexes_differ(index, untouched);
                if (reindex && events == 0)
                    index._reindex_single_element(edited);
                ++events;
            },
            [&] {
                seen_meanwhile = indexes_differ(index, earlier);
                if (clear)
                    index.clear();
                done = true;
            });
        QCOMPARE(seen_meanwhile, QString());
        QCOMPARE(early_events, 0);
        QCOMPARE(indexes_differ(index, expected), QString());
        // The split build filed nothing before its walk was done, and the re-index waited for it.
        QCOMPARE(seen_by_events, QString());
        if (ranges == 1)
            QCOMPARE(events, 3);   // elements 0, 200 and 400, filed straight into the sets
        else
            QVERIFY(events >= 1 && events <= 3);   // one for the steps passed meanwhile, one per 200 after
    }

    // Work that fails ends the build: the threads are joined, nothing is filed, no event runs, the
    // failure goes on; the index re-indexes and builds as ever afterwards.
    void failing_work_meanwhile_data() {
        QTest::addColumn<int>("ranges");
        QTest::newRow("one thread") << 1;
        QTest::newRow("4 ranges") << 4;
    }
    void failing_work_meanwhile() {
        QFETCH(int, ranges);
        const QList<xml::ElementPtr> items = library_items(450);
        const ForcedRanges forced(ranges);
        ParamIndex index;
        index._build_indexes(items.mid(0, 100), {});
        const ParamIndex earlier = index;
        int events = 0;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 index._build_indexes(items, [&] { ++events; }, [] { throw std::runtime_error("rows"); }));
        QCOMPARE(events, 0);
        QCOMPARE(indexes_differ(index, earlier), QString());

        ParamIndex expected = built(items.mid(0, 100), 1);
        expected._reindex_single_element(items[5]);
        index._reindex_single_element(items[5]);
        QCOMPARE(indexes_differ(index, expected), QString());
        index.clear();
        index._build_indexes(items, {});
        QCOMPARE(indexes_differ(index, built(items, 1)), QString());
    }

    void ranges_by_size() {
        {
            const ForcedRanges automatic(0);
            QCOMPARE(ParamIndex::build_ranges(0), 1);
            if constexpr (kForceParallel) {
                QCOMPARE(ParamIndex::build_ranges(3), 3);
                QCOMPARE(ParamIndex::build_ranges(1999), 4);
            } else {
                QCOMPARE(ParamIndex::build_ranges(1999), 1);
            }
            QVERIFY(ParamIndex::build_ranges(20000) >= 1);
            QVERIFY(ParamIndex::build_ranges(20000) <= 8);
        }
        const ForcedRanges forced(4);
        QCOMPARE(ParamIndex::build_ranges(3), 3);
        QCOMPARE(ParamIndex::build_ranges(100), 4);
    }
};

QTEST_GUILESS_MAIN(TestParamIndexRanges)
#include "test_param_index_ranges.moc"
