// The undo and redo of a move move one row instead of rebuilding the tree; what the user sees must
// be exactly what the rebuild shows. Two windows over the same libraries take the same step, one
// the way the undo keys take it, the other through the full rebuild, and every row is compared.
#include "app/roles.h"
#include "main_window/main_elements_tree_widget.h"
#include "dialogs/tree_rows.h"
#include "main_window/element_tree_panel.h"
#include "main_window/filtered_elements_panel.h"
#include "main_window/xml_param_editor.h"
#include "support/item_builder.h"
#include "support/index_comparison.h"
#include "support/isolated_user_dirs.h"
#include "support/workspace_access.h"
#include "support/workspace_fixture.h"
#include "undo/move_element_command.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QtTest>

#include <memory>

using namespace kolmo;
using kolmo::test::body_of;

namespace {

// Трубы { Арматура { Кран, Вложенная { Клапан }, кран }, Пустая { }, Труба, Отвод, (no caption), Кран }
// and a library without a caption, named after its first folder: Другая { Чужой }, Вторая { }.
const QString PIPES = QStringLiteral(R"(<Stg><Body Caption="Трубы"><Items aType="0">
  <Item Guid="f1" Caption="Арматура"><Items aType="0">
    <Item Guid="e1" Caption="Кран" Content="kran.3ds"/>
    <Item Guid="f2" Caption="Вложенная"><Items aType="0">
      <Item Guid="e2" Caption="Клапан" Content="klapan.3ds"/>
    </Items></Item>
    <Item Guid="e5" Caption="кран" Content="kran2.3ds"/>
  </Items></Item>
  <Item Guid="f3" Caption="Пустая"><Items aType="0"/></Item>
  <Item Guid="e3" Caption="Труба" Content="truba.3ds"/>
  <Item Guid="e4" Caption="Отвод" Content="otvod.3ds"/>
  <Item Guid="e6" Content="blank.3ds"/>
  <Item Guid="e7" Caption="Кран" Content="kran3.3ds"/>
</Items></Body></Stg>)");

const QString OTHER = QStringLiteral(R"(<Stg><Body><Items aType="0">
  <Item Guid="g1" Caption="Другая"><Items aType="0">
    <Item Guid="h1" Caption="Чужой" Content="h.3ds"/>
  </Items></Item>
  <Item Guid="g2" Caption="Вторая"><Items aType="0"/></Item>
</Items></Body></Stg>)");

// Each instance passes the library texts through body_of() for itself, so that a step in one
// window leaves the other alone and the two can be compared.
struct Window {
    XMLParamEditor w;
    Window() {
        test::adopt_named_libraries(w.workspace(), {{body_of(PIPES), QStringLiteral("lib1.libx")},
                                                    {body_of(OTHER), QStringLiteral("lib2.xml")}});
        w._refresh_tree_and_collect(false);
        // The later steps carry this index along, so it has to exist before the first move; the
        // comparison test checks it against a fresh build at its end.
        test::access(w.workspace()).rebuild_parameter_index([] {});
        w.show();
        // A QVERIFY inside a helper would only return from the helper and let the test run on, so
        // the helpers here stop the program with qFatal.
        if (!QTest::qWaitForWindowExposed(&w))
            qFatal("window not exposed");
    }
    xml::ElementPtr elem(const QString& guid) const { return w.workspace().guid_to_element().value(guid); }
    // Looked up on each call rather than held, because a rebuild replaces the row items and an old
    // pointer would not survive it.
    QTreeWidgetItem* row(const QString& guid) const { return w.tree_panel().guid_to_itemwidget().value(guid); }
    // A Guid names a folder or element; "lib1"/"lib2" a library's <Body>.
    xml::ElementPtr parent_named(const QString& name) const {
        // The digit counts from one, bodies() from zero: for "lib2" mid(3) is "2", which gives
        // bodies()[1], the second library adopted above.
        if (name.startsWith(QLatin1String("lib")))
            return w.workspace().bodies()[name.mid(3).toInt() - 1];
        return elem(name);
    }

