// The element tree's right-click menu on the real window: which entries a row kind and a
// selection bring, their counts and separators, the selection a click leaves, and that a
// dismissed menu runs nothing.
#include "main_window/main_elements_tree_widget.h"
#include "dialogs/tree_rows.h"
#include "main_window/element_tree_panel.h"
#include "main_window/xml_param_editor.h"
#include "main_window/properties_panel.h"
#include "support/isolated_user_dirs.h"
#include "support/widgets/menu_entries.h"
#include "support/widgets/message_box_answers.h"
#include "support/small_tree_library.h"

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

using namespace kolmo;
using namespace kolmo::test;

namespace {

// The entries as the user sees them: separators Qt collapses are collapsed, disabled ones marked.
QStringList shown_entries(QMenu& menu) {
    // A separator is written only after an entry, and one left at the end is taken off again. The
    // actions separator, A, separator, separator, B, separator give A, "---", B.
    QStringList out;
    for (QAction* a : menu.actions()) {
        if (a->isSeparator()) {
            if (!out.isEmpty() && out.last() != u"---")
                out << QStringLiteral("---");
            continue;
        }
        // The mark makes the enabled state part of each list comparison, so an entry that turns on
        // or off fails a test just as a missing one does.
        out << a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (off)"));
    }
    if (!out.isEmpty() && out.last() == u"---")
        out.removeLast();
    return out;
}

} // namespace

class TreeContextMenuTest : public QObject {
    Q_OBJECT

    IsolatedUserDirs dirs;
    // The library files are written here by load(), under the same names again for each test.
    QTemporaryDir tmp;
    // Replaced by each load(), so a test starts with a fresh window. Declared after tmp, it is
    // destroyed before the directory with its files is removed.
    std::unique_ptr<XMLParamEditor> win;

    QTreeWidgetItem* row(const QString& guid) { return win->tree_panel().guid_to_itemwidget().value(guid); }
    QTreeWidgetItem* library_row(int i = 0) { return win->tree_panel().tree_elems()->topLevelItem(i); }
    // The point is in viewport coordinates, which the context menu slot takes. A row inside a
    // collapsed folder has an empty rectangle, so the rows must be expanded first.
    QPoint pos_of(QTreeWidgetItem* r) { return win->tree_panel().tree_elems()->visualItemRect(r).center(); }

    // setSelected changes the selection but not the current row, so a current row seen after a
    // click was set by the menu slot.
    void select(const QList<QTreeWidgetItem*>& rows) {
        win->tree_panel().tree_elems()->clearSelection();
        for (QTreeWidgetItem* r : rows)
            r->setSelected(true);
    }

    // Runs the real slot; the menu it built is read and dismissed (or the named entry chosen).
    QStringList open_menu(const QPoint& pos, const QString& choose = QString()) {
        QStringList seen;
        // Stands in for the blocking popup. The function refers to this call's local variables, so
        // each call installs its own before it runs the slot.
        win->set_tree_context_menu_exec([&](QMenu& menu, const QPoint&) -> QAction* {
            seen = shown_entries(menu);
            // A null result is what QMenu::exec gives for a menu closed without a choice.
            return choose.isEmpty() ? nullptr : action_named(menu, choose);
        });
        win->_on_main_tree_context_menu(pos);
        return seen;
    }

    void load(int libraries) {
        win = std::make_unique<XMLParamEditor>();
        // The clicks on empty space land three pixels above the lower edge of the tree, so the
        // window needs room below the last row.
        win->resize(1200, 900);
        win->show();
        QVERIFY(QTest::qWaitForWindowExposed(win.get()));
        for (int i = 0; i < libraries; ++i) {
            const QString path = tmp.filePath(QStringLiteral("lib%1.xml").arg(i));
            QVERIFY(write_small_tree_library(path));
            // The first library goes in by loading, the later ones by adding, which keeps those
            // already there. Message boxes on the way are answered, since an open one would hold
            // up the test.
            answer_boxes([&] { i == 0 ? win->_load_xml_path(path) : win->_add_library_path(path); });
        }
        QCOMPARE(win->workspace().sources().size(), libraries);
        // With the folders expanded each row has a rectangle to click on, and "Свернуть всё" has
        // something to collapse.
        win->tree_panel().tree_elems()->expandAll();
    }

private slots:
    void initTestCase() { dirs.apply_to_current_process(); }

