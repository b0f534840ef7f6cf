// The condition rows' parameter lists: display pairs per tag mode, flat labels, the grouped model
// and the search proxy that keeps the headers of found groups.
#include "app/roles.h"
#include "dialogs/advanced_filter/advanced_filter_param_list.h"
#include "dialogs/grouped_report/grouped_param_filter_proxy_model.h"

#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

using namespace kolmo;

using Pairs = QList<ParamTagPair>;
// addColumn and QFETCH carry the cells of a test table by metatype, so the pair list is declared
// as one here, at global scope as the macro demands.
Q_DECLARE_METATYPE(Pairs)

namespace {

// Reads column 0 of the top-level rows from top to bottom. It takes the abstract base class, so
// the same helper serves the grouped model and the proxy; child rows are not visited, because
// headers and parameters are siblings in one flat list.
QStringList shown_rows(const QAbstractItemModel& m) {
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.index(r, 0).data().toString();
    return out;
}

} // namespace

// Checks the way from raw name and tag pairs to what a user can search. Pairs are first reduced
// and sorted for the tag mode, then turned either into flat labels with a mapping back to the pair
// or into a model of headers and indented rows, and the proxy filters rows of that second shape. A
// slot whose name ends in _data fills the table for the slot of the same name without that ending,
// which runs once per row. The proxy tests build their source by hand, so they do not depend on
// the model builder.
class TestAdvancedFilterParamList : public QObject {
    Q_OBJECT

    const QString SP = QStringLiteral("SpFullName");
    // Begins with the same word as SP and adds a suffix after a space; merged mode is expected to
    // show both as SP, unmerged mode keeps them apart.
    const QString SP_INFO = QStringLiteral("SpFullName info float|m|false");

private slots:
    // The expected lists are in sorted order, by parameter and then by tag with the empty tag
    // first, so the rows test reduction and sorting together.
    void display_pairs_data() {
        QTest::addColumn<Pairs>("in");
        QTest::addColumn<bool>("merged");
        QTest::addColumn<Pairs>("out");
        const QString L = QStringLiteral("Размеры|Длина");
        const QString W = QStringLiteral("Размеры|Ширина");
        const Pairs variants = {{L, SP}, {L, SP_INFO}, {L, ""}};
        // SP_INFO folds into SP, while the empty tag remains a choice of its own: three pairs
        // become two.
        QTest::newRow("merged variants") << variants << true << Pairs{{L, ""}, {L, SP}};
        QTest::newRow("unmerged variants") << variants << false << Pairs{{L, ""}, {L, SP}, {L, SP_INFO}};
        // The tag of W is cut down to SP although W has no second variant to merge with, so the
        // short form does not depend on finding a duplicate.
        QTest::newRow("merging never crosses parameters")
            << Pairs{{L, SP}, {W, SP_INFO}} << true << Pairs{{L, SP}, {W, SP}};
        // Tags that differ only in case are one tag, shown as it was written first in the input.
        QTest::newRow("first spelling decides") << Pairs{{L, "SpFullName"}, {L, "spfullname"}} << true
                                                << Pairs{{L, "SpFullName"}};
        // Case folding turns "ß" into "ss", so both tags compare as "mass". Plain lower-casing
        // would leave "maß" and "mass" as two entries.
        QTest::newRow("folded sharp s") << Pairs{{L, "Maß"}, {L, "MASS"}} << true << Pairs{{L, "Maß"}};
        // The padded spelling comes first, yet "Ab" is shown: the first spelling wins only after
        // trimming.
        QTest::newRow("padded tag merges trimmed") << Pairs{{L, " Ab "}, {L, "Ab"}} << true << Pairs{{L, "Ab"}};
        QTest::newRow("repeats once merged") << Pairs{{L, SP}, {L, SP}} << true << Pairs{{L, SP}};
        // Unmerged mode still drops exact repeats and still sorts: W, L, W comes back as L, W.
        QTest::newRow("repeats once unmerged") << Pairs{{W, SP}, {L, SP}, {W, SP}} << false
                                               << Pairs{{L, SP}, {W, SP}};
        QTest::newRow("empty") << Pairs{} << true << Pairs{};
    }
    void display_pairs() {
        QFETCH(Pairs, in);
        QFETCH(bool, merged);
        QFETCH(Pairs, out);
        // Compares whole lists, so a wrong order fails as much as a wrong pair.
        QCOMPARE(_display_pairs_for_current_tag_mode(in, merged), out);
    }

