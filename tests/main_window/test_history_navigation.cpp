// After an undo, a redo or a jump the tree shows the user's place again (or the nearest surviving
// row), the changed rows flash for a moment, and the status bar tells what happened.
#include "library/xml_parse.h"
#include "main_window/main_elements_tree_widget.h"
#include "main_window/element_tree_panel.h"
#include "main_window/xml_param_editor.h"
#include "main_window/properties_panel.h"
#include "support/isolated_user_dirs.h"
#include "support/workspace_access.h"
#include "support/workspace_fixture.h"
#include "support/item_builder.h"
#include "support/widgets/modal_driver.h"

#include <QApplication>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTreeWidgetItemIterator>
#include <QtTest>

#include <memory>
#include <stdexcept>

using namespace kolmo;
using namespace kolmo::test;
using Anchor = HistoryAnchor;

namespace {

// f1 holds e1 and e2, each with one parameter; e3 stands beside the folder and has none. The tests
// use this: e1 and e2 have an ancestor row to fall back to, and e3 gives a properties panel that
// differs from theirs.
const QString LIB = QStringLiteral(R"(<Stg><Body Caption="Lib"><Items aType="0">
  <Item Guid="f1" Caption="Арматура"><Items>
    <Item Guid="e1" Caption="Кран" Content="kran.3ds"><Properties aType="0"><Property Name="Г|П" Value="1" Tag="T"/></Properties></Item>
    <Item Guid="e2" Caption="Вентиль" Content="v.3ds"><Properties aType="0"><Property Name="Г|П" Value="1" Tag="T"/></Properties></Item>
  </Items></Item>
  <Item Guid="e3" Caption="Отдельный" Content="o.3ds"/>
</Items></Body></Stg>)");

// Takes an element out of its parent's children and puts it back: a step that changes the tree.
class DetachStep : public Command {
public:
    // Members are initialised in the order they are declared, so parent_ and index_ read element_,
    // not the parameter that was moved from. The element must still be attached here: its parent
    // and its place can't be asked for once execute has run.
    explicit DetachStep(xml::ElementPtr element)
        : element_(std::move(element)), parent_(element_->parent()), index_(parent_->indexOf(element_.get())) {}
    bool execute() override { return parent_->remove(element_.get()); }
    // Inserting at the remembered index restores the order too: e3 comes back after f1.
    bool undo() override {
        parent_->insert(index_, element_);
        return true;
    }
    // The window puts this text after its own prefix in the status bar, as in "Отменено: Удаление
    // элемента".
    QString get_description() const override { return QStringLiteral("Удаление элемента"); }

private:
    // Holds the element while it is out of the tree, so undo puts back the same object with its
    // parameters.
    xml::ElementPtr element_;
    xml::ElementPtr parent_;
    qsizetype index_;
};

// A step whose undo throws, as a broken command might.
class ThrowingStep : public Command {
public:
    // Must succeed, or the step would not get onto the undo stack and there would be nothing to
    // fail later.
    bool execute() override { return true; }
    // The tests expect this text unchanged in the warning box and in the status bar.
    bool undo() override { throw std::runtime_error("шаг сломан"); }
};

// A shown window over the library above, built anew by each test. Rows, keys and elements are
// looked up by guid at the time of use, because a rebuild replaces the row objects. A broken
// fixture ends the run with qFatal: QVERIFY would just return from the constructor or helper and
// let the test go on.
struct Window {
    XMLParamEditor w;
    Window() {
        auto root = xml::parse_xml_bytes(LIB.toUtf8());
        if (!root)
            qFatal("fixture does not parse");
        // The library is taken over from memory; the path is a name for it, and the fixture writes
        // no file there.
        test::adopt_libraries(w.workspace(), {(*root)->find(u"Body")}, QStringLiteral("lib.libx"));
        // Fills the tree from the adopted library. Without it the lookups by guid would find no
        // rows.
        test::access(w.workspace()).rebuild_afresh();
        w.show();
        if (!QTest::qWaitForWindowExposed(&w))
            qFatal("window not shown");
    }
    // Gives null for a guid without a row, which the tests use to check that an element has left
    // the tree.
    QTreeWidgetItem* row(const QString& guid) { return w.tree_panel().guid_to_itemwidget().value(guid); }
    // Needs an existing row, since the result is dereferenced unchecked. The made-up guid "gone"
    // is therefore turned into a key elsewhere.
    QString key(const QString& guid) { return *w.tree_panel()._make_tree_key(row(guid)); }
    xml::ElementPtr elem(const QString& guid) { return w.workspace().guid_to_element().value(guid); }
    void make_current(const QString& guid) {
        // Cleared first, so that rows selected earlier in the test do not remain beside the new
        // current one.
        w.tree_panel().tree_elems()->clearSelection();
        w.tree_panel().tree_elems()->setCurrentItem(row(guid));
    }
    // One parameter step over the given elements, as the properties panel records it.
    void edit_values(const QStringList& guids, const QString& value) {
        QList<xml::ElementPtr> elements;
        for (const QString& g : guids)
            elements << elem(g);
        // Must come before the values are written: the step is recorded from the difference
        // between this snapshot and the elements as they stand at the end.
        const ParameterSnapshotSet before = test::access(w.workspace())._capture_parameter_snapshots(elements);
        for (const auto& e : elements) {
            // Takes the first parameter without asking whether there is one, so it can be used
            // with e1 and e2 but not with e3.
            properties_of(e).first()->set(QStringLiteral("Value"), value);
            // The value is set directly on the element, past the workspace, so its index has to be
            // told about each change.
            static_cast<UndoContext&>(w.workspace())._reindex_single_element(e);
        }
        if (!test::access(w.workspace())._record_parameter_change(before, QStringLiteral("Изменение значения")))
            qFatal("step not recorded");
    }
    // Changes the library through the undo stack. Tests that need the tree to show the removal
    // rebuild it themselves afterwards.
    void detach(const QString& guid) {
        if (!w.workspace().execute_command(std::make_shared<DetachStep>(elem(guid))))
            qFatal("detach failed");
    }
    QList<QFrame*> frames() {
        QList<QFrame*> out;
        // The panel's list holds guarded pointers. One whose frame has already been destroyed is
        // null and is left out, so the count covers living frames.
        for (const auto& f : w.tree_panel().history_flash_overlays())
            if (f)
                out << f.data();
        return out;
    }
};

QStringList selected_guids(XMLParamEditor& w) {
    QStringList out;
    // Column 1 of the tree holds the guid. The order of selectedItems is not something to rely on,
    // so callers sort before comparing.
    for (QTreeWidgetItem* row : w.tree_panel().tree_elems()->selectedItems())
        out << row->text(1);
    return out;
}

// Every row of the properties panel, texts of all columns.
QStringList panel_rows(XMLParamEditor& w) {
    QStringList out;
    QTreeWidget* props = w.properties_panel().tree_props();
    // The iterator also visits nested rows, so two equal lists mean the same panel content at all
    // levels.
    for (QTreeWidgetItemIterator it(props); *it; ++it) {
        QStringList texts;
        for (int c = 0; c < props->columnCount(); ++c)
            texts << (*it)->text(c);
        out << texts.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

class HistoryNavigationTest : public QObject {
    Q_OBJECT

    IsolatedUserDirs dirs;

private slots:
    void initTestCase() { dirs.apply_to_current_process(); }
    // Runs before every test and data row. The theme is a property of the application, not of the
    // window, so the light theme set by one test would otherwise stay on for the next.
    void init() { qApp->setProperty("ui_theme", QStringLiteral("dark")); }

    void parameter_undo_keeps_rows_and_flashes_the_changed_ones() {
        Window t;
        // The current row is one the step does not touch, so a jump of the selection to the
        // changed rows would be noticed.
        t.make_current(QStringLiteral("e3"));
        t.edit_values({QStringLiteral("e1"), QStringLiteral("e2")}, QStringLiteral("2"));
        // e1 and e2 lie inside a folder, and a row in a collapsed folder gets no frame.
        t.w.tree_panel().tree_elems()->expandAll();
        QTreeWidgetItem* e1_row = t.row(QStringLiteral("e1"));
        t.w.undo_action();
        QCOMPARE(t.row(QStringLiteral("e1")), e1_row);   // no rebuild
        QCOMPARE(t.w.tree_panel().tree_elems()->currentItem(), t.row(QStringLiteral("e3")));
        QCOMPARE(properties_of(t.elem(QStringLiteral("e1"))).first()->get(QStringLiteral("Value")), QStringLiteral("1"));
        QCOMPARE(t.w.statusBar()->currentMessage(), QStringLiteral("Отменено: Изменение значения"));
        const QList<QFrame*> frames = t.frames();
        // One frame for each element of the step. e3 is current but unchanged, so it gets none.
        QCOMPARE(frames.size(), 2);
        // The frame is one pixel narrower and lower than the row: a row of 200 by 20 gives 199 by
        // 19. visualItemRect is in viewport coordinates, so the frame has to be a child of the
        // viewport.
        QCOMPARE(frames[0]->geometry(), t.w.tree_panel().tree_elems()->visualItemRect(e1_row).adjusted(0, 0, -1, -1));
        QCOMPARE(frames[0]->parentWidget(), t.w.tree_panel().tree_elems()->viewport());
        QVERIFY(frames[0]->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(frames[0]->styleSheet(),
                 QStringLiteral("background-color: rgba(80, 210, 115, 82); border: 1px solid #69dd8c;"));
    }

    void structural_undo_rebuilds_and_restores_the_place() {
        Window t;
        t.detach(QStringLiteral("e3"));
        // Takes the row of e3 out of the tree, so that finding it after the undo proves a second
        // rebuild.
        test::access(t.w.workspace()).rebuild(ParamIndexUpdate::rebuild());
        t.make_current(QStringLiteral("e1"));
        // Adds e2 to the selection while e1 stays current; both facts have to survive the rebuild.
        t.row(QStringLiteral("e2"))->setSelected(true);
        // A rebuilt row may be allocated where the old one was: the mark tells them apart.
        constexpr int kOldRowMark = Qt::UserRole + 900;
        t.row(QStringLiteral("e1"))->setData(0, kOldRowMark, true);
        t.w.undo_action();
        QVERIFY(t.row(QStringLiteral("e3")));   // back in the rebuilt tree
        // The row was made anew: item data lives in the row object and is not stored in the
        // library, so the mark is gone with the old row.
        QVERIFY(!t.row(QStringLiteral("e1"))->data(0, kOldRowMark).isValid());
        QCOMPARE(t.w.tree_panel().tree_elems()->currentItem(), t.row(QStringLiteral("e1")));
        QStringList selected = selected_guids(t.w);
        selected.sort();
        QCOMPARE(selected, QStringList({"e1", "e2"}));
        // A structural step names no changed rows: the restored row flashes.
        const QList<QFrame*> frames = t.frames();
        QCOMPARE(frames.size(), 1);
        QCOMPARE(frames[0]->geometry(),
                 t.w.tree_panel().tree_elems()->visualItemRect(t.row(QStringLiteral("e1"))).adjusted(0, 0, -1, -1));
        QCOMPARE(t.w.statusBar()->currentMessage(), QStringLiteral("Отменено: Удаление элемента"));
    }

    // However many selection changes the rebuild and the restore go through, the properties panel
    // ends on the restored selection.
    void structural_undo_leaves_the_panel_on_the_restored_row() {
        Window t;
        t.detach(QStringLiteral("e2"));
        test::access(t.w.workspace()).rebuild(ParamIndexUpdate::rebuild());
        t.make_current(QStringLiteral("e1"));
        // What the panel shows for e1, to recognise a panel that was left behind.
        const QStringList e1_panel = panel_rows(t.w);
        QVERIFY(!e1_panel.isEmpty());
        {
            // The panel stays on e1 while the selection goes to e3, which has no parameters.
            const QSignalBlocker quiet(t.w.tree_panel().tree_elems());
            t.make_current(QStringLiteral("e3"));
        }
        // The signals are on again here, so the panel can follow what the undo does to the
        // selection. It starts out stale: the tree is on e3 while the panel still shows e1.
        t.w.undo_action();
        QVERIFY(t.row(QStringLiteral("e2")));
        QCOMPARE(t.w.tree_panel().tree_elems()->currentItem(), t.row(QStringLiteral("e3")));
        const QStringList after = panel_rows(t.w);
        QVERIFY(after != e1_panel);
        // Refreshes the panel for the current selection by hand. If that changes nothing, the undo
        // had already left it on the right row.
        t.w.on_elem_selected();
        QCOMPARE(after, panel_rows(t.w));
    }

    void vanished_current_row_gives_way_to_its_ancestor() {
        Window t;
        t.detach(QStringLiteral("e1"));
        // Detach, undo and rebuild leave e1 in the tree with its removal waiting to be redone, so
        // redo_action makes the current row vanish.
        QVERIFY(t.w.workspace().undo());
        test::access(t.w.workspace()).rebuild(ParamIndexUpdate::rebuild());
        t.w.tree_panel().tree_elems()->collapseAll();
        t.make_current(QStringLiteral("e1"));
        t.w.redo_action();   // e1 leaves the library again
        QVERIFY(!t.row(QStringLiteral("e1")));
        QTreeWidgetItem* folder = t.row(QStringLiteral("f1"));
        QCOMPARE(t.w.tree_panel().tree_elems()->currentItem(), folder);
        // Taking over means more than becoming current: the folder is selected and opened, and so
        // is the library row above it.
        QVERIFY(folder->isSelected() && folder->isExpanded() && folder->parent()->isExpanded());
        QCOMPARE(t.frames().size(), 1);
        QCOMPARE(t.w.statusBar()->currentMessage(), QStringLiteral("Повторено: Удаление элемента"));
    }

    void restore_choice_data() {
        QTest::addColumn<QStringList>("selected");   // guids; "gone" names no row
        QTest::addColumn<QStringList>("chain");
        QTest::addColumn<QString>("hidden");
        QTest::addColumn<QString>("current");        // guid of the chosen row, empty: none
        QTest::addColumn<QStringList>("after");      // selected rows afterwards
        QTest::newRow("current survives") << QStringList{"e1", "e2"} << QStringList{"e1", "f1"} << "" << "e1"
                                          << QStringList{"e1", "e2"};
        // The chain runs from the current row upwards and its first key with a usable row wins:
        // "gone" has none, so f1 is taken. No selected row is left, so f1 is also the whole
        // selection.
        QTest::newRow("ancestor takes the place") << QStringList{"gone"} << QStringList{"gone", "f1"} << "" << "f1"
                                                  << QStringList{"f1"};
        // A hidden row counts as missing, both as the current row and in the selection, although
        // e1 is still in the tree.
        QTest::newRow("hidden current row") << QStringList{"e1"} << QStringList{"e1", "f1"} << "e1" << "f1"
                                            << QStringList{"f1"};
        // The order of the list decides, not the order in the tree: "gone" is passed over and e2
        // comes before e1, while the tree shows e1 first.
        QTest::newRow("no chain: first surviving selected row") << QStringList{"gone", "e2", "e1"} << QStringList{}
                                                                << "" << "e2" << QStringList{"e2", "e1"};
        QTest::newRow("nothing survives") << QStringList{"gone"} << QStringList{"gone"} << "" << ""
                                          << QStringList{};
        // The choice of e2 as current row must not reduce the selection to that row: all four stay
        // selected.
        QTest::newRow("every row selected") << QStringList{"f1", "e1", "e2", "e3"} << QStringList{"e2", "f1"} << ""
                                            << "e2" << QStringList{"f1", "e1", "e2", "e3"};
    }
    void restore_choice() {
        QFETCH(QStringList, selected);
        QFETCH(QStringList, chain);
        QFETCH(QString, hidden);
        QFETCH(QString, current);
        QFETCH(QStringList, after);
        Window t;
        t.w.tree_panel().tree_elems()->collapseAll();
        // A known starting place outside the folder; the case where nothing survives checks that
        // it is left alone.
        t.make_current(QStringLiteral("e3"));
        // For "gone" this gives a key of the usual kind that belongs to no row, as for an element
        // that has left the library.
        auto keys = [&](const QStringList& guids) {
            QStringList out;
            for (const QString& g : guids)
                out << (g == u"gone" ? QStringLiteral("xml::999999999") : t.key(g));
            return out;
        };
        // Most rows hide nothing, and a lookup with the empty guid would give a null row to call.
        if (!hidden.isEmpty())
            t.row(hidden)->setHidden(true);
        // Created after the starting place is set, so it counts the changes made by the restore
        // alone.
        QSignalSpy changes(t.w.tree_panel().tree_elems(), &QTreeWidget::itemSelectionChanged);
        QTreeWidgetItem* chosen = t.w.tree_panel()._restore_history_selection(Anchor{keys(selected), keys(chain)});
        // Cleared, the rows chosen at once, the current row: however many rows come back, the views
        // and the properties panel follow no more changes than that.
        QVERIFY2(changes.size() <= 3, qPrintable(QString::number(changes.size())));
        QStringList now = selected_guids(t.w);
        if (current.isEmpty()) {
            QVERIFY(!chosen);
            QCOMPARE(t.w.tree_panel().tree_elems()->currentItem(), t.row(QStringLiteral("e3")));   // left as it was
            QVERIFY(!t.row(QStringLiteral("f1"))->isExpanded());
        } else {
            QCOMPARE(chosen, t.row(current));
            QCOMPARE(t.w.tree_panel().tree_elems()->currentItem(), chosen);
            // The walk starts at the chosen row itself, so the row and every ancestor up to the
            // library must be expanded. This holds for e1 and e2 too, which have no child
            // elements.
            for (QTreeWidgetItem* r = chosen; r; r = r->parent())
                QVERIFY(r->isExpanded());
        }
        // The selection is compared as a set; the order in which the rows come back is not part of
        // the rule.
        std::sort(now.begin(), now.end());
        std::sort(after.begin(), after.end());
        QCOMPARE(now, after);
    }

    void capture_lists_selection_and_current_chain() {
        Window t;
        t.make_current(QStringLiteral("e2"));
        // setSelected adds e3 without making it current, so e3 belongs in the selection but not in
        // the chain.
        t.row(QStringLiteral("e3"))->setSelected(true);
        const Anchor anchor = t.w.tree_panel()._capture_history_selection();
        // The chain begins with the current row and ends with the top-level library row: e2, f1,
        // library. These are the places tried in turn when the row itself is gone.
        QCOMPARE(anchor.current_chain, QStringList({t.key(QStringLiteral("e2")), t.key(QStringLiteral("f1")),
                                                    *t.w.tree_panel()._make_tree_key(t.w.tree_panel().tree_elems()->topLevelItem(0))}));
        QCOMPARE(anchor.selected.size(), 2);
        QVERIFY(anchor.selected.contains(t.key(QStringLiteral("e3"))));
    }

    void flash_rows_and_lifetime() {
        Window t;
        t.w.tree_panel().tree_elems()->expandAll();
        QTreeWidgetItem* e1 = t.row(QStringLiteral("e1"));
        QTreeWidgetItem* e2 = t.row(QStringLiteral("e2"));
        QTreeWidget other;
        // A row of another tree, owned by that tree. It has no place in this panel's viewport and
        // must be ignored.
        auto* foreign = new QTreeWidgetItem(&other, {QStringLiteral("x")});
        t.w.tree_panel()._flash_history_items({e1, nullptr, e1, foreign});
        const QList<QFrame*> first = t.frames();
        QCOMPARE(first.size(), 1);   // one frame for the repeated row, none for the foreign one
        // Turns null when the frame is destroyed, which the checks below watch for.
        const QPointer<QFrame> first_frame = first[0];

        // The second flash comes late in the first one's life, so the first one's timer fires
        // while the second shows even if a busy machine stretches the waits.
        QTest::qWait(800);
        t.w.tree_panel()._flash_history_items({e2});
        // Lets the event loop run once. The next line delivers deferred deletions explicitly,
        // because a frame released with deleteLater is not destroyed at once.
        QTest::qWait(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first_frame);   // the second flash ended the first
        const QPointer<QFrame> second_frame = t.frames().value(0);
        QVERIFY(second_frame);
        // Counted from the first flash, the second starts at about 800 ms and this wait ends at
        // about 1200 ms, when the second is just 400 ms old. A timer that cleared whatever frames
        // are showing would have removed it by now.
        QTest::qWait(400);   // the first flash's timer has fired by now
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(second_frame);
        QCOMPARE(t.frames().size(), 1);
        // Polls until the second flash ends by its own timer, so the test does not depend on the
        // exact length.
        QTRY_VERIFY(t.w.tree_panel().history_flash_overlays().isEmpty());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!second_frame);
    }

    void flash_skips_rows_it_cannot_show() {
        Window t;
        t.w.tree_panel().tree_elems()->collapseAll();
        t.w.tree_panel()._flash_history_items({t.row(QStringLiteral("e1"))});   // inside a collapsed folder
        QVERIFY(t.frames().isEmpty());
        t.w.tree_panel().tree_elems()->expandAll();
        t.row(QStringLiteral("e2"))->setHidden(true);
        // Of the two rows the hidden e2 is skipped and e3 is still framed: a row that can't be
        // shown does not stop the others.
        t.w.tree_panel()._flash_history_items({t.row(QStringLiteral("e2")), t.row(QStringLiteral("e3"))});
        QCOMPARE(t.frames().size(), 1);
        // An empty list still ends the flash that is showing, here the frame on e3.
        t.w.tree_panel()._flash_history_items({});
        QVERIFY(t.frames().isEmpty());
    }

    void flash_in_the_light_theme_lets_clicks_through() {
        Window t;
        // Set after the window is built and before the flash: the colours must be chosen when the
        // frame is made.
        qApp->setProperty("ui_theme", QStringLiteral("light"));
        t.w.tree_panel().tree_elems()->expandAll();
        QTreeWidgetItem* e3 = t.row(QStringLiteral("e3"));
        t.w.tree_panel()._flash_history_items({e3});
        QCOMPARE(t.frames().value(0)->styleSheet(),
                 QStringLiteral("background-color: rgba(35, 165, 75, 72); border: 1px solid #15913d;"));
        // Starts from an empty selection, so e3 is selected afterwards only if the click reached
        // the tree.
        t.w.tree_panel().tree_elems()->clearSelection();
        QTest::mouseClick(t.w.tree_panel().tree_elems()->viewport(), Qt::LeftButton, {},
                          t.w.tree_panel().tree_elems()->visualItemRect(e3).center());
        QCOMPARE(t.w.tree_panel().tree_elems()->selectedItems(), QList<QTreeWidgetItem*>({e3}));
    }

    void jump_outcomes() {
        Window t;
        t.detach(QStringLiteral("e3"));
        // The second of two steps. The states are addressed by number below: 2 is the one after
        // this step, and no number means the start.
        t.edit_values({QStringLiteral("e1")}, QStringLiteral("2"));
        // A marker text: while it stays in the status bar, the jump has reported nothing.
        t.w.statusBar()->showMessage(QStringLiteral("прежнее"));
        QTreeWidgetItem* old_row = t.row(QStringLiteral("e1"));
        // A rebuilt row may be allocated where the old one was: the mark tells them apart.
        constexpr int kOldRowMark = Qt::UserRole + 900;
        old_row->setData(0, kOldRowMark, true);

        // To the current state: nothing at all.
        QList<ShownBox> boxes;
        bool ok = false;
        // Already at state 2, so there is nothing to undo or redo. The jump counts as done, and
        // the same row object with its mark shows that the tree was not rebuilt.
        boxes = boxes_shown_by([&] { ok = t.w._jump_to_history_state(2); });
        QVERIFY(ok && boxes.isEmpty());
        QCOMPARE(t.w.statusBar()->currentMessage(), QStringLiteral("прежнее"));
        QCOMPARE(t.row(QStringLiteral("e1")), old_row);
        QVERIFY(old_row->data(0, kOldRowMark).toBool());

        // To the start: both steps undone, the tree rebuilt.
        boxes = boxes_shown_by([&] { ok = t.w._jump_to_history_state(std::nullopt); });
        QVERIFY(ok && boxes.isEmpty());
        QCOMPARE(t.w.workspace().undo_manager().undo_stack().size(), 0);
        QVERIFY(t.row(QStringLiteral("e3")));
        QVERIFY(!t.row(QStringLiteral("e1"))->data(0, kOldRowMark).isValid());
        QCOMPARE(t.w.statusBar()->currentMessage(), QStringLiteral("Выполнен переход по истории: 2 шаг(а)"));

        // To a line that left the cache: the warning only.
        t.w.workspace().clear_history();
        t.w.statusBar()->showMessage(QStringLiteral("прежнее"));
        boxes = boxes_shown_by([&] { ok = t.w._jump_to_history_state(1); });
        QVERIFY(!ok);
        QCOMPARE(boxes, QList<ShownBox>({{QStringLiteral("Переход не выполнен"),
                                          QStringLiteral("Выбранное состояние уже отсутствует в обратимом кэше")}}));
        QCOMPARE(t.w.statusBar()->currentMessage(), QStringLiteral("прежнее"));
    }

    void error_in_a_jump_after_a_step_still_rebuilds() {
        Window t;
        // Lies below the detach on the stack, so a jump to the start first undoes the detach and
        // then meets the exception.
        QVERIFY(t.w.workspace().execute_command(std::make_shared<ThrowingStep>()));
        t.detach(QStringLiteral("e3"));
        test::access(t.w.workspace()).rebuild(ParamIndexUpdate::rebuild());
        QVERIFY(!t.row(QStringLiteral("e3")));
        // Starts as true, so that the false checked below has to come from the jump.
        bool ok = true;
        const QList<ShownBox> boxes = boxes_shown_by([&] { ok = t.w._jump_to_history_state(std::nullopt); });
        QVERIFY(!ok);
        QCOMPARE(boxes, QList<ShownBox>({{QStringLiteral("Переход не выполнен"), QStringLiteral("шаг сломан")}}));
        QVERIFY(t.row(QStringLiteral("e3")));   // the undone detach shows in the rebuilt tree
        // The step that threw stays on the stack, while the detach undone before it has left: 2 -
        // 1 = 1.
        QCOMPARE(t.w.workspace().undo_manager().undo_stack().size(), 1);
        QCOMPARE(t.w.statusBar()->currentMessage(), QStringLiteral("шаг сломан"));
    }
};

QTEST_MAIN(HistoryNavigationTest)
#include "test_history_navigation.moc"
