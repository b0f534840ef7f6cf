/*
 * Builds a ParamIndex from small hand-made elements and checks its maps: buckets by parameter name
 * and tag, buckets by name over any tag, and a record of value triples per GUID. _build_indexes
 * files a list of elements, while the two re-index calls take an element's old record out and file
 * it anew. Build tests compare with written-out expectations. Most re-index tests edit elements in
 * place, re-index them and compare with an index built from the same elements, through
 * compare_live where leftovers may remain. An edit has to come before both the re-index and the
 * comparison build, as both read the elements as they then stand.
 */
#include "app/constants.h"
#include "params/param_index.h"
#include "support/forced_index_ranges.h"
#include "support/index_comparison.h"
#include "support/item_builder.h"

#include <QTest>

using namespace kolmo;
using kolmo::test::add_property;
using kolmo::test::make_item;
using kolmo::test::PropFields;
using kolmo::test::properties_of;

namespace {

const QString NBSP = QString(QChar(0x00A0));

// A missing entry and an entry without triples both come back as an empty list. Tests that must
// tell them apart call find_triples directly.
QList<ValueTriple> triples(const ParamIndex& idx, const QString& guid, const QString& name) {
    const auto t = idx.find_triples(guid, name);
    return t ? *t : QList<ValueTriple>();
}

// Leaves the event callback at its default, so pending Qt events may run while the index is built.
ParamIndex built(const QList<xml::ElementPtr>& items) {
    ParamIndex idx;
    idx._build_indexes(items);
    return idx;
}

// What a build over emptied maps would hold, ignoring the leftovers that re-indexing keeps
// (emptied GUID sets, buckets without elements, earlier stored values).
// The element's properties from their old places, as `order` lists them, behind its other
// children; those it does not list are gone.
void put_in_order(const xml::ElementPtr& e, const QList<int>& order) {
    const xml::ElementPtr container = e->find(u"Properties");
    const QList<xml::ElementPtr> props = properties_of(e);
    // The list keeps the pointers while the container is emptied, so the same element objects can
    // be appended again below. Elements are reordered, not copied, and pointers a test took before
    // stay usable.
    for (const xml::ElementPtr& p : props)
        container->remove(p.get());
    // Appending places the properties behind children of other kinds. With the order {0, 4, 2, 3}
    // and five properties, old place 1 is not put back and so is deleted.
    for (int at : order)
        container->append(props[at]);
}

// Compares in both directions: walking the newly built index finds buckets that got lacks, and
// walking got finds live data that should have gone. By default a failed QVERIFY or QCOMPARE
// returns from the function it stands in, so inside the lambda it ends the check of that bucket
// and the walk goes on.
void compare_live(const ParamIndex& got, const ParamIndex& fresh) {
    auto live_equal = [](const IndexBucket* g, const IndexBucket* f, const QString& where) {
        const IndexBucket none;
        // A bucket that exists only in got is compared with an empty one: it may remain, but its
        // present and empty sets and its value sets must hold nothing. The reverse, a bucket
        // missing from got, is a failure.
        if (!f)
            f = &none;
        QVERIFY2(g, qPrintable(where));
        QCOMPARE(g->present, f->present);
        QCOMPARE(g->empty, f->empty);
        // value() gives an empty set for a missing key, so a value whose GUID set was emptied
        // counts the same as a value that was never filed.
        for (auto it = g->value_to_guids.cbegin(); it != g->value_to_guids.cend(); ++it)
            QCOMPARE(*it, f->value_to_guids.value(it.key()));
        // The loop before cannot see values that got lacks altogether; this one walks the expected
        // keys to find them.
        for (auto it = f->value_to_guids.cbegin(); it != f->value_to_guids.cend(); ++it)
            QCOMPARE(g->value_to_guids.value(it.key()), *it);
        // Containment and not equality: raw texts filed before an edit stay in values_raw, while
        // each text of the current elements must be there.
        QVERIFY2(g->values_raw.contains(f->values_raw), qPrintable(where));
    };
    for (const auto& [name, tags] : fresh.param_index)
        for (const auto& [tag, bucket] : tags)
            live_equal(got.find_tag_bucket(name, tag), &bucket, name + u'/' + tag);
    for (const auto& [name, tags] : got.param_index)
        for (const auto& [tag, bucket] : tags)
            live_equal(&bucket, fresh.find_tag_bucket(name, tag), name + u'/' + tag);
    for (const auto& [name, bucket] : got.param_any_index)
        live_equal(&bucket, fresh.find_any_bucket(name), name);
    for (const auto& [name, bucket] : fresh.param_any_index)
        live_equal(got.find_any_bucket(name), &bucket, name);
    // Records get no allowance for leftovers: the count must match and each record must be equal.
    // They are looked up by GUID, so the order of the record map is not checked here; tests that
    // care compare keys() themselves.
    QCOMPARE(got.item_props.size(), fresh.item_props.size());
    for (const auto& [guid, record] : fresh.item_props) {
        const ItemRecord* r = got.item_props.find(guid);
        QVERIFY(r);
        QVERIFY(*r == record);
    }
}

} // namespace

class TestParamIndex : public QObject {
    Q_OBJECT
private slots:
    void full_name_data() {
        // A bar anywhere in the name, even as its first character, means that the group is already
        // given and the name stays as it is. Without a bar the default group is put in front, and
        // an empty name stays empty.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("no group") << "Длина" << "Разное|Длина";
        QTest::newRow("group") << "Размеры|Длина" << "Размеры|Длина";
        QTest::newRow("blank") << " " << "Разное| ";
        QTest::newRow("empty group kept") << "|Длина" << "|Длина";
        QTest::newRow("blanks around bar kept") << "A | B" << "A | B";
        QTest::newRow("no case change") << "ДЛИНА " << "Разное|ДЛИНА ";
    }
    void full_name() {
        QFETCH(QString, name);
        QFETCH(QString, key);
        QCOMPARE(_normalized_param_key(name), key);
    }

    void element_without_guid_files_properties_under_empty_guid() {
        // A missing Guid and an empty one are the same here: both elements file under the empty
        // text. Their properties count in the buckets, yet the empty GUID does not enter
        // all_guids.
        const ParamIndex idx = built({make_item(std::nullopt, "c1", {{"A", "1", {}}}),
                                      make_item(QString(), "c2", {{"A", "2", {}}}),
                                      make_item("g1", "c3", {{"A", "1", {}}})});
        QVERIFY(idx.all_guids == GuidSet({"g1"}));
        const IndexBucket* any = idx.find_any_bucket("Разное|A");
        QVERIFY(any);
        QVERIFY(any->present == GuidSet({QString(), "g1"}));
        QVERIFY(any->value_to_guids.value("1") == GuidSet({QString(), "g1"}));
        // The two elements without a GUID share one record, so A holds the triples of both, for
        // "1" and for "2".
        QCOMPARE(triples(idx, QString(), "Разное|A").size(), 2);
        // No caption for elements without a GUID.
        QVERIFY(triples(idx, QString(), CAPTION_PARAM_NAME).isEmpty());
        QVERIFY(idx.find_any_bucket(CAPTION_PARAM_NAME)->present == GuidSet({"g1"}));
    }

