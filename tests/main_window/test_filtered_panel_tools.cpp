// The filtered elements panel's row tools on the real window with three libraries loaded: following
// one row into the element tree, the context menu's captions and enabling, copying the selected rows
// through the real copy buffer, and one KRVT type for all filtered elements per library.
#include "main_window/main_elements_tree_widget.h"
#include "dialogs/tree_rows.h"
#include "main_window/element_tree_panel.h"
#include "main_window/filtered_elements_panel.h"
#include "main_window/xml_param_editor.h"
#include "main_window/properties_panel.h"
#include "support/isolated_user_dirs.h"
#include "support/stdout_capture.h"
#include "support/widgets/menu_entries.h"
#include "support/widgets/message_box_answers.h"
#include "support/widgets/scripted_answers.h"

#include <QAction>
#include <QComboBox>
#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

using namespace kolmo;
using namespace kolmo::test;

namespace {

// A library with two elements inside a folder and a catalogue of the given titles (positions 0..).
QByteArray library(const QString& prefix, const QStringList& titles) {
    // Builds one catalogue entry per title, in list order, since an entry's position is what an
    // element's Type refers to. {"A", "", "X"} gives three entries with "X" at position 2. The
    // empty title becomes an <Item/> without a title attribute, and it still takes up position 1.
    QString types;
    for (const QString& t : titles)
        types += t.isEmpty() ? QStringLiteral("<Item/>") : QStringLiteral("<Item title=\"%1\"/>").arg(t);
    // The two-argument arg() fills both markers in one pass, so a percent sign inside a title is
    // not taken for another marker. With prefix "p" the folder is p-f and its elements are p-1 and
    // p-2. The first has Type 0 and one property, while the second has neither, so a Type found on
    // it later must have been written by the test.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Stg><Body Caption=\"%1\"><Items aType=\"0\">"
               "<Item Guid=\"%1-f\" Caption=\"Папка\"><Items aType=\"0\">"
               "<Item Guid=\"%1-1\" Caption=\"%1 один\" Content=\"a.3ds\" Type=\"0\"><Properties aType=\"0\">"
               "<Property Name=\"Г|П\" Value=\"1\"/></Properties></Item>"
               "<Item Guid=\"%1-2\" Caption=\"%1 два\" Content=\"b.3ds\"/>"
               "</Items></Item></Items></Body><StgContext><types>%2</types></StgContext></Stg>")
        .arg(prefix, types)
        .toUtf8();
}

// Flattens a menu into strings so that order, separators and enabling can be compared in one go: a
// separator becomes "---", and a disabled entry gets " (off)" after its caption.
QStringList captions_of(QMenu& menu) {
    QStringList out;
    for (QAction* a : menu.actions())
        out << (a->isSeparator() ? QStringLiteral("---")
                                 : a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (off)")));
    return out;
}

} // namespace

// Each test calls load() for a window of its own, then filter() and select_rows() to bring the
// panel into the wanted state. The members are destroyed in reverse order, so the window goes
// before the temporary directory that holds its libraries.
class FilteredPanelToolsTest : public QObject {
    Q_OBJECT

    IsolatedUserDirs dirs;
    QTemporaryDir tmp;
    std::unique_ptr<XMLParamEditor> win;

    // Both lookups go through win, so load() must have run first. They ask the present window
    // every time, so nothing is kept from the window of an earlier test.
    xml::ElementPtr elem(const QString& guid) { return win->workspace().guid_to_element().value(guid); }
    QTreeWidgetItem* tree_row(const QString& guid) { return win->tree_panel().guid_to_itemwidget().value(guid); }