    // Runs the move through the history, then rebuilds the whole tree, so both windows enter the
    // undo with rows made by a full build.
    void move(const QString& guid, const QString& target) {
        const xml::ElementPtr e = elem(guid);
        const QString kind = tree_row_kind(row(guid));
        // The old parent and the row kind are read before the command runs, because executing it
        // changes where the element sits.
        auto command = std::make_shared<MoveElementCommand>(
            &w.workspace(), e, w.workspace()._xml_parent_by_id().value(e->id()), parent_named(target), kind);
        if (!w.workspace().execute_command(command))
            qFatal("the move was refused");
        test::access(w.workspace()).rebuild(ParamIndexUpdate::keep());
    }

    void set_state(const QStringList& collapsed, const QStringList& selected, const QString& current,
                   const QString& search, const QStringList& filtered) {
        for (const QString& g : collapsed)
            row(g)->setExpanded(false);
        w.tree_panel().tree_elems()->clearSelection();
        for (const QString& g : selected)
            row(g)->setSelected(true);
        // NoUpdate sets the current row without touching the selection, so the two can differ: in
        // one data row e3 is current while nothing is selected. An empty name leaves the current
        // row as it was.
        if (!current.isEmpty())
            w.tree_panel().tree_elems()->selectionModel()->setCurrentIndex(w.tree_panel().tree_elems()->indexFromItem(row(current)),
                                                              QItemSelectionModel::NoUpdate);
        w.tree_panel().search_le()->setText(search);
        QList<xml::ElementPtr> elements;
        for (const QString& g : filtered)
            elements.append(elem(g));
        w.workspace().set_filter({elements});
        w.filtered_group().update_filtered_tree();
    }

    // The step as the undo keys take it: moving the row.
    void step_by_keys(bool redo) { redo ? w.redo_action() : w.undo_action(); }
    // The same step with the tree rebuilt afterwards, as every structural step was before.
    void step_by_rebuild(bool redo) {
        const UndoManager& history = w.workspace().undo_manager();
        // Command and anchor are both taken before the step: the step moves the command to the
        // other stack, and the rebuild discards the rows the selection is read from. The chosen
        // stack must not be empty, as last() requires.
        const CommandPtr command = redo ? history.redo_stack().last() : history.undo_stack().last();
        const HistoryAnchor anchor = w.tree_panel()._capture_history_selection();
        if (!(redo ? w.workspace().redo() : w.workspace().undo()))
            qFatal("the step was refused");
        // The flag is true for an undo, the opposite of this method's own: redo = false passes
        // true.
        test::access(w.workspace()).rebuild(command->index_update(!redo));
        w._finish_history_navigation(anchor, QStringLiteral("шаг"), command.get());
    }

