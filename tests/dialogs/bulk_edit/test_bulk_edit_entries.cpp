// The bulk-edit dialog's entries side over a real library in a real window: the table of the
// selected parameters' occurrences, its filters and widths, single and mass edits through the
// program-wide history, the value delegate, the element details and their copy menu.
#include "dialogs/bulk_edit/bulk_edit_dialog.h"
#include "dialogs/kolmo_value_delegate.h"
#include "main_window/xml_param_editor.h"
#include "planning/entries_filter_proxy_model.h"
#include "params/widgets/combo_storage_text.h"
#include "support/flat_library.h"
#include "support/isolated_user_dirs.h"
#include "support/widgets/bulk_edit_rows.h"
#include "support/widgets/flat_library_window.h"
#include "support/widgets/message_box_answers.h"
#include "support/widgets/modal_driver.h"
#include "workspace/param_entries_table_model.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <optional>
#include <utility>

using namespace kolmo;
using namespace kolmo::test;

namespace {

// The values are picked so later expectations can be worked out by hand. "Размеры|Длина" holds
// 100, 200, 100 with tags L, L, L2, so L is the majority tag and g3 the odd one out. g1 already
// uses L2 for its width, so giving its length that tag must clash. The flag of g3 sits in another
// group with an empty value, and the name of g3 holds markup that must show as plain text.
QList<FlatItem> fixture_items() {
    return {
        {"g1", "Стул", {{"Размеры|Длина", "100", "L"}, {"Размеры|Ширина", "50", "L2"}, {"Флаг", "True", "Flag info bool"}}},
        {"g2", "Стол", {{"Размеры|Длина", "200", "L"}, {"Флаг", "False", "Flag info bool"}}},
        {"g3", "<b>Шкаф</b>", {{"Размеры|Длина", "100", "L2"}, {"Разное|Флаг", "", "Flag info bool"}}},
    };
}

// The source row of the entry of an element in the model.
int row_of(const BulkEditDialog& dlg, const QString& guid) {
    // The result counts rows of the model, not of the table, so callers pass it through the
    // proxy's mapFromSource before touching a cell or a view row. The first match wins, which is
    // enough while one parameter is selected and an element has one entry.
    for (int r = 0; r < dlg.state().model->rowCount(); ++r)
        if (dlg.state().model->entries()[r].guid == guid)
            return r;
    // -1 means that the element has no entry among the selected parameters.
    return -1;
}

// The "По всем" button of the new tag, in the grid row below its field.
QPushButton* tag_to_all_button(const BulkEditDialog& dlg) {
    // The button is found by its place in the layout, so moving it to another grid cell makes this
    // return null, which the caller checks.
    QLineEdit* field = dlg.widgets().mass_tag_le;
    auto* grid = qobject_cast<QGridLayout*>(field->parentWidget()->layout());
    if (!grid)
        return nullptr;
    // getItemPosition reports the field's cell through its out arguments. Only the row is used;
    // the button is looked for one row down, at the fixed column 2.
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(grid->indexOf(field), &row, &column, &rows, &columns);
    QLayoutItem* below = grid->itemAtPosition(row + 1, 2);
    return below ? qobject_cast<QPushButton*>(below->widget()) : nullptr;
}

// Whether any progress dialog exists, and whether one is shown.
std::pair<bool, bool> progress_dialogs() {
    // The two flags are kept apart because a QProgressDialog can exist hidden while it waits for
    // its minimum duration, and such a dialog may still pop up later.
    bool exists = false, shown = false;
    // allWidgets also returns hidden widgets and those without a parent, so a dialog is found
    // whoever owns it.
    for (QWidget* w : QApplication::allWidgets())
        if (qobject_cast<QProgressDialog*>(w)) {
            exists = true;
            shown = shown || w->isVisible();
        }
    return {exists, shown};
}

} // namespace

// Each test function, and each data row of one, gets a fresh window: init loads the fixture and
// cleanup drops it. The dialogs are locals of the tests that refer to the window, so they are gone
// before cleanup resets it. Throughout, column 2 of the entries model is the value and column 3
// the tag.
class BulkEditEntriesTest : public QObject {
    Q_OBJECT

