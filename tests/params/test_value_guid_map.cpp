/*
 * Runs random inserts and erases on the map and on a plain QHash side by side and compares the two
 * at intervals, both by looking ids up and by iterating. The ids come from a shared table that the
 * map must adopt before use.
 */
#include "params/value_guid_map.h"

#include <QHash>
#include <QSet>
#include <QTest>

#include <random>

using namespace kolmo;

namespace {

QSet<QString> texts(const GuidSet& s) { return QSet<QString>(s.begin(), s.end()); }

} // namespace

class TestValueGuidMap : public QObject {
    Q_OBJECT
private slots:
    // Values filed and dropped at random against a plain map: every value stays findable through
    // the table's growth and through the drops that move the values after them.
    void follows_a_plain_map_data() {
        QTest::addColumn<int>("values");
        QTest::newRow("few values, crowded slots") << 6;
        QTest::newRow("many values") << 3000;
    }
    void follows_a_plain_map() {
        QFETCH(int, values);
        auto norms = std::make_shared<GuidTable>();
        // Filed in order, so "v7" has id 7. The loops below use plain numbers as ids, and the last
        // check takes "v0" for id 0.
        for (int i = 0; i < values; ++i)
            norms->id_of(QStringLiteral("v%1").arg(i));
        ValueGuidMap map;
        QVERIFY(map.adopt(norms));
        QHash<int, QSet<QString>> model;
        // A fixed seed makes a failure repeatable.
        std::mt19937 rng(11);
        for (int round = 0; round < 20000; ++round) {
            const int id = int(rng() % unsigned(values));
            if (rng() % 3 == 0) {
                QCOMPARE(map.erase_id(id), model.remove(id));
            } else {
                const QString guid = QStringLiteral("g%1").arg(rng() % 50);
                map.at_id(id).insert(guid);
                model[id].insert(guid);
            }
            // The full comparison visits all ids, so it runs only on every 97th round.
            if (round % 97 != 0)
                continue;
            QCOMPARE(map.size(), model.size());
            for (int v = 0; v < values; ++v) {
                const GuidSet* set = map.find_id(v);
                // An erased id must be absent, not present with an empty set.
                QCOMPARE(set != nullptr, model.contains(v));
                if (set)
                    QCOMPARE(texts(*set), model.value(v));
            }
            qsizetype seen = 0;
            for (auto it = map.cbegin(); it != map.cend(); ++it, ++seen)
                QCOMPARE(texts(*it), model.value(it.key_id()));
            // The count catches an entry visited twice or skipped, which the comparisons inside
            // the loop would miss.
            QCOMPARE(seen, model.size());
        }
        QVERIFY(map.contains(QStringLiteral("v0")) == model.contains(0));
    }
};

QTEST_GUILESS_MAIN(TestValueGuidMap)
#include "test_value_guid_map.moc"