    void entries_by_row_kind_data() {
        QTest::addColumn<int>("libraries");
        QTest::addColumn<QString>("clicked");   // guid, "lib" or "" (empty space)
        QTest::addColumn<QStringList>("expected");
        const QString lib_rename = QStringLiteral("✏️ Изменить имя библиотеки…");
        const QString lib_save = QStringLiteral("💾 Сохранить библиотеку");
        const QString lib_off = QStringLiteral("🔌 Отключить библиотеку");
        // "Вставить" is off because nothing has been copied in the fresh window.
        QTest::newRow("folder") << 1 << "f1"
                                << QStringList{"Свернуть всё", "Создать папку…", "Переименовать папку…", "Удалить",
                                               "---", "Копировать", "Вставить (off)", "---", "Назначить тип KRVT…",
                                               "Отфильтровать содержимое"};
        QTest::newRow("element") << 1 << "e1"
                                 << QStringList{"Свернуть всё", "Переименовать элемент…", "Изменить модель", "Удалить", "---", "Копировать", "Вставить параметр или группу параметров в выбранные элементы (1) (off)"};
        // A library row offers neither deleting nor copying. Saving it as a single library appears
        // only in the next case, with a second one loaded, between renaming and disconnecting.
        QTest::newRow("library, one loaded")
            << 1 << "lib"
            << QStringList{"Свернуть всё", "Создать папку…", "---", "Вставить (off)", "---", "Назначить тип KRVT…",
                           "Отфильтровать содержимое", "---", lib_rename, lib_off};
        QTest::newRow("library, two loaded")
            << 2 << "lib"
            << QStringList{"Свернуть всё", "Создать папку…", "---", "Вставить (off)", "---", "Назначить тип KRVT…",
                           "Отфильтровать содержимое", "---", lib_rename, lib_save, lib_off};
        QTest::newRow("empty space, nothing selected") << 1 << "" << QStringList{"Свернуть всё"};
    }

    void entries_by_row_kind() {
        QFETCH(int, libraries);
        QFETCH(QString, clicked);
        QFETCH(QStringList, expected);
        load(libraries);
        win->tree_panel().tree_elems()->clearSelection();
        QPoint pos(5, win->tree_panel().tree_elems()->viewport()->height() - 3);   // below the last row
        // An empty name keeps the point below the rows; "lib" and a GUID replace it by the middle
        // of their row.
        if (clicked == u"lib")
            pos = pos_of(library_row());
        else if (!clicked.isEmpty())
            pos = pos_of(row(clicked));
        QCOMPARE(open_menu(pos), expected);
    }

    void clicked_row_replaces_a_selection_it_is_not_part_of() {
        load(1);
        select({row("e1"), row("e3")});
        const QStringList seen = open_menu(pos_of(row("e2")));
        QCOMPARE(win->tree_panel().tree_elems()->selectedItems(), QList<QTreeWidgetItem*>{row("e2")});
        QCOMPARE(win->tree_panel().tree_elems()->currentItem(), row("e2"));
        // contains() on a string list compares whole entries, so "Удалить (2)" would not pass
        // here: a single row brings the entry without a number.
        QVERIFY(seen.contains(u"Удалить"));
        QVERIFY(!seen.contains(u"Отфильтровать выбранные (2)"));
    }

    void click_inside_a_selection_counts_its_top_rows() {
        load(1);
        // e2 lies below the selected f1 and does not count; f3 is a folder, e3 an element.
        select({row("e3"), row("f1"), row("e2"), row("f3")});
        const QStringList seen = open_menu(pos_of(row("e3")));
        QCOMPARE(win->tree_panel().tree_elems()->selectedItems().size(), 4);
        // Each entry counts its own rows. Deleting and copying take the top rows f1, f3 and e3,
        // the parameter paste takes the one element e3, and the filter takes the folders f1 and
        // f3.
        QCOMPARE(seen, (QStringList{"Свернуть всё", "Переименовать элемент…", "Изменить модель", "Удалить (3)", "---", "Копировать (3)", "Вставить параметр или группу параметров в выбранные элементы (1) (off)",
                                    "---", "Отфильтровать содержимое (2)"}));
        // With elements only, all three counts agree and the filter entry speaks of the chosen
        // rows instead of their contents.
        select({row("e1"), row("e3"), row("e2")});
        QCOMPARE(open_menu(pos_of(row("e1"))),
                 (QStringList{"Свернуть всё", "Переименовать элемент…", "Изменить модель", "Удалить (3)", "---", "Копировать (3)", "Вставить параметр или группу параметров в выбранные элементы (3) (off)",
                              "---", "Отфильтровать выбранные (3)"}));
    }

