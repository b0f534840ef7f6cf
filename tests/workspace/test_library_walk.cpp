// A library's walk lists every element in tree order with its parent, whatever the shape of the
// library: large ones are walked in pieces on several threads and must come out the same.
#include "workspace/element_index.h"
#include "workspace/element_walk.h"

#include "support/item_builder.h"

#include <QTest>

using namespace kolmo;
using kolmo::test::body_of;

namespace {

// The walk as one thread does it, element by element.
void plain_walk(const xml::ElementPtr& body, QList<ShownElement>& walk) {
    walk.append({body, -1, false, false});
    walk_library_elements(body, walk.size() - 1,
                          [&walk](const xml::ElementPtr& elem, const xml::ElementPtr&, qsizetype parent,
                                  const QList<xml::ElementPtr>& children) {
                              walk.append({elem, parent, !children.isEmpty(), is_folder_elem(*elem)});
                              return walk.size() - 1;
                          });
}

QString element(int n) {
    // Captions out of order, some repeated, some missing: the walk sorts every parent's children.
    const QString caption = n % 7 == 0 ? QString() : QStringLiteral(" Caption=\"Э%1\"").arg((n * 37) % 11);
    return QStringLiteral("<Item Guid=\"e%1\"%2 Content=\"e%1.3ds\"/>").arg(n).arg(caption);
}

// A folder whose children stand in an <Items> container and, for odd n, partly straight below it.
QString folder(int n, const QString& inside, const QString& direct = {}) {
    return QStringLiteral("<Item Guid=\"f%1\" Caption=\"Папка %2\"><Items aType=\"0\">%3</Items>%4</Item>")
        .arg(n)
        .arg((n * 13) % 17)
        .arg(inside, direct);
}

QString library(const QString& tops) {
    return QStringLiteral("<Stg><Body Caption=\"Б\"><Items aType=\"0\">") + tops + QStringLiteral("</Items></Body></Stg>");
}

// 150 top folders of a few elements and a sub-folder each, elements among them.
QString many_top_folders() {
    QString tops;
    int n = 0;
    for (int f = 0; f < 150; ++f) {
        QString inside = element(n) + element(n + 1) + folder(1000 + f, element(n + 2) + element(n + 3));
        n += 4;
        tops += folder(f, inside, f % 2 ? element(n++) : QString());
        if (f % 10 == 0)
            tops += element(n++);
    }
    return library(tops);
}

// Two top folders of 12 folders of 6 elements: the pieces come from levels below the top.
QString few_wide_tops() {
    QString tops;
    int n = 0;
    for (int t = 0; t < 2; ++t) {
        QString middle;
        for (int m = 0; m < 12; ++m) {
            QString leaves;
            for (int e = 0; e < 6; ++e)
                leaves += element(n++);
            middle += folder(100 + t * 12 + m, leaves, m == 3 ? folder(900 + t, {}) : QString());
        }
        tops += folder(t, middle);
    }
    return library(tops);
}

// 300 folders each inside the one before, an element in each.
QString deep_chain() {
    QString chain;
    for (int f = 299; f >= 0; --f)
        chain = folder(f, element(f) + chain);
    return library(chain);
}

void compare_walks(const QList<ShownElement>& walk, const QList<ShownElement>& expected) {
    QCOMPARE(walk.size(), expected.size());
    for (qsizetype i = 0; i < walk.size(); ++i) {
        QCOMPARE(walk[i].elem, expected[i].elem);
        QCOMPARE(walk[i].parent, expected[i].parent);
        QCOMPARE(walk[i].has_children, expected[i].has_children);
        QCOMPARE(walk[i].folder, expected[i].folder);
    }
}

} // namespace

class TestLibraryWalk : public QObject {
    Q_OBJECT
private slots:
    void walk_is_the_plain_walk_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("many top folders") << many_top_folders() << few_wide_tops();
        QTest::newRow("few wide top folders") << few_wide_tops() << many_top_folders();
        QTest::newRow("a deep chain") << deep_chain() << many_top_folders();
        QTest::newRow("an empty library") << library({}) << few_wide_tops();
        // Nothing to open at the top, or below the first level: walked on the calling thread.
        QTest::newRow("top elements only") << library(element(1) + element(2) + folder(1, {})) << deep_chain();
        QTest::newRow("small folders") << library(folder(1, element(1) + element(2)) + folder(2, element(3)))
                                       << library(element(4));
    }
    void walk_is_the_plain_walk() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        // Two libraries in one list, as the element index walks them: the second's parents count
        // from where it starts.
        const xml::ElementPtr bodies[] = {body_of(first), body_of(second)};
        QList<ShownElement> walk;
        QList<ShownElement> expected;
        for (const xml::ElementPtr& body : bodies) {
            append_library_walk(body, walk);
            plain_walk(body, expected);
        }
        compare_walks(walk, expected);
    }

    // The element index reads its items and look-ups from the same walk, by parts or at once.
    void index_walk_then_link_is_a_build() {
        const QList<BodyWithName> shown{{body_of(many_top_folders()), QStringLiteral("1.libx")},
                                        {body_of(few_wide_tops()), QStringLiteral("2.libx")}};
        ElementIndex built;
        built.build(shown);
        ElementIndex parts;
        parts.build({{body_of(deep_chain()), QStringLiteral("0.libx")}});
        parts.walk(shown);
        QVERIFY(!parts.linked());
        parts.link();
        QVERIFY(parts.linked());
        compare_walks(parts.walk(), built.walk());
        QCOMPARE(parts.all_items(), built.all_items());
        QCOMPARE(parts.guid_to_element(), built.guid_to_element());
        QCOMPARE(parts.parents(), built.parents());
        QCOMPARE(parts.guid_to_path(QStringLiteral("e5")), built.guid_to_path(QStringLiteral("e5")));
    }
};

QTEST_GUILESS_MAIN(TestLibraryWalk)
#include "test_library_walk.moc"
