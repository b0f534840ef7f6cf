// Computed parameters end to end in the real window: the menu entry and the one dialog, the test
// run with its rows, filter and search, applying all or the successful ones as one undo step, the
// working-set cycle with the target-change question, re-resolution after a deletion and a reload,
// the busy guard, focusing a tested element, and the progress threshold of the test run.
#include "dialogs/computed_parameter/computed_parameter_dialog.h"
#include "main_window/main_elements_tree_widget.h"
#include "main_window/element_tree_panel.h"
#include "main_window/filtered_elements_panel.h"
#include "main_window/xml_param_editor.h"
#include "support/isolated_user_dirs.h"
#include "support/synthetic_library.h"
#include "support/widgets/message_box_answers.h"
#include "support/widgets/modal_driver.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>

using namespace kolmo;
using namespace kolmo::test;
using kolmo::xml::ElementPtr;

namespace {

// Five pipes p1..p5 with a length L (p4's is no number) and p5 with its width already filled;
// p2 holds the tag W under another name.
QByteArray pipes_xml() {
    // Loop index i runs from 0 while GUIDs and captions count from 1, so i == 1 below is p2 and i
    // == 4 is p5.
    QString items;
    const QStringList lengths{"1.5", "2", "3", "x", "4"};
    for (int i = 0; i < 5; ++i) {
        QString props = QStringLiteral("<Property Name=\"Г|Длина\" Value=\"%1\" Tag=\"L\" />").arg(lengths[i]);
        // p2 gets tag W on a parameter that is not the width, so creating a width tagged W there
        // raises the tag conflict question.
        if (i == 1)
            props += QStringLiteral("<Property Name=\"Г|Старое\" Value=\"9\" Tag=\"W\" />");
        // p5's width is filled before the dialog opens, which makes it the skipped row for as long
        // as only empty values are to be written.
        if (i == 4)
            props += QStringLiteral("<Property Name=\"Г|Ширина\" Value=\"7\" Tag=\"W\" />");
        // The first arg fills each %1 with the number, the second puts the properties at %2. For i
        // = 1 the result is Guid p2, Caption "Труба 2" and Content p2.3ds.
        items += QStringLiteral("<Item Guid=\"p%1\" Caption=\"Труба %1\" Content=\"p%1.3ds\"><Properties aType=\"0\">%2</Properties></Item>")
                     .arg(i + 1)
                     .arg(props);
    }
    // The XML header declares utf-8, so the Cyrillic text has to leave here as UTF-8 bytes.
    return QStringLiteral("<?xml version='1.0' encoding='utf-8'?>\r\n<Stg><Body Caption=\"Трубы\"><Items aType=\"0\">%1"
                          "</Items></Body><StgContext><types /></StgContext></Stg>\r\n")
        .arg(items)
        .toUtf8();
}

// The real editor window over the pipes fixture, loaded and with all five elements filtered. Each
// test builds its own, so no changes to the library carry over from one test to the next.
struct Window {
    // Declared before the window, so it is destroyed after it: the library file's directory
    // outlives the editor that has it open.
    QTemporaryDir dir;
    XMLParamEditor win;
    QString path;

    Window() {
        path = dir.filePath(QStringLiteral("pipes.xml"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(pipes_xml()) < 0)
            qFatal("fixture not written");
        // Closing flushes the bytes to disk before load reads the same path through the window.
        f.close();
        load(path);
    }
    // Used for the first load and again for a reload. A load that fails may show nothing but a
    // box, which is answered here, so the element count is what tells whether the library arrived.
    // The filter is then set again over the new objects.
    void load(const QString& file) {
        answer_boxes([&] { win._load_xml_path(file); });
        if (win.workspace().all_items().size() != 5)
            qFatal("the fixture library did not load");
        filter_all();
    }
    // Sets the filter in the workspace and then refreshes the panel that lists it; the
    // double-click test needs that list filled.
    void filter_all() {
        win.workspace().set_filter({win.workspace().all_items()});
        win.filtered_group().update_filtered_tree();
    }
    // Looks the GUID up afresh on each call, so after a reload it gives the new object. An unknown
    // GUID gives an empty pointer.
    ElementPtr item(const QString& guid) const { return win.workspace().guid_to_element().value(guid); }
    // The filter must not be empty beforehand. The dialog is found as a child of the window, and
    // the result is null if none was created.
    ComputedParameterDialog* open() {
        win.create_computed_parameter();
        return win.findChild<ComputedParameterDialog*>();
    }
};

// The window over a synthetic archive of `elements` elements with four parameters each in two
// folders, all of them filtered, and its computed-parameter dialog open.
struct SyntheticWindow {
    QTemporaryDir dir;
    XMLParamEditor win;
    ComputedParameterDialog* dialog = nullptr;

