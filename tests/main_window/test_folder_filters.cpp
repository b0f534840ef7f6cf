// Folder and selection filters and the KRVT type for a folder, on the real window: the order
// and texts of the filters with and without the quick search, the filtered panel they fill, and
// the type positions written past untitled catalogue entries.
#include "main_window/main_elements_tree_widget.h"
#include "dialogs/tree_rows.h"
#include "main_window/element_tree_panel.h"
#include "main_window/filtered_elements_panel.h"
#include "main_window/xml_param_editor.h"
#include "main_window/properties_panel.h"
#include "support/isolated_user_dirs.h"
#include "support/widgets/message_box_answers.h"
#include "support/widgets/scripted_answers.h"
#include "support/small_tree_library.h"

#include "support/widgets/modal_driver.h"

#include <QComboBox>
#include <QInputDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace kolmo;
using namespace kolmo::test;

namespace {

// Turns a result into Guids in its own order, so a comparison checks order and duplicates as well
// as content. Each element is dereferenced, so the list must hold no null.
QStringList guids(const QList<xml::ElementPtr>& elements) {
    QStringList out;
    for (const auto& e : elements)
        out << e->get(u"Guid");
    return out;
}

// Ends every success message of the folder and selection filters. The refusals do not have it,
// since they put nothing into the panel.
const QString HINT = QStringLiteral("\n\nРезультаты показаны в панели «Отфильтрованные элементы».");

} // namespace

// Unlike a suite that loads on demand, init() and cleanup() give each test, and each data row of a
// test, a new window with the same library. Tests may therefore change types, names and the
// catalogue freely.
class FolderFiltersTest : public QObject {
    Q_OBJECT

    IsolatedUserDirs dirs;
    QTemporaryDir tmp;
    std::unique_ptr<XMLParamEditor> win;

    QTreeWidgetItem* row(const QString& guid) { return win->tree_panel().guid_to_itemwidget().value(guid); }
    // One library is loaded, so its row is the first top-level one.
    QTreeWidgetItem* library_row() { return win->tree_panel().tree_elems()->topLevelItem(0); }
    // Tells a missing Type attribute from one with a value, which matters because 0 is a real
    // catalogue position. The Guid must belong to a loaded element.
    QString type_of(const QString& guid) {
        const auto e = win->workspace().guid_to_element().value(guid);
        return e->hasAttribute(u"Type") ? e->get(u"Type") : QStringLiteral("<none>");
    }

private slots:
    void initTestCase() { dirs.apply_to_current_process(); }
    // Runs before every data row too. The library file is written anew to the same path each time,
    // and the boxes raised by loading are answered so that the window is ready for the test.
    void init() {
        const QString path = tmp.filePath("lib.xml");
        QVERIFY(write_small_tree_library(path));
        win = std::make_unique<XMLParamEditor>();
        answer_boxes([&] { win->_load_xml_path(path); });
        QCOMPARE(win->workspace().sources().size(), 1);
    }
    // Destroys the window before the next init() builds another, so no two of them exist together.
    void cleanup() { win.reset(); }

    void folder_filter_data() {
        QTest::addColumn<QStringList>("rows");      // guids, "lib" for the library row
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<QString>("box");           // title: text
        // The tree sorts siblings by caption: "Вложенная" (f2) stands before "Элемент 1".
        QTest::newRow("library, every depth in tree order")
            << QStringList{"lib"} << "" << QStringList{"e2", "e1", "e3"}
            << "Отфильтровано: Найдено элементов: 3 " + HINT;
        // The folder f1 lies inside the library, so its two elements are reached twice. They are
        // listed once, giving 3 and not 5, while the text counts the 2 chosen rows.
        QTest::newRow("library and its folder: each once")
            << QStringList{"lib", "f1"} << "" << QStringList{"e2", "e1", "e3"}
            << "Отфильтровано: Найдено элементов: 3 из 2 папок" + HINT;
        // The blanks around the search text are cut off before it is used and quoted. The blank
        // after the number stays in the text when one folder is chosen, as there is no "из 2
        // папок" to follow it.
        QTest::newRow("search with blanks counts")
            << QStringList{"lib"} << "  Элемент 2 " << QStringList{"e2"}
            << "Отфильтровано: Найдено элементов: 1 \nУчтён поиск: «Элемент 2»" + HINT;
        // Three blanks trim down to nothing, so the whole folder is taken and the text has no
        // search line.
        QTest::newRow("blank search does not count")
            << QStringList{"f1"} << "   " << QStringList{"e2", "e1"}
            << "Отфильтровано: Найдено элементов: 2 " + HINT;
        // The refusal is worded by the number of chosen rows: "папке" for one, "папках" for two.
        QTest::newRow("one empty folder") << QStringList{"f3"} << "" << QStringList{}
                                          << QStringLiteral("Информация: В выбранных папке нет элементов для фильтрации");
        QTest::newRow("two empty folders") << QStringList{"f3", "f4"} << "" << QStringList{}
                                           << QStringLiteral("Информация: В выбранных папках нет элементов для фильтрации");
        // f1 has two elements, as the blank search shows, but neither passes this one. The text
        // adds that the search is the reason, which sets it apart from an empty folder.
        QTest::newRow("all hidden by the search")
            << QStringList{"f1"} << "Элемент 3" << QStringList{}
            << QStringLiteral("Информация: В выбранных папке нет элементов для фильтрации по текущему поиску");
    }

