// The bulk-edit dialog's entries side while the overview's selection changes row by row, over
// elements whose parameters share tags: after every join and leave the shown dialog holds what a
// fresh build over the selected rows holds (occurrences and their order, marks and notes, the
// rows the filter keeps, the filters' lists).
#include "dialogs/bulk_edit/bulk_edit_dialog.h"
#include "main_window/xml_param_editor.h"
#include "planning/entries_filter_proxy_model.h"
#include "support/entries_model_seen.h"
#include "support/flat_library.h"
#include "support/isolated_user_dirs.h"
#include "support/race_rounds.h"
#include "support/widgets/bulk_edit_rows.h"
#include "support/widgets/flat_library_window.h"
#include "workspace/param_entries_table_model.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace kolmo;
using namespace kolmo::test;

namespace {

// Tags shared within an element in groups (by their key: letter case and spaces do not count),
// with values that agree, differ, or agree only as the editor reads them ("да" is "True").
QList<FlatItem> fixture_items() {
    return {
        {"a1", "Стул",
         {{"P|A", "1", "T"}, {"P|B", "1", "t"}, {"P|C", "2", " T "}, {"P|D", "5", "U"}, {"P|E", "5", "U"},
          {"P|F", "7", ""}, {"Q|G", "True", "F info bool"}, {"Q|H", "да", "F info bool"}}},
        {"a2", "Стол", {{"P|A", "1", "T"}, {"P|B", "3", "T"}, {"P|C", "3", "T"}, {"P|D", "", "U"}, {"P|E", "", "U"}}},
        {"a3", "Шкаф", {{"P|A", "4", "T"}, {"P|A", "4", "T"}, {"P|D", "5", "V"}, {"Q|G", "False", "F info bool"}}},
        {std::nullopt, "Без 1", {{"P|A", "1", "T"}, {"P|B", "1", "T"}}},
        {std::nullopt, "Без 2", {{"P|B", "1", "T"}, {"P|F", "8", "T"}, {"Q|H", "Нет", "F info bool"}}},
        {"a6", "Полка", {{"P|A", "9", "W"}, {"P|B", "9", "w"}, {"P|C", "9", "x"}, {"P|F", "", ""}}},
    };
}

// The source rows a filter keeps, in the table's order.
QList<int> kept_rows(const QAbstractProxyModel& proxy) {
    QList<int> rows;
    for (int r = 0; r < proxy.rowCount(); ++r)
        rows << proxy.mapToSource(proxy.index(r, 0)).row();
    return rows;
}

} // namespace

class BulkEditSelectionTest : public QObject {
    Q_OBJECT

    IsolatedUserDirs dirs;
    QTemporaryDir tmp;
    std::unique_ptr<XMLParamEditor> win;

private slots:
    void initTestCase() {
        dirs.apply_to_current_process();
        win = flat_library_window(tmp.filePath(QStringLiteral("shared.xml")), fixture_items());
        QVERIFY(win);
        QCOMPARE(win->workspace().all_items().size(), 6);
    }
    void cleanupTestCase() { win.reset(); }