    // Sets the filter before asking for the dialog, since with an empty filter the command shows a
    // warning instead. The filtered panel is not refreshed here; the tests using this fixture work
    // through the dialog alone.
    explicit SyntheticWindow(int elements) {
        SyntheticLibraryOptions o;
        o.elements = elements;
        o.parameters = 4;
        o.folders = 2;
        // The tests over this archive evaluate parameters and need no model data.
        o.model_bytes = 0;
        const QString path = dir.filePath(QStringLiteral("many.libx"));
        if (!write_synthetic_libx(path, o))
            qFatal("fixture not written");
        answer_boxes([&] { win._load_xml_path(path); });
        win.workspace().set_filter({win.workspace().all_items()});
        win.create_computed_parameter();
        dialog = win.findChild<ComputedParameterDialog*>();
    }
};

// Returns the first parameter of that full name ("group|name"), or null when there is none, which
// the tests use to tell a missing parameter from an empty one. The element must have a Properties
// child.
ElementPtr property_named(const ElementPtr& item, const QString& name) {
    for (const auto& p : item->find(u"Properties")->children())
        if (p->get(u"Name") == name)
            return p;
    return nullptr;
}

// Aims the dialog at "Г|Ширина". The default tag W is the one p2 holds under another name and p5
// holds on its filled width; pass another tag to stay clear of p2's conflict.
void set_target(ComputedParameterDialog* d, const QString& formula, const QString& tag = QStringLiteral("W")) {
    d->widgets().group_combo->setEditText(QStringLiteral("Г"));
    d->widgets().name_combo->setEditText(QStringLiteral("Ширина"));
    d->widgets().tag_combo->setEditText(tag);
    d->widgets().formula_edit->setPlainText(formula);
}

// Reads the status key stored beside the caption in column 0, not the visible text, and covers
// rows hidden by the filter or search too.
QStringList statuses(const ComputedParameterDialog* d) {
    QStringList out;
    for (int r = 0; r < d->widgets().results_table->rowCount(); ++r)
        out << d->widgets().results_table->item(r, 0)->data(Qt::UserRole + 1).toString();
    return out;
}

// Captions of the rows that the filter and the search together leave visible, in table order.
QStringList shown_rows(const ComputedParameterDialog* d) {
    QStringList out;
    for (int r = 0; r < d->widgets().results_table->rowCount(); ++r)
        if (!d->widgets().results_table->isRowHidden(r))
            out << d->widgets().results_table->item(r, 0)->text();
    return out;
}

QStringList titles(const QList<SeenBox>& boxes) {
    QStringList out;
    for (const auto& b : boxes)
        out << b.title;
    return out;
}

} // namespace

// Qt Test runs the private slots one by one; a slot ending in _data supplies the rows for the slot
// of the same name without that ending.
class TestComputedParameterFlow : public QObject {
    Q_OBJECT

    IsolatedUserDirs dirs;

private slots:
    // Qt Test calls this before the first test, so the isolated directories are in force before an
    // editor window is constructed.
    void initTestCase() { dirs.apply_to_current_process(); }

    void menu_entry_opens_one_dialog() {
        Window w;
        QAction* entry = nullptr;
        for (QAction* a : w.win.menuBar()->findChildren<QAction*>())
            if (a->text() == u"Вычисляемый параметр...")
                entry = a;
        // The null check comes first, so a menu without the entry fails here instead of crashing
        // on isEnabled.
        QVERIFY(entry && entry->isEnabled());

        // With nothing filtered, the command has no elements to work on: it warns and creates no
        // dialog.
        w.win.workspace().set_filter({});
        auto boxes = answer_boxes([&] { entry->trigger(); });
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, QStringLiteral("Внимание"));
        QCOMPARE(boxes[0].text, QStringLiteral("Сначала примените фильтр для выбора элементов"));
        QVERIFY(!w.win.findChild<ComputedParameterDialog*>());