    // Libraries p (X at 2), q (X at 0) and r (no X).
    void load(const QList<QStringList>& catalogues = {{"A", "", "X"}, {"X", "A"}, {"B"}}) {
        // The new window is fully built before the assignment destroys the previous one. Buffers,
        // filters and selections of an earlier test therefore do not carry over.
        win = std::make_unique<XMLParamEditor>();
        win->resize(1200, 900);
        win->show();
        QVERIFY(QTest::qWaitForWindowExposed(win.get()));
        const QStringList prefixes{"p", "q", "r"};
        // There are three prefixes, so at most three catalogues can be passed. Fewer will do: two
        // catalogues load p and q alone.
        for (int i = 0; i < catalogues.size(); ++i) {
            const QString path = tmp.filePath(prefixes[i] + QStringLiteral(".xml"));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(library(prefixes[i], catalogues[i]));
            f.close();
            // The first library is opened as the main one and the later ones are added beside it,
            // which keeps all of them loaded together. The message boxes raised on the way are
            // answered here so that they do not hold up the test.
            answer_boxes([&] { i == 0 ? win->_load_xml_path(path) : win->_add_library_path(path); });
        }
        // A failed check in this helper returns from the helper alone. The failure is recorded,
        // but the calling test runs on.
        QCOMPARE(win->workspace().sources().size(), catalogues.size());
    }

    // Stores the elements as the workspace's filter result and then redraws the panel from it.
    // Rows follow the order of the list, which is why tests can address them by index. Null
    // entries are accepted and get a row too.
    void filter(const QList<xml::ElementPtr>& elements) {
        win->workspace().set_filter({elements});
        win->filtered_group().update_filtered_tree();
    }

    // Replaces the selection. Rows are selected one at a time, so {2, 0} passes through a moment
    // when row 2 alone is selected. Each index must be an existing row, since topLevelItem() gives
    // null for others.
    void select_rows(const QList<int>& rows) {
        win->filtered_group().filtered_tree->clearSelection();
        for (int r : rows)
            win->filtered_group().filtered_tree->topLevelItem(r)->setSelected(true);
    }

    // Opens the real menu; returns its captions, choosing the named entry when given.
    QStringList open_menu(const QString& choose = QString()) {
        QStringList seen;
        // The hook takes the place of showing the menu, so nothing waits for a mouse. Captions are
        // read before the choice is returned, and a null result stands for a menu closed without
        // choosing.
        win->set_filtered_tree_context_menu_exec([&](QMenu& menu, const QPoint&) -> QAction* {
            seen = captions_of(menu);
            return choose.isEmpty() ? nullptr : action_named(menu, choose);
        });
        // The handler calls the hook before it returns, so the captions are complete on the next
        // line. If no menu were opened, the list would come back empty.
        win->_on_filtered_tree_context_menu(QPoint(5, 5));
        return seen;
    }

private slots:
    // Runs once before the tests, so the directories are set before the first window is built.
    void initTestCase() {
        dirs.apply_to_current_process();
        QVERIFY(tmp.isValid());
    }

    // The element tree follows the panel when exactly one row is selected. With two or three rows
    // it stays on the element it showed last.
    void one_row_follows_many_do_not() {
        load();
        filter({elem("p-2"), elem("q-1"), elem("r-1")});
        // Collapsing the tree and moving its current row to r-2 gives the later checks something
        // to prove: both the new current row and the opened parent must come from the panel's
        // selection.
        win->tree_panel().tree_elems()->collapseAll();
        win->tree_panel().tree_elems()->setCurrentItem(tree_row("r-2"));
        select_rows({1});
        QCOMPARE(win->tree_panel().tree_elems()->currentItem(), tree_row("q-1"));
        // The tree's selection is replaced, not extended, so r-2 is no longer part of it.
        QCOMPARE(win->tree_panel().tree_elems()->selectedItems(), QList<QTreeWidgetItem*>{tree_row("q-1")});
        QVERIFY(tree_row("q-1")->parent()->isExpanded());
        QVERIFY(win->properties_panel().tree_props()->topLevelItemCount() > 0);   // its properties are shown
        // Extending to two rows, or selecting all, leaves the tree as it is.
        win->filtered_group().filtered_tree->topLevelItem(2)->setSelected(true);
        QCOMPARE(win->tree_panel().tree_elems()->currentItem(), tree_row("q-1"));
        // Three selected rows are no more followed than two: q-1 is still current afterwards.
        win->filtered_group()._select_all_filtered_elements();
        QCOMPARE(win->filtered_group().filtered_tree->selectedItems().size(), 3);
        QCOMPARE(win->tree_panel().tree_elems()->currentItem(), tree_row("q-1"));
        // Back to one row: the tree follows again.
        select_rows({0});
        QCOMPARE(win->tree_panel().tree_elems()->currentItem(), tree_row("p-2"));
    }

