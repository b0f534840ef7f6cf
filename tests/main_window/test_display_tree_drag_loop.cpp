// The element tree's drag and drop inside a running drag. Only a platform with a real drag loop
// tells a drop who its source is, so this runs on a display (the test_display_ name puts it under
// xvfb-run); the offscreen platform ends every drag at once and is skipped here.
#include "library/xml_parse.h"
#include "main_window/main_elements_tree_widget.h"
#include "dialogs/tree_rows.h"
#include "main_window/element_tree_panel.h"
#include "main_window/xml_param_editor.h"
#include "support/isolated_user_dirs.h"
#include "support/workspace_fixture.h"
#include "support/widgets/modal_driver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QSignalSpy>
#include <QtTest>

using namespace kolmo;

namespace {

// Tree order: Трубы { Арматура { Кран }, Отвод, Пустая, Труба }.
const QString PIPES = QStringLiteral(R"(<Stg><Body Caption="Трубы"><Items aType="0">
  <Item Guid="f1" Caption="Арматура"><Items aType="0">
    <Item Guid="e1" Caption="Кран" Content="kran.3ds"/>
  </Items></Item>
  <Item Guid="f3" Caption="Пустая"><Items aType="0"/></Item>
  <Item Guid="e3" Caption="Труба" Content="truba.3ds"/>
  <Item Guid="e4" Caption="Отвод" Content="otvod.3ds"/>
</Items></Body></Stg>)");

// No object of this type is made. The using-declaration lifts the protected startDrag() into
// public view, so that drag_with() can form a member pointer to it and call it on the real tree.
struct DragAccess : MainElementsTreeWidget {
    using MainElementsTreeWidget::startDrag;
};

// Starts the tree's drag of its selection; once the drag loop runs, `inside` is called, then the
// drag is cancelled with Escape. Returns after the drag has ended.
void drag_with(MainElementsTreeWidget* tree, const std::function<void()>& inside) {
    // Stays false when startDrag() returns before the 30 ms timer fires, which tells a drag that
    // ended at once from one that ran its loop.
    bool ran = false;
    // Set up before startDrag(), because that call blocks until the drag is over; the timer is
    // served by the drag's own nested event loop. The captured locals live on, since this function
    // is still on the stack then.
    QTimer::singleShot(30, tree, [&] {
        ran = true;
        inside();
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(tree, &escape);
    });
    (tree->*(&DragAccess::startDrag))(Qt::MoveAction);
    // QFAIL leaves only this helper: the test is marked as failed, but its function goes on after
    // the call.
    if (!ran)
        QFAIL("the drag ended before its loop ran");
}

// Runs the action and presses `answer` in the message boxes it brings up. Title and text are read
// before the click, which ends the box. The box must offer that button, as the pointer is used
// unchecked; an empty result means no message box came.
QList<test::ShownBox> answering(QMessageBox::StandardButton answer, const std::function<void()>& action) {
    QList<test::ShownBox> boxes;
    test::drive_modals(action, [&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            boxes.append({box->windowTitle(), box->text()});
            box->button(answer)->click();
        }
    });
    return boxes;
}

} // namespace

// The drag loop is real, started by startDrag() or QDrag::exec(), while the enter, move and drop
// events are built by hand and sent to the tree's viewport from inside it. Each test gets its own
// window from init(), so rows, undo stack and drag state do not carry over.
class TestTreeDragLoop : public QObject {
    Q_OBJECT

    test::IsolatedUserDirs dirs;
    // Fallback for drag_data() when the tree has no QDrag. Events keep only a pointer to their
    // data, so it is a member that outlives them.
    QMimeData mime;
    std::unique_ptr<XMLParamEditor> w;

