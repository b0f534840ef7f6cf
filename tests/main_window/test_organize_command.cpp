// "Правка" → "Раскладка по папкам..." on the real window: its refusals, and a layout run from the
// dialog to the rebuilt tree and the report.
#include "dialogs/organize_by_param_dialog.h"
#include "main_window/element_tree_panel.h"
#include "main_window/xml_param_editor.h"
#include "support/index_comparison.h"
#include "support/isolated_user_dirs.h"
#include "support/small_tree_library.h"
#include "support/widgets/message_box_answers.h"
#include "support/widgets/modal_driver.h"
#include "support/workspace_fixture.h"

#include <QAction>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace kolmo;
using namespace kolmo::test;

namespace {

// Matches the visible texts exactly, trailing dots included, and gives null when the menu or the
// entry is not there. Callers in this document use the result without a check, so a changed menu
// text has to be changed in the tests too.
QAction* edit_action(XMLParamEditor& win, const QString& text) {
    for (QAction* menu : win.menuBar()->actions())
        if (menu->text() == "Правка")
            for (QAction* a : menu->menu()->actions())
                if (a->text() == text)
                    return a;
    return nullptr;
}

} // namespace

// Each test gets its own window, built in init() and dropped in cleanup(); the redirected user
// directories and the temporary directory last for the whole class. The directories are applied
// before the first window exists.
class OrganizeCommandTest : public QObject {
    Q_OBJECT

    IsolatedUserDirs dirs;
    QTemporaryDir tmp;
    std::unique_ptr<XMLParamEditor> win;

    // Searches the live body of the first source, so the pointer is the node the workspace itself
    // holds and can go into a filter or be compared with its maps. Null when no Item has the guid.
    xml::ElementPtr element(const QString& guid) {
        for (const xml::ElementPtr& item : win->workspace().sources().first()->body->iter(u"Item"))
            if (item->get(u"Guid") == guid)
                return item;
        return nullptr;
    }

    // Runs the command; the dialog, when it opens, is set up by `plan` and accepted.
    QList<ShownBox> run(const std::function<void(OrganizeByParamDialog&)>& plan) {
        QList<ShownBox> boxes;
        // The first callback starts the command, the second closes what it opens. A modal widget
        // left open would keep trigger() from returning, so both known kinds are ended here.
        drive_modals([&] { edit_action(*win, "Раскладка по папкам...")->trigger(); },
                     [&](QWidget* modal) {
                         if (auto* dialog = qobject_cast<OrganizeByParamDialog*>(modal)) {
                             // The choices have to be in the widgets before accept(), since
                             // accepting is what hands them on.
                             plan(*dialog);
                             dialog->accept();
                         } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                             // Title and text are copied out before done() closes the box.
                             boxes.append({box->windowTitle(), box->text()});
                             box->done(QMessageBox::Ok);
                         }
                     });
        return boxes;
    }

private slots:
    void initTestCase() { dirs.apply_to_current_process(); }
    void init() {
        // The file is written anew under the same name before each test, so a run that moved
        // elements leaves nothing for the next one.
        const QString path = tmp.filePath("lib.xml");
        QVERIFY(write_small_tree_library(path));
        win = std::make_unique<XMLParamEditor>();
        answer_boxes([&] { win->_load_xml_path(path); });
    }
    void cleanup() { win.reset(); }

    void the_entry_is_enabled() { QVERIFY(edit_action(*win, "Раскладка по папкам...")->isEnabled()); }

    void refusals_come_first() {
        // QFAIL marks the test as failed but returns from this lambda only; run() still accepts
        // the dialog and comes to an end.
        auto never = [](OrganizeByParamDialog&) { QFAIL("the dialog must not open"); };
        QCOMPARE(run(never), (QList<ShownBox>{{"Внимание", "Сначала отфильтруйте элементы"}}));
        // One filtered element is enough to pass the first refusal and let the dialog open.
        win->workspace().set_filter({{element("e1")}});
        QCOMPARE(run([](OrganizeByParamDialog&) {}), (QList<ShownBox>{{"Внимание", "Добавьте хотя бы один уровень раскладки"}}));
        // Simple mode asks for a target folder instead of levels, so the same untouched dialog now
        // gets another refusal.
        QCOMPARE(run([](OrganizeByParamDialog& d) { d.widgets().mode_simple_rb->setChecked(true); }),
                 (QList<ShownBox>{{"Ошибка", "Не выбрана целевая папка"}}));
        adopt_named_libraries(win->workspace(), {{xml::Element::create("Body"), "a.xml"}, {xml::Element::create("Body"), "b.xml"}});
        // A filter is set again after the libraries change, so the answer can only come from the
        // library count, 2, and not from an empty filter.
        win->workspace().set_filter({{xml::Element::create("Item")}});
        QCOMPARE(run(never), (QList<ShownBox>{{"Внимание", "Раскладка по папкам работает только когда загружена одна библиотека.\n\n"
                                                           "Сейчас загружено библиотек: 2\n\n"
                                                           "Закройте лишние библиотеки и повторите попытку."}}));
    }

    // Simple mode into folder "Пустая": the elements move, the tree is rebuilt once with the filter
    // and the quick search kept, and the report counts them.
    void a_run_moves_and_rebuilds() {
        win->workspace().set_filter({{element("e1"), element("e3")}});
        win->tree_panel().search_le()->setText(QStringLiteral("Элемент"));
        // Created after the filter and the search text are set, so it counts the signals of the
        // run alone.
        QSignalSpy structure(&win->workspace(), &LibraryWorkspace::structure_changed);
        const QList<ShownBox> boxes = run([](OrganizeByParamDialog& d) {
            d.widgets().mode_simple_rb->setChecked(true);
            QTreeWidgetItem* root = d.widgets().target_tree->topLevelItem(0);
            // The folders are looked for among the direct children of the first root. If none
            // matched, no target would be chosen and the box compared below would be the refusal.
            for (int i = 0; i < root->childCount(); ++i)
                if (root->child(i)->text(0) == "📁 Пустая")
                    d.widgets().target_tree->setCurrentItem(root->child(i));
        });
        QCOMPARE(boxes, (QList<ShownBox>{{"Раскладка завершена", "Перемещено элементов: 2"}}));
        const xml::ElementPtr f3 = element("f3");
        // One element is checked in the parent map and the other in the tree rows, so both moves
        // and both structures are covered.
        QCOMPARE(win->workspace()._xml_parent_by_id().value(element("e1")->id()), f3);
        QCOMPARE(win->tree_panel().guid_to_itemwidget().value("e3")->parent(), win->tree_panel().guid_to_itemwidget().value("f3"));
        QCOMPARE(win->workspace().filtered_elements().size(), 2);
        // An empty string means that the index kept up during the run equals one built from
        // scratch.
        QCOMPARE(test::index_difference_from_a_build(win->workspace()), QString());
        // Two elements moved, yet one signal: the structure change is announced for the run and
        // not for each element.
        QCOMPARE(structure.count(), 1);
        QCOMPARE(win->tree_panel().search_le()->text(), QStringLiteral("Элемент"));
        QVERIFY(win->tree_panel().tree_search_active());
        // Hidden f4 beside visible e1 proves that the search was applied to the new rows, and that
        // more than its text was kept.
        QVERIFY(win->tree_panel().guid_to_itemwidget().value("f4")->isHidden());
        QVERIFY(!win->tree_panel().guid_to_itemwidget().value("e1")->isHidden());
    }
};

QTEST_MAIN(OrganizeCommandTest)
#include "test_organize_command.moc"