    IsolatedUserDirs dirs;
    // Declared before the window, so the directory outlives it on destruction. Every load uses the
    // same file name in it.
    QTemporaryDir tmp;
    std::unique_ptr<XMLParamEditor> win;

    // A second call inside a test replaces the window made by init, and the assignment destroys
    // the old one, so no dialog over the old window may be alive then. The QVERIFY here returns
    // from this helper only; the calling test goes on after a failure.
    void load(const QList<FlatItem>& items) {
        win = flat_library_window(tmp.filePath(QStringLiteral("entries.xml")), items);
        QVERIFY(win);
    }
    // The index is the property's position in the element, in fixture order: for g1, 0 is the
    // length, 1 the width and 2 the flag, while for g3 the flag is 1. Neither argument is checked,
    // so both must name something that exists.
    xml::ElementPtr prop_of(const QString& guid, int index) {
        return win->workspace().guid_to_element().value(guid)->find(u"Properties")->children()[index];
    }

private slots:
    // Runs once before the first init, so the isolated directories are in force before any window
    // is built.
    void initTestCase() { dirs.apply_to_current_process(); }
    void init() { load(fixture_items()); }
    void cleanup() { win.reset(); }

    void panel_follows_the_overview_selection() {
        BulkEditDialog dlg(*win, win->workspace().filtered_elements());
        QVERIFY(dlg.state().model);
        // Without a selection the model exists but is empty, and the table and the operations are
        // disabled. Resetting the filters stays available even then.
        QCOMPARE(dlg.state().model->rowCount(), 0);
        QVERIFY(!dlg.widgets().table->isEnabled());
        QVERIFY(!dlg.widgets().ops_group->isEnabled());
        QVERIFY(dlg.widgets().clear_filters_btn->isEnabled());

        select_overview_rows(dlg, {"Размеры|Длина"});
        QCOMPARE(dlg.state().model->rowCount(), 3);
        QCOMPARE(dlg.widgets().entries_count_lbl->text(), QStringLiteral("3 записей"));
        QVERIFY(dlg.widgets().table->isEnabled());
        QVERIFY(dlg.widgets().ops_group->isEnabled());
        // Two fixed items come first, and "-пуст-" is offered even though no length is empty. The
        // distinct tags and values follow, so the 100 held by both g1 and g3 is listed once.
        QCOMPARE(combo_items(dlg.widgets().tag_combo), (QStringList{"-all-", "-пуст-", "L", "L2"}));
        QCOMPARE(combo_items(dlg.widgets().value_combo), (QStringList{"-all-", "-пуст-", "100", "200"}));
        // The first row is selected without a click, which is what fills the details and makes
        // them visible.
        QVERIFY(dlg.widgets().table->selectionModel()->isRowSelected(0, QModelIndex()));
        QVERIFY(dlg.widgets().details_group->isVisibleTo(&dlg));
        QCOMPARE(dlg.widgets().details_tree->topLevelItem(0)->text(0), QStringLiteral("Основные"));

        // The entries of both parameters are put together: three lengths and the one width of g1
        // make four.
        select_overview_rows(dlg, {"Размеры|Длина", "Размеры|Ширина"});
        QCOMPARE(dlg.state().model->rowCount(), 4);
        QCOMPARE(dlg.widgets().entries_group->title(), QStringLiteral("Записи"));
        // Dropping the overview selection must empty the model and hide the details again, not
        // leave the last element on show.
        dlg.widgets().params_table->clearSelection();
        QCOMPARE(dlg.state().model->rowCount(), 0);
        QVERIFY(!dlg.widgets().details_group->isVisibleTo(&dlg));
    }