    void labels_and_mapping() {
        // The names cover the ways to split: only the first bar separates the group, so "a|b|c" is
        // group "a" with the name "b|c", and a name without a bar goes under "Разное". "Высота"
        // and "Разное|Высота" with the same tag therefore give one label, and seven pairs yield
        // six labels.
        const Pairs pairs = {{"Ящик|Б", "T"}, {"Высота", "X"}, {"Разное|Высота", "X"}, {"a|b|c", ""},
                             {"|Пусто", ""}, {"ё|я", ""}, {"я|я", ""}};
        const ParamLabels got = _labels_from_pairs(pairs);
        // By code point after normalising: Latin before Cyrillic, "ё" after "я"; the label of an
        // empty group loses its leading space and sorts by its arrow.
        QCOMPARE(got.labels, (QStringList{"a → b|c", "Разное → Высота — [X]", "я → я", "Ящик → Б — [T]",
                                          "ё → я", " → Пусто"}));
        // The later of two pairs giving one label wins.
        QCOMPARE(got.mapping.value("Разное → Высота — [X]"), (ParamTagPair{"Разное|Высота", "X"}));
        // The mapping returns the full name with both bars, so the pair never has to be rebuilt
        // from the label text.
        QCOMPARE(got.mapping.value("a → b|c"), (ParamTagPair{"a|b|c", ""}));
        QVERIFY(_labels_from_pairs({}).labels.isEmpty());
    }

    void grouped_model_content_and_order() {
        // Two groups differ only in the case of the first letter and must stay separate. The input
        // is out of order on purpose; six pairs in four groups make ten rows.
        const Pairs pairs = {{"Прочее|Цвет", ""}, {"Габариты|Ширина", "W"}, {"габариты|Высота", ""},
                             {"Габариты|Высота", "b"}, {"Габариты|Высота", "A"}, {"Длина", "SpFullName"}};
        // Declared before the model so that it is destroyed after it. The unique_ptr then deletes
        // the model first, which detaches it from its parent; in the opposite order the parent
        // would delete its child and the pointer would delete it again.
        QObject owner;
        std::unique_ptr<QStandardItemModel> model(_make_grouped_param_model(pairs, &owner, QIcon()));
        QCOMPARE(model->parent(), &owner);
        // Groups are sorted, then names within a group, then tags. Each group's header stands
        // directly above its rows, which are set apart by four leading spaces and not by a tree
        // level.
        QCOMPARE(shown_rows(*model),
                 (QStringList{"Габариты", "    Высота  —  [A]", "    Высота  —  [b]", "    Ширина  —  [W]",
                              "габариты", "    Высота", "Прочее", "    Цвет", "Разное",
                              "    Длина  —  [SpFullName]"}));

        const QStandardItem* header = model->item(0);
        // Enabled and nothing more: a header can be read in the list but not selected as if it
        // were a parameter.
        QCOMPARE(header->flags(), Qt::ItemIsEnabled);
        QVERIFY(header->font().bold());
        QCOMPARE(header->toolTip(), QStringLiteral("Группа атрибутов: Габариты"));
        QCOMPARE(header->data(PARAM_IS_GROUP_ROLE).toBool(), true);
        QCOMPARE(header->data(PARAM_SEARCH_TEXT_ROLE).toString(), QStringLiteral("Габариты"));
        // A header holds no pair under UserRole, which leaves nothing to mistake for a chosen
        // parameter.
        QVERIFY(!header->data(Qt::UserRole).isValid());

        const QStandardItem* tagged = model->item(1);
        QVERIFY(tagged->flags() & Qt::ItemIsSelectable);
        // UserRole holds the full name and the tag as two strings, free of the indent and the
        // brackets of the displayed text.
        QCOMPARE(tagged->data(Qt::UserRole).toStringList(), (QStringList{"Габариты|Высота", "A"}));
        QCOMPARE(tagged->data(PARAM_IS_GROUP_ROLE).toBool(), false);
        // Group, name and tag are joined by spaces, so a row can be found by its group's name even
        // though the group is displayed only in the header.
        QCOMPARE(tagged->data(PARAM_SEARCH_TEXT_ROLE).toString(), QStringLiteral("Габариты Высота A"));
        QCOMPARE(tagged->toolTip(), QStringLiteral("Группа: Габариты\nАтрибут: Высота\nТег: A"));

        // Row 7 is "Цвет", after four rows of "Габариты", two of "габариты" and the header
        // "Прочее". Its empty tag leaves a trailing space in the search text, while the tooltip
        // drops the tag line altogether.
        const QStandardItem* untagged = model->item(7);
        QCOMPARE(untagged->data(PARAM_SEARCH_TEXT_ROLE).toString(), QStringLiteral("Прочее Цвет "));
        QCOMPARE(untagged->toolTip(), QStringLiteral("Группа: Прочее\nАтрибут: Цвет"));
        // The row is displayed under "Разное", but its pair keeps the name as given, without that
        // group, so it still matches the parameter in the elements.
        QCOMPARE(model->item(9)->data(Qt::UserRole).toStringList(), (QStringList{"Длина", "SpFullName"}));
    }