    // Everything the tree and the filtered list show, row by row.
    QStringList shown() const {
        // The windows hold different item pointers, so all state is turned into text first;
        // QCOMPARE can then point to the first line that differs.
        QStringList out;
        const QTreeWidgetItem* current = w.tree_panel().tree_elems()->currentItem();
        walk_tree_rows(w.tree_panel().tree_elems(), [&](QTreeWidgetItem* r) {
            // The indent carries the nesting: a row with two parents above it gets four spaces, so
            // a row at the wrong level differs even if its texts agree.
            int depth = 0;
            for (const QTreeWidgetItem* up = r->parent(); up; up = up->parent())
                ++depth;
            out << QStringLiteral("%1%2 | %3 | tip %4 | bold %5 | flags %6 | kind %7 | new %8 | %9%10%11%12")
                       .arg(QString(depth * 2, u' '), r->text(0), r->text(1), r->toolTip(0))
                       .arg(r->font(0).bold())
                       .arg(int(r->flags()))
                       .arg(tree_row_kind(r))
                       .arg(r->data(0, NEW_ELEMENT_ROLE).toBool())
                       .arg(r->isExpanded() ? QStringLiteral(" expanded") : QString(),
                            r->isSelected() ? QStringLiteral(" selected") : QString(),
                            r->isHidden() ? QStringLiteral(" hidden") : QString(),
                            r == current ? QStringLiteral(" current") : QString());
        });
        out << w.filtered_group().title();
        for (int i = 0; i < w.filtered_group().filtered_tree->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* r = w.filtered_group().filtered_tree->topLevelItem(i);
            out << QStringLiteral("filtered: %1 | %2 | %3").arg(r->text(0), r->text(1), r->text(2));
        }
        QStringList items;
        for (const xml::ElementPtr& e : w.workspace().all_items())
            items << e->get(u"Guid");
        // Has to stay the last line, because rows_out_of_step_are_rebuilt() drops it with
        // removeLast().
        out << QStringLiteral("all items: ") + items.join(u' ');
        return out;
    }
};

// The mark sits on the item itself, in a role that shown() does not print. A row that is moved
// keeps it; a row made by a rebuild starts without it.
void mark_rows(QTreeWidget* tree) {
    walk_tree_rows(tree, [](QTreeWidgetItem* r) { r->setData(0, Qt::UserRole + 50, true); });
}
// An empty tree counts as not marked, and one new row among the old ones is enough for false.
bool rows_marked(QTreeWidget* tree) {
    bool all = tree->topLevelItemCount() > 0;
    walk_tree_rows(tree, [&](QTreeWidgetItem* r) { all = all && r->data(0, Qt::UserRole + 50).toBool(); });
    return all;
}

} // namespace

class TestTreeMoveFollow : public QObject {
    Q_OBJECT

    test::IsolatedUserDirs dirs;

private slots:
    // Qt Test calls this first and then runs the test of the same name once per row. The values of
    // a row must follow the order of the columns.
    void an_undone_and_redone_move_shows_what_a_rebuild_shows_data() {
        QTest::addColumn<QString>("moved");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("collapsed");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("filtered");
        const QStringList none;
        // The state is the user's at the undo: after the move.
        QTest::newRow("out of a folder, which is left empty") << "e2" << "lib1" << none << QStringList{"e2"} << "e2" << "" << none;
        QTest::newRow("into a folder, sorted among its rows") << "e4" << "f1" << none << QStringList{"e4"} << "e4" << "" << none;
        QTest::newRow("into an empty folder") << "e3" << "f3" << none << none << "" << "" << none;
        // e7 and e1 both read Кран, so the caption cannot decide which comes first; e5 in the same
        // folder differs only in case.
        QTest::newRow("equal captions keep the container order") << "e7" << "f1" << none << QStringList{"e7", "e1"} << "e1" << "" << none;
        QTest::newRow("an element without a caption, sorted last") << "e6" << "f2" << none << none << "e3" << "" << none;
        QTest::newRow("a folder with its subtree, itself collapsed") << "f2" << "f3" << QStringList{"f2"} << QStringList{"f2"} << "f2" << "" << none;
        // The undo takes f2, with the current row e2 inside it, back under f1, which is collapsed
        // by then.
        QTest::newRow("a folder to the top of its library, the old parent collapsed")
            << "f2" << "lib1" << QStringList{"f1"} << QStringList{"e2"} << "e2" << "" << none;
        // This library has no caption and goes by its first folder. With g1 inside g2 that folder
        // is Вторая, so the step changes the library's row as well as the moved one.
        QTest::newRow("the folder a library is named after") << "g1" << "g2" << none << QStringList{"h1"} << "h1" << "" << none;
        QTest::newRow("into a collapsed folder") << "e4" << "f3" << QStringList{"f3"} << QStringList{"e4"} << "e4" << "" << none;
        QTest::newRow("current row elsewhere, the target collapsed")
            << "e1" << "lib1" << QStringList{"f1"} << QStringList{"e4", "e3"} << "e4" << "" << none;
        QTest::newRow("with a search that finds the moved row") << "e2" << "lib1" << none << QStringList{"e2"} << "e2" << "клап" << none;
        QTest::newRow("with a search that hides it") << "e4" << "f1" << none << QStringList{"e4"} << "e4" << "кран" << none;
        QTest::newRow("with a search and a collapsed folder") << "e1" << "f3" << QStringList{"f1"} << none << "" << "тру" << none;
        QTest::newRow("with a filter showing paths") << "e2" << "f3" << none << QStringList{"e2"} << "e2" << ""
                                                     << QStringList{"e2", "e1", "h1"};
        // The filtered e2 is not moved itself: its folder f2 is, and the path of e2 changes with
        // it.
        QTest::newRow("with a filter and a search") << "f2" << "lib1" << none << QStringList{"e2"} << "e2" << "кла"
                                                    << QStringList{"e2", "e4"};
    }