    // QtTest pairs this with the function of the same name without the _data suffix and runs that
    // once per row.
    void filters_offer_what_the_entries_hold_data() {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QStringList>("values");
        QTest::newRow("one row") << QStringList{"Размеры|Длина"} << QStringList{"-all-", "-пуст-", "L", "L2"}
                                 << QStringList{"-all-", "-пуст-", "100", "200"};
        // The combo shows "Да" and "Нет" for the stored True and False. The empty flag of g3 adds
        // no item of its own, since "-пуст-" is there already.
        QTest::newRow("yes/no values, a default-group entry")
            << QStringList{"Флаг"} << QStringList{"-all-", "-пуст-", "Flag info bool"} << QStringList{"-all-", "-пуст-", "Да", "Нет"};
        // The lists cover both parameters at once and are in sorted order, not in the order the
        // rows were selected.
        QTest::newRow("two rows") << QStringList{"Размеры|Ширина", "Флаг"}
                                  << QStringList{"-all-", "-пуст-", "Flag info bool", "L2"}
                                  << QStringList{"-all-", "-пуст-", "50", "Да", "Нет"};
    }
    void filters_offer_what_the_entries_hold() {
        // Taken from the rows' own counts right after a build, and read from the entries after
        // an entry changed behind the rows: the same lists either way.
        QFETCH(QStringList, rows);
        QFETCH(QStringList, tags);
        QFETCH(QStringList, values);
        BulkEditDialog dlg(*win, win->workspace().filtered_elements());
        select_overview_rows(dlg, rows);
        QCOMPARE(combo_items(dlg.widgets().tag_combo), tags);
        QCOMPARE(combo_items(dlg.widgets().value_combo), values);
        // Filling the combos a second time must replace their items; appending would show up here
        // as duplicates.
        dlg.populate_entry_filters();
        QCOMPARE(combo_items(dlg.widgets().tag_combo), tags);
        QCOMPARE(combo_items(dlg.widgets().value_combo), values);
    }

    void filters_follow_an_entry_changed_behind_the_rows() {
        BulkEditDialog dlg(*win, win->workspace().filtered_elements());
        select_overview_rows(dlg, {"Размеры|Длина"});
        // The edit goes through the proxy, as one from the table does, so the model's index is
        // mapped first.
        QVERIFY(dlg.state().proxy->setData(dlg.state().proxy->mapFromSource(dlg.state().model->index(row_of(dlg, "g2"), 2)), QStringLiteral("300")));
        // Going to another parameter and back builds the entries anew. The list must then offer
        // 300 and no longer 200, which no entry holds any more.
        select_overview_rows(dlg, {"Флаг"});
        select_overview_rows(dlg, {"Размеры|Длина"});
        QCOMPARE(combo_items(dlg.widgets().value_combo), (QStringList{"-all-", "-пуст-", "100", "300"}));
    }