        w.filter_all();
        entry->trigger();
        // A QPointer turns null when the dialog is deleted, which is how the deletion after close
        // is observed below.
        QPointer<ComputedParameterDialog> first = w.win.findChild<ComputedParameterDialog*>();
        QVERIFY(first);
        QVERIFY(!first->isModal());
        QVERIFY(first->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(first->state().elements.size(), 5);
        // The filter shrinks to four while the dialog is open. The dialog took its five elements
        // when it was opened, so a second trigger must neither replace them nor create another
        // dialog.
        w.win.workspace().set_filter({w.win.workspace().filtered_elements().first(4)});
        entry->trigger();
        QCOMPARE(w.win.findChildren<ComputedParameterDialog*>().size(), 1);
        QCOMPARE(first->state().elements.size(), 5); // the open one comes forward unchanged
        first->close();
        // Deletion on close is deferred to the event loop, so the check has to keep processing
        // events until the pointer clears.
        QTRY_VERIFY(!first);
        entry->trigger();
        // A newly created dialog takes the filter as it stands now, hence four elements.
        QCOMPARE(w.win.findChild<ComputedParameterDialog*>()->state().elements.size(), 4);
    }

    void test_run_rows_filter_and_search() {
        Window w;
        ComputedParameterDialog* d = w.open();
        QVERIFY(d->widgets().test_formula_btn->isEnabled() && d->widgets().apply_formula_btn->isEnabled());
        set_target(d, QStringLiteral("%ElementTag_L% + 0.25"));
        d->widgets().test_formula_btn->click();
        // p1 to p3 evaluate to 1.75, 2.25 and 3.25; p4's "x" cannot be added to a number; p5 is
        // skipped because its width already holds 7. The summary counts follow: 3 + 1 + 1 = 5.
        QCOMPARE(statuses(d), (QStringList{"success", "success", "success", "error", "skipped"}));
        QCOMPARE(d->widgets().results_summary_label->text(),
                 QStringLiteral("Проверено: 5 из 5 · Успешно: 3 · Пропущено заполненных: 1 · Ошибок: 1"));
        QCOMPARE(d->widgets().results_table->item(0, 1)->text(), QStringLiteral("1.75"));
        QCOMPARE(d->widgets().results_table->item(0, 3)->text(), w.win.workspace().guid_to_path(QStringLiteral("p1")));
        QCOMPARE(d->widgets().results_table->item(4, 1)->text(), QStringLiteral("Пропущено"));
        QCOMPARE(d->widgets().results_table->item(4, 2)->text(), QStringLiteral("Значение целевого параметра уже заполнено"));
        QVERIFY(d->widgets().results_panel->isVisible());
        // Filter indexes as the rows below show them: 0 is everything, 1 the errors, 2 the
        // successes. A run with an error switches to 1 by itself, and the skipped p5 is not listed
        // there.
        QCOMPARE(d->widgets().results_filter_combo->currentIndex(), 1);
        QCOMPARE(shown_rows(d), QStringList{"Труба 4"});
        QVERIFY(d->widgets().apply_successful_btn->isEnabled());
        QCOMPARE(d->widgets().apply_successful_btn->text(), QStringLiteral("Применить только успешные (3)"));
        d->widgets().results_filter_combo->setCurrentIndex(2);
        QCOMPARE(shown_rows(d), (QStringList{"Труба 1", "Труба 2", "Труба 3"}));
        // Back to everything first: p3 is a success, so the errors filter would hide it whatever
        // the search found.
        d->widgets().results_filter_combo->setCurrentIndex(0);
        // The caption "Труба 3" does not contain "P3", so the match has to come from the GUID,
        // with the surrounding spaces trimmed and case ignored.
        d->widgets().results_search_edit->setText(QStringLiteral("  P3 ")); // the GUID, in any case
        QCOMPARE(shown_rows(d), QStringList{"Труба 3"});

        // Editing the formula forgets the test but keeps the rows.
        d->widgets().formula_edit->insertPlainText(QStringLiteral(" "));
        QCOMPARE(d->widgets().results_summary_label->text(), QStringLiteral("Формула изменена — выполните проверку повторно"));
        // The successes belonged to the former text, so they can no longer be applied, even though
        // a single space was all that changed.
        QVERIFY(!d->widgets().apply_successful_btn->isEnabled());
        QCOMPARE(d->widgets().results_table->rowCount(), 5);

        // Refusals: an empty formula.
        d->widgets().formula_edit->clear();
        // The refusal is one box and comes before any evaluation.
        const auto boxes = answer_boxes([&] { d->widgets().test_formula_btn->click(); });
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, QStringLiteral("Введите формулу"));
    }

