/*
 * Runs GuidSet and its GuidTable against plain Qt sets and lists of texts. The table gives a text
 * its id in order of first arrival and a set yields ids of its table, so a test that has to know
 * the ids files the texts in the table first. One test makes random bulk changes, one pins the ids
 * while the table grows, and two cover comparing, uniting and intersecting sets over one table or
 * over different ones.
 */
#include "params/guid_set.h"

#include <QSet>
#include <QTest>

#include <random>

using namespace kolmo;

namespace {

// Order and repeats are lost here; follows_a_plain_set catches those with its size comparison and
// its walk over the ids.
QSet<QString> texts(const GuidSet& s) { return QSet<QString>(s.begin(), s.end()); }

QString guid(int i) { return QStringLiteral("g%1").arg(i); }

} // namespace

class TestGuidSet : public QObject {
    Q_OBJECT
private slots:
    // Bulk and single changes of every size against a plain set of texts.
    void follows_a_plain_set_data() {
        QTest::addColumn<int>("universe");
        QTest::addColumn<int>("batch");
        QTest::newRow("small sets, single ids") << 10 << 1;
        QTest::newRow("large sets, a few ids") << 400 << 5;
        QTest::newRow("large sets, many ids") << 400 << 60;
        QTest::newRow("large sets, most of them at once") << 400 << 300;
    }
    void follows_a_plain_set() {
        QFETCH(int, universe);
        QFETCH(int, batch);
        auto table = std::make_shared<GuidTable>();
        // Filing the texts in counting order makes guid(i) the text of id i, which lets the loop
        // below translate drawn ids for the model.
        for (int i = 0; i < universe; ++i)
            table->id_of(guid(i));
        std::mt19937 rng(7);
        GuidSet set(table);
        QSet<QString> model;
        for (int round = 0; round < 200; ++round) {
            std::vector<int> ids;
            // The draws are unsorted and may repeat, so the bulk calls must cope with duplicates,
            // with ids the set already holds and with ids it lacks.
            for (int k = 0; k < batch; ++k)
                ids.push_back(int(rng() % unsigned(universe)));
            // One draw decides for the whole batch. About two rounds in three add, so the set
            // fills up yet keeps losing ids.
            const bool add = rng() % 3 != 0;
            for (int id : ids) {
                if (add)
                    model.insert(guid(id));
                else
                    model.remove(guid(id));
            }
            if (add)
                set.insert_ids(ids);
            else
                set.remove_ids(ids);
            QCOMPARE(texts(set), model);
            QCOMPARE(set.size(), model.size());
        }
        // Iteration follows the ids, which here follow the table's order.
        int last = -1;
        for (auto it = set.begin(); it != set.end(); ++it) {
            QVERIFY(it.id() > last);
            last = it.id();
        }
        const GuidSet copy = set;
        QVERIFY(copy == set);
        set.insert(QStringLiteral("new"));
        QVERIFY(!(copy == set));
        QVERIFY(set.contains(QStringLiteral("new")) && !copy.contains(QStringLiteral("new")));
    }

    // Ids stay those first given while the table grows; look-ups never add; texts that differ in
    // one unit, in length alone or only past the first four units get ids of their own.
    void table_ids_survive_growth() {
        GuidTable table;
        QCOMPARE(table.find(QString()), -1);
        QList<QString> texts{QString(), QStringLiteral("a"), QStringLiteral("a "), QStringLiteral("abcd"),
                             QStringLiteral("abcdx"), QStringLiteral("abcdy"), QStringLiteral("Шкаф")};
        for (int i = 0; i < 5000; ++i)
            texts.append(QStringLiteral("value %1").arg(i));
        for (qsizetype i = 0; i < texts.size(); ++i)
            QCOMPARE(table.id_of(texts[i]), int(i));
        QCOMPARE(table.size(), texts.size());
        for (qsizetype i = 0; i < texts.size(); ++i) {
            QCOMPARE(table.find(texts[i]), int(i));
            QCOMPARE(table.id_of(QString(texts[i].constData(), texts[i].size())), int(i));   // a copy of the units
            QCOMPARE(table.guid(int(i)), texts[i]);
        }
        QCOMPARE(table.find(QStringLiteral("")), 0);   // the empty text is the null one
        QCOMPARE(table.find(QStringLiteral("value 5000")), -1);
        QCOMPARE(table.find(QStringLiteral("abcdz")), -1);
        QCOMPARE(table.size(), texts.size());
    }

    void sets_of_different_tables_compare_by_text() {
        GuidSet a{"x", "y", "z"};
        auto table = std::make_shared<GuidTable>();
        table->id_of(QStringLiteral("z"));
        // This table files z as 0, y as 1 and x as 2. The set a was made without this table, so
        // equality has to come from the texts.
        GuidSet b(table);
        for (const char* g : {"y", "x", "z"})
            b.insert(QString::fromLatin1(g));
        QVERIFY(a == b);
        QVERIFY(a.intersects(b));
        b.remove(QStringLiteral("x"));
        QVERIFY(!(a == b));
        GuidSet c{"q"};
        QVERIFY(!c.intersects(a));
        c.unite(b);
        QCOMPARE(texts(c), QSet<QString>({"q", "y", "z"}));
        // A set made without a table must still be able to take in another set's members.
        GuidSet empty;
        empty.unite(a);
        QVERIFY(empty == a);
        QVERIFY(GuidSet() == GuidSet(table));
    }

    void same_table_union_and_intersection() {
        auto table = std::make_shared<GuidTable>();
        GuidSet a(table), b(table);
        for (int i = 0; i < 100; i += 2)
            a.insert(guid(i));
        for (int i = 0; i < 100; i += 3)
            b.insert(guid(i));
        QVERIFY(a.intersects(b));   // 0, 6, 12, ...
        GuidSet u = a;
        u.unite(b);
        // 50 even numbers plus 34 multiples of 3, less the 17 multiples of 6 counted in both, give
        // 67.
        QCOMPARE(u.size(), 50 + 34 - 17);
        GuidSet odd(table);
        for (int i = 1; i < 100; i += 2)
            odd.insert(guid(i));
        QVERIFY(!odd.intersects(a));
        // The shared table holds no id for this text, and the look-up must still answer no.
        QVERIFY(!odd.contains(QStringLiteral("never filed")));
    }
};

QTEST_GUILESS_MAIN(TestGuidSet)
#include "test_guid_set.moc"