    void library_in_the_selection_blocks_delete_but_filters() {
        load(2);
        select({library_row(1), row("f1"), library_row(0)});
        // The clicked library's own f1 lies below it; the other library counts.
        const QStringList seen = open_menu(pos_of(library_row(0)));
        // The entries are joined so that the search finds the word inside a longer entry too, such
        // as "Удалить (3)".
        QVERIFY(!seen.join('|').contains(u"Удалить"));
        QVERIFY(!seen.join('|').contains(u"Копировать"));
        QVERIFY(seen.contains(u"Отфильтровать содержимое (2)"));
    }

    void empty_space_keeps_the_selection_and_its_entries() {
        load(1);
        select({row("e1"), row("e3")});
        const QStringList seen = open_menu(QPoint(5, win->tree_panel().tree_elems()->viewport()->height() - 3));
        // No row was clicked, so the entries for one row, renaming and changing the model, are
        // missing, while those for the whole selection remain.
        QCOMPARE(seen, (QStringList{"Свернуть всё", "Удалить (2)", "---", "Копировать (2)", "Вставить параметр или группу параметров в выбранные элементы (2) (off)",
                                    "---", "Отфильтровать выбранные (2)"}));
        QCOMPARE(win->tree_panel().tree_elems()->selectedItems().size(), 2);
    }

    void chosen_entry_runs_with_the_lists_built_before() {
        load(1);
        select({row("e1"), row("e3")});
        const auto boxes = answer_boxes([&] { open_menu(pos_of(row("e1")), QStringLiteral("Отфильтровать выбранные (2)")); });
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, QStringLiteral("Выбрано элементов: 2\n\nРезультаты показаны в панели «Отфильтрованные элементы»."));
        QCOMPARE(win->workspace().filtered_elements().size(), 2);
        // The filtered list keeps the order of the rows in the tree, e1 before e3.
        QCOMPARE(win->workspace().filtered_elements()[0]->get(u"Guid"), QStringLiteral("e1"));

        open_menu(pos_of(row("f1")), QStringLiteral("Свернуть всё"));
        QVERIFY(!row("f1")->isExpanded());
        QVERIFY(!library_row()->isExpanded());
    }

    void dismissed_menu_changes_nothing() {
        load(2);
        const QByteArray before = win->workspace().bodies()[0]->get(u"Caption").toUtf8();
        const int sources_before = int(win->workspace().sources().size());
        const auto boxes = answer_boxes([&] { open_menu(pos_of(library_row())); });
        QVERIFY(boxes.isEmpty());
        QCOMPARE(win->workspace().sources().size(), sources_before);
        QCOMPARE(win->workspace().bodies()[0]->get(u"Caption").toUtf8(), before);
        QVERIFY(win->workspace().filtered_elements().isEmpty());
        // The click itself still selects the row under it; dismissing the menu does not take that
        // back.
        QCOMPARE(win->tree_panel().tree_elems()->selectedItems(), QList<QTreeWidgetItem*>{library_row()});
    }

    void parameter_paste_follows_the_clipboard() {
        load(1);
        select({row("e1"), row("e3")});
        // Once a buffer is set the entry loses its "(off)". Without a label it speaks of
        // parameters in general, and with one, as below, it carries the label as it stands, bar
        // included.
        win->properties_panel().set_props_copy_buffer(PropsCopyBuffer{});
        QVERIFY(open_menu(pos_of(row("e1"))).contains(u"Вставить параметры в выбранные элементы (2)"));
        PropsCopyBuffer labelled;
        labelled.label = QStringLiteral("Размеры|Длина");
        win->properties_panel().set_props_copy_buffer(labelled);
        QVERIFY(open_menu(pos_of(row("e1"))).contains(u"Вставить Размеры|Длина в выбранные элементы (2)"));
    }

    void the_tree_asks_for_this_menu() {
        load(1);
        // Qt sends customContextMenuRequested on a right click only under this policy; the test
        // then emits the signal itself to reach the connected slot.
        QCOMPARE(win->tree_panel().tree_elems()->contextMenuPolicy(), Qt::CustomContextMenu);
        QStringList seen;
        win->set_tree_context_menu_exec([&](QMenu& menu, const QPoint&) -> QAction* {
            seen = shown_entries(menu);
            return nullptr;
        });
        emit win->tree_panel().tree_elems()->customContextMenuRequested(pos_of(row("e3")));
        // value() gives an empty string when the list is too short, so a menu that was never
        // opened fails the comparison instead of reading past the end.
        QCOMPARE(seen.value(1), QStringLiteral("Переименовать элемент…"));
    }
};

QTEST_MAIN(TreeContextMenuTest)
#include "test_tree_context_menu.moc"