    void apply_all_refuses_on_errors_then_successful_only_is_one_undo_step() {
        Window w;
        ComputedParameterDialog* d = w.open();
        set_target(d, QStringLiteral("%ElementTag_L% + 0.25"));
        // No test was run before this click: applying evaluates the whole set itself, and one
        // error is enough to stop it before anything is written.
        auto boxes = answer_boxes([&] { d->widgets().apply_formula_btn->click(); });
        QCOMPARE(titles(boxes), QStringList{"Формула не применена"});
        QCOMPARE(boxes[0].text,
                 QStringLiteral("Обнаружено элементов с ошибками: 1.\nВ боковой панели уже показаны только проблемные "
                                "элементы.\nИсправьте исходные параметры либо используйте кнопку «Применить только "
                                "успешные (3)»."));
        // p1 evaluated without error, yet it has no width: applying all writes either every
        // element or none.
        QVERIFY(!property_named(w.item("p1"), QStringLiteral("Г|Ширина")));

        // Successful only: p2's tag conflict is answered No (skipped), the report follows.
        boxes = answer_boxes([&] { d->widgets().apply_successful_btn->click(); },
                             [](const SeenBox& b) { return b.title == u"Конфликт тега" ? QMessageBox::No : QMessageBox::NoButton; });
        // One question for p2 and then one report. p5 raises no question, since it is skipped as
        // already filled.
        QCOMPARE(titles(boxes), (QStringList{"Конфликт тега", "Результат"}));
        // Two written are p1 and p3, one tag conflict is p2, one error is p4. p5 appears in none
        // of these three counts.
        QVERIFY(boxes[1].text.startsWith(QStringLiteral("Успешно создано/обновлено параметров: 2\nПропущено из-за "
                                                          "конфликта Tag: 1\nОшибок: 1")));
        const ElementPtr made = property_named(w.item("p1"), QStringLiteral("Г|Ширина"));
        QVERIFY(made);
        // The library stores the decimal comma, while the results table shows the same value as
        // 1.75.
        QCOMPARE(made->get(u"Value"), QStringLiteral("1,75"));
        // Answering No leaves the parameter that holds the tag as it was.
        QCOMPARE(property_named(w.item("p2"), QStringLiteral("Г|Старое"))->get(u"Value"), QStringLiteral("9"));
        // The skipped p5 left with them; p4 (error) stays.
        QCOMPARE(d->widgets().working_set_label->text(), QStringLiteral("Текущий параметр: обработано 4 из 5 · осталось 1"));
        // Processed are p1 and p3 (written), p2 (declined) and p5 (skipped), which makes 4 of 5
        // and leaves p4 for the next test.
        QCOMPARE(d->widgets().test_formula_btn->text(), QStringLiteral("Протестировать остаток (1)"));
        QVERIFY(d->widgets().reset_working_set_btn->isEnabled());
        QCOMPARE(d->widgets().results_filter_combo->currentIndex(), 1);
        // The dialog's working set shrinks on its own; the window's filter keeps its five
        // elements.
        QCOMPARE(w.win.workspace().filtered_elements().size(), 5);

        // One undo step takes the whole application back.
        w.win.undo_action();
        // The parameters are gone altogether, not left with an empty value, and one undo covers
        // both p1 and p3.
        QVERIFY(!property_named(w.item("p1"), QStringLiteral("Г|Ширина")));
        QVERIFY(!property_named(w.item("p3"), QStringLiteral("Г|Ширина")));
    }