    // Covers the two ways a filtered row can lack a counterpart in the tree: row 0 has an element
    // whose Guid no library contains, and row 1 has no element at all.
    void row_without_tree_row_changes_nothing() {
        load();
        const xml::ElementPtr stray = xml::Element::create(QStringLiteral("Item"));
        stray->set(QStringLiteral("Guid"), QStringLiteral("nowhere"));
        filter({stray, nullptr});
        // A known current row is set beforehand, so a cleared or moved selection would show up in
        // the last check.
        win->tree_panel().tree_elems()->setCurrentItem(tree_row("p-1"));
        const QList<SeenBox> boxes = answer_boxes([&] {
            select_rows({0});
            select_rows({1});
        });
        // The missing tree row is passed over silently, with no message box for either row.
        QVERIFY(boxes.isEmpty());
        QCOMPARE(win->tree_panel().tree_elems()->currentItem(), tree_row("p-1"));
    }

    // The rows vary the three things the menu depends on: a copied property, the selected rows and
    // the number of filtered elements. The counts in the captions come from different places: the
    // KRVT entry counts filtered elements, the paste entry counts selected rows.
    void menu_captions_and_enabling_data() {
        QTest::addColumn<bool>("with_buffer");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<int>("filtered");
        QTest::addColumn<QStringList>("expected");
        // With nothing selected, copying is off, but the KRVT entry stays on because it needs
        // filtered elements and no selection. Without a copied property the paste entries use
        // their general wording.
        QTest::newRow("no buffer, nothing selected")
            << false << QList<int>{} << 3
            << QStringList{"Выбрать все", "---", "Копировать выбранные элементы (off)", "---",
                           "Назначить тип KRVT для всех отфильтрованных (3)", "---",
                           "Вставить параметр или группу в выбранные (0) (off)",
                           "Вставить параметры для всех отфильтрованных (off)"};
        // Two selected rows switch copying on and raise the paste count to 2, yet pasting stays
        // off because there is still nothing to paste.
        QTest::newRow("no buffer, two selected")
            << false << QList<int>{0, 2} << 3
            << QStringList{"Выбрать все", "---", "Копировать выбранные элементы", "---",
                           "Назначить тип KRVT для всех отфильтрованных (3)", "---",
                           "Вставить параметр или группу в выбранные (2) (off)",
                           "Вставить параметры для всех отфильтрованных (off)"};
        // With a buffer both paste captions name its label, and both entries are on: one has a
        // selected row to work on, the other three filtered elements.
        QTest::newRow("buffer, one selected")
            << true << QList<int>{1} << 3
            << QStringList{"Выбрать все", "---", "Копировать выбранные элементы", "---",
                           "Назначить тип KRVT для всех отфильтрованных (3)", "---",
                           "Вставить Г|П в выбранные (1)", "Вставить параметры для всех отфильтрованных (Г|П)"};
        // A filled buffer alone is not enough. With no rows, everything but "Выбрать все" is off,
        // while the captions still name the label.
        QTest::newRow("buffer, nothing filtered")
            << true << QList<int>{} << 0
            << QStringList{"Выбрать все", "---", "Копировать выбранные элементы (off)", "---",
                           "Назначить тип KRVT для всех отфильтрованных (0) (off)", "---",
                           "Вставить Г|П в выбранные (0) (off)", "Вставить параметры для всех отфильтрованных (Г|П) (off)"};
    }
    void menu_captions_and_enabling() {
        QFETCH(bool, with_buffer);
        QFETCH(QList<int>, selected);
        QFETCH(int, filtered);
        QFETCH(QStringList, expected);
        load();
        if (with_buffer) {
            // The buffer is filled by the panel's own copy command and then given a fixed label,
            // so the expected captions do not depend on how that command words it.
            win->properties_panel()._copy_property(elem("p-1")->find(u"Properties")->find(u"Property"));
            std::optional<PropsCopyBuffer> buffer = win->properties_panel().props_copy_buffer();
            QVERIFY(buffer);
            buffer->label = QStringLiteral("Г|П");
            // The label was changed in a local copy, so the buffer has to be handed back before
            // the menu can show it.
            win->properties_panel().set_props_copy_buffer(buffer);
        }
        const QList<xml::ElementPtr> all{elem("p-1"), elem("q-2"), elem("r-1")};
        // mid(0, 3) gives the whole list and mid(0, 0) an empty one. Row 1, used by the
        // one-selected case, is q-2.
        filter(all.mid(0, filtered));
        select_rows(selected);
        const QStringList seen = open_menu();
        QCOMPARE(seen, expected);
        // "Выбрать все" carries its key.
        win->set_filtered_tree_context_menu_exec([](QMenu& menu, const QPoint&) -> QAction* {
            // QCOMPARE contains a plain return, which does not compile in a lambda that returns
            // QAction*. The inner lambda returns nothing and so gives the macro a place to return
            // from.
            [&] { QCOMPARE(menu.actions().first()->shortcut(), QKeySequence(QStringLiteral("Ctrl+A"))); }();
            return nullptr;
        });
        // The menu is opened a second time because open_menu() hands back captions alone, and the
        // shortcut has to be read from the live action.
        win->_on_filtered_tree_context_menu(QPoint(5, 5));
    }