    void caption_pseudo_parameter() {
        // g1 has no caption at all and still gets one blank caption triple. For g2 the library
        // name property, bare or with its group written out, falls under the same full name as the
        // caption, so three occurrences meet there.
        const ParamIndex idx = built({make_item("g1", std::nullopt),
                                      make_item("g2", "Шкаф", {{"Имя по библиотеке", "Другое", {}},
                                                               {"Разное|Имя по библиотеке", " ", {}}})});
        for (const IndexBucket* b : {idx.find_any_bucket(CAPTION_PARAM_NAME),
                                     idx.find_tag_bucket(CAPTION_PARAM_NAME, QString())}) {
            QVERIFY(b);
            QVERIFY(b->present == GuidSet({"g1", "g2"}));
            // g1 is here through its missing caption, g2 through the blank property. Having other
            // values does not keep a GUID out of the empty set.
            QVERIFY(b->empty == GuidSet({"g1", "g2"}));
            QVERIFY(b->values_raw == QSet<QString>({"Шкаф", "Другое"}));
        }
        QCOMPARE(triples(idx, "g1", CAPTION_PARAM_NAME), QList<ValueTriple>({{"", "", ""}}));
        QCOMPARE(triples(idx, "g2", CAPTION_PARAM_NAME),
                 QList<ValueTriple>({{"шкаф", "Шкаф", ""}, {"другое", "Другое", ""}, {"", " ", ""}}));
        // The caption tag must not turn up as a parameter name, neither bare nor with the default
        // group in front.
        QVERIFY(!idx.param_index.contains(CAPTION_TAG));
        QVERIFY(!idx.param_index.contains("Разное|" + CAPTION_TAG));
    }

    void names_and_skipped_properties() {
        // Properties whose Name is absent or empty are skipped. A single space is a name of its
        // own, and "A |B" is a different parameter from "A|B" because names are not trimmed.
        const ParamIndex idx = built({make_item("g", "c", {{std::nullopt, "x", {}},
                                                           {QString(), "y", {}},
                                                           {" ", "z", {}},
                                                           {"A|B", "1", {}},
                                                           {"A |B", "2", {}}})});
        QCOMPARE(idx.item_props.find("g")->keys(),
                 std::vector<QString>({CAPTION_PARAM_NAME, "Разное| ", "A|B", "A |B"}));
        QVERIFY(!idx.param_index.contains(QString()));
        QVERIFY(idx.find_any_bucket("Разное|")== nullptr);
    }

    void repeated_occurrences() {
        // One GUID holds the same name and tag twice, first blank and then with a value. It must
        // be in both the empty set and the set of "a".
        const ParamIndex idx = built({make_item("g", "c", {{"P", " ", "T"}, {"P", "A", "T"}})});
        for (const IndexBucket* b : {idx.find_any_bucket("Разное|P"), idx.find_tag_bucket("Разное|P", "T")}) {
            QVERIFY(b);
            QVERIFY(b->present == GuidSet({"g"}));
            QVERIFY(b->empty == GuidSet({"g"}));
            QVERIFY(b->value_to_guids.value("a") == GuidSet({"g"}));
            // Blank texts stay out of values_raw, while the triple below keeps its raw " " beside
            // the empty key.
            QVERIFY(b->values_raw == QSet<QString>({"A"}));
        }
        QCOMPARE(triples(idx, "g", "Разное|P"), QList<ValueTriple>({{"", " ", "T"}, {"a", "A", "T"}}));
    }