    void widths_kept_across_models() {
        BulkEditDialog dlg(*win, win->workspace().filtered_elements());
        select_overview_rows(dlg, {"Размеры|Длина"});
        // The starting width of the tag column, taken before the resize so that the 300 below can
        // only come from the remembered width.
        QCOMPARE(dlg.widgets().table->horizontalHeader()->sectionSize(3), 155);
        dlg.widgets().table->horizontalHeader()->resizeSection(3, 300);
        dlg.widgets().table->horizontalHeader()->resizeSection(0, 20);   // the stretched column is not remembered
        // Selecting another parameter rebuilds the entries; the width set by hand must survive
        // that, and the untouched columns must keep their 180.
        select_overview_rows(dlg, {"Флаг"});
        QCOMPARE(dlg.widgets().table->horizontalHeader()->sectionSize(3), 300);
        QCOMPARE(dlg.widgets().table->horizontalHeader()->sectionSize(1), 180);
        // The map has no key 0: the forced 20 was not recorded. A remembered width for the
        // stretched column would have no use, since the header sizes it to the space left.
        QCOMPARE(dlg.state()._entry_column_widths, (QMap<int, int>{{1, 180}, {2, 180}, {3, 300}}));
        QCOMPARE(dlg.widgets().table->horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
    }

    void filters_and_outliers() {
        BulkEditDialog dlg(*win, win->workspace().filtered_elements());
        select_overview_rows(dlg, {"Размеры|Длина"});
        // The search ignores case: "СТОЛ" finds "Стол" but not "Стул". The label counts the rows
        // that pass the filter, not all the entries.
        dlg.widgets().filter_le->setText(QStringLiteral("СТОЛ"));
        QCOMPARE(dlg.widgets().entries_count_lbl->text(), QStringLiteral("1 записей"));
        dlg.reset_entries_filters();
        QCOMPARE(dlg.state().proxy->rowCount(), 3);
        dlg.widgets().value_combo->setCurrentText(QStringLiteral("100"));
        // The checkbox inverts the value filter: of 100, 200, 100 only the 200 of g2 remains.
        dlg.widgets().value_not_cb->setChecked(true);
        QCOMPARE(dlg.state().proxy->rowCount(), 1);
        dlg.reset_entries_filters();

        // The tags are L, L, L2, so the button sets the tag filter to the majority L and inverts
        // it, leaving g3 alone. The filters were reset just before, so the single row is the
        // button's own doing.
        const QList<ShownBox> boxes = boxes_shown_by([&] { dlg.widgets().show_outliers_btn->click(); });
        QCOMPARE(boxes, (QList<ShownBox>{{"Отклонения по тегу", "Показаны записи с Tag, отличным от большинства (L)."}}));
        QCOMPARE(dlg.widgets().tag_combo->currentText(), QStringLiteral("L"));
        QVERIFY(dlg.widgets().tag_not_cb->isChecked());
        QCOMPARE(dlg.state().proxy->rowCount(), 1);
        QCOMPARE(dlg._visible_source_rows(), QList<int>{row_of(dlg, "g3")});

        dlg.reset_entries_filters();
        dlg.widgets().table->sortByColumn(2, Qt::DescendingOrder);
        // Descending by value puts the 200 of g2 on top, and the visible rows are returned in the
        // order the table shows them.
        QCOMPARE(dlg._visible_source_rows().first(), row_of(dlg, "g2"));
        dlg.widgets().select_visible_btn->click();
        QCOMPARE(dlg.widgets().table->selectionModel()->selectedRows().size(), 3);
    }

    void single_edit_updates_the_row_summary() {
        BulkEditDialog dlg(*win, win->workspace().filtered_elements());
        select_overview_rows(dlg, {"Размеры|Длина"});
        // Column 2 is the value; 200 becomes 100, so all three lengths agree and the overview's
        // summary must shrink to the single value.
        const QModelIndex cell = dlg.state().proxy->mapFromSource(dlg.state().model->index(row_of(dlg, "g2"), 2));
        QVERIFY(dlg.state().proxy->setData(cell, QStringLiteral("100")));
        QCOMPARE(prop_of("g2", 0)->get(u"Value"), QStringLiteral("100"));
        QCOMPARE(overview_row(dlg, "Размеры|Длина")->text(3), QStringLiteral("100"));
        // The edit lands in the window's own history, described by the element's name and the
        // parameter's path.
        QCOMPARE(win->workspace().undo_manager().undo_stack().last()->get_description(),
                 QStringLiteral("Изменение значения: Стол — Размеры|Длина"));
        // A tag the element gives another parameter is refused over the window.
        const QModelIndex flag_tag = dlg.state().proxy->mapFromSource(dlg.state().model->index(row_of(dlg, "g1"), 3));
        // g1 already has L2 on its width. The typed "l2" is refused all the same, so tags are
        // compared without regard to case; setData returns false and the history keeps its one
        // command.
        const QList<ShownBox> boxes = boxes_shown_by([&] { QVERIFY(!dlg.state().proxy->setData(flag_tag, QStringLiteral("l2"))); });
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().title, QStringLiteral("Тег уже используется"));
        QCOMPARE(win->workspace().undo_manager().undo_stack().size(), 1);
    }

    void mass_assignment() {
        BulkEditDialog dlg(*win, win->workspace().filtered_elements());
        select_overview_rows(dlg, {"Размеры|Длина"});
        // The spaces around the number must be trimmed before it is stored: the library gets
        // "300".
        dlg.widgets().mass_value_le->setEditText(QStringLiteral(" 300 "));
        // The first argument is the column to write, 2 for the value and 3 for the tag; the second
        // is the scope, "all" or "visible".
        QList<SeenBox> boxes = answer_boxes([&] { dlg.apply_mass(2, QStringLiteral("all")); });
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().text, QStringLiteral("Изменено строк: 3"));
        // Three rows make one command, so a single undo takes back the whole batch.
        QCOMPARE(win->workspace().undo_manager().undo_stack().size(), 1);
        QCOMPARE(win->workspace().undo_manager().undo_stack().last()->get_description(),
                 QStringLiteral("Массовое изменение значений (3 записей)"));
        QCOMPARE(prop_of("g3", 0)->get(u"Value"), QStringLiteral("300"));
        QCOMPARE(overview_row(dlg, "Размеры|Длина")->text(3), QStringLiteral("300"));
        QCOMPARE(BulkEditDialog::row_data(overview_row(dlg, "Размеры|Длина"))->values.count("300"), 3);
        // The workspace's index must still list one property for this path; an edit must not
        // register it a second time.
        QCOMPARE(win->workspace().params().item_props.find("g3")->find("Размеры|Длина")->size(), 1);