    void an_undone_and_redone_move_shows_what_a_rebuild_shows() {
        QFETCH(QString, moved);
        QFETCH(QString, target);
        QFETCH(QStringList, collapsed);
        QFETCH(QStringList, selected);
        QFETCH(QString, current);
        QFETCH(QString, search);
        QFETCH(QStringList, filtered);

        Window by_keys;
        Window by_rebuild;
        for (Window* win : {&by_keys, &by_rebuild}) {
            win->move(moved, target);
            win->set_state(collapsed, selected, current, search, filtered);
        }
        // The windows have to agree before the first step, or a later difference would say nothing
        // about the step.
        QCOMPARE(by_keys.shown(), by_rebuild.shown());

        // Undo comes first, since right after the move there is nothing to redo.
        for (const bool redo : {false, true}) {
            mark_rows(by_keys.w.tree_panel().tree_elems());
            by_keys.step_by_keys(redo);
            by_rebuild.step_by_rebuild(redo);
            // Equal output alone could also come from a rebuild; the marks prove that the rows of
            // the keyed window are still the old items.
            QVERIFY2(rows_marked(by_keys.w.tree_panel().tree_elems()), "the rows were rebuilt");
            QCOMPARE(by_keys.shown(), by_rebuild.shown());
        }
        // The parameter index came along as before.
        QCOMPARE(test::index_difference_from_a_build(by_keys.w.workspace()), QString());
    }

    // Rows that are not what a build made before the move (here a caption changed behind the
    // panel's back, so the rows are out of order) give way to the full rebuild of the rows. The
    // element index, told of no caption, keeps the order it followed the move with: the panel
    // builds its rows from the documents and changes nothing of the workspace.
    void rows_out_of_step_are_rebuilt() {
        Window win;
        Window fresh;
        for (Window* w : {&win, &fresh}) {
            w->move(QStringLiteral("e4"), QStringLiteral("f1"));
            // Setting the attribute directly leaves the row of e5 in the place it had as кран,
            // although its caption now sorts first. The undo then meets rows in an order their
            // captions no longer give.
            w->elem(QStringLiteral("e5"))->set(QStringLiteral("Caption"), QStringLiteral("Аааа"));
        }
        mark_rows(win.w.tree_panel().tree_elems());
        win.step_by_keys(false);
        fresh.step_by_rebuild(false);
        QVERIFY(!rows_marked(win.w.tree_panel().tree_elems()));
        const auto views = [](QStringList shown) {
            shown.removeLast();   // the element index's own order
            return shown;
        };
        QCOMPARE(views(win.shown()), views(fresh.shown()));
        // Аааа sorts ahead of Вложенная and Кран, so after the rebuild e5 is the first child of
        // f1, before the folder f2 as well.
        QCOMPARE(win.row(QStringLiteral("e5"))->parent()->indexOfChild(win.row(QStringLiteral("e5"))), 0);
    }
};

// The .moc include below is needed because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TestTreeMoveFollow)
#include "test_tree_move_follow.moc"