    void target_change_question_and_reset() {
        Window w;
        ComputedParameterDialog* d = w.open();
        // Nothing in the fixture holds tag N, so no conflict question gets in the way of
        // processing the whole set.
        set_target(d, QStringLiteral("1"), QStringLiteral("N"));
        // Without this p5 would be skipped for its filled width.
        d->widgets().only_empty_values_cb->setChecked(false);
        auto boxes = answer_boxes([&] { d->widgets().apply_formula_btn->click(); });
        QCOMPARE(titles(boxes), QStringList{"Результат"});
        QCOMPARE(d->widgets().working_set_label->text(), QStringLiteral("Текущий параметр: обработано 5 из 5 · осталось 0"));
        // With nothing left both buttons are disabled, so the steps below call _apply_and_continue
        // directly instead of clicking.
        QVERIFY(!d->widgets().test_formula_btn->isEnabled() && !d->widgets().apply_formula_btn->isEnabled());

        // Only the name and the tag change. The group stays, so the new target is "Г|Другое".
        d->widgets().name_combo->setEditText(QStringLiteral("Другое"));
        d->widgets().tag_combo->setEditText(QStringLiteral("M"));
        boxes = answer_boxes([&] { d->_apply_and_continue(false); },
                             [](const SeenBox&) { return QMessageBox::No; });
        QCOMPARE(titles(boxes), QStringList{"Изменён целевой параметр"});
        // No keeps the finished cycle as it is: the set stays empty and no report follows.
        QCOMPARE(d->state().elements.size(), 0);

        boxes = answer_boxes([&] { d->_apply_and_continue(false); },
                             [](const SeenBox&) { return QMessageBox::Yes; });
        // Yes starts a new cycle over the full set for the new target, then applies in the same
        // call; p3, already processed for the old target, receives the new parameter.
        QCOMPARE(titles(boxes), (QStringList{"Изменён целевой параметр", "Результат"}));
        QVERIFY(property_named(w.item("p3"), QStringLiteral("Г|Другое")));

        // Reset brings back the five elements and clears the name, the formula and the results,
        // but keeps the group. It also ticks "only empty values" again, which was switched off
        // above.
        d->widgets().reset_working_set_btn->click();
        QCOMPARE(d->widgets().working_set_label->text(), QStringLiteral("Рабочий набор: 5 элементов"));
        QVERIFY(d->widgets().name_combo->currentText().isEmpty());
        QVERIFY(d->widgets().formula_edit->toPlainText().isEmpty());
        QVERIFY(d->widgets().only_empty_values_cb->isChecked());
        QCOMPARE(d->widgets().results_table->rowCount(), 0);
        QCOMPARE(d->widgets().results_summary_label->text(), QStringLiteral("Новый цикл обработки ещё не проверялся"));
        QCOMPARE(d->widgets().group_combo->currentText(), QStringLiteral("Г"));
        // Right after a reset there is no progress to discard, so the button is disabled until
        // elements have been processed.
        QVERIFY(!d->widgets().reset_working_set_btn->isEnabled());
    }

    void caption_mode_writes_captions_without_undo() {
        Window w;
        ComputedParameterDialog* d = w.open();
        d->widgets().apply_to_caption_cb->setChecked(true);
        // TextTag takes the value as text, so "1.5" joins the string with its point unchanged and
        // p1 becomes "Труба 1.5".
        d->widgets().formula_edit->setPlainText(QStringLiteral("'Труба ' + %TextTag_L%"));
        // Taken before the change: the equal size afterwards shows that writing captions records
        // no step, so undo will not bring the old ones back.
        const qsizetype steps = w.win.workspace().undo_manager().undo_stack().size();
        auto boxes = answer_boxes([&] { d->_apply_successful_only(); });
        QCOMPARE(titles(boxes), QStringList{"Результат"});
        QCOMPARE(w.item("p1")->get(u"Caption"), QStringLiteral("Труба 1.5"));
        QCOMPARE(w.win.workspace().undo_manager().undo_stack().size(), steps);
        // The tree row has to follow the caption; it is a separate widget text, not a view of the
        // element.
        QCOMPARE(w.win.tree_panel().guid_to_itemwidget().value(QStringLiteral("p1"))->text(0), QStringLiteral("Труба 1.5"));
    }

    void re_resolution_after_reload_and_deletion() {
        Window w;
        ComputedParameterDialog* d = w.open();
        set_target(d, QStringLiteral("1"), QStringLiteral("N"));
        // Kept from before the reload, to be compared with the object that has the same GUID
        // afterwards.
        const ElementPtr old_p1 = w.item("p1");
        w.load(w.path); // new objects, same GUIDs
        // The dialog still refers to the elements of the former load. Starting a test looks them
        // up again by GUID, so results are computed on, and applied to, the library now open.
        d->widgets().test_formula_btn->click();
        QCOMPARE(d->state().elements.size(), 5);
        QVERIFY(d->state().elements.first() != old_p1);
        QCOMPARE(d->state().elements.first(), w.item("p1"));

        w.item("p2")->detach();
        // detach takes p2 out of the document, and the rebuilt index then no longer knows its
        // GUID; that lookup is what the dialog relies on.
        w.win.workspace().rebuild_element_index();
        d->widgets().test_formula_btn->click();
        // An element that is gone leaves the working set quietly: the total drops to 4 and no
        // error row is made for it.
        QCOMPARE(d->widgets().working_set_label->text(), QStringLiteral("Рабочий набор: 4 элементов"));
        QCOMPARE(d->widgets().results_table->rowCount(), 4);
    }