        // An empty value is asked about first; No changes nothing.
        dlg.widgets().mass_value_le->setEditText(QString());
        boxes = answer_boxes([&] { dlg.apply_mass(2, QStringLiteral("all")); },
                             [](const SeenBox&) { return QMessageBox::No; });
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().title, QStringLiteral("Пустое значение"));
        QCOMPARE(boxes.first().text, QStringLiteral("Установить пустой Value?"));
        QCOMPARE(win->workspace().undo_manager().undo_stack().size(), 1);

        // Nothing visible: nothing to do.
        dlg.widgets().filter_le->setText(QStringLiteral("нет такого"));
        // A tag is filled in so that the empty set of visible rows, and not an empty field, is
        // what stops the batch.
        dlg.widgets().mass_tag_le->setText(QStringLiteral("Z"));
        QCOMPARE(boxes_shown_by([&] { dlg.apply_mass(3, QStringLiteral("visible")); }),
                 (QList<ShownBox>{{"Нет строк", "Нет строк, соответствующих текущему фильтру."}}));
        dlg.widgets().filter_le->clear();

        // A tag that would repeat refuses the batch, then reports 0.
        dlg.widgets().mass_tag_le->setText(QStringLiteral("l2"));
        // With "l2" for all lengths, only g1 clashes, through its width. One clash refuses the
        // whole batch, and the usual result box follows with a count of 0.
        boxes = answer_boxes([&] { dlg.apply_mass(3, QStringLiteral("all")); });
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[0].title, QStringLiteral("Массовое изменение отменено"));
        QCOMPARE(boxes[1].text, QStringLiteral("Изменено строк: 0"));
        // After a refused batch the dialog must be usable again, not left disabled.
        QVERIFY(dlg.isEnabled());
    }

    void mass_value_field_keeps_what_it_shows() {
        BulkEditDialog dlg(*win, win->workspace().filtered_elements());
        select_overview_rows(dlg, {"Флаг"});
        // For a yes/no parameter the field offers the list's captions, with the unselected
        // placeholder at index 0, so index 1 below is "Да".
        QCOMPARE(combo_items(dlg.widgets().mass_value_le), (QStringList{"— не выбрано —", "Да", "Нет"}));
        QVERIFY(dlg.widgets().mass_value_le->toolTip().endsWith(QStringLiteral(" В библиотеку записывается внутренний код пункта.")));
        dlg.widgets().mass_value_le->setCurrentIndex(1);
        QCOMPARE(_combo_current_storage_text(*dlg.widgets().mass_value_le), QStringLiteral("True"));
        // Over a parameter without a list the stored value carries over as text.
        select_overview_rows(dlg, {"Размеры|Длина"});
        QCOMPARE(dlg.widgets().mass_value_le->count(), 0);
        // The text carried over is the stored True, not the caption "Да", because this parameter
        // has no list to translate it; back over the flag it turns into the caption again.
        QCOMPARE(dlg.widgets().mass_value_le->currentText(), QStringLiteral("True"));
        select_overview_rows(dlg, {"Флаг"});
        QCOMPARE(dlg.widgets().mass_value_le->currentText(), QStringLiteral("Да"));
        // A typed text over the current item is what counts.
        dlg.widgets().mass_value_le->setEditText(QStringLiteral("нет"));
        QCOMPARE(_combo_current_storage_text(*dlg.widgets().mass_value_le), QStringLiteral("нет"));
        // The typed "нет" is matched to the item "Нет" whatever its case and stored as False. The
        // helper answers the result box, which would otherwise block the test.
        answer_boxes([&] { dlg.apply_mass(2, QStringLiteral("all")); });
        QCOMPARE(prop_of("g1", 2)->get(u"Value"), QStringLiteral("False"));
        QCOMPARE(prop_of("g3", 1)->get(u"Value"), QStringLiteral("False"));
    }

    // The two rows stand on either side of the limit: 100 entries run without a progress dialog,
    // 101 with one.
    void progress_from_101_rows_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("progress");
        QTest::newRow("100") << 100 << false;
        QTest::newRow("101") << 101 << true;
    }
    void progress_from_101_rows() {
        QFETCH(int, rows);
        QFETCH(bool, progress);
        QList<FlatItem> items;
        for (int i = 0; i < rows; ++i)
            items.append({QStringLiteral("e%1").arg(i), QStringLiteral("Э%1").arg(i), {{"A", "1", "T"}}});
        load(items);
        BulkEditDialog dlg(*win, win->workspace().filtered_elements());
        select_overview_rows(dlg, {"A"});
        dlg.widgets().mass_value_le->setEditText(QStringLiteral("2"));
        bool seen_progress = false;
        // The timer can fire only once apply_mass lets events run, at the latest in the loop of
        // the result box. findChild also finds a hidden dialog, so the answer does not depend on
        // how fast the batch runs.
        QTimer::singleShot(0, &dlg, [&] { seen_progress = dlg.findChild<QProgressDialog*>() != nullptr; });
        const QList<SeenBox> boxes = answer_boxes([&] { dlg.apply_mass(2, QStringLiteral("all")); });
        QCOMPARE(seen_progress, progress);
        QCOMPARE(boxes.last().text, QStringLiteral("Изменено строк: %1").arg(rows));
        QCOMPARE(win->workspace().undo_manager().undo_stack().size(), 1);
    }

    // A new tag that would repeat in more than a hundred elements, given with the mouse: the
    // refusal comes alone. Waited on past the progress's minimum duration, no progress of the batch
    // is there, and the box's OK answers the mouse.
    void refusal_of_a_mass_tag_comes_alone() {
        // In each element B already has the tag K, so giving K to A clashes in all 120, a number
        // above the progress limit.
        QList<FlatItem> items;
        for (int i = 0; i < 120; ++i)
            items.append({QStringLiteral("e%1").arg(i), QStringLiteral("Э%1").arg(i), {{"A", "1", "T"}, {"B", "2", "K"}}});
        load(items);
        // Both windows are really shown because the test clicks with the mouse, and the box's
        // window handle takes the second click.
        win->show();
        BulkEditDialog dlg(*win, win->workspace().filtered_elements());
        dlg.show();
        select_overview_rows(dlg, {"A"});
        dlg.widgets().mass_tag_le->setText(QStringLiteral("K"));
        QPushButton* const to_all = tag_to_all_button(dlg);
        QVERIFY(to_all);
        QCOMPARE(to_all->text(), QStringLiteral("По всем"));

        QStringList titles;
        QString refusal;
        // The optionals stay empty if the refusal never appears, which tells "not observed" from
        // "observed as false" in the comparisons below.
        std::optional<std::pair<bool, bool>> progress;
        std::optional<bool> closed_by_click;
        drive_modals([&] { QTest::mouseClick(to_all, Qt::LeftButton); }, [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box)
                return;
            titles << box->windowTitle();
            // Other boxes, such as the closing "Готово", are simply accepted; their titles are
            // recorded first so the order can be checked.
            if (box->windowTitle() != u"Массовое изменение отменено") {
                box->done(QMessageBox::Ok);
                return;
            }
            refusal = box->text();
            // qWait keeps events running, so a pending progress dialog would get its chance to
            // appear over the box.
            QTest::qWait(700);
            progress = progress_dialogs();
            // Through the window, as a press of the mouse comes: a window a modal one blocks ignores it.
            QAbstractButton* ok = box->button(QMessageBox::Ok);
            QTest::mouseClick(box->windowHandle(), Qt::LeftButton, {}, ok->mapTo(box, ok->rect().center()));
            closed_by_click = !box->isVisible();
            // If the click did not close the box, it is closed here, so that the test fails on the
            // comparison below and does not hang in the modal loop.
            if (!*closed_by_click)
                box->done(QMessageBox::Ok);
        });

        QCOMPARE(titles, (QStringList{"Массовое изменение отменено", "Готово"}));
        QVERIFY2(refusal.startsWith(QStringLiteral("Тег «K» стал бы повторяться в 120 элементах.")), qPrintable(refusal));
        QCOMPARE(progress, (std::optional<std::pair<bool, bool>>({false, false})));
        QCOMPARE(closed_by_click, std::optional<bool>(true));
        // A refused batch leaves no command behind, not even an empty one, and the first element
        // keeps its tag.
        QVERIFY(win->workspace().undo_manager().undo_stack().isEmpty());
        QCOMPARE(prop_of("e0", 0)->get(u"Tag"), QStringLiteral("T"));
    }

    void value_delegate_round_trip() {
        BulkEditDialog dlg(*win, win->workspace().filtered_elements());
        select_overview_rows(dlg, {"Флаг"});
        const QModelIndex cell = dlg.state().proxy->mapFromSource(dlg.state().model->index(row_of(dlg, "g1"), 2));
        // Declared before the editors, so they are destroyed first and leave their parent; the
        // other way round the parent would delete them and the unique_ptrs would delete them
        // again.
        QWidget parent;
        QStyleOptionViewItem option;
        std::unique_ptr<QWidget> editor(dlg.widgets().kolmo_value_delegate->createEditor(&parent, option, cell));
        auto* combo = qobject_cast<QComboBox*>(editor.get());
        QVERIFY(combo);
        QVERIFY(!combo->isEditable());
        QCOMPARE(combo_items(combo), (QStringList{"— не выбрано —", "Да", "Нет"}));
        dlg.widgets().kolmo_value_delegate->setEditorData(combo, cell);
        QCOMPARE(combo->currentText(), QStringLiteral("Да"));
        // Index 2 is "Нет". The delegate must write its storage form, False, and not the caption
        // shown.
        combo->setCurrentIndex(2);
        dlg.widgets().kolmo_value_delegate->setModelData(combo, dlg.state().proxy, cell);
        QCOMPARE(prop_of("g1", 2)->get(u"Value"), QStringLiteral("False"));

        select_overview_rows(dlg, {"Размеры|Длина"});
        const QModelIndex plain = dlg.state().proxy->index(0, 2);
        // A parameter without a list gets a plain line edit in place of the combo.
        std::unique_ptr<QWidget> line(dlg.widgets().kolmo_value_delegate->createEditor(&parent, option, plain));
        QVERIFY(qobject_cast<QLineEdit*>(line.get()));
    }

    void details_and_copy() {
        BulkEditDialog dlg(*win, win->workspace().filtered_elements());
        select_overview_rows(dlg, {"Размеры|Длина"});
        // selectRow takes a row of the view, so the model row of g3 is mapped through the proxy
        // first.
        dlg.widgets().table->selectRow(dlg.state().proxy->mapFromSource(dlg.state().model->index(row_of(dlg, "g3"), 0)).row());
        QTreeWidget* tree = dlg.widgets().details_tree;
        QCOMPARE(tree->topLevelItem(0)->child(0)->text(2), QStringLiteral("<b>Шкаф</b>"));
        QCOMPARE(tree->topLevelItem(0)->child(1)->text(0), QStringLiteral("GUID"));
        QCOMPARE(tree->topLevelItem(1)->text(0), QStringLiteral("Атрибуты"));
        QCOMPARE(tree->topLevelItem(1)->child(0)->text(0), QStringLiteral("Content"));
        // The parameter groups come after the two fixed sections, in the order the element holds
        // them.
        QCOMPARE(tree->topLevelItem(2)->text(0), QStringLiteral("Размеры"));
        QCOMPARE(tree->topLevelItem(3)->text(0), QStringLiteral("Разное"));
        QCOMPARE(tree->topLevelItem(3)->child(0)->text(2), QStringLiteral(""));
        QVERIFY(!tree->topLevelItem(3)->child(0)->icon(1).isNull());

        // A known text on the clipboard shows later whether a menu call copied anything; a check
        // for an empty clipboard would miss a copied empty value.
        QApplication::clipboard()->setText(QStringLiteral("прежнее"));
        // Stands in for the menu's modal run and chooses by caption. A disabled action gives null,
        // as a dismissed menu does, since a user could not click it. The caption is captured by
        // value because the hook stays in the dialog after pick returns.
        auto pick = [&](const QString& caption) {
            dlg._exec_details_menu = [caption](QMenu& menu, const QPoint&) -> QAction* {
                for (QAction* a : menu.actions())
                    if (a->text() == caption)
                        return a->isEnabled() ? a : nullptr;
                return nullptr;
            };
            dlg._on_details_tree_context_menu(QPoint(1, 1));
        };
        tree->clearSelection();
        pick(QStringLiteral("Копировать значение"));   // disabled without a selection
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("прежнее"));
        dlg._exec_details_menu = [](QMenu&, const QPoint&) -> QAction* { return nullptr; };
        dlg._on_details_tree_context_menu(QPoint(1, 1));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("прежнее"));

        // The current cell is in column 2, which holds the value. Copying the row gives name,
        // value and tag, while the icon column adds no field.
        tree->setCurrentItem(tree->topLevelItem(2)->child(0), 2);
        pick(QStringLiteral("Копировать значение"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("100"));
        pick(QStringLiteral("Копировать строку"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Длина\t100\tL2"));
        pick(QStringLiteral("Копировать всё"));
        // In the full copy a group title takes a line with two empty fields, and its rows follow
        // indented by two spaces. An empty value keeps its tab, so the tag stays in the third
        // field.
        const QStringList lines = QApplication::clipboard()->text().split('\n');
        QCOMPARE(lines[0], QStringLiteral("Основные\t\t"));
        QCOMPARE(lines[1], QStringLiteral("  Наименование\t<b>Шкаф</b>\t"));
        QVERIFY(lines.contains(QStringLiteral("  Длина\t100\tL2")));
        QVERIFY(lines.contains(QStringLiteral("  Флаг\t\tFlag info bool")));
    }

    // Group titles take no selection, so "select all" and a copy of rows hold detail rows alone;
    // an element without parameters shows the grey placeholder.
    void details_group_rows_stay_unselected() {
        {
            BulkEditDialog dlg(*win, win->workspace().filtered_elements());
            QTreeWidget* tree = dlg.widgets().details_tree;
            dlg.show_element_details(win->workspace().guid_to_element().value("g1"));
            tree->selectAll();
            const QList<QTreeWidgetItem*> selected = tree->selectedItems();
            QVERIFY(!selected.isEmpty());
            // A top-level item has no parent, so any group title caught by selectAll fails here
            // and is named in the message.
            for (const QTreeWidgetItem* item : selected)
                QVERIFY2(item->parent(), qPrintable(item->text(0)));
            for (int i = 0; i < tree->topLevelItemCount(); ++i) {
                QVERIFY(!(tree->topLevelItem(i)->flags() & Qt::ItemIsSelectable));
                // The titles must stay enabled: only their selection is taken away, and a disabled
                // item would also be drawn as inactive.
                QVERIFY(tree->topLevelItem(i)->flags() & Qt::ItemIsEnabled);
            }
        }

        // This replaces the window, so the first dialog is confined to the block above and is
        // already destroyed.
        load({{"g9", "Пустой", {}, false}});
        BulkEditDialog bare(*win, win->workspace().filtered_elements());
        bare.show_element_details(win->workspace().guid_to_element().value("g9"));
        // The placeholder is the last top-level item, after the fixed sections. Unlike a group
        // title it can be selected.
        const QTreeWidgetItem* none = bare.widgets().details_tree->topLevelItem(bare.widgets().details_tree->topLevelItemCount() - 1);
        QCOMPARE(none->text(0), QStringLiteral("Параметры отсутствуют"));
        QCOMPARE(none->foreground(0).color(), QColor(0x88, 0x88, 0x88));
        QVERIFY(none->flags() & Qt::ItemIsSelectable);
    }
};

// Supplies main with the application object that widgets need. The class is defined in a source
// file, so its moc output is included after it.
QTEST_MAIN(BulkEditEntriesTest)
#include "test_bulk_edit_entries.moc"