    // Steps: "+name" selects a row, "-name" deselects it, "all" and "none" the whole overview.
    void joins_and_leaves_match_a_fresh_build_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("search");   // the entries' text filter, kept across the steps
        const QStringList in_order{"+P|A", "+P|B", "+P|C", "+P|D", "+P|E", "+P|F", "+Q|G", "+Q|H"};
        QStringList reversed;
        for (const QString& s : in_order)
            reversed.prepend(s);
        QTest::newRow("one more at a time") << in_order << QString();
        QTest::newRow("one more at a time, from the last") << reversed << QString();
        QTest::newRow("all, then leaves from the middle, the front and the end, and joins again")
            << QStringList{"all", "-P|C", "-P|A", "-Q|H", "+P|A", "+P|C", "-P|B"} << QString();
        QTest::newRow("joins and leaves in turn")
            << QStringList{"+P|B", "+P|E", "-P|B", "+P|A", "+P|B", "-P|E", "+Q|G", "-P|A", "+P|C", "none", "+P|D"}
            << QString();
        QTest::newRow("all, none, all") << QStringList{"all", "none", "all", "-P|F"} << QString();
        // Texts that leave with one row and come back with another, or with the same one.
        QTest::newRow("texts leave and come back")
            << QStringList{"+Q|G", "+Q|H", "-Q|G", "+Q|G", "-Q|H", "-Q|G", "+Q|H", "+P|F", "-P|F", "+P|B"} << QString();
        QTest::newRow("with a text filter") << in_order + QStringList{"-P|A", "-P|D", "+P|A"} << QStringLiteral("без");
    }
    void joins_and_leaves_match_a_fresh_build() {
        QFETCH(QStringList, steps);
        QFETCH(QString, search);
        BulkEditDialog followed(*win, win->workspace().filtered_elements());
        followed.show();
        QVERIFY(QTest::qWaitForWindowExposed(&followed));
        followed.widgets().filter_le->setText(search);
        // Filter lists made afresh from the occurrences alone.
        BulkEditDialog fresh(*win, win->workspace().filtered_elements());
        QTreeWidget& tree = *followed.widgets().params_table;
        for (const QString& step : steps) {
            if (step == u"all") {
                tree.selectAll();
            } else if (step == u"none") {
                tree.clearSelection();
            } else {
                QTreeWidgetItem* row = overview_row(followed, step.mid(1));
                QVERIFY2(row, qPrintable(step));
                row->setSelected(step.startsWith(u'+'));
            }
            QList<BulkEntry> joined;
            for (QTreeWidgetItem* item : tree.selectedItems())
                joined += BulkEditDialog::row_data(item)->elements;
            QVERIFY2(followed.state().model->entries() == joined, qPrintable(step));
            QCOMPARE(followed.state().current_entries.size(), joined.size());
            ParamEntriesTableModel rebuilt(win->workspace(), joined);
            QCOMPARE(entries_model_seen(*followed.state().model), entries_model_seen(rebuilt));

            EntriesFilterProxyModel filter;
            filter.setSourceModel(&rebuilt);
            filter.setTextFilter(search);
            const QList<int> shown = kept_rows(*followed.state().proxy);
            QCOMPARE(shown, kept_rows(filter));
            QCOMPARE(followed.widgets().table->model()->rowCount(), filter.rowCount());
            // The first row shown is selected and its element's details are shown.
            if (!shown.isEmpty()) {
                QVERIFY(followed.widgets().table->selectionModel()->isRowSelected(0, QModelIndex()));
                QCOMPARE(followed.widgets().details_tree->topLevelItem(0)->child(0)->text(2), joined[shown.first()].caption);
            }

            // An emptied panel is disabled and keeps the lists it had.
            if (joined.isEmpty())
                continue;
            fresh.update_entries_panel(joined);
            QCOMPARE(combo_items(followed.widgets().tag_combo), combo_items(fresh.widgets().tag_combo));
            QCOMPARE(combo_items(followed.widgets().value_combo), combo_items(fresh.widgets().value_combo));
            QCOMPARE(followed.widgets().tag_combo->currentIndex(), 0);
            QCOMPARE(followed.widgets().value_combo->currentIndex(), 0);
        }
    }

    // The first click on an overview row of a library of 20,000 elements, far past the size whose
    // occurrences are read on several threads, in dialog after dialog just opened; then a click on
    // the other row and back. Each shows the row's occurrences and their marks (every fourth
    // element holds P|A twice, with one value in every other such element) and the dialog closes
    // with them shown.
    void clicks_on_a_large_row() {
        constexpr int elements = 20000;
        QList<FlatItem> items;
        items.reserve(elements);
        int twice = 0, same_value = 0;
        for (int i = 0; i < elements; ++i) {
            FlatItem item{QStringLiteral("e%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("Э%1").arg(i),
                          {{"P|A", QString::number(i % 3), "T"}, {"P|B", QString::number(i % 7), "U"}}};
            if (i % 4 == 0) {
                item.props.append({"P|A", QString::number(i % 8 == 0 ? i % 3 : i % 3 + 1), "t"});
                ++twice;
                same_value += i % 8 == 0;
            }
            items.append(item);
        }
        auto large = flat_library_window(tmp.filePath(QStringLiteral("large.xml")), items);
        QVERIFY(large);
        QCOMPARE(large->workspace().filtered_elements().size(), elements);
        const auto click = [](QTreeWidget& tree, QTreeWidgetItem* row) {
            QTest::mouseClick(tree.viewport(), Qt::LeftButton, {},
                              tree.visualItemRect(row).intersected(tree.viewport()->rect()).center());
        };
        for (int round = 0; round < race_rounds(20, 3); ++round) {
            auto dlg = std::make_unique<BulkEditDialog>(*large, large->workspace().filtered_elements());
            dlg->show();
            QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
            QTreeWidget& tree = *dlg->widgets().params_table;
            QTreeWidgetItem* a = overview_row(*dlg, QStringLiteral("P|A"));
            QTreeWidgetItem* b = overview_row(*dlg, QStringLiteral("P|B"));
            QVERIFY(a && b);
            for (QTreeWidgetItem* row : {a, b, a}) {
                click(tree, row);
                QVERIFY(tree.selectedItems() == QList<QTreeWidgetItem*>{row});
                const ParamRowDataPtr d = BulkEditDialog::row_data(row);
                QVERIFY(dlg->state().model->entries() == d->elements);
                QCOMPARE(dlg->state().current_entries.size(), d->elements.size());
                QCOMPARE(dlg->widgets().table->model()->rowCount(), int(d->elements.size()));
                QList<int> levels(3);
                for (int r = 0; r < dlg->state().model->rowCount(); ++r)
                    ++levels[dlg->state().model->duplicate_level(r)];
                if (row == a)
                    QCOMPARE(levels, (QList<int>{elements - twice, 2 * (twice - same_value), 2 * same_value}));
                else
                    QCOMPARE(levels, (QList<int>{elements, 0, 0}));
            }
            QVERIFY(dlg->widgets().table->selectionModel()->isRowSelected(0, QModelIndex()));
            dlg.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
};

QTEST_MAIN(BulkEditSelectionTest)
#include "test_bulk_edit_selection.moc"