    void values_sharing_a_key_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("key");
        QTest::newRow("plain") << "abc def" << "abc def";
        QTest::newRow("case") << "ABC Def" << "abc def";
        QTest::newRow("nbsp") << "abc" + NBSP + "def" << "abc def";
        QTest::newRow("runs and ends") << "  abc \t\n def  " << "abc def";
        QTest::newRow("nbsp runs") << NBSP + "Abc" + NBSP + " def " << "abc def";
        QTest::newRow("blank") << " " + NBSP + "\t" << "";
    }
    void values_sharing_a_key() {
        QFETCH(QString, raw);
        QFETCH(QString, key);
        // g0 supplies the reference spelling and g1 the row's spelling. Both land under one key
        // when they differ only in case, in runs of blanks, in blanks at the ends or in no-break
        // spaces.
        const ParamIndex idx = built({make_item("g0", "c", {{"P", "abc def", {}}}),
                                      make_item("g1", "c", {{"P", raw, {}}})});
        const IndexBucket* b = idx.find_any_bucket("Разное|P");
        // A value of blanks alone has an empty key and goes to the empty set. No entry for the
        // empty key may appear in value_to_guids.
        if (key.isEmpty()) {
            QVERIFY(b->empty == GuidSet({"g1"}));
            QVERIFY(b->values_raw == QSet<QString>({"abc def"}));
            QVERIFY(!b->value_to_guids.contains(QString()));
        } else {
            QVERIFY(b->value_to_guids.value(key) == GuidSet({"g0", "g1"}));
            // The key is folded but the raw texts are not, so two spellings give two entries. In
            // the "plain" row both are equal and the expected set has just one.
            QVERIFY(b->values_raw == QSet<QString>({"abc def", raw}));
            QVERIFY(b->empty.isEmpty());
        }
    }

    void tag_buckets_and_the_any_bucket() {
        // Tags are compared as exact text: case, a leading space and a list of tags in one text
        // each make a bucket of their own. A property without a tag goes to the bucket of the
        // empty tag.
        const ParamIndex idx = built({make_item("g1", "c", {{"P", "1", "Tag"}}),
                                      make_item("g2", "c", {{"P", "2", "tag"}}),
                                      make_item("g3", "c", {{"P", "3", "Tag;combo"}}),
                                      make_item("g4", "c", {{"P", "", {}}, {"P", "4", " Tag"}})});
        const TagBuckets* tags = idx.param_index.find("Разное|P");
        QVERIFY(tags);
        QCOMPARE(tags->keys(), std::vector<QString>({"Tag", "tag", "Tag;combo", "", " Tag"}));
        // The any-tag bucket is the union of the tag buckets, field by field.
        IndexBucket uni;
        for (const auto& [t, b] : *tags) {
            uni.present.unite(b.present);
            uni.empty.unite(b.empty);
            uni.values_raw.unite(b.values_raw);
            for (auto it = b.value_to_guids.cbegin(); it != b.value_to_guids.cend(); ++it)
                uni.value_to_guids[it.key()].unite(*it);
        }
        QVERIFY(uni == *idx.find_any_bucket("Разное|P"));
        QVERIFY(idx.find_tag_bucket("Разное|P", "Tag")->present == GuidSet({"g1"}));
        QVERIFY(idx.find_tag_bucket("Разное|P", "")->empty == GuidSet({"g4"}));
    }

    void only_first_properties_and_direct_children() {
        // Three properties compete: A as a direct child of the first Properties, one nested in a
        // Group below it, and B in a second Properties element. Only A may be filed.
        xml::ElementPtr item = make_item("g", "c", {{"A", "1", {}}});
        xml::ElementPtr nested = xml::Element::create("Group");
        xml::ElementPtr deep = nested->sub("Property");
        deep->set("Name", "Deep");
        item->find(u"Properties")->append(nested);
        xml::ElementPtr second = item->sub("Properties");
        xml::ElementPtr p = second->sub("Property");
        p->set("Name", "B");
        const ParamIndex idx = built({item});
        QCOMPARE(idx.item_props.find("g")->keys(), std::vector<QString>({CAPTION_PARAM_NAME, "Разное|A"}));
    }

    void insertion_order_follows_the_elements() {
        const ParamIndex idx = built({make_item("g1", "c", {{"Z", "1", "t2"}, {"A", "1", {}}}),
                                      make_item("g2", "c", {{"M", "1", {}}, {"Z", "1", "t1"}})});
        // The caption comes first because an element's caption is filed before its properties.
        // After it, names stand in the order first met, so the Z of g2 adds its tag t1 behind t2
        // and does not move Z.
        QCOMPARE(idx.param_index.keys(), std::vector<QString>({CAPTION_PARAM_NAME, "Разное|Z", "Разное|A", "Разное|M"}));
        QCOMPARE(idx.param_index.find("Разное|Z")->keys(), std::vector<QString>({"t2", "t1"}));
        QCOMPARE(idx.item_props.keys(), std::vector<QString>({"g1", "g2"}));
    }

    void same_guid_twice_is_merged() {
        const ParamIndex idx = built({make_item("g", "one"), make_item("g", "two")});
        // The second element adds to the record of the first instead of replacing it, so both
        // captions stay in list order, while the GUID counts once in all_guids.
        QCOMPARE(triples(idx, "g", CAPTION_PARAM_NAME),
                 QList<ValueTriple>({{"one", "one", ""}, {"two", "two", ""}}));
        QCOMPARE(idx.all_guids.size(), 1);
    }

    void builds_add_and_clear_resets() {
        const QList<xml::ElementPtr> items = {make_item("g1", "c", {{"P", "A", "t"}}),
                                              make_item("g2", "", {{"P", "", {}}})};
        // Filing the same elements twice leaves the buckets equal to one build, since sets absorb
        // repeats. The records are lists and double, which is why clear() has to come before a
        // real rebuild.
        ParamIndex twice = built(items);
        twice._build_indexes(items);
        const ParamIndex once = built(items);
        QVERIFY(twice.param_index == once.param_index);
        QVERIFY(twice.param_any_index == once.param_any_index);
        QCOMPARE(triples(twice, "g1", "Разное|P").size(), 2);
        twice.clear();
        twice._build_indexes(items);
        QVERIFY(twice.item_props == once.item_props);
        QVERIFY(twice.param_index == once.param_index);

        // An empty list keeps the maps and empties all_guids.
        twice._build_indexes({});
        QVERIFY(twice.item_props == once.item_props);
        QVERIFY(twice.all_guids.isEmpty());
    }

    void events_run_every_200_elements_data() {
        QTest::addColumn<int>("count");
        // The callback runs before elements 0, 200, 400 and so on, so 201 elements make two calls
        // and 401 make three. An empty list makes none.
        QTest::addColumn<int>("calls");
        QTest::newRow("none") << 0 << 0;
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("200") << 200 << 1;
        QTest::newRow("201") << 201 << 2;
        QTest::newRow("401") << 401 << 3;
    }
    void events_run_every_200_elements() {
        QFETCH(int, count);
        QFETCH(int, calls);
        QList<xml::ElementPtr> items;
        for (int i = 0; i < count; ++i)
            items.append(make_item(QString::number(i), "c"));
        ParamIndex idx;
        int seen = 0;
        idx._build_indexes(items, [&] { ++seen; });
        QCOMPARE(seen, calls);
    }

    void build_walks_its_own_copy_of_the_list() {
        QList<xml::ElementPtr> items;
        for (int i = 0; i < 300; ++i)
            items.append(make_item(QString::number(i), "c"));
        ParamIndex idx;
        // Whatever runs between elements (a timer, say) may empty the caller's list.
        idx._build_indexes(items, [&] { items.clear(); });
        // The first callback comes before element 0 is filed and empties the list at once, yet 300
        // elements are still filed, so the build cannot be reading the caller's list.
        QCOMPARE(idx.all_guids.size(), 300);
        QCOMPARE(idx.item_props.size(), 300);
    }

    void build_survives_an_event_that_clears_the_index() {
        // A small list is filed on this thread, however the build splits large ones.
        const test::ForcedRanges one(1);
        QList<xml::ElementPtr> items;
        for (int i = 0; i < 450; ++i)
            items.append(make_item(QString::number(i), "c", {{"P", QString::number(i % 7), "t"}}));
        ParamIndex idx;
        int calls = 0;
        idx._build_indexes(items, [&] {
            // The second call comes before element 200, so the clear wipes elements 0 to 199 and
            // leaves 450 - 200 = 250 to be filed. The build must not hold on to buckets or records
            // from before the call.
            if (++calls == 2)
                idx.clear();
        });
        // Elements 0..199 were filed before the clear; the rest after it.
        QCOMPARE(idx.item_props.size(), 250);
        QCOMPARE(idx.find_any_bucket("Разное|P")->present.size(), 250);
        // 206 % 7 is 3 and 206 was filed after the clear, so it must be found. 199 was filed
        // before it and must be gone.
        QVERIFY(idx.find_any_bucket("Разное|P")->value_to_guids.value("3").contains("206"));
        QVERIFY(!idx.find_any_bucket("Разное|P")->present.contains("199"));
        // The clear does not cost all_guids anything: after the build it again covers the whole
        // list, including elements whose records were wiped.
        QCOMPARE(idx.all_guids.size(), 450);
    }

    void build_survives_a_reindex_from_an_event() {
        QList<xml::ElementPtr> items;
        for (int i = 0; i < 450; ++i)
            items.append(make_item(QString::number(i), "c", {{"P", QString::number(i % 7), "t"}}));
        ParamIndex idx;
        int calls = 0;
        idx._build_indexes(items, [&] {
            // At the second call elements 0 to 199 are filed, so element 5 already has a record to
            // take out. The build then goes on with buckets that were changed under it.
            if (++calls == 2) {
                properties_of(items[5])[0]->set("Value", "changed");
                idx._reindex_single_element(items[5]);
            }
        });
        compare_live(idx, built(items));
        // 5 % 7 is 5, so element 5 was first filed under "5" and must have left that set when its
        // value became "changed".
        QVERIFY(!idx.find_any_bucket("Разное|P")->value_to_guids.value("5").contains("5"));
    }

    // B's values are in part A's of a thousand elements before, so they reach B's large sets below
    // its highest id; one of them is also filed into B by a re-index run from an event. After the
    // build B's sets hold each stored value once, in id order.
    void values_met_first_under_another_parameter_reach_large_sets() {
        QList<xml::ElementPtr> items;
        QSet<QString> in_b;
        for (int i = 0; i < 6000; ++i) {
            // From 1001 on, the odd elements reuse a value of A from 1001 elements earlier:
            // element 1003 gives B the text "v2", which element 2 had under A. The even ones keep
            // bringing new texts into B, so known and new texts alternate.
            const QString b = i % 2 == 1 && i > 1000 ? "v" + QString::number(i - 1001) : "b" + QString::number(i);
            in_b.insert(b);
            items.append(make_item(QString::number(i), "c", {{"A", "v" + QString::number(i), "t"}, {"B", b, "t"}}));
        }
        ParamIndex idx;
        int calls = 0;
        idx._build_indexes(items, [&] {
            if (++calls == 25) {   // before element 4800; element 5001 files "v4000" under B later
                properties_of(items[11])[1]->set("Value", "v4000");
                idx._reindex_single_element(items[11]);
            }
        });
        for (const IndexBucket* b : {idx.find_any_bucket("Разное|B"), idx.find_tag_bucket("Разное|B", "t")}) {
            QVERIFY(b);
            QVERIFY(b->values_raw == in_b);   // "b11" stays: values_raw never loses a text
            const IdSet& ids = b->values_raw.ids();
            // adjacent_find with greater_equal looks for a neighbour that is not larger than the
            // one before it. Finding none proves that the ids rise strictly, which rules out both
            // disorder and duplicates.
            QVERIFY(std::adjacent_find(ids.begin(), ids.end(), std::greater_equal<int>()) == ids.end());
        }
        compare_live(idx, built(items));
    }

    void default_build_processes_pending_events() {
        QList<xml::ElementPtr> items = {make_item("g", "c")};
        bool ran = false;
        // A queued call is posted as an event even on the same thread, so it cannot run until
        // something processes events. That ran is true right after the build shows that the
        // build's default callback did so.
        QMetaObject::invokeMethod(this, [&] { ran = true; }, Qt::QueuedConnection);
        ParamIndex idx;
        idx._build_indexes(items);
        QVERIFY(ran);
    }

    void reads_never_create_entries() {
        const ParamIndex idx = built({make_item("g", "c", {{"P", "1", "t"}})});
        QVERIFY(!idx.find_tag_bucket("Разное|P", "other"));
        QVERIFY(!idx.find_tag_bucket("nope", ""));
        QVERIFY(!idx.find_any_bucket("nope"));
        QVERIFY(!idx.find_triples("g", "nope"));
        QVERIFY(!idx.find_triples("nope", CAPTION_PARAM_NAME));
        QVERIFY(!idx.find_any_bucket("Разное|P")->guids_for("2"));
        // Two names are the caption and P. The failed look-ups above, for names, tags, GUIDs and a
        // value, must not have added to that count or to the ones below.
        QCOMPARE(idx.param_index.size(), 2);
        QCOMPARE(idx.param_index.find("Разное|P")->size(), 1);
        QCOMPARE(idx.item_props.size(), 1);
        QVERIFY(!idx.find_any_bucket("Разное|P")->value_to_guids.contains("2"));
    }

    void writes_create_on_first_access() {
        ParamIndex idx;
        // Indexing with [] creates the missing name and tag. The look-up must then give the
        // address of this very bucket, so the reference and the find functions see the same
        // object.
        IndexBucket& b = idx.param_index["n"]["t"];
        QVERIFY(b == IndexBucket());
        QVERIFY(idx.find_tag_bucket("n", "t") == &b);
        // Here the access itself creates the entry. find_triples then finds it although it holds
        // no triples, unlike the look-ups of unknown names in the test before.
        QVERIFY(idx.item_props["g"]["n"].isEmpty());
        QVERIFY(idx.find_triples("g", "n"));
    }

    // A record entered by hand draws on tables of its own; filing into it and re-indexing its
    // element give the answers a record of the index gives.
    void a_record_entered_by_hand_is_filed_into() {
        ParamIndex idx;
        QVERIFY(idx.item_props["g"]["n"].isEmpty());
        const xml::ElementPtr item = make_item("g", "c", {{"P", "A", "t"}, {"n", "1", {}}});
        idx._build_indexes({item});
        // The entry made by hand uses the bare key "n", while the property called n files under
        // its full name, so the two stand side by side. The entry by hand comes first because it
        // was there before the build.
        QCOMPARE(idx.item_props.find("g")->keys(), std::vector<QString>({"n", CAPTION_PARAM_NAME, "Разное|P", "Разное|n"}));
        QVERIFY(idx.find_triples("g", "n")->isEmpty());
        QCOMPARE(triples(idx, "g", "Разное|P"), QList<ValueTriple>({{"a", "A", "t"}}));
        idx._reindex_single_element(item);
        // Re-indexing replaces the whole record by what the element holds now, so the bare "n",
        // which stands for no property, disappears.
        QCOMPARE(idx.item_props.find("g")->keys(), std::vector<QString>({CAPTION_PARAM_NAME, "Разное|P", "Разное|n"}));
        QCOMPARE(triples(idx, "g", "Разное|n"), QList<ValueTriple>({{"1", "1", ""}}));
        QVERIFY(idx.find_any_bucket("Разное|P")->value_to_guids.value("a") == GuidSet({"g"}));
    }

    // --- re-indexing ---

    void reindex_matches_a_fresh_build_data() {
        QTest::addColumn<int>("edit");
        QTest::newRow("value changed") << 0;
        QTest::newRow("value blanked") << 1;
        QTest::newRow("tag changed") << 2;
        QTest::newRow("property deleted") << 3;
        QTest::newRow("name changed") << 4;
        QTest::newRow("all properties removed") << 5;
        QTest::newRow("Properties removed") << 6;
        QTest::newRow("caption changed") << 7;
        QTest::newRow("caption-named property added") << 8;
        QTest::newRow("duplicate added") << 9;
        QTest::newRow("unchanged") << 10;
        QTest::newRow("case and spacing") << 11;
        QTest::newRow("names reordered") << 12;
        QTest::newRow("occurrence added before the first of its name") << 13;
        QTest::newRow("last value changed, same length") << 14;
        QTest::newRow("last property removed") << 15;
        QTest::newRow("caption blanked") << 16;
    }
    void reindex_matches_a_fresh_build() {
        QFETCH(int, edit);
        QList<xml::ElementPtr> items = {make_item("g1", "Шкаф", {{"P", "A", "t1"}, {"Q", "x", {}}}),
                                        make_item("g2", "Стол", {{"P", "A", "t1"}, {"P", "B", "t2"}})};
        ParamIndex idx = built(items);
        const xml::ElementPtr e = items[0];
        // Taken before the edit, so the cases can address properties by their old places even
        // after a child is removed or moved.
        const QList<xml::ElementPtr> props = properties_of(e);
        switch (edit) {
        case 0: props[0]->set("Value", "B"); break;
        case 1: props[0]->set("Value", "  "); break;
        case 2: props[0]->set("Tag", "t2"); break;
        case 3: e->find(u"Properties")->remove(props[0].get()); break;
        case 4: props[0]->set("Name", "Группа|P"); break;
        case 5: e->find(u"Properties")->clearChildren(); break;
        case 6: e->remove(e->find(u"Properties").get()); break;
        case 7: e->set("Caption", "Шкаф 2"); break;
        case 8: add_property(e, {"Имя по библиотеке", "Другое", {}}); break;
        case 9: add_property(e, {"P", "A", "t1"}); break;
        case 10: break;
        // The key stays "a" while the raw text changes. The buckets keep "A" as an earlier stored
        // value beside "a  ", which compare_live allows.
        case 11: props[0]->set("Value", "a  "); break;
        case 12: e->find(u"Properties")->append(e->find(u"Properties")->takeAt(0)); break;
        // add_property puts the new P at the end; taking it out by its index and inserting it at 0
        // places it before the first P. The order of the two triples of P in the record then has
        // to change as well.
        case 13: e->find(u"Properties")->insert(0, e->find(u"Properties")->takeAt(
                     e->find(u"Properties")->indexOf(add_property(e, {"P", "B", "t1"}).get())));
            break;
        case 14: props[1]->set("Value", "y"); break;
        case 15: e->find(u"Properties")->remove(props[1].get()); break;
        case 16: e->set("Caption", ""); break;
        }
        idx._reindex_single_element(e);
        compare_live(idx, built(items));
        // Re-indexing leaves all_guids alone, so it still holds what the build put there.
        QVERIFY(idx.all_guids == GuidSet({"g1", "g2"}));
    }

    // Edits that leave every occurrence as it was filed: re-indexing all elements in order gives
    // exactly a fresh build, to the last set and the record order.
    void reindex_of_what_files_as_before_data() {
        QTest::addColumn<int>("edit");
        QTest::newRow("nothing") << 0;
        QTest::newRow("value set again as another copy of its text") << 1;
        QTest::newRow("other child added to Properties") << 2;
        QTest::newRow("property without a name added") << 3;
        QTest::newRow("attributes in another order") << 4;
        QTest::newRow("names not shared with the reader's") << 5;
        QTest::newRow("unknown attribute before the others") << 6;
    }
    void reindex_of_what_files_as_before() {
        QFETCH(int, edit);
        QList<xml::ElementPtr> items = {make_item("g1", "Шкаф", {{"P", "A", "t1"}, {"Q", "x", {}}, {"P", "B", "t2"}}),
                                        make_item("g2", "Стол", {{"P", "A", "t1"}})};
        ParamIndex idx = built(items);
        const xml::ElementPtr e = items[0];
        const xml::ElementPtr props = e->find(u"Properties");
        const xml::ElementPtr first = properties_of(e)[0];
        // The replacement goes back to index 0, so the new element stands where the old one stood
        // and only its make-up differs.
        auto replace_first = [&](const xml::ElementPtr& by) {
            props->remove(first.get());
            props->insert(0, by);
        };
        switch (edit) {
        case 0: break;
        case 1: first->set("Value", QString::fromUtf8("A")); break;
        // The child has a Name that matches a parameter, but it is not a Property and must not be
        // filed or shift the places of those that are.
        case 2: props->sub("Note")->set("Name", "P"); break;
        case 3: add_property(e, {std::nullopt, "z", "t1"}); break;
        case 4: {
            const xml::ElementPtr p = xml::Element::create(QStringLiteral("Property"));
            p->addAttribute(QStringLiteral("Tag"), QStringLiteral("t1"));
            p->addAttribute(QStringLiteral("Value"), QStringLiteral("A"));
            p->addAttribute(QStringLiteral("Name"), QStringLiteral("P"));
            replace_first(p);
            break;
        }
        case 5: {
            // The texts are converted at run time, giving new copies of the element and attribute
            // names. Recognising a property must work by content when the shared copies do not
            // match.
            const xml::ElementPtr p = xml::Element::create(xml::SharedText(QString::fromUtf8("Property")));
            p->addAttribute(xml::SharedText(QString::fromUtf8("Name")), xml::SharedText(QStringLiteral("P")));
            p->addAttribute(xml::SharedText(QString::fromUtf8("Value")), xml::SharedText(QStringLiteral("A")));
            p->addAttribute(xml::SharedText(QString::fromUtf8("Tag")), xml::SharedText(QStringLiteral("t1")));
            replace_first(p);
            break;
        }
        case 6: {
            const xml::ElementPtr p = xml::Element::create(QStringLiteral("Property"));
            p->addAttribute(QStringLiteral("Unit"), QStringLiteral("мм"));
            p->addAttribute(QStringLiteral("Name"), QStringLiteral("P"));
            p->addAttribute(QStringLiteral("Value"), QStringLiteral("A"));
            p->addAttribute(QStringLiteral("Tag"), QStringLiteral("t1"));
            replace_first(p);
            break;
        }
        }
        // Re-indexing moves a record to the end, so doing this for each element in list order
        // brings the records back to their original order. That is what allows the comparison
        // below to ask for no difference at all.
        idx._reindex_elements(items);
        QCOMPARE(test::index_difference(idx, built(items)), QString());
        QCOMPARE(triples(idx, "g1", "Разное|P"), QList<ValueTriple>({{"a", "A", "t1"}, {"b", "B", "t2"}}));
    }

    // Properties put in another order, as the property order does to every element: the records
    // take the new order and the sets hold what a fresh build's do, also with another change in
    // the same step, a property gone, or a recurring name moved or left in place. (The maps keep
    // the order their names first came in, which a build over the new order would not.)
    void reindex_after_reorder_data() {
        // Places count the five properties P, Q, R, P, S from 0. In {0, 4, 2, 3, 1} the two P at
        // places 0 and 3 stay put while Q and S trade places; reversing brings the P with value B
        // before the one with A.
        QTest::addColumn<QList<int>>("order");  // the old places in their new order
        QTest::addColumn<int>("also");          // 0 nothing, 1 a value, 2 a name, 3 a tag changed
        QTest::newRow("two swapped") << QList<int>{0, 2, 1, 3, 4} << 0;
        QTest::newRow("recurring name left in place") << QList<int>{0, 4, 2, 3, 1} << 0;
        QTest::newRow("rotated") << QList<int>{1, 2, 3, 4, 0} << 0;
        QTest::newRow("reversed") << QList<int>{4, 3, 2, 1, 0} << 0;
        QTest::newRow("one gone") << QList<int>{0, 4, 2, 3} << 0;
        QTest::newRow("value changed too") << QList<int>{0, 4, 2, 3, 1} << 1;
        QTest::newRow("name changed too") << QList<int>{0, 4, 2, 3, 1} << 2;
        QTest::newRow("tag changed too") << QList<int>{0, 4, 2, 3, 1} << 3;
    }
    void reindex_after_reorder() {
        QFETCH(QList<int>, order);
        QFETCH(int, also);
        const QList<test::PropFields> fields = {
            {"P", "A", "t1"}, {"Q", "x", {}}, {"R", "y", "t3"}, {"P", "B", "t2"}, {"S", "z", "t4"}};
        QList<xml::ElementPtr> items = {make_item("g1", "Шкаф", fields), make_item("g2", "Стол", fields),
                                        make_item("g3", "Полка", fields)};
        ParamIndex idx = built(items);
        // The middle element keeps its order, so one call has to deal with changed and unchanged
        // elements side by side.
        for (const xml::ElementPtr& e : {items[0], items[2]})
            put_in_order(e, order);
        // Read after the reorder, so this is the property now at place 1. With the order {0, 4, 2,
        // 3, 1} that is S, and the extra change falls on a property that has also moved.
        const xml::ElementPtr moved = properties_of(items[2])[1];
        switch (also) {
        case 1: moved->set("Value", "w"); break;
        case 2: moved->set("Name", "T"); break;
        case 3: moved->set("Tag", "t5"); break;
        }
        idx._reindex_elements(items);
        compare_live(idx, built(items));
        // P occurs twice in each of the orders, as the one that drops a property drops Q. Both
        // triples must survive the move.
        QCOMPARE(triples(idx, "g3", "Разное|P").size(), 2);
        idx._reindex_elements(items);  // nothing moved since
        compare_live(idx, built(items));
    }

    // Properties put in another order where every name files once, the property order's common
    // case, read off the old record while the elements are compared: names with and without a
    // group, a blank value, properties that file nowhere and another child move along. A change
    // beside the move, or a name brought in twice, is filed the long way. Either way the index is
    // a fresh build's, record order included, over few elements and over enough for several threads.
    void reindex_after_reorder_of_names_met_once_data() {
        QTest::addColumn<QList<int>>("order");  // the old places in their new order
        QTest::addColumn<int>("also");          // 0 nothing, 1 a value changed, 2 a name made another's
        QTest::addColumn<int>("elements");
        QTest::newRow("reversed") << QList<int>{7, 6, 5, 4, 3, 2, 1, 0} << 0 << 3;
        QTest::newRow("rotated") << QList<int>{1, 2, 3, 4, 5, 6, 7, 0} << 0 << 3;
        QTest::newRow("first kept, two swapped") << QList<int>{0, 1, 4, 3, 2, 5, 6, 7} << 0 << 3;
        QTest::newRow("unfiled ones moved alone") << QList<int>{0, 2, 1, 3, 4, 6, 5, 7} << 0 << 3;
        QTest::newRow("value changed too") << QList<int>{7, 6, 5, 4, 3, 2, 1, 0} << 1 << 3;
        QTest::newRow("name made another's") << QList<int>{7, 6, 5, 4, 3, 2, 1, 0} << 2 << 3;
        QTest::newRow("reversed, many elements") << QList<int>{7, 6, 5, 4, 3, 2, 1, 0} << 0 << 5000;
        QTest::newRow("value changed, many elements") << QList<int>{7, 6, 5, 4, 3, 2, 1, 0} << 1 << 5000;
    }
    void reindex_after_reorder_of_names_met_once() {
        QFETCH(QList<int>, order);
        QFETCH(int, also);
        QFETCH(int, elements);
        QList<xml::ElementPtr> items;
        for (int i = 0; i < elements; ++i) {
            const QString n = QString::number(i % 7);
            // Places 2 and 4 have no name or an empty one and file nowhere; places 5 and 7 have a
            // blank and an absent value but do file. No full name occurs twice. Values that depend
            // on i % 7 are shared between elements, so taking one GUID out must leave others in
            // the same sets.
            items.append(make_item(QStringLiteral("g%1").arg(i), "Шкаф " + n,
                                   {{"Размеры|A", n, "t1"}, {"B", "2", {}}, {std::nullopt, "x", {}}, {"Размеры|C", "3", "t3"},
                                    {"", "y", "t9"}, {"D", " ", {}}, {"Размеры|E", n + "5", "t5"}, {"F", {}, "t6"}}));
            items.last()->find(u"Properties")->sub("Note");
        }
        ParamIndex idx = built(items);
        // Every second element is reordered, so moved and unmoved ones alternate through the list,
        // whatever way it is divided.
        for (int i = 0; i < elements; i += 2)
            put_in_order(items[i], order);
        const xml::ElementPtr moved = properties_of(items[0])[1];
        switch (also) {
        // Reversing puts old place 6 at place 1, so in those rows the value "05" of Размеры|E
        // becomes "w" on an element that was reordered as well.
        case 1: moved->set("Value", "w"); break;
        case 2: moved->set("Name", "Размеры|E"); break;
        }
        idx._reindex_elements(items);
        compare_live(idx, built(items));
        // The names of g0 are compared as a list, so a record left in its old order shows up here
        // by itself.
        QCOMPARE(idx.item_props.find("g0")->keys(), built(items).item_props.find("g0")->keys());
        idx._reindex_elements(items);  // nothing moved since
        compare_live(idx, built(items));
    }

    // Occurrences changed where they stand (a Name, a value, a tag): what a rename or a value edit
    // leaves. Whether only the changed places are traded or the element is filed again, the sets
    // and the records are a fresh build's, record order and runs of a recurring name included.
    void reindex_of_occurrences_changed_in_place_data() {
        QTest::addColumn<int>("edit");
        QTest::newRow("one name changed") << 0;
        QTest::newRow("name and tag changed, value kept") << 1;
        QTest::newRow("names swapped") << 2;
        QTest::newRow("name changed to the next one's") << 3;
        QTest::newRow("name changed to one further on") << 4;
        QTest::newRow("two names changed to one new name") << 5;
        QTest::newRow("every name changed") << 6;
        QTest::newRow("value changed, its name recurring with that value") << 7;
        QTest::newRow("tag changed, its name recurring") << 8;
        QTest::newRow("recurring name changed at one place") << 9;
        QTest::newRow("caption and a value changed") << 10;
        QTest::newRow("name changed to one another element holds") << 11;
        QTest::newRow("value blanked") << 12;
        QTest::newRow("property added at the end") << 13;
        QTest::newRow("property of a name it holds added at the end") << 14;
        QTest::newRow("two properties of one new name added") << 15;
        QTest::newRow("last property removed") << 16;
        QTest::newRow("every property removed") << 17;
        QTest::newRow("recurring name's last occurrence removed") << 18;
        QTest::newRow("properties added to an element that had none") << 19;
        QTest::newRow("names as new copies of their texts, a value changed") << 20;
        QTest::newRow("name written with the default group, value changed") << 21;
        QTest::newRow("name differing from the full name in case") << 22;
        QTest::newRow("property of a new name inserted first") << 23;
        QTest::newRow("name changed to the next one's full name") << 24;
    }
    void reindex_of_occurrences_changed_in_place() {
        QFETCH(int, edit);
        QList<xml::ElementPtr> items = {make_item("g1", "Шкаф", {{"P", "A", "t1"}, {"Q", "x", {}}, {"R", "A", "t1"}}),
                                        make_item("g2", "Стол", {{"P", "A", "t1"}, {"P", "A", "t1"}}),
                                        make_item("g3", "Стул", {{"P", "B", "t2"}}), make_item("g4", "Полка")};
        ParamIndex idx = built(items);
        const QList<xml::ElementPtr> p1 = properties_of(items[0]);
        const QList<xml::ElementPtr> p2 = properties_of(items[1]);
        switch (edit) {
        case 0: p1[0]->set("Name", "Группа|S"); break;
        case 1: p1[0]->set("Name", "S"); p1[0]->set("Tag", "t9"); break;
        // Both names stay in the element and in the buckets' present sets, but their values trade:
        // "a" moves from P to Q and "x" from Q to P.
        case 2: p1[0]->set("Name", "Q"); p1[1]->set("Name", "P"); break;
        case 3: p1[0]->set("Name", "Q"); break;
        // R now stands at places 0 and 2 with Q between them. Its triples have to form one run in
        // the record, ahead of Q, because R is met first.
        case 4: p1[0]->set("Name", "R"); break;
        case 5: p1[0]->set("Name", "S"); p1[1]->set("Name", "S"); break;
        case 6: p1[0]->set("Name", "S1"); p1[1]->set("Name", "S2"); p1[2]->set("Name", "S3"); break;
        // g2 held "A" twice under P. After one of them becomes "B" the GUID must stay in the set
        // of "a", since the first occurrence still has that value.
        case 7: p2[1]->set("Value", "B"); break;
        // The same holds for tags: the first P keeps g2 in the bucket of t1 while the second one
        // brings it into t2.
        case 8: p2[1]->set("Tag", "t2"); break;
        case 9: p2[1]->set("Name", "S"); break;
        case 10: items[0]->set("Caption", "Шкаф 2"); p1[1]->set("Value", "y"); break;
        case 11: properties_of(items[2])[0]->set("Name", "Q"); break;
        case 12: p1[1]->set("Value", ""); break;
        case 13: add_property(items[0], {"S", "A", "t1"}); break;
        case 14: add_property(items[0], {"P", "C", "t1"}); break;
        case 15: add_property(items[0], {"S", "1", {}}); add_property(items[0], {"S", "2", {}}); break;
        case 16: items[0]->find(u"Properties")->remove(p1[2].get()); break;
        case 17: items[0]->find(u"Properties")->clearChildren(); break;
        case 18: items[1]->find(u"Properties")->remove(p2[1].get()); break;
        case 19: add_property(items[3], {"P", "A", "t1"}); add_property(items[3], {"T", "", {}}); break;
        case 20:
            // The round trip through UTF-8 gives each name a new text of equal content, so the
            // names must count as unchanged and only the value of Q as edited.
            for (const xml::ElementPtr& p : p1)
                p->set("Name", QString::fromUtf8(p->get(u"Name").toUtf8()));
            p1[1]->set("Value", "y");
            break;
        // The written-out name and the bare "P" have the same full name, so only the value changes
        // and the parameter stays the same one.
        case 21: p1[0]->set("Name", "Разное|P"); p1[0]->set("Value", "Z"); break;
        // The bar marks the group as given and case is kept, so this is a parameter of its own and
        // P has to be taken out for g1.
        case 22: p1[0]->set("Name", "разное|P"); break;
        case 23: {
            const xml::ElementPtr p = xml::Element::create(QStringLiteral("Property"));
            p->set("Name", "S");
            p->set("Value", "A");
            items[0]->find(u"Properties")->insert(0, p);
            break;
        }
        // The Name texts differ, but place 0 and place 1 now share one full name, so Q gets two
        // triples. Comparing bare names would miss that.
        case 24: p1[0]->set("Name", "Разное|Q"); break;
        }
        idx._reindex_elements(items);
        const ParamIndex fresh = built(items);
        compare_live(idx, fresh);
        QCOMPARE(idx.item_props.keys(), fresh.item_props.keys());
    }

    void reindex_leftovers_stay() {
        QList<xml::ElementPtr> items = {make_item("g1", "c", {{"P", "A", "t1"}})};
        ParamIndex idx = built(items);
        xml::ElementPtr p = properties_of(items[0])[0];
        p->set("Value", "B");
        p->set("Tag", "t2");
        idx._reindex_single_element(items[0]);
        // The bucket of t1 lives on although nothing uses the tag any more: its GUID sets are
        // empty, but the key "a" and the raw text "A" remain.
        const IndexBucket* t1 = idx.find_tag_bucket("Разное|P", "t1");
        QVERIFY(t1);
        QVERIFY(t1->present.isEmpty());
        QVERIFY(t1->value_to_guids.contains("a"));
        QVERIFY(t1->value_to_guids.value("a").isEmpty());
        QVERIFY(t1->values_raw == QSet<QString>({"A"}));
        const IndexBucket* any = idx.find_any_bucket("Разное|P");
        QVERIFY(any->present == GuidSet({"g1"}));
        QVERIFY(any->values_raw == QSet<QString>({"A", "B"}));
        QVERIFY(any->value_to_guids.value("a").isEmpty());
        QVERIFY(any->value_to_guids.value("b") == GuidSet({"g1"}));

        // A deleted property keeps its buckets with empty sets.
        items[0]->find(u"Properties")->clearChildren();
        idx._reindex_single_element(items[0]);
        QVERIFY(idx.find_any_bucket("Разное|P")->present.isEmpty());
        QVERIFY(idx.find_tag_bucket("Разное|P", "t2"));
        // Leftovers are a matter of the buckets. The record itself shrinks to the caption when the
        // properties are gone.
        QCOMPARE(idx.item_props.find("g1")->keys(), std::vector<QString>({CAPTION_PARAM_NAME}));
    }

    void reindex_takes_out_a_doubled_record() {
        QList<xml::ElementPtr> items = {make_item("g1", "c", {{"P", "A", {}}})};
        ParamIndex idx = built(items);
        idx._build_indexes(items);
        QCOMPARE(triples(idx, "g1", "Разное|P").size(), 2);
        // One re-index must remove both copies of each triple and file the element once, not take
        // out one copy and add another.
        idx._reindex_single_element(items[0]);
        QCOMPARE(triples(idx, "g1", "Разное|P"), QList<ValueTriple>({{"a", "A", ""}}));
        QCOMPARE(triples(idx, "g1", CAPTION_PARAM_NAME).size(), 1);
    }

    void reindex_without_guid_changes_nothing() {
        QList<xml::ElementPtr> items = {make_item(std::nullopt, "c", {{"P", "A", {}}}),
                                        make_item("g", "c")};
        ParamIndex idx = built(items);
        // The copy is taken before the edits and must not follow later changes, as it serves as
        // the expected state below.
        const ParamIndex before = idx;
        items[0]->set("Caption", "new");
        properties_of(items[0])[0]->set("Value", "B");
        idx._reindex_single_element(items[0]);
        // Tried once with the Guid missing and once with it empty. The entries under the empty
        // GUID keep the value "A" although the element now says "B", because without a GUID the
        // call changes nothing.
        items[0]->set("Guid", "");
        idx._reindex_single_element(items[0]);
        QVERIFY(idx.param_index == before.param_index);
        QVERIFY(idx.param_any_index == before.param_any_index);
        QVERIFY(idx.item_props == before.item_props);
    }

    void reindex_of_a_new_element_files_it() {
        ParamIndex idx = built({make_item("g1", "c")});
        const xml::ElementPtr fresh = make_item("g2", "new", {{"P", "1", {}}});
        idx._reindex_single_element(fresh);
        QVERIFY(idx.find_any_bucket("Разное|P")->present == GuidSet({"g2"}));
        // The new element is found in the buckets, but re-indexing does not add its GUID to
        // all_guids.
        QVERIFY(idx.all_guids == GuidSet({"g1"}));
    }

    void reindex_moves_the_record_to_the_end() {
        QList<xml::ElementPtr> items;
        for (int i = 0; i < 200; ++i)
            items.append(make_item(QString::number(i), "c", {{"P", QString::number(i), {}}}));
        ParamIndex idx = built(items);
        // Many re-indexes compact the record map; order and content must survive.
        for (int round = 0; round < 3; ++round)
            for (int i = 0; i < 200; i += 2)
                idx._reindex_single_element(items[i]);
        // The odd elements were never re-indexed and keep their order at the front. The even ones
        // follow in the order of the calls, and repeating the round puts them in that same order
        // again.
        std::vector<QString> expect;
        for (int i = 1; i < 200; i += 2)
            expect.push_back(QString::number(i));
        for (int i = 0; i < 200; i += 2)
            expect.push_back(QString::number(i));
        QCOMPARE(idx.item_props.keys(), expect);
        compare_live(idx, built(items));
    }

    // The batch pass against one element at a time over the same edits: the whole maps compare
    // equal, leftovers and order included.
    void batch_reindex_equals_one_by_one_data() {
        QTest::addColumn<QList<int>>("listed");   // indexes into the elements below, in call order
        QTest::newRow("every element") << QList<int>{0, 1, 2, 3};
        QTest::newRow("some, out of order") << QList<int>{3, 0};
        QTest::newRow("one GUID listed twice") << QList<int>{1, 0, 1};
        QTest::newRow("two objects with one GUID") << QList<int>{2, 4};
        QTest::newRow("without GUID and new") << QList<int>{5, 6, 0};
        QTest::newRow("empty list") << QList<int>{};
    }
    void batch_reindex_equals_one_by_one() {
        QFETCH(QList<int>, listed);
        // Called twice, so the two sides work on separate trees of equal content and no edit on
        // one side can reach the other.
        auto elements = [] {
            return QList<xml::ElementPtr>{
                make_item("g0", "a", {{"P", "1", {"t1"}}, {"Q", "", {}}}),
                make_item("g1", "b", {{"P", "2", {"t1"}}, {"P", "x", {"t2"}}}),
                make_item("g2", "c", {{"Q", "3", {}}}),
                make_item("g3", "d"),
                make_item("g2", "c2", {{"P", "4", {"t2"}}}),
                make_item(std::nullopt, "e", {{"P", "5", {}}}),
                make_item("g6", "new", {{"R", "6", {"t3"}}}),
            };
        };
        const QList<xml::ElementPtr> one = elements();
        const QList<xml::ElementPtr> batch = elements();
        // Just the first five elements are built. Number 5, which has no GUID, and number 6, whose
        // GUID g6 is new, are unknown to both indexes when the "without GUID and new" row lists
        // them.
        ParamIndex by_one = built(one.mid(0, 5));
        ParamIndex by_batch = built(batch.mid(0, 5));
        // The same edits in both copies: a value changed, a parameter gone, one added.
        for (const QList<xml::ElementPtr>* list : {&one, &batch}) {
            properties_of((*list)[0])[0]->set("Value", "9");
            (*list)[1]->find(u"Properties")->remove(properties_of((*list)[1])[1].get());
            add_property((*list)[3], PropFields{"S", "7", "t4"});
            (*list)[4]->set("Caption", "renamed");
        }
        QList<xml::ElementPtr> targets;
        for (int i : listed) {
            by_one._reindex_single_element(one[i]);
            targets.append(batch[i]);
        }
        by_batch._reindex_elements(targets);
        // Plain equality instead of compare_live: both sides saw the same history, so even emptied
        // sets and old raw texts have to match.
        QVERIFY(by_batch.param_index == by_one.param_index);
        QVERIFY(by_batch.param_any_index == by_one.param_any_index);
        QVERIFY(by_batch.item_props == by_one.item_props);
        QCOMPARE(by_batch.item_props.keys(), by_one.item_props.keys());
    }

    void batch_reindex_of_every_element_matches_a_fresh_build() {
        QList<xml::ElementPtr> items;
        for (int i = 0; i < 450; ++i)
            items.append(make_item(QString::number(i), "c", {{"P", QString::number(i % 7), {"t"}}}));
        ParamIndex idx = built(items);
        for (int i = 0; i < 450; i += 3)
            properties_of(items[i])[0]->set("Value", "changed");
        idx._reindex_elements(items);
        compare_live(idx, built(items));
        // 300 is a multiple of 3, so its value was changed. 300 % 7 is 6, so it must also have
        // left the set of "6".
        QVERIFY(idx.find_any_bucket("Разное|P")->value_to_guids.value("changed").contains("300"));
        QVERIFY(!idx.find_any_bucket("Разное|P")->value_to_guids.value("6").contains("300"));
    }

    void batch_reindex_over_threads_matches_a_fresh_build() {
        // Enough elements for their comparison with their records to be split over threads, and
        // for more than one block, each kind of change spread over every part.
        auto item_of = [](int i) {
            return make_item(QString::number(i), "c" + QString::number(i % 5),
                             {{"G|A", QString::number(i % 11), {"t"}},
                              {"G|A", "second", {"t"}},
                              {"G|B", QString::number(i % 13), {"u"}},
                              {"G|C", QString::number(i), {}}});
        };
        QList<xml::ElementPtr> items;
        constexpr int count = 17000;
        for (int i = 0; i < count; ++i)
            items.append(item_of(i));
        ParamIndex idx = built(items);
        for (int i = 0; i < items.size(); ++i) {
            const xml::ElementPtr& item = items[i];
            const QList<xml::ElementPtr> props = properties_of(item);
            // The remainder by 9 deals the kinds of change evenly over the list, so no stretch of
            // more than eight elements lacks any of them.
            switch (i % 9) {
            case 0: break;   // unchanged
            case 1: props[2]->set("Value", "changed"); break;
            case 2:
                // Past the record, elements in turn gain other names and tags at the same place.
                add_property(item, {i % 2 ? "G|D" : "G|E", "new", {i % 4 < 2 ? "t" : "u"}});
                break;
            case 3: item->find(u"Properties")->remove(props[3].get()); break;
            // Only the first G|A is renamed; the second keeps the name, with its value "second",
            // so the element must stay in the sets of G|A for that value.
            case 4: props[0]->set("Name", "G|Z"); break;
            case 5: item->set("Caption", "другая"); break;
            case 6: props[1]->set("Tag", "v"); break;
            case 7: {
                // A new first property: every later one is at another place now.
                auto first = xml::Element::create(QStringLiteral("Property"));
                // The inserted property shares its name with the last one, so G|C now occurs at
                // the front and at the end, and its triples must be gathered at the front of the
                // properties in the record.
                first->set("Name", "G|C");
                first->set("Value", "first");
                item->find(u"Properties")->insert(0, first);
                break;
            }
            // The note shifts the child positions of the later properties but not their order
            // among the properties, so nothing may count as moved.
            case 8: item->find(u"Properties")->insert(1, xml::Element::create(QStringLiteral("Note"))); break;
            }
        }
        // Listed twice, and another element of a GUID met before (as it was before the change):
        // the last one listed files. One more is of a GUID the index never met, listed in the
        // first block and again at the end.
        QList<xml::ElementPtr> listed = items;
        // 10 % 9 is 1, so items[10] has the value "changed" by now. The twin carries the same GUID
        // with the original values and comes later in the list, so its content must win.
        const xml::ElementPtr twin = item_of(10);
        const xml::ElementPtr unseen = item_of(count);
        listed.insert(100, unseen);
        listed << items[4000] << twin << unseen;
        idx._reindex_elements(listed);
        // The expected state holds each GUID once: the twin in place of element 10, and the unseen
        // element at the end. Its position does not matter, because compare_live looks records up
        // by GUID.
        QList<xml::ElementPtr> filed = items;
        filed[10] = twin;
        filed << unseen;
        compare_live(idx, built(filed));
    }
};

QTEST_GUILESS_MAIN(TestParamIndex)
#include "test_param_index.moc"