    void busy_guard_and_refused_close() {
        Window w;
        ComputedParameterDialog* d = w.open();
        set_target(d, QStringLiteral("1"));
        // Stands in for an operation in progress, during which a nested event could reach the
        // dialog's commands or its close.
        d->_set_formula_operation_busy(true);
        QVERIFY(!d->test_formula());
        const auto boxes = answer_boxes([&] { d->_apply_and_continue(false); });
        // The second command returns without a word, neither asking nor reporting.
        QVERIFY(boxes.isEmpty());
        // A QCloseEvent starts out accepted, so finding it not accepted shows that the dialog
        // refused it. Sending it directly lets the test read that answer.
        QCloseEvent refused;
        QApplication::sendEvent(d, &refused);
        QVERIFY(!refused.isAccepted());
        QVERIFY(d->isVisible());
        // The same event passes once the flag is cleared, so the refusal came from the busy state
        // alone.
        d->_set_formula_operation_busy(false);
        QCloseEvent accepted;
        QApplication::sendEvent(d, &accepted);
        QVERIFY(accepted.isAccepted());
    }

    void double_click_focuses_the_element() {
        Window w;
        ComputedParameterDialog* d = w.open();
        set_target(d, QStringLiteral("%ElementTag_L%"));
        d->widgets().test_formula_btn->click();
        // Rows keep the order of the working set, so index 2 is p3.
        const int row = 2; // p3
        // Emitting the signal bypasses the mouse, so it does not matter whether the results filter
        // is hiding this row.
        emit d->widgets().results_table->cellDoubleClicked(row, 3);
        QCOMPARE(w.win.tree_panel().tree_elems()->currentItem(), w.win.tree_panel().guid_to_itemwidget().value(QStringLiteral("p3")));
        // Column 1 of the filtered list holds the GUID. Tree and list must both move to the
        // element, not just one of them.
        QCOMPARE(w.win.filtered_group().filtered_tree->currentItem()->text(1), QStringLiteral("p3"));
        QCOMPARE(w.win.statusBar()->currentMessage(),
                 QStringLiteral("Проблемный элемент выделен в дереве и списке отфильтрованных"));
    }

    void progress_from_one_hundred_elements() {
        Window w;
        ComputedParameterDialog* d = w.open();
        // The limit is inclusive at 100: 99 elements get no progress window, 100 do.
        QVERIFY(!d->_make_test_progress(99));
        const auto progress = d->_make_test_progress(100);
        QVERIFY(progress);
        QCOMPARE(progress->windowTitle(), QStringLiteral("Тестирование формулы"));
        QCOMPARE(progress->labelText(), QStringLiteral("Проверка формулы на всём рабочем наборе…"));
        QCOMPARE(progress->maximum(), 100);
        QCOMPARE(progress->windowModality(), Qt::WindowModal);
        // QProgressDialog holds itself back for this many milliseconds, so a quick run over a
        // large set does not flash a window.
        QCOMPARE(progress->minimumDuration(), 300);
        // The dialog as parent also lets the pace test below find the progress window with
        // findChild.
        QCOMPARE(progress->parentWidget(), d);
    }

    void test_run_over_a_libx_library() {
        // 120 is above the progress threshold, so this run goes through the progress window and
        // must still come out complete and not canceled.
        SyntheticWindow w(120);
        ComputedParameterDialog* d = w.dialog;
        // The tag contains a space and Cyrillic letters; the name runs up to the closing percent
        // sign.
        d->widgets().formula_edit->setPlainText(QStringLiteral("%ElementTag_P1 мм% + 1"));
        const auto record = d->test_formula();
        QVERIFY(record);
        QCOMPARE(record->success, 120);
        QVERIFY(!record->canceled);
        QCOMPARE(d->widgets().results_table->rowCount(), 120);
    }