    void menu_commands_run() {
        load();
        filter({elem("p-1"), elem("q-2"), elem("r-1")});
        // Starts from an empty selection, so the three selected rows afterwards are the work of
        // the menu command.
        select_rows({});
        open_menu(QStringLiteral("Выбрать все"));
        QCOMPARE(win->filtered_group().filtered_tree->selectedItems().size(), 3);
        select_rows({2, 0});
        QList<SeenBox> boxes;
        {
            // The capture covers just the copy command and ends with the block, before the checks.
            // The list of boxes is declared outside so that it outlives the block.
            StdoutCapture quiet;
            boxes = answer_boxes([&] { open_menu(QStringLiteral("Копировать выбранные элементы")); });
        }
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, QStringLiteral("Скопировано"));
        // Checked before the buffer is dereferenced below.
        QVERIFY(win->_copy_buffer());
        QCOMPARE(win->_copy_buffer()->entries.size(), 2);
        QStringList copied;
        for (const ClipboardEntry& e : win->_copy_buffer()->entries)
            copied << e.xml_element->get(u"Guid");
        QStringList in_selection_order;
        // The expected order is read from the widget, not written down as {2, 0}, since
        // selectedItems() need not keep the order in which rows were selected. Column 1 of a row
        // holds the Guid.
        for (QTreeWidgetItem* r : win->filtered_group().filtered_tree->selectedItems())
            in_selection_order << r->text(1);
        QCOMPARE(copied, in_selection_order);
        // A menu closed without a choice changes nothing.
        const auto buffer = win->_copy_buffer();
        boxes = answer_boxes([&] { open_menu(); });
        QVERIFY(boxes.isEmpty());
        QCOMPARE(win->_copy_buffer(), buffer);
    }

    // Copying has two separate refusals: no row is selected, or rows are selected but none yields
    // an element. Row 0 is the null element and brings about the second one.
    void copy_warnings() {
        load();
        filter({nullptr, elem("p-1")});
        select_rows({});
        QList<SeenBox> boxes = answer_boxes([&] { win->_copy_filtered_elements_from_tree(); });
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, QStringLiteral("Внимание"));
        QCOMPARE(boxes[0].text, QStringLiteral("Не выбраны элементы для копирования"));
        select_rows({0});
        boxes = answer_boxes([&] { win->_copy_filtered_elements_from_tree(); });
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, QStringLiteral("Не удалось получить элементы для копирования"));
        // Neither refusal leaves a buffer behind. The window is fresh from load(), so there was
        // none to begin with.
        QVERIFY(!win->_copy_buffer());
    }

    // One title, a position of its own in each library; a library without it is counted as skipped.
    void krvt_for_all_per_library() {
        load();
        // An element without a library. It counts among the 6 in the prompt, but is neither
        // assigned nor reported as skipped: 4 assigned and 1 skipped make 5.
        const xml::ElementPtr loose = xml::Element::create(QStringLiteral("Item"));
        filter({elem("p-1"), elem("q-1"), loose, elem("r-1"), elem("p-2"), elem("q-2")});
        // Makes p-1 the element shown in the properties panel, which the last check of this test
        // relies on.
        win->tree_panel().tree_elems()->setCurrentItem(tree_row("p-1"));
        const QList<SeenModal> seen = answer_modals([&] { win->filtered_group()._assign_krvt_type_to_filtered(); },
                                                    {ScriptedAnswer::typed(QStringLiteral("X"))});
        // Two dialogs appear, the choice and then the report, though just the choice needs a
        // scripted answer.
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen[0].title, QStringLiteral("Назначить тип KRVT"));
        QCOMPARE(seen[0].text, QStringLiteral("Выберите KRVT тип для всех отфильтрованных элементов (6):"));
        QCOMPARE(seen[0].offered, QStringLiteral("A"));   // the first title is preselected
        QCOMPARE(seen[1].title, QStringLiteral("Готово"));
        QCOMPARE(seen[1].text, QStringLiteral("Назначен тип KRVT 'X' для 4 элемент(ов)\n"
                                              "Пропущено (тип не найден в библиотеке): 1"));
        // "X" is looked up in each element's own library, so the same choice writes 2 in p and 0
        // in q.
        QCOMPARE(elem("p-1")->get(u"Type"), QStringLiteral("2"));
        QCOMPARE(elem("p-2")->get(u"Type"), QStringLiteral("2"));
        QCOMPARE(elem("q-1")->get(u"Type"), QStringLiteral("0"));
        // q-2 had no Type in the fixture, so this 0 shows the write. The 0 of q-1 was there from
        // the start.
        QCOMPARE(elem("q-2")->get(u"Type"), QStringLiteral("0"));
        // Library r has no "X", so r-1 is the one skipped element and keeps the 0 it was loaded
        // with.
        QCOMPARE(elem("r-1")->get(u"Type"), QStringLiteral("0"));
        QVERIFY(!loose->hasAttribute(u"Type"));
        // The properties panel shows the new type of the selected element.
        QCOMPARE(win->properties_panel().krvt_type_combo()->currentText(), QStringLiteral("X"));
    }

    void krvt_cancel_changes_nothing() {
        load();
        filter({elem("p-1"), elem("q-1")});
        const QList<SeenModal> seen =
            answer_modals([&] { win->filtered_group()._assign_krvt_type_to_filtered(); }, {ScriptedAnswer::cancel()});
        // A single dialog: after cancelling, no report follows.
        QCOMPARE(seen.size(), 1);
        QCOMPARE(elem("p-1")->get(u"Type"), QStringLiteral("0"));
        // Had the preselected "A" been applied after all, q-1 would now hold 1, the position of
        // "A" in q.
        QCOMPARE(elem("q-1")->get(u"Type"), QStringLiteral("0"));
    }

    // The warnings, in the order they are tested.
    void krvt_warnings_data() {
        QTest::addColumn<int>("case_");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        // Case 0 sets no filter. The libraries have no titled types either, so this also shows
        // that the empty filter is tested first.
        QTest::newRow("nothing filtered") << 0 << "Внимание" << "Нет отфильтрованных элементов";
        // Both remaining conditions hold here, no element with a library and no titled type, and
        // the library warning must win.
        QTest::newRow("no library before no types") << 1 << "Ошибка" << "Не удалось определить библиотеки элементов";
        QTest::newRow("no titled types") << 2 << "Ошибка" << "Нет доступных KRVT типов в загруженных библиотеках";
    }
    void krvt_warnings() {
        QFETCH(int, case_);
        QFETCH(QString, title);
        QFETCH(QString, text);
        // Library p gets one untitled entry and q an empty catalogue, so there is no title to
        // offer in either of them.
        load({{""}, {}});
        if (case_ == 1)
            filter({xml::Element::create(QStringLiteral("Item")), nullptr});
        else if (case_ == 2)
            filter({elem("p-1")});
        const QList<SeenBox> boxes = answer_boxes([&] { win->filtered_group()._assign_krvt_type_to_filtered(); });
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, title);
        QCOMPARE(boxes[0].text, text);
    }
};

// Supplies main() with an application object and runs the private slots. The class is declared in
// a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(FilteredPanelToolsTest)
#include "test_filtered_panel_tools.moc"
