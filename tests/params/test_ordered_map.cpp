/*
 * Plays random and hand-written changes on an OrderedMap and compares it with a vector of pairs
 * kept in the expected order. In the random test, check walks both side by side after each step
 * and describes the first difference. The second test pins what holds for one key while others are
 * erased, entered or moved: its place and a reference to its value stay good.
 */
#include "params/ordered_map.h"

#include <QString>
#include <QTest>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

using namespace kolmo;

namespace {

using Map = OrderedMap<QString, int>;
// The order the map keeps, as a plain list: a key goes to the end when entered or moved there.
using Model = std::vector<std::pair<QString, int>>;

// Searches linearly and gives end() when the key is absent, which the callers test before they
// erase or read.
Model::iterator in_model(Model& model, const QString& key) {
    return std::find_if(model.begin(), model.end(), [&](const auto& e) { return e.first == key; });
}

// An empty result means agreement. The walk proves the order, and the look-ups inside it prove
// that contains, find and place_of lead to the entry the iteration shows.
QString check(const Map& map, const Model& model) {
    if (map.size() != qsizetype(model.size()))
        return QStringLiteral("size");
    auto m = model.begin();
    for (const auto& [key, value] : map) {
        if (m == model.end() || key != m->first || value != m->second)
            return QStringLiteral("order at ") + key;
        if (!map.contains(key) || !map.find(key) || *map.find(key) != value || map.at(map.place_of(key)) != value)
            return QStringLiteral("look-up of ") + key;
        ++m;
    }
    return m == model.end() ? QString() : QStringLiteral("ends early");
}

} // namespace

class TestOrderedMap : public QObject {
    Q_OBJECT
private slots:
    // Entering, erasing and moving keys to the end, by key and by place, against a plain list.
    void follows_a_plain_list() {
        std::mt19937 rng(11);
        Map map;
        Model model;
        for (int step = 0; step < 4000; ++step) {
            // With 40 possible keys over 4000 steps, absent keys get erased and erased keys come
            // back many times.
            const QString key = QString::number(rng() % 40);
            // Draws of 2 and 3 both reach the default, so about half the steps move a key to the
            // end.
            switch (rng() % 4) {
            case 0:
                if (auto it = in_model(model, key); it == model.end()) {
                    map[key] = step;
                    model.emplace_back(key, step);
                }
                break;
            case 1: {
                const bool had = in_model(model, key) != model.end();
                QCOMPARE(map.erase(key), had);
                if (had)
                    model.erase(in_model(model, key));
                QVERIFY(!map.contains(key));
                QCOMPARE(map.place_of(key), Map::kNoPlace);
                break;
            }
            default: {
                const Map::Place place = map.place_of(key);
                auto it = in_model(model, key);
                // Moving an absent key enters it with the value 0, hence the pair made up for the
                // model.
                std::pair<QString, int> entry = it == model.end() ? std::pair(key, 0) : *it;
                if (it != model.end())
                    model.erase(it);
                // kNoPlace must not reach to_back_at, so it is tested first. A key that has a
                // place takes either route by a further draw.
                int& value = place == Map::kNoPlace || rng() % 2 ? map.to_back(key) : map.to_back_at(place);
                QCOMPARE(value, entry.second);
                // Writing through the returned reference lets check prove that it refers to the
                // stored value.
                value = entry.second = step;
                model.push_back(entry);
            }
            }
            const QString fault = check(map, model);
            QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("step %1: %2").arg(step).arg(fault)));
        }
        Map copy = map;
        QVERIFY(copy == map);
        // The same keys and values in another order must compare unequal. With a single key the
        // move changes nothing.
        copy.to_back(copy.begin()->first);
        QVERIFY(copy.size() < 2 || !(copy == map));
    }

    // A place and a reference found before stay good while other keys come and go, the freed
    // entries taken by new keys included.
    void a_place_outlives_other_keys() {
        Map map;
        for (int i = 0; i < 5; ++i)
            map[QString::number(i)] = i;
        const Map::Place place = map.place_of(QStringLiteral("3"));
        int& three = map[QStringLiteral("3")];
        map.erase(QStringLiteral("1"));
        map.erase(QStringLiteral("0"));
        for (int i = 5; i < 200; ++i)
            map[QString::number(i)] = i;
        map.to_back(QStringLiteral("2"));
        QCOMPARE(&map.to_back_at(place), &three);
        QCOMPARE(three, 3);
        map.to_back_at(place);   // already last: nothing moves
        // 0 and 1 were erased, then 2 and after it 3 went to the end, which leaves 4, then 5 to
        // 199, then 2 and 3.
        std::vector<QString> expected;
        expected.push_back(QStringLiteral("4"));
        for (int i = 5; i < 200; ++i)
            expected.push_back(QString::number(i));
        expected.push_back(QStringLiteral("2"));
        expected.push_back(QStringLiteral("3"));
        QCOMPARE(map.keys(), expected);
        map.clear();
        QVERIFY(map.isEmpty());
        QVERIFY(map.begin() == map.end());
        map[QStringLiteral("a")] = 1;
        QCOMPARE(map.keys(), std::vector<QString>{QStringLiteral("a")});
    }
};

QTEST_GUILESS_MAIN(TestOrderedMap)
#include "test_ordered_map.moc"