    // Each row gives a search text and the rows that must remain out of the six source rows, in
    // source order.
    void proxy_keeps_headers_of_found_rows_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("rows");
        const QStringList all = {"Габариты", "    Высота", "    Ширина", "Прочее", "    Длина", "Пустая"};
        QTest::newRow("nothing") << QString() << all;
        QTest::newRow("white space only") << QStringLiteral(" \t ") << all;
        // The header "Прочее" does not contain "дли"; it stays only because a row below it was
        // found.
        QTest::newRow("parameter") << QStringLiteral("дли") << QStringList{"Прочее", "    Длина"};
        // The rows remain because the group's name is part of their own search text, and the match
        // ignores case.
        QTest::newRow("group keeps its rows") << QStringLiteral("ГАБАРИТЫ")
                                              << QStringList{"Габариты", "    Высота", "    Ширина"};
        // The words are looked for separately, whatever the number of spaces between them, and a
        // row must contain them all: "Высота" has the group's name but not "шир".
        QTest::newRow("group and parameter") << QStringLiteral("габариты   шир")
                                             << QStringList{"Габариты", "    Ширина"};
        // "spfull" occurs only in the search text of "Высота", not in anything displayed.
        QTest::newRow("tag only") << QStringLiteral("spfull") << QStringList{"Габариты", "    Высота"};
        QTest::newRow("header without rows by its own text") << QStringLiteral("пуст") << QStringList{"Пустая"};
        QTest::newRow("no match") << QStringLiteral("zzz") << QStringList{};
    }
    void proxy_keeps_headers_of_found_rows() {
        QFETCH(QString, search);
        QFETCH(QStringList, rows);
        QStandardItemModel source;
        source.appendRow(new QStandardItem("Габариты"));
        // Appends a parameter row with the two roles the proxy reads. A row belongs to the nearest
        // header above it, so the order of these calls decides the grouping.
        auto add_param = [&](const QString& text, const QString& search_text) {
            auto* it = new QStandardItem(text);
            it->setData(false, PARAM_IS_GROUP_ROLE);
            it->setData(search_text, PARAM_SEARCH_TEXT_ROLE);
            source.appendRow(it);
        };
        source.item(0)->setData(true, PARAM_IS_GROUP_ROLE);
        source.item(0)->setData("Габариты", PARAM_SEARCH_TEXT_ROLE);
        add_param("    Высота", "Габариты Высота SpFullName");
        add_param("    Ширина", "Габариты Ширина ");
        auto* other = new QStandardItem("Прочее");
        other->setData(true, PARAM_IS_GROUP_ROLE);
        other->setData("Прочее", PARAM_SEARCH_TEXT_ROLE);
        source.appendRow(other);
        // No search text of its own: its display text is searched.
        source.appendRow(new QStandardItem("    Длина"));
        // A header with no row below it and no search text role, so "пуст" can be found only in
        // its displayed text.
        auto* last = new QStandardItem("Пустая");
        last->setData(true, PARAM_IS_GROUP_ROLE);
        source.appendRow(last);

        GroupedParamFilterProxyModel proxy;
        proxy.setSourceModel(&source);
        proxy.set_search_text(search);
        QCOMPARE(shown_rows(proxy), rows);
    }

    void proxy_skips_refilter_for_same_normalised_text() {
        QStandardItemModel source;
        source.appendRow(new QStandardItem("Длина"));
        GroupedParamFilterProxyModel proxy;
        proxy.setSourceModel(&source);
        proxy.set_search_text("дли");
        // The spies are attached after the first search, so the changes which that search causes
        // are not counted.
        QSignalSpy reset(&proxy, &QAbstractItemModel::layoutChanged);
        QSignalSpy removed(&proxy, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&proxy, &QAbstractItemModel::rowsInserted);
        // Trimming and case folding turn both this text and the next into "дли", the search
        // already in force.
        proxy.set_search_text("  ДЛИ ");
        proxy.set_search_text("Дли");
        QCOMPARE(reset.size() + removed.size() + inserted.size(), 0);
        // The getter gives the normalised text and not the text as typed last.
        QCOMPARE(proxy.search_text(), QStringLiteral("дли"));
        // The counterpart to the checks above: a text that really differs does refilter, and
        // clearing it brings the row back.
        proxy.set_search_text("zz");
        QCOMPARE(proxy.rowCount(), 0);
        proxy.set_search_text(QString());
        QCOMPARE(proxy.rowCount(), 1);
    }
};

// The class with Q_OBJECT lives in this source file, so the moc output has to be included after it
// or the test slots would not link.
QTEST_MAIN(TestAdvancedFilterParamList)
#include "test_advanced_filter_param_list.moc"