    // Looked up by guid at each call, so it gives the present row even after a rebuild has
    // replaced the old ones. An unknown guid gives null, which the callers do not check.
    QTreeWidgetItem* row(const char* guid) const { return w->tree_panel().guid_to_itemwidget().value(QString::fromLatin1(guid)); }
    MainElementsTreeWidget* tree() const { return w->tree_panel().tree_elems(); }
    QPoint middle(const char* guid) const { return tree()->visualItemRect(row(guid)).center(); }
    // Reads the document, not the tree, so the order is that of the nodes under the parent's
    // Items, which must exist.
    QStringList captions_under(const xml::ElementPtr& parent) const {
        QStringList out;
        for (const xml::ElementPtr& c : parent->find(u"Items")->children())
            out << c->get(u"Caption");
        return out;
    }
    void select(std::initializer_list<const char*> guids) const {
        tree()->clearSelection();
        for (const char* g : guids)
            row(g)->setSelected(true);
    }
    // The running drag's data; the view takes a drag in only when it knows the data's format.
    const QMimeData* drag_data() const {
        // A QDrag is a child of its source, so the tree's own drag is found among its children.
        // The last one is taken, as an earlier drag may still await deletion.
        const QList<QDrag*> drags = tree()->findChildren<QDrag*>();
        return drags.isEmpty() ? &mime : drags.last()->mimeData();
    }
    // The drag comes over the tree: it becomes the drag's target, to which moves and the drop go.
    void enter() const {
        QDragEnterEvent enter(QPoint(1, 1), Qt::MoveAction, drag_data(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree()->viewport(), &enter);
    }
    // Both parts count: a view may accept the event and still choose another drop action than the
    // move.
    bool move_accepted_at(QPoint p) const {
        QDragMoveEvent move(p, Qt::MoveAction, drag_data(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree()->viewport(), &move);
        return move.isAccepted() && move.dropAction() == Qt::MoveAction;
    }

private slots:
    void initTestCase() {
        // A skip in initTestCase() skips the whole class, so no test waits for a drag loop that
        // never runs.
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QSKIP("needs a platform that runs a drag loop");
        dirs.apply_to_current_process();
    }
    void init() {
        // The library is adopted and the tree filled before the window is shown, and the test
        // starts only once it is exposed: the tests aim at rows by their on-screen rectangles.
        w = std::make_unique<XMLParamEditor>();
        auto root = xml::parse_xml_bytes(PIPES.toUtf8());
        QVERIFY(root.has_value());
        test::adopt_libraries(w->workspace(), {(*root)->find(u"Body")});
        w->_refresh_tree_and_collect(false);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }
    void cleanup() { w.reset(); }

    void drag_move_accepts_only_valid_targets_of_its_own_drag() {
        select({"e3"});
        // Collected inside the drag and compared after it, because a failing QCOMPARE in the
        // lambda would leave the lambda only.
        QList<bool> verdicts;
        drag_with(tree(), [&] {
            enter();
            verdicts << move_accepted_at(middle("f3"))                                  // a folder
                     << move_accepted_at(middle("e4"))                                  // an element row
                     << move_accepted_at(tree()->visualItemRect(row("f3")).topLeft())   // the edge band
                     << move_accepted_at(middle("f1"));
        });
        QCOMPARE(verdicts, (QList<bool>{true, false, false, true}));
    }

    void drop_refresh_runs_once_after_the_drag() {
        select({"e3", "e4"});
        const xml::ElementPtr folder = w->workspace().guid_to_element().value("f1");
        // A rebuild of the tree shows up as a reset of its model, so this spy counts rebuilds.
        QSignalSpy rebuilds(tree()->model(), &QAbstractItemModel::modelReset);
        bool accepted = false;
        bool rows_untouched_in_drag = false;
        QList<test::ShownBox> boxes;
        drag_with(tree(), [&] {
            enter();
            QDropEvent drop(QPointF(middle("f1")), Qt::MoveAction, drag_data(), Qt::LeftButton, Qt::NoModifier);
            // The question opens inside the handling of the drop, so the answering has to be in
            // place around sendEvent().
            boxes = answering(QMessageBox::Yes, [&] { QCoreApplication::sendEvent(tree()->viewport(), &drop); });
            accepted = drop.isAccepted();
            // The drag that started from these rows is still running here, so they must not be
            // deleted yet: e3 is expected under the library row although the move is already
            // accepted.
            rows_untouched_in_drag = rebuilds.isEmpty() && row("e3")->parent() == tree()->topLevelItem(0);
        });
        QCOMPARE(boxes.size(), 1);
        // The captions stand in tree order, Отвод before Труба, while the document has e3 (Труба)
        // before e4 (Отвод).
        QCOMPARE(boxes[0].text, QStringLiteral("Перенести 2 элементов в папку 'Арматура'?\n\n• Отвод\n• Труба"));
        QVERIFY(accepted);
        QVERIFY(rows_untouched_in_drag);
        QCOMPARE(rebuilds.count(), 1);   // the drop's refresh, and no state-keeping rebuild besides
        QCOMPARE(captions_under(folder), (QStringList{"Кран", "Отвод", "Труба"}));
        QCOMPARE(row("e3")->parent(), row("f1"));
        QCOMPARE(tree()->currentItem(), row("e3"));
        QCOMPARE(w->workspace().undo_manager().undo_stack().size(), 2);
        // Gives a refresh still waiting in the event queue the time to run; a second one would
        // raise the count to 2.
        QTest::qWait(20);
        QCOMPARE(rebuilds.count(), 1);
    }

    void declined_drop_ends_with_one_state_keeping_rebuild() {
        select({"e3"});
        // Collapsed on purpose, so that the rebuild after the drag has a state to keep that can be
        // checked below.
        row("f1")->setExpanded(false);
        QSignalSpy rebuilds(tree()->model(), &QAbstractItemModel::modelReset);
        drag_with(tree(), [&] {
            enter();
            QDropEvent drop(QPointF(middle("f3")), Qt::MoveAction, drag_data(), Qt::LeftButton, Qt::NoModifier);
            answering(QMessageBox::No, [&] { QCoreApplication::sendEvent(tree()->viewport(), &drop); });
            QVERIFY(!drop.isAccepted());
        });
        QCOMPARE(rebuilds.count(), 1);
        QVERIFY(row("e3")->isSelected());
        QVERIFY(!row("f1")->isExpanded());
        QCOMPARE(row("e3")->parent(), tree()->topLevelItem(0));
        QVERIFY(w->workspace().undo_manager().undo_stack().isEmpty());
    }

    void only_the_later_of_two_refresh_requests_runs() {
        select({"e3"});
        QSignalSpy rebuilds(tree()->model(), &QAbstractItemModel::modelReset);
        int first = 0;
        int second = 0;
        // Both requests are made while the drag runs, so neither may run yet. After it the second
        // has replaced the first: first is 0, second is 1. The count of 0 rebuilds shows that a
        // scheduled refresh also takes the place of the state-keeping rebuild.
        drag_with(tree(), [&] {
            tree()->_schedule_drop_refresh([&] { ++first; });
            tree()->_schedule_drop_refresh([&] { ++second; });
            QCOMPARE(second, 0);
        });
        QCOMPARE(first, 0);
        QCOMPARE(second, 1);
        QCOMPARE(rebuilds.count(), 0);
        QVERIFY(!tree()->_drag_in_progress);
    }

    void drop_of_another_widgets_drag_is_ignored() {
        select({"e3"});
        QWidget other;
        other.show();
        // The drag's source is `other`, so the tree meets a running drag that it did not start.
        auto* drag = new QDrag(&other);
        drag->setMimeData(tree()->model()->mimeData({tree()->indexFromItem(row("e3"))}));   // data the tree knows
        QList<test::ShownBox> boxes;
        // Starts as true so that a timer that never fired fails the test; an empty `boxes` alone
        // would not show it.
        bool accepted = true;
        QTimer::singleShot(30, &other, [&] {
            QDragEnterEvent enter(middle("f3"), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(tree()->viewport(), &enter);
            QDropEvent drop(QPointF(middle("f3")), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
            boxes = answering(QMessageBox::Yes, [&] { QCoreApplication::sendEvent(tree()->viewport(), &drop); });
            accepted = drop.isAccepted();
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(&other, &escape);
        });
        drag->exec(Qt::MoveAction);
        QVERIFY(boxes.isEmpty());
        QVERIFY(!accepted);
        QVERIFY(w->workspace().undo_manager().undo_stack().isEmpty());
    }
};

QTEST_MAIN(TestTreeDragLoop)
#include "test_display_tree_drag_loop.moc"