    // Runs one filter over the given rows. An empty expected list means a refusal, and the checks
    // part ways there.
    void folder_filter() {
        QFETCH(QStringList, rows);
        QFETCH(QString, search);
        QFETCH(QStringList, found);
        QFETCH(QString, box);
        // An earlier result and an active filter, to see what a filter replaces and what a refusal keeps.
        win->workspace().set_filter({{win->workspace().guid_to_element().value("e3")}, QList<FilterCondition>{}});
        // The search text has to be in place before the filter is called, because the filter takes
        // it into account.
        win->tree_panel().search_le()->setText(search);
        QList<QTreeWidgetItem*> items;
        for (const QString& g : rows)
            items << (g == u"lib" ? library_row() : row(g));
        const auto boxes = answer_boxes([&] { win->tree_panel()._filter_folder_contents(items); });
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title + QStringLiteral(": ") + boxes[0].text, box);
        // A refusal leaves the earlier result e3 as it was, together with its conditions.
        if (found.isEmpty()) {
            QCOMPARE(guids(win->workspace().filtered_elements()), QStringList{"e3"});
            // The conditions were set to an empty list, which still counts as present. That makes
            // it possible to tell "kept" from "dropped" without building a real condition.
            QVERIFY(win->workspace().last_filter_conditions().has_value());
            return;
        }
        QCOMPARE(guids(win->workspace().filtered_elements()), found);
        // A folder filter replaces the elements and drops the conditions, since its result does
        // not come from any.
        QVERIFY(!win->workspace().last_filter_conditions());
        // No refresh is called by the test, so the title, the row count and the first row show
        // that the filter updates the panel itself.
        QCOMPARE(win->filtered_group().title(), QStringLiteral("Отфильтрованные элементы (%1)").arg(found.size()));
        QCOMPARE(win->filtered_group().filtered_tree->topLevelItemCount(), found.size());
        QCOMPARE(win->filtered_group().filtered_tree->topLevelItem(0)->text(1), found.first());
        QCOMPARE(win->filtered_group().filtered_tree->topLevelItem(0)->text(2), win->workspace().guid_to_path(found.first()));
        // Besides its texts, the row must lead back to the very element in the workspace.
        QCOMPARE(tree_row_element(win->filtered_group().filtered_tree->topLevelItem(0)), win->workspace().guid_to_element().value(found.first()));
    }

    // Repeated rows count once, at their first place: e3, e1, e3 gives e3, e1. The order is that
    // of the selection, not of the tree, where e1 comes before e3.
    void selection_filter() {
        auto boxes = answer_boxes([&] { win->tree_panel()._filter_selected_items({row("e3"), row("e1"), row("e3")}); });
        QCOMPARE(boxes[0].title, QStringLiteral("Отфильтровано"));
        QCOMPARE(boxes[0].text, "Выбрано элементов: 2" + HINT);
        QCOMPARE(guids(win->workspace().filtered_elements()), (QStringList{"e3", "e1"}));

        // A row that carries no element. The tree is its parent and deletes it.
        auto* bare = new QTreeWidgetItem(win->tree_panel().tree_elems());
        boxes = answer_boxes([&] { win->tree_panel()._filter_selected_items({bare}); });
        QCOMPARE(boxes[0].title + ": " + boxes[0].text,
                 QStringLiteral("Информация: Среди выбранных нет элементов для фильтрации"));
        // The refused filter keeps the result of the one before.
        QCOMPARE(guids(win->workspace().filtered_elements()), (QStringList{"e3", "e1"}));
        // An empty selection is passed over without any box, unlike a selection in which no
        // element is found.
        QVERIFY(answer_boxes([&] { win->tree_panel()._filter_selected_items({}); }).isEmpty());
    }

    // Catalogue by position: 0 "A", 1 untitled, 2 "B", 3 "A".
    void krvt_assignment_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("pick");
        QTest::addColumn<QStringList>("types");   // Type of e1, e2, e3 afterwards
        QTest::addColumn<QString>("report");
        // "B" must be written as 2. Dropping the untitled entry before counting would give 1.
        QTest::newRow("library, B past the gap") << "lib" << "B" << QStringList{"2", "2", "2"}
                                                 << "Назначен тип KRVT 'B' для 3 элемент(ов)";
        // e1 and e2 lie under f1 and get the type, while e3 is outside and stays without one.
        QTest::newRow("nested folder only") << "f1" << "B" << QStringList{"2", "2", "<none>"}
                                            << "Назначен тип KRVT 'B' для 2 элемент(ов)";
        // "A" stands at 0 and at 3, and the first position is written. e1 had 0 already, so e2 and
        // e3 are the ones that show the write.
        QTest::newRow("repeated title: the earliest") << "lib" << "A" << QStringList{"0", "0", "0"}
                                                      << "Назначен тип KRVT 'A' для 3 элемент(ов)";
        // Nothing is assigned, yet the report still appears, with a count of 0. The listed types
        // are the state in which the library is loaded.
        QTest::newRow("empty folder") << "f3" << "B" << QStringList{"0", "<none>", "<none>"}
                                      << "Назначен тип KRVT 'B' для 0 элемент(ов)";
    }

    void krvt_assignment() {
        QFETCH(QString, target);
        QFETCH(QString, pick);
        QFETCH(QStringList, types);
        QFETCH(QString, report);
        // Hidden and collapsed rows count like the others.
        win->tree_panel().search_le()->setText(QStringLiteral("Папка"));
        // Together with the search above, this leaves elements out of sight, and the assignment
        // must still reach them.
        win->tree_panel().tree_elems()->collapseAll();
        QTreeWidgetItem* item = target == u"lib" ? library_row() : row(target);
        // The scripted title answers the choice, and the second dialog is the report.
        const auto seen = answer_modals([&] { win->tree_panel()._assign_krvt_type_to_folder(item); }, {ScriptedAnswer::typed(pick)});
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen[0].title, QStringLiteral("Назначить тип KRVT"));
        QCOMPARE(seen[0].text, QStringLiteral("Выберите KRVT тип для всех элементов в папке:"));
        QCOMPARE(seen[0].offered, QStringLiteral("A"));
        QCOMPARE(seen[1].title + ": " + seen[1].text, "Готово: " + report);
        QCOMPARE((QStringList{type_of("e1"), type_of("e2"), type_of("e3")}), types);
        // Only elements get a type. The folders passed on the way, and the library itself, must
        // not gain the attribute.
        for (const char* folder : {"f1", "f2", "f3"})
            QVERIFY(!win->workspace().guid_to_element().value(folder)->hasAttribute(u"Type"));
        QVERIFY(!win->workspace().bodies()[0]->hasAttribute(u"Type"));
        // The assignment is not recorded for undo, so the stack of the fresh window stays empty.
        QVERIFY(win->workspace().undo_manager().undo_stack().isEmpty());
    }

    void krvt_choice_lists_every_title_and_cancel_changes_nothing() {
        QStringList offered;
        // The prompt itself has to be inspected here, so the test handles the dialog directly
        // where others pass a scripted answer.
        drive_modals([&] { win->tree_panel()._assign_krvt_type_to_folder(library_row()); },
                     [&](QWidget* modal) {
                         auto* prompt = qobject_cast<QInputDialog*>(modal);
                         QVERIFY(prompt);
                         offered = prompt->comboBoxItems();
                         // The list cannot be typed into, so a title outside the catalogues cannot
                         // be entered.
                         QVERIFY(!prompt->isComboBoxEditable());
                         prompt->reject();
                     });
        // The four entries give three titles: the untitled one is left out, while the repeated "A"
        // is listed twice.
        QCOMPARE(offered, (QStringList{"A", "B", "A"}));
        QCOMPARE((QStringList{type_of("e1"), type_of("e2"), type_of("e3")}), (QStringList{"0", "<none>", "<none>"}));
    }

    // e2 is made current before its folder f1 gets the type, so the selector has to be refreshed
    // for an element already on display.
    void krvt_selector_shows_the_new_type() {
        win->tree_panel().tree_elems()->setCurrentItem(row("e2"));
        answer_modals([&] { win->tree_panel()._assign_krvt_type_to_folder(row("f1")); }, {ScriptedAnswer::typed("B")});
        QCOMPARE(win->properties_panel().krvt_type_combo()->currentText(), QStringLiteral("B"));
    }

    // Each change the history does not record is followed by the workspace's signal, and the views
    // show it from there: the KRVT selector the new type, the tree the new folder. A library's new
    // name shows bare in its row until the next rebuild.
    void unrecorded_change_is_signalled_and_shown_data() {
        // The first column picks the way the change is made, the second names the one signal that
        // must follow it.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("signal");
        QTest::newRow("KRVT type of a folder") << "folder type" << "parameters";
        QTest::newRow("KRVT type of the filtered") << "filtered type" << "parameters";
        QTest::newRow("KRVT type in the panel") << "panel type" << "parameters";
        QTest::newRow("library name") << "library name" << "library";
        QTest::newRow("new folder") << "new folder" << "structure";
    }
    void unrecorded_change_is_signalled_and_shown() {
        QFETCH(QString, change);
        QFETCH(QString, signal);
        const xml::ElementPtr e2 = win->workspace().guid_to_element().value("e2");
        const xml::ElementPtr body = win->workspace().bodies()[0];
        win->tree_panel().tree_elems()->setCurrentItem(row("e2"));
        QComboBox* const types = win->properties_panel().krvt_type_combo();
        // The spies are set up after loading and after choosing the current row, so they count
        // just what the change itself sends.
        QSignalSpy parameters(&win->workspace(), &LibraryWorkspace::parameters_changed);
        QSignalSpy structure(&win->workspace(), &LibraryWorkspace::structure_changed);
        QSignalSpy renamed(&win->workspace(), &LibraryWorkspace::library_renamed);
        if (change == u"folder type") {
            answer_modals([&] { win->tree_panel()._assign_krvt_type_to_folder(row("f1")); }, {ScriptedAnswer::typed("B")});
        } else if (change == u"filtered type") {
            // The filter result is given to the workspace directly, and the command takes its
            // elements from there.
            win->workspace().set_filter({{e2}});
            answer_modals([&] { win->filtered_group()._assign_krvt_type_to_filtered(); }, {ScriptedAnswer::typed("B")});
        } else if (change == u"panel type") {
            // Changing the index in code stands for the user's choice: the panel has to pick up
            // the combo box's own signal.
            types->setCurrentIndex(types->findText(QStringLiteral("B")));
        } else if (change == u"library name") {
            answer_modals([&] { win->_rename_library(library_row()); }, {ScriptedAnswer::typed("Насосы")});
        } else {
            answer_modals([&] { win->tree_panel()._create_folder_under_tree_item(row("f1")); },
                          {ScriptedAnswer::typed("Новая")});
        }
        // One signal of the expected kind and none of the other two. A change announced twice
        // would fail here as well.
        QCOMPARE(parameters.count(), signal == u"parameters" ? 1 : 0);
        QCOMPARE(structure.count(), signal == u"structure" ? 1 : 0);
        QCOMPARE(renamed.count(), signal == u"library" ? 1 : 0);
        // Confirms that the change left no entry in the history, so the signal is what tells the
        // views about it.
        QVERIFY(win->workspace().undo_manager().journal().isEmpty());
        // Covers the three KRVT rows, whose names all end in "type".
        if (change.endsWith(u"type")) {
            // The signal carries the changed elements. Through f1 that list also has e1, so the
            // test asks whether e2 is in it and not whether it stands alone.
            QVERIFY(parameters.first().first().value<QList<xml::ElementPtr>>().contains(e2));
            QCOMPARE(type_of("e2"), QStringLiteral("2"));
            QCOMPARE(types->currentText(), QStringLiteral("B"));
        } else if (change == u"library name") {
            QCOMPARE(body->get(u"Caption"), QStringLiteral("Насосы"));
            // The signal names the library by its body element, whose caption already holds the
            // new name.
            QCOMPARE(renamed.first().first().value<xml::ElementPtr>(), body);
            QCOMPARE(library_row()->text(0), QStringLiteral("Насосы"));
        } else {
            // The new folder is searched for among all children of f1, because siblings are sorted
            // by caption and its place is not fixed. The row of f1 is looked up anew on each pass.
            QStringList under_f1;
            for (int i = 0; i < row("f1")->childCount(); ++i)
                under_f1 << tree_row_element(row("f1")->child(i))->get(u"Caption");
            QVERIFY(under_f1.contains(QStringLiteral("Новая")));
        }
    }

    void krvt_without_catalogue_warns() {
        // The catalogue is reachable in two ways, as a child of the library's body and through the
        // source's own pointer. Both are taken away so that no titles are left to offer.
        if (const auto own = win->workspace().bodies()[0]->find(u"StgContext"))
            win->workspace().bodies()[0]->remove(own.get());
        win->workspace().sources()[0]->stg_context = nullptr;
        // No answer is scripted, since the choice must not open. The one dialog seen is the error.
        const auto seen = answer_modals([&] { win->tree_panel()._assign_krvt_type_to_folder(library_row()); }, {});
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].title + ": " + seen[0].text, QStringLiteral("Ошибка: Нет доступных KRVT типов в этой библиотеке"));
        // e1 keeps the Type it was loaded with.
        QCOMPARE(type_of("e1"), QStringLiteral("0"));
    }
};

// As the test class lives in this .cpp file, its moc output is included below, after the class is
// complete.
QTEST_MAIN(FolderFiltersTest)
#include "test_folder_filters.moc"