    // Formulas that take tens of milliseconds per element, under a clock the test drives: the run
    // looks at its Cancel (sets the progress, which takes the click) before every tenth element and
    // before every element whose predecessor took its time, and stops at the first look after a
    // click, so after a slow element nothing more is evaluated.
    void cancel_is_looked_at_on_pace_data() {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QSet<qsizetype>>("slow");     // elements that take 60 ms; the others none
        QTest::addColumn<qsizetype>("click_before");   // Cancel is clicked as this element starts
        QTest::addColumn<QList<qsizetype>>("expected_looks");
        // Each term builds a string of 999999 characters to take the minimum of, which makes a
        // single element costly.
        const QString repeats =
            QStringLiteral("min('x'*999999)+min('x'*999999)+min('x'*999999)+str(%ElementTag_P1 мм%)");
        // One call on the tag followed by 300 more calls, which gives a long formula instead of
        // large strings.
        const QString call_run = QStringLiteral("int(%ElementTag_P1 мм%) ") + QStringLiteral("int(1) ").repeated(300);
        QSet<qsizetype> all;
        QList<qsizetype> every;
        for (qsizetype i = 0; i < 120; ++i) {
            all.insert(i);
            // With every element slow there is a look before each one. The click comes as element
            // 12 starts and the look at 12 sees it, so the looks are 0 to 12.
            if (i <= 12)
                every << i;
        }
        const QSet<qsizetype> some{3, 12, 13, 14};
        // Looks at 0, 10 and 20 come from the count of ten; 4, 13, 14 and 15 follow the slow 3,
        // 12, 13 and 14. The extra look at 4 does not shift the tens. The click at 16 is noticed
        // at 20, so the fast 16 to 19 are still evaluated.
        const QList<qsizetype> some_looks{0, 4, 10, 13, 14, 15, 20};
        QTest::newRow("largest repeats, every element slow") << repeats << all << qsizetype(12) << every;
        QTest::newRow("a run of calls, every element slow") << call_run << all << qsizetype(12) << every;
        QTest::newRow("largest repeats, some slow") << repeats << some << qsizetype(16) << some_looks;
        // Nothing is slow, so only the tens remain: a click at 11 waits for the look at 20.
        QTest::newRow("a run of calls, none slow") << call_run << QSet<qsizetype>{} << qsizetype(11)
                                                   << QList<qsizetype>{0, 10, 20};
    }
    void cancel_is_looked_at_on_pace() {
        QFETCH(QString, formula);
        QFETCH(QSet<qsizetype>, slow);
        QFETCH(qsizetype, click_before);
        QFETCH(QList<qsizetype>, expected_looks);
        // At least 100 is needed, or there would be no progress window to watch or cancel.
        const int total = 120;
        SyntheticWindow w(total);
        ComputedParameterDialog* d = w.dialog;
        d->widgets().formula_edit->setPlainText(formula);

        // The run reads the clock once per element, as the element starts; a look sets the
        // progress to the count reached (the end set once the run stops is not one).
        qint64 now = 0;
        // Counts clock reads; before a read it is also the index of the element about to start.
        qsizetype started = 0;
        QList<qsizetype> looks;
        QPointer<QProgressDialog> progress;
        // The progress window does not exist until the run begins, so it is picked up on the first
        // read. That read comes before the first look, so the look at 0 is recorded too.
        d->_set_test_run_clock([&] {
            if (!progress) {
                progress = d->findChild<QProgressDialog*>();
                connect(progress->findChild<QProgressBar*>(), &QProgressBar::valueChanged, this, [&](int value) {
                    // Setting the end value when the run finishes also changes the bar; the limit
                    // keeps that 120 out of the looks.
                    if (value < total)
                        looks << value;
                });
            }
            const qsizetype element = started++;
            // The click falls between the element's start and the look that may follow it, so a
            // look due at this same element already sees it.
            if (element == click_before)
                progress->cancel();
            // The time is returned before it is advanced, so an element's 60 ms show up at the
            // next read, as the duration of the predecessor.
            const qint64 at = now;
            now += slow.contains(element) ? 60 : 0;
            return at;
        });
        const auto record = d->test_formula();
        QVERIFY(record);
        QVERIFY(record->canceled);
        QCOMPARE(looks, expected_looks);
        // A run stopped at look 12 has rows for elements 0 to 11: the element at which it stops is
        // not evaluated.
        QCOMPARE(d->widgets().results_table->rowCount(), int(looks.last()));
        // The clock was read for the stopping element too, hence one read more than there are
        // rows: 13 reads for a last look at 12.
        QCOMPARE(started, looks.last() + 1);
    }
};

// Supplies main with the application object the widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestComputedParameterFlow)
#include "test_computed_parameter_flow.moc"
