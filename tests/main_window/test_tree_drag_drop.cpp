// Drag and drop in the element tree: the drag start, the drop verdict at every position, the
// question, the undoable moves with their single refresh, and the outline of new elements.
#include "app/constants.h"
#include "app/error.h"
#include "app/roles.h"
#include "main_window/main_elements_tree_widget.h"
#include "main_window/new_elem_border_delegate.h"
#include "dialogs/tree_rows.h"
#include "main_window/element_tree_panel.h"
#include "main_window/xml_param_editor.h"
#include "support/item_builder.h"
#include "support/index_comparison.h"
#include "support/isolated_user_dirs.h"
#include "support/workspace_access.h"
#include "support/workspace_fixture.h"
#include "support/widgets/modal_driver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMessageBox>
#include <QMimeData>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace kolmo;
using kolmo::test::body_of;

namespace {

// Tree order: Трубы { Арматура { Вложенная { Клапан }, Кран }, Отвод, Пустая, Труба }, Чужая { Другая { Чужой } }.
const QString PIPES = QStringLiteral(R"(<Stg><Body Caption="Трубы"><Items aType="0">
  <Item Guid="f1" Caption="Арматура"><Items aType="0">
    <Item Guid="e1" Caption="Кран" Content="kran.3ds"/>
    <Item Guid="f2" Caption="Вложенная"><Items aType="0">
      <Item Guid="e2" Caption="Клапан" Content="klapan.3ds"/>
    </Items></Item>
  </Items></Item>
  <Item Guid="f3" Caption="Пустая"><Items aType="0"/></Item>
  <Item Guid="e3" Caption="Труба" Content="truba.3ds"/>
  <Item Guid="e4" Caption="Отвод" Content="otvod.3ds"/>
</Items></Body></Stg>)");

// Its GUIDs differ from those of PIPES, so a lookup by GUID stays unambiguous with both libraries
// loaded.
const QString OTHER = QStringLiteral(R"(<Stg><Body Caption="Чужая"><Items aType="0">
  <Item Guid="g1" Caption="Другая"><Items aType="0">
    <Item Guid="h1" Caption="Чужой" Content="h.3ds"/>
  </Items></Item>
</Items></Body></Stg>)");

// A library of folders and elements for the question: seven folders, six captioned elements, blank
// captions, and a target folder holding one element.
QString store_library() {
    // The folders d1 to d7 and the elements e1 to e6 exceed the five names the question lists, so
    // the line counting the rest can be tested for both kinds.
    QString xml = QStringLiteral(R"(<Stg><Body Caption="Склад"><Items aType="0">)");
    for (int i = 1; i <= 7; ++i)
        xml += QStringLiteral(R"(<Item Guid="d%1" Caption="Папка %1"><Items aType="0"/></Item>)").arg(i);
    for (int i = 1; i <= 6; ++i)
        xml += QStringLiteral(R"(<Item Guid="e%1" Caption="Эл %1" Content="e%1.3ds"/>)").arg(i);
    // Each item here has a caption that needs special treatment: blanks only, no attribute at all,
    // or blanks around " Цель ", which the question shows without them. inner is the one item that
    // is not at the top level.
    xml += QStringLiteral(R"(<Item Guid="blank" Caption="   " Content="b.3ds"/>)"
                          R"(<Item Guid="nameless"><Items aType="0"/></Item>)"
                          R"(<Item Guid="unnamed" Caption=" "><Items aType="0"/></Item>)"
                          R"(<Item Guid="goal" Caption=" Цель "><Items aType="0">)"
                          R"(<Item Guid="inner" Caption="Внутренний" Content="i.3ds"/></Items></Item>)"
                          R"(</Items></Body></Stg>)");
    return xml;
}

// The window, shown offscreen, with the given libraries loaded into its tree.
struct Window {
    XMLParamEditor w;
    explicit Window(const QStringList& libraries) {
        QList<BodyWithName> named;
        // The file names count from one, as do the names "lib1" and "lib2" that row() understands.
        for (int i = 0; i < libraries.size(); ++i)
            named.append({body_of(libraries[i]), QStringLiteral("lib%1.libx").arg(i + 1)});
        test::adopt_named_libraries(w.workspace(), named);
        w._refresh_tree_and_collect(false);
        w.show();
        // The tests measure row rectangles, which need a view that is laid out and on screen, so
        // the whole run stops when there is none.
        if (!QTest::qWaitForWindowExposed(&w))
            qFatal("window not exposed");
    }
    MainElementsTreeWidget* tree() const { return w.tree_panel().tree_elems(); }
    QTreeWidgetItem* row(const QString& name) const {
        // The number after "lib" counts from one: "lib2" gives index 1. Any other name is taken as
        // a GUID, and an unknown one gives null.
        if (name.startsWith(QLatin1String("lib")))
            return w.tree_panel().tree_elems()->topLevelItem(name.mid(3).toInt() - 1);
        return w.tree_panel().guid_to_itemwidget().value(name);
    }
    xml::ElementPtr elem(const QString& guid) const { return w.workspace().guid_to_element().value(guid); }
    QList<QTreeWidgetItem*> rows(const QStringList& names) const {
        QList<QTreeWidgetItem*> out;
        for (const QString& n : names)
            out.append(row(n));
        // The rows pass through the panel's own ordering, so a test may name them in any order and
        // the verdict still gets them in the tree's.
        return w.tree_panel()._ordered_tree_selection(out);
    }
    void select(const QStringList& names) const {
        w.tree_panel().tree_elems()->clearSelection();
        for (const QString& n : names)
            row(n)->setSelected(true);
    }
    // The middle of the named row, or a point in the empty area below the rows for "".
    QPoint point_at(const QString& name) const {
        if (name.isEmpty()) {
            const QPoint below(20, w.tree_panel().tree_elems()->viewport()->height() - 3);
            // A row at this point would turn a drop on the empty area into a drop on that row, so
            // the helper stops the run instead of letting a test measure the wrong thing.
            if (w.tree_panel().tree_elems()->itemAt(below))
                qFatal("no empty area below the rows");
            return below;
        }
        // A row inside a collapsed folder has an empty rectangle, so a nested target such as f2 or
        // e1 can be hit only while its parents are expanded.
        return w.tree_panel().tree_elems()->visualItemRect(row(name)).center();
    }
    // Reads the XML and not the rows, so a move is visible here before the tree has been
    // refreshed.
    QStringList captions_under(const QString& guid) const {
        QStringList out;
        for (const xml::ElementPtr& c : elem(guid)->find(u"Items")->children())
            out << c->get(u"Caption");
        return out;
    }
    // The library counts from zero here, unlike in row(): body_captions(0) belongs to "lib1".
    QStringList body_captions(int library) const {
        QStringList out;
        for (const xml::ElementPtr& c : w.workspace().bodies()[library]->find(u"Items")->children())
            out << c->get(u"Caption");
        return out;
    }
};

// The event keeps only the pointer to the mime data, so the data has to outlive it; the tests pass
// a member of the test class.
QDropEvent drop_at(QPoint p, const QMimeData* mime) {
    return QDropEvent(QPointF(p), Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
}

// Rows of the tree as they are now; a rebuild replaces every row, which this tells apart.
void mark_rows(QTreeWidget* tree) {
    walk_tree_rows(tree, [](QTreeWidgetItem* r) { r->setData(0, Qt::UserRole + 50, true); });
}
bool rows_marked(QTreeWidget* tree) {
    // One row is enough to look at, since a rebuild replaces them all. An empty tree counts as
    // unmarked.
    return tree->topLevelItemCount() > 0 && tree->topLevelItem(0)->data(0, Qt::UserRole + 50).toBool();
}

// Runs the action answering each move question with `answer` and every other box with OK.
QList<test::ShownBox> answering(QMessageBox::StandardButton answer, const std::function<void()>& action) {
    QList<test::ShownBox> boxes;
    test::drive_modals(action, [&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            return;
        // Title and text are recorded before the box is closed, in the order the boxes appear.
        boxes.append({box->windowTitle(), box->text()});
        // A move question is told from a message by its pair of buttons, Yes and No.
        const bool question = box->standardButtons() == (QMessageBox::Yes | QMessageBox::No);
        // No must be the default, so that a stray Enter moves nothing. The cast only gives both
        // sides of the comparison the same pointer type.
        if (question)
            QCOMPARE(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::No));
        if (question)
            box->button(answer)->click();   // the answer is the button clicked, not the dialog's result
        else
            box->done(QMessageBox::Ok);
    });
    return boxes;
}

// startDrag is the view's protected hook; this reaches it the way the item view calls it.
struct DragAccess : MainElementsTreeWidget {
    using MainElementsTreeWidget::dragMoveEvent;
    using MainElementsTreeWidget::dropEvent;
    using MainElementsTreeWidget::startDrag;
};
// The using declarations make the protected members nameable, but the member pointer still belongs
// to the base class. It can therefore be called on a plain tree, and no DragAccess object is ever
// made.
void start_drag(MainElementsTreeWidget* tree) { (tree->*(&DragAccess::startDrag))(Qt::MoveAction); }

// A window whose second element move fails with an error, as a move that meets a broken document would.
class FailingMoveWorkspace : public LibraryWorkspace {
public:
    int moves = 0;
    bool _move_item_xml(const xml::ElementPtr& element, const xml::ElementPtr& new_parent) override {
        // The throw comes before the base class is called, so the second element is not touched,
        // while the first has been moved completely.
        if (++moves == 2)
            throw Error(QStringLiteral("Сбой переноса"));
        return LibraryWorkspace::_move_item_xml(element, new_parent);
    }
};

class FailingMoveEditor : public XMLParamEditor {
public:
    // The editor takes the workspace through its constructor, so its drop code runs unchanged and
    // meets the failure from below.
    FailingMoveEditor() : XMLParamEditor(std::make_unique<FailingMoveWorkspace>()) {}
};

// A row of another size (another style or font) stands in through the row's size hint, which a tree
// of uniform rows does not ask for.
void give_row_size(QTreeWidget* tree, QTreeWidgetItem* row, QSize size) {
    // With uniform heights the view measures one row and uses the result for all, and the hint of
    // this row would be ignored.
    tree->setUniformRowHeights(false);
    // The view takes the larger hint of a row's cells as its height, so both columns get the same
    // size.
    for (int c = 0; c < 2; ++c)
        row->setData(c, Qt::SizeHintRole, size);
}

} // namespace

class TestTreeDragDrop : public QObject {
    Q_OBJECT

    test::IsolatedUserDirs dirs;
    // Empty, and still enough for the verdict: the dragged rows come from the argument or from the
    // selection, not from the mime data.
    QMimeData mime;

private slots:
    void initTestCase() { dirs.apply_to_current_process(); }

    void edge_band_refuses_the_top_and_bottom_pixel_rows_data() {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("margin");
        // The margins fit the smaller of 4 and a third of the height in whole numbers: 20 gives 4,
        // 11 gives 3, 5 gives 1 and 2 gives 0, which leaves very low rows without a band.
        QTest::newRow("20 px") << 20 << 4;
        QTest::newRow("12 px") << 12 << 4;
        QTest::newRow("11 px") << 11 << 3;
        QTest::newRow("9 px") << 9 << 3;
        QTest::newRow("6 px") << 6 << 2;
        QTest::newRow("5 px") << 5 << 1;
        QTest::newRow("3 px") << 3 << 1;
        QTest::newRow("2 px, no band") << 2 << 0;
        QTest::newRow("1 px, no band") << 1 << 0;
    }
    void edge_band_refuses_the_top_and_bottom_pixel_rows() {
        QFETCH(int, height);
        QFETCH(int, margin);
        Window win({PIPES});
        QTreeWidgetItem* target = win.row("f3");
        give_row_size(win.tree(), target, QSize(50, height));
        // Lays the rows out at once, so that the rectangle read next already has the new height.
        win.tree()->doItemsLayout();
        const QRect rect = win.tree()->visualItemRect(target);
        QCOMPARE(rect.height(), height);
        // e3 onto f3 is a pair the verdict accepts, so only the height of the pointer within the
        // row decides here.
        const QList<QTreeWidgetItem*> items = win.rows({"e3"});
        QList<int> accepted;
        // bottom() of a QRect is its last pixel row and not the one after it, so the loop includes
        // it.
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            const QDropEvent event = drop_at(QPoint(rect.center().x(), y), &mime);
            if (win.tree()->_is_transfer_drop(&event, items))
                accepted.append(y - rect.top());
        }
        QList<int> expected;
        // The accepted rows lie between the two bands. A height of 12 with margin 4 leaves 4 to 7,
        // and a height of 2 with margin 0 leaves both rows.
        for (int dy = margin; dy <= height - 1 - margin; ++dy)
            expected.append(dy);
        QCOMPARE(accepted, expected);
    }

    void drop_verdict_data() {
        QTest::addColumn<QStringList>("dragged");
        QTest::addColumn<QString>("target");   // a GUID, "libN" for a library row, "" for the empty area
        QTest::addColumn<bool>("accepted");
        QTest::newRow("folder onto a folder") << QStringList{"f3"} << "f1" << true;
        QTest::newRow("element onto an empty folder") << QStringList{"e3"} << "f3" << true;
        QTest::newRow("element onto a nested folder") << QStringList{"e4"} << "f2" << true;
        // Rows of one kind only can be dropped: f3 and e3 are each accepted alone elsewhere, but
        // not together.
        QTest::newRow("folders and elements together") << QStringList{"f3", "e3"} << "f1" << false;
        QTest::newRow("a library row among the rows") << QStringList{"lib1", "e3"} << "f3" << false;
        QTest::newRow("a library row alone") << QStringList{"lib1"} << "lib2" << false;
        QTest::newRow("folder onto itself") << QStringList{"f1"} << "f1" << false;
        // The target lies below the dragged folder, so the move would hang the folder under
        // itself.
        QTest::newRow("folder into its own subfolder") << QStringList{"f1"} << "f2" << false;
        QTest::newRow("onto an element row") << QStringList{"e3"} << "e4" << false;
        QTest::newRow("onto an element row inside a folder") << QStringList{"e4"} << "e1" << false;
        // The empty area stands for the top level of the library the rows come from. e3 is there
        // already, but e1 is not, so the drop has something to move.
        QTest::newRow("empty area, one row not at the top level") << QStringList{"e1", "e3"} << "" << true;
        QTest::newRow("empty area, all at the top level") << QStringList{"e3", "e4"} << "" << false;
        QTest::newRow("own library row") << QStringList{"e2"} << "lib1" << true;
        QTest::newRow("own library row, already at the top") << QStringList{"e3"} << "lib1" << false;
        // Rows stay within their library: neither the row of another one nor a folder in it takes
        // them.
        QTest::newRow("another library's row") << QStringList{"e1"} << "lib2" << false;
        QTest::newRow("another library's folder") << QStringList{"e1"} << "g1" << false;
        // Without a common library the empty area has no single top level to stand for.
        QTest::newRow("rows of two libraries, empty area") << QStringList{"e1", "h1"} << "" << false;
        // One row that would really move is enough: e1 already lies in f1, while e4 and e3 do not.
        // The next case has e1 alone and is refused.
        QTest::newRow("three elements, one already in the folder") << QStringList{"e1", "e4", "e3"} << "f1" << true;
        QTest::newRow("every element already in the folder") << QStringList{"e1"} << "f1" << false;
        QTest::newRow("nothing dragged") << QStringList{} << "f1" << false;
    }
    void drop_verdict() {
        QFETCH(QStringList, dragged);
        QFETCH(QString, target);
        QFETCH(bool, accepted);
        // Both libraries are loaded in each case, so a drop on the empty area also shows that a
        // second library does not get in the way.
        Window win({PIPES, OTHER});
        const QDropEvent event = drop_at(win.point_at(target), &mime);
        QCOMPARE(win.tree()->_is_transfer_drop(&event, win.rows(dragged)), accepted);
        // The verdict reads only; it never moves anything.
        QCOMPARE(win.captions_under("f1"), (QStringList{"Кран", "Вложенная"}));
    }

    void a_row_without_a_known_parent_or_a_tree_without_a_window_refuses() {
        Window win({PIPES});
        const QDropEvent onto_folder = drop_at(win.point_at("f3"), &mime);
        // Takes away only the recorded parent of e4; its row and its place in the XML stay as they
        // are.
        static_cast<UndoContext&>(win.w.workspace())._set_xml_parent(win.elem("e4"), nullptr);
        // e3 alone would be accepted on f3, so the refusal comes from e4, and one such row refuses
        // the whole drop.
        QVERIFY(!win.tree()->_is_transfer_drop(&onto_folder, win.rows({"e3", "e4"})));

        MainElementsTreeWidget bare;
        auto* folder = new QTreeWidgetItem(&bare, {QStringLiteral("Папка")});
        // The row kind is kept in column 1 under UserRole. The rows made by hand carry it, so the
        // pair itself would be a valid one and only the editor window around the tree is missing.
        folder->setData(1, Qt::UserRole, ROW_KIND_FOLDER);
        auto* elem = new QTreeWidgetItem(&bare, {QStringLiteral("Элемент")});
        elem->setData(1, Qt::UserRole, ROW_KIND_ITEM);
        bare.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bare));
        const QDropEvent onto_bare = drop_at(bare.visualItemRect(folder).center(), &mime);
        QVERIFY(!bare._is_transfer_drop(&onto_bare, {elem}));
        elem->setSelected(true);
        start_drag(&bare);
        // A QDrag is a child of the widget it starts from, so an empty search means that no drag
        // was created.
        QVERIFY(bare.findChildren<QDrag*>().isEmpty());
    }

    // Outside a drag of the tree itself (another widget, another program) nothing is accepted or asked.
    void a_drag_from_elsewhere_is_ignored_without_a_question() {
        Window win({PIPES});
        // With e3 selected and f3 as the target the drop would be valid in a drag of the tree's
        // own, so only its origin can refuse it.
        win.select({"e3"});
        MainElementsTreeWidget* tree = win.tree();
        QDragMoveEvent move(win.point_at("f3"), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        move.accept();   // so that only the handler's own verdict is seen
        (tree->*(&DragAccess::dragMoveEvent))(&move);
        QVERIFY(!move.isAccepted());
        QDropEvent drop = drop_at(win.point_at("f3"), &mime);
        drop.accept();
        // The answer would be Yes, so a question asked by mistake would also move the row and show
        // in the checks below.
        const auto boxes = answering(QMessageBox::Yes, [&] { (tree->*(&DragAccess::dropEvent))(&drop); });
        QVERIFY(boxes.isEmpty());
        QVERIFY(!drop.isAccepted());
        QCOMPARE(win.body_captions(0), (QStringList{"Арматура", "Пустая", "Труба", "Отвод"}));
        QVERIFY(win.w.workspace().undo_manager().undo_stack().isEmpty());
    }

    void question_names_the_rows_and_the_target_data() {
        QTest::addColumn<QStringList>("dragged");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");   // "{lib}" stands for the library row's text
        // The first five names are listed and the rest are counted: seven folders leave 2, and the
        // six elements further down leave 1.
        QTest::newRow("seven folders: five listed, the rest counted")
            << QStringList{"d1", "d2", "d3", "d4", "d5", "d6", "d7"} << "goal" << "Перенести папок"
            << "Перенести 7 папок в папку 'Цель'?\n\n• Папка 1\n• Папка 2\n• Папка 3\n• Папка 4\n• Папка 5\n"
               "• … и ещё 2 папок";
        QTest::newRow("exactly five: no extra line")
            << QStringList{"d1", "d2", "d3", "d4", "d5"} << "goal" << "Перенести папок"
            << "Перенести 5 папок в папку 'Цель'?\n\n• Папка 1\n• Папка 2\n• Папка 3\n• Папка 4\n• Папка 5";
        QTest::newRow("six elements into a folder without a name")
            << QStringList{"e1", "e2", "e3", "e4", "e5", "e6"} << "unnamed" << "Перенести элементов"
            << "Перенести 6 элементов в папку '<папка>'?\n\n• Эл 1\n• Эл 2\n• Эл 3\n• Эл 4\n• Эл 5\n"
               "• … и ещё 1 элементов";
        QTest::newRow("blank element caption, one element") << QStringList{"blank"} << "goal" << "Перенести элементов"
                                                            << "Перенести 1 элементов в папку 'Цель'?\n\n• <item>";
        QTest::newRow("folder without a caption") << QStringList{"nameless"} << "goal" << "Перенести папок"
                                                  << "Перенести 1 папок в папку 'Цель'?\n\n• <folder>";
        // inner is dragged because it alone lies below the top level; the other items are there
        // already and the drop would be refused without a question.
        QTest::newRow("onto the library row") << QStringList{"inner"} << "lib1" << "Перенести элементов"
                                              << "Перенести 1 элементов в папку '{lib} (корень)'?\n\n• Внутренний";
        QTest::newRow("onto the empty area") << QStringList{"inner"} << "" << "Перенести элементов"
                                             << "Перенести 1 элементов в папку '{lib} (корень)'?\n\n• Внутренний";
    }
    // Declining leaves the XML, the rows and the history as they were.
    void question_names_the_rows_and_the_target() {
        QFETCH(QStringList, dragged);
        QFETCH(QString, target);
        QFETCH(QString, title);
        QFETCH(QString, text);
        Window win({store_library()});
        win.tree()->resize(win.tree()->width(), 900);   // room for the empty area below all rows
        const QStringList before = win.body_captions(0);
        // The drop handler gets no list of rows, so it has to find them through the selection.
        win.select(dragged);
        mark_rows(win.tree());
        QDropEvent drop = drop_at(win.point_at(target), &mime);
        // Makes sure the drop is a valid one, since a refused drop would show no question and the
        // test would blame the wrong step.
        QVERIFY(win.tree()->_is_transfer_drop(&drop, win.rows(dragged)));
        drop.accept();   // so that only the handler's own verdict is seen
        const auto boxes = answering(QMessageBox::No, [&] { win.tree()->_transfer_drop_event(&drop); });
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, title);
        // The text of the library row is known only at run time, so the table holds a placeholder.
        // The replacement works on a copy, because replace() changes the string it is called on.
        QCOMPARE(boxes[0].text, QString(text).replace(QLatin1String("{lib}"), win.row("lib1")->text(0)));

        QVERIFY(!drop.isAccepted());
        QCOMPARE(win.body_captions(0), before);
        QVERIFY(win.w.workspace().undo_manager().undo_stack().isEmpty());
        // Gives the event loop time to run a refresh that might have been queued; the marks prove
        // that none was.
        QTest::qWait(20);
        QVERIFY(rows_marked(win.tree()));   // no refresh was left behind
    }

    void accepted_drop_moves_each_row_as_its_own_step() {
        Window win({PIPES});
        win.select({"e1", "e3", "e4"});   // Кран already lies in Арматура
        mark_rows(win.tree());
        // Clearing the tree resets its model once per rebuild, so the spy counts rebuilds.
        QSignalSpy rebuilds(win.tree()->model(), &QAbstractItemModel::modelReset);
        QDropEvent drop = drop_at(win.point_at("f1"), &mime);
        const auto asked = answering(QMessageBox::Yes, [&] { win.tree()->_transfer_drop_event(&drop); });
        QCOMPARE(asked.size(), 1);
        // The question counts all three dragged rows, although Кран will not move. The names
        // follow the tree, where Отвод stands before Труба, and not the document.
        QCOMPARE(asked[0].text, QStringLiteral("Перенести 3 элементов в папку 'Арматура'?\n\n• Кран\n• Отвод\n• Труба"));
        QVERIFY(drop.isAccepted());
        QCOMPARE(drop.dropAction(), Qt::MoveAction);

        // The XML changed at once, the moved ones last, in tree order; Кран stayed where it was.
        QCOMPARE(win.captions_under("f1"), (QStringList{"Кран", "Вложенная", "Отвод", "Труба"}));
        QCOMPARE(win.body_captions(0), (QStringList{"Арматура", "Пустая"}));
        QStringList steps;
        for (const CommandPtr& c : win.w.workspace().undo_manager().undo_stack())
            steps << c->get_description();
        // One command for each element that really moved, in the order of the moves; none for
        // Кран, which was already in the target.
        QCOMPARE(steps, (QStringList{"Перенос item: Отвод", "Перенос item: Труба"}));

        // The rows follow on the next pass of the event loop, rebuilt once.
        QVERIFY(rows_marked(win.tree()));
        QTRY_COMPARE(rebuilds.count(), 1);
        // The first rebuild has been seen by now. Waiting a little longer would let a second
        // queued one show itself.
        QTest::qWait(20);
        QCOMPARE(rebuilds.count(), 1);
        // Fetched after the rebuild, because the old row object is gone. The last element moved
        // becomes the current row, and the rows above it are expanded so that it can be seen.
        QTreeWidgetItem* last = win.row("e3");
        QCOMPARE(last->parent(), win.row("f1"));
        QCOMPARE(win.tree()->currentItem(), last);
        QVERIFY(last->isSelected());
        QVERIFY(win.row("f1")->isExpanded() && win.row("lib1")->isExpanded());

        // Each step undoes alone, putting its element back last under its old parent.
        QVERIFY(win.w.workspace().undo());
        // The undo goes backwards and appends: Труба returns first, then Отвод behind it, which
        // happens to restore the document's order.
        QCOMPARE(win.body_captions(0), (QStringList{"Арматура", "Пустая", "Труба"}));
        QVERIFY(win.w.workspace().undo());
        QCOMPARE(win.body_captions(0), (QStringList{"Арматура", "Пустая", "Труба", "Отвод"}));
        QCOMPARE(win.captions_under("f1"), (QStringList{"Кран", "Вложенная"}));
    }

    // A move changes no parameter: the drop's refresh brings the parameter index along (in the new
    // document order), so it stays a build's and the next structural step can keep it.
    void a_drop_keeps_the_parameter_index_a_builds() {
        Window win({PIPES});
        // Builds the index first, so that the comparison below looks at what the drop made of it.
        test::access(win.w.workspace()).rebuild_parameter_index([] {});
        win.select({"e2"});   // Клапан goes last in the library, after Отвод
        QDropEvent drop = drop_at(win.point_at("lib1"), &mime);
        answering(QMessageBox::Yes, [&] { win.tree()->_transfer_drop_event(&drop); });
        QVERIFY(drop.isAccepted());
        // The rows follow from the event loop. The null check comes first because the row is
        // looked up again on each try.
        QTRY_VERIFY(win.row("e2") && win.row("e2")->parent() == win.row("lib1"));
        // An empty result means that the index equals one built from scratch.
        QCOMPARE(test::index_difference_from_a_build(win.w.workspace()), QString());
        QVERIFY(test::access(win.w.workspace()).rebuild(ParamIndexUpdate::keep()));
    }

    void a_moved_folder_is_expanded_and_made_current() {
        Window win({PIPES});
        // Collapsed beforehand, so that the last checks can tell a preserved state from rows that
        // are simply all expanded after a rebuild.
        win.row("f1")->setExpanded(false);
        win.select({"f2"});
        QDropEvent drop = drop_at(win.point_at("f3"), &mime);
        answering(QMessageBox::Yes, [&] { win.tree()->_transfer_drop_event(&drop); });
        // Both sides are evaluated again on each try, so the comparison works on the new rows once
        // the refresh has run.
        QTRY_COMPARE(win.tree()->currentItem(), win.row("f2"));
        QCOMPARE(win.row("f2")->parent(), win.row("f3"));
        // The moved folder and its new parent are both expanded, although f2 lay in a collapsed
        // folder before.
        QVERIFY(win.row("f2")->isExpanded() && win.row("f3")->isExpanded());
        QVERIFY(!win.row("f1")->isExpanded());   // the preserved state of the other rows
        QCOMPARE(win.captions_under("f3"), (QStringList{"Вложенная"}));
    }

    // An error inside a move: the moves before it stay, the rows are still rebuilt, the error is shown.
    void an_error_inside_a_move_is_shown_and_the_rows_still_follow() {
        // Built without the Window helper, whose editor has an ordinary workspace.
        FailingMoveEditor w;
        test::adopt_libraries(w.workspace(), {body_of(PIPES)});
        w._refresh_tree_and_collect(false);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.tree_panel().tree_elems()->clearSelection();
        for (const char* guid : {"e3", "e4"})
            w.tree_panel().guid_to_itemwidget().value(guid)->setSelected(true);
        QDropEvent drop = drop_at(w.tree_panel().tree_elems()->visualItemRect(w.tree_panel().guid_to_itemwidget().value("f3")).center(), &mime);
        const auto boxes = answering(QMessageBox::Yes, [&] { w.tree_panel().tree_elems()->_transfer_drop_event(&drop); });
        // The first box is the question, the second the error.
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[1], (test::ShownBox{QStringLiteral("Ошибка"), QStringLiteral("Сбой переноса")}));
        // The drop counts as done although it stopped halfway, because one element has moved.
        QVERIFY(drop.isAccepted());
        QCOMPARE(w.workspace().undo_manager().undo_stack().size(), 1);
        // The tree has Отвод before Труба, so e4 is moved first and e3 is the one that fails.
        QCOMPARE(w.workspace().undo_manager().undo_stack()[0]->get_description(), QStringLiteral("Перенос item: Отвод"));
        QTRY_COMPARE(w.tree_panel().guid_to_itemwidget().value("e4")->parent(), w.tree_panel().guid_to_itemwidget().value("f3"));
        QCOMPARE(w.tree_panel().tree_elems()->currentItem(), w.tree_panel().guid_to_itemwidget().value("e4"));
        QCOMPARE(w.tree_panel().guid_to_itemwidget().value("e3")->parent(), w.tree_panel().tree_elems()->topLevelItem(0));
    }

    // A change handed on while the question is open runs at once (the drop holds nothing before its
    // answer) and may rebuild the rows: the drop moves what still stands of its elements, and a
    // target that left refuses it whole.
    void a_change_handed_on_in_the_question_meets_the_drop_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("under_target");
        QTest::addColumn<QStringList>("boxes");   // after the change's own question
        // The change is written as a verb and a GUID, and the test cuts the GUID out. The move of
        // the remaining element needs no report, so no box is expected.
        QTest::newRow("a dragged element deleted") << "delete e3" << QStringList{"Отвод"} << QStringList{};
        // The report that nothing was moved, with the number of the dragged elements at its end.
        const QString refused = QString::fromUtf8("Перенести элементов: Перенесено элементов: 0\n") + LEFT_TARGET_LINE + "2";
        QTest::newRow("the target folder deleted") << "delete f3" << QStringList{} << QStringList{refused};
        // Disconnecting shows its own message first, of which only the title is recorded, and the
        // report of the drop follows.
        QTest::newRow("the target's library disconnected")
            << "disconnect" << QStringList{} << QStringList{"Библиотека отключена", refused};
    }
    void a_change_handed_on_in_the_question_meets_the_drop() {
        QFETCH(QString, change);
        QFETCH(QStringList, under_target);
        QFETCH(QStringList, boxes);
        Window win({PIPES});
        LibraryWorkspace& ws = win.w.workspace();
        // Body and target are held from the start, because after a deletion or a disconnection the
        // workspace no longer leads to them; the checks read their XML directly.
        const xml::ElementPtr body = ws.bodies()[0];
        const xml::ElementPtr target = win.elem("f3");
        // Works on an element it is given, where captions_under() would look it up by a GUID that
        // may be gone.
        const auto captions = [](const xml::ElementPtr& parent) {
            QStringList out;
            for (const xml::ElementPtr& c : parent->find(u"Items")->children())
                out << c->get(u"Caption");
            return out;
        };
        win.select({"e3", "e4"});
        QDropEvent drop = drop_at(win.point_at("f3"), &mime);
        bool handed = false;
        const auto hand_on = [&] {
            if (change == u"disconnect")
                win.w._disconnect_library(win.row("lib1"));
            else
                win.w.tree_panel()._delete_tree_items({win.row(change.mid(7))});
        };
        QStringList seen;
        test::drive_modals([&] { win.tree()->_transfer_drop_event(&drop); }, [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box)
                return;
            // The change asks a question of its own with the same icon, so the title is needed to
            // tell the two apart.
            const bool question = box->icon() == QMessageBox::Question;
            // The exchange lets the change be queued once only, even if the driver hands over this
            // box again. The box is left open here, and the timer closes it.
            if (question && box->windowTitle() == u"Перенести элементов") {
                // The change goes in from the question's own event loop, as a click elsewhere would; then «Да».
                if (!std::exchange(handed, true))
                    QTimer::singleShot(0, box, [&, box] {
                        // The change runs inside the event loop of the open question and finishes,
                        // its own boxes included, before Yes is clicked. The drop therefore meets
                        // its answer with the tree already changed.
                        hand_on();
                        box->button(QMessageBox::Yes)->click();
                    });
                return;
            }
            // Plain messages are recorded by title; warnings and questions with their text as
            // well.
            seen << (box->icon() == QMessageBox::Information ? box->windowTitle() : box->windowTitle() + ": " + box->text());
            box->done(question ? QMessageBox::Yes : QMessageBox::Ok);
        });
        QVERIFY(handed);
        // The first recorded box is the change's own question, which the table leaves out.
        QCOMPARE(seen.mid(1), boxes);

        QStringList steps;
        for (const CommandPtr& c : ws.undo_manager().undo_stack())
            steps << c->get_description();
        // The history also holds the deletion, so only the moves are picked out for the
        // comparison.
        QCOMPARE(steps.filter("Перенос"), under_target.isEmpty() ? QStringList{} : QStringList{"Перенос item: Отвод"});
        QCOMPARE(captions(target), under_target);
        // The event is accepted only when something was moved.
        QCOMPARE(drop.isAccepted(), !under_target.isEmpty());
        if (change == u"disconnect") {
            // The XML of the disconnected library is untouched: neither the disconnection nor the
            // refused drop took anything out of it.
            QCOMPARE(captions(body), (QStringList{"Арматура", "Пустая", "Труба", "Отвод"}));
            return;
        }
        if (under_target.isEmpty()) {
            // Only the deleted target is missing; both dragged elements still lie at the top
            // level.
            QCOMPARE(captions(body), (QStringList{"Арматура", "Труба", "Отвод"}));
            return;
        }
        // The element deleted in the question was not written; the rows follow, and the undo of the
        // move and of the deletion brings both back.
        QCOMPARE(captions(body), (QStringList{"Арматура", "Пустая"}));
        QTRY_VERIFY(win.row("e4") && win.row("e4")->parent() == win.row("f3"));
        QVERIFY(!win.row("e3"));
        // The move was the later step, so the first undo takes it back and the second one the
        // deletion.
        QVERIFY(ws.undo());
        QVERIFY(ws.undo());
        QStringList back = captions(body);
        // The elements come back, but their order is not the subject here, so both lists are
        // compared sorted.
        back.sort();
        QCOMPARE(back, (QStringList{"Арматура", "Отвод", "Пустая", "Труба"}));
        QVERIFY(captions(target).isEmpty());
    }

    void drag_start_needs_draggable_rows_data() {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<bool>("starts");
        // One library row in the selection is enough to prevent the drag, even beside a folder
        // that could be dragged alone.
        QTest::newRow("a library row and a folder") << QStringList{"lib1", "f3"} << false;
        QTest::newRow("nothing selected") << QStringList{} << false;
        // The start is more lenient than the drop: a folder and an element may be dragged
        // together, and the verdict then refuses them at each target.
        QTest::newRow("a folder and an element") << QStringList{"f3", "e3"} << true;
        QTest::newRow("a folder with its own element") << QStringList{"f1", "e1"} << true;
    }
    // A drag that ends without a drop (here at once: this platform runs no drag loop) rebuilds the
    // rows once, keeping their state.
    void drag_start_needs_draggable_rows() {
        QFETCH(QStringList, selected);
        QFETCH(bool, starts);
        Window win({PIPES});
        win.select(selected);
        // Collapsed after the selection is made, so that the last checks can show both states
        // surviving the rebuild.
        win.row("f1")->setExpanded(false);
        // With no drag loop startDrag returns at once and the rebuild has run by then, so the
        // count can be read without waiting.
        QSignalSpy rebuilds(win.tree()->model(), &QAbstractItemModel::modelReset);
        start_drag(win.tree());
        const QList<QDrag*> drags = win.tree()->findChildren<QDrag*>();
        QCOMPARE(drags.size(), starts ? 1 : 0);
        QCOMPARE(rebuilds.count(), starts ? 1 : 0);
        // The flag must be down in both cases; while it stood, the tree would count as being in a
        // drag of its own.
        QVERIFY(!win.tree()->_drag_in_progress);
        if (!starts)
            return;
        QCOMPARE(drags[0]->mimeData()->formats(), win.tree()->model()->mimeTypes());
        QVERIFY(!drags[0]->pixmap().isNull());
        // The rebuild replaced the row objects, so the selection is compared by GUID, which column
        // 1 holds. Both lists are sorted because the order of selectedItems() is not the point.
        QStringList still_selected;
        for (QTreeWidgetItem* r : win.tree()->selectedItems())
            still_selected << r->text(1);
        still_selected.sort();
        selected.sort();
        QCOMPARE(still_selected, selected);
        QVERIFY(!win.row("f1")->isExpanded());
        // The drag object lives on until the event loop runs, which is why it could still be read
        // above.
        QTRY_VERIFY(win.tree()->findChildren<QDrag*>().isEmpty());   // released after the drag
    }

    void drag_image_hot_spot_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QPoint>("hot_spot");
        // The expected points fit the smaller of 20 and the last pixel column for x, and half the
        // height rounded down for y: 10 by 25 gives 9 and 12, 21 wide gives 20, and 20 wide gives
        // 19.
        QTest::newRow("10 px wide, 25 high") << 10 << 25 << QPoint(9, 12);
        QTest::newRow("200 px wide, 30 high") << 200 << 30 << QPoint(20, 15);
        QTest::newRow("21 px wide") << 21 << 20 << QPoint(20, 10);
        QTest::newRow("20 px wide") << 20 << 20 << QPoint(19, 10);
    }
    void drag_image_hot_spot() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QPoint, hot_spot);
        Window win({PIPES});
        QTreeWidgetItem* first = win.row("f1");
        // The rectangle of a row starts after its indentation, so this width has to be added to
        // the first column to get the size wanted.
        const int indent = win.tree()->visualItemRect(first).left();
        QHeaderView* header = win.tree()->header();
        // The narrow cases need columns of a few pixels, which the header's usual minimum would
        // widen.
        header->setMinimumSectionSize(1);
        // The two cells share the width: 21 is split into 11 and 10, and the second column takes
        // the part rounded down.
        header->resizeSection(0, indent + width - width / 2);
        header->resizeSection(1, width / 2);
        give_row_size(win.tree(), first, QSize(width, height));
        win.tree()->doItemsLayout();
        // f1 is the first selected row in the tree, so the drag image is taken from it and not
        // from e3.
        win.select({"f1", "e3"});
        const QRect shown = win.tree()->visualItemRect(first).intersected(win.tree()->viewport()->rect());
        // Checks the preparation: if the row had another size, the hot spot below would be judged
        // against the wrong numbers.
        QCOMPARE(shown.size(), QSize(width, height));
        start_drag(win.tree());
        const QList<QDrag*> drags = win.tree()->findChildren<QDrag*>();
        QCOMPARE(drags.size(), 1);
        QCOMPARE(drags[0]->hotSpot(), hot_spot);
        QCOMPARE(drags[0]->pixmap().size(), QSize(width, height));
    }

    void drag_image_is_the_default_when_the_first_row_is_out_of_view() {
        QString xml = QStringLiteral(R"(<Stg><Body Caption="Длинная"><Items aType="0">)");
        // The number in the caption is padded to two digits, so sorting by text keeps the numeric
        // order, "Строка 02" before "Строка 10", and r0 stays far from r79.
        for (int i = 0; i < 80; ++i)
            xml += QStringLiteral(R"(<Item Guid="r%1" Caption="Строка %2" Content="r.3ds"/>)").arg(i).arg(i, 2, 10, QLatin1Char('0'));
        xml += QStringLiteral("</Items></Body></Stg>");
        Window win({xml});
        win.select({"r0", "r79"});
        win.tree()->scrollToItem(win.row("r79"));
        // The case depends on the first selected row being scrolled out completely, so this is
        // checked before the drag starts.
        QVERIFY(win.tree()->visualItemRect(win.row("r0")).intersected(win.tree()->viewport()->rect()).isEmpty());
        start_drag(win.tree());
        const QList<QDrag*> drags = win.tree()->findChildren<QDrag*>();
        QCOMPARE(drags.size(), 1);
        QVERIFY(drags[0]->pixmap().isNull());
        // Compared with a freshly made QDrag, so the test needs no number for Qt's default.
        QCOMPARE(drags[0]->hotSpot(), QDrag(&mime).hotSpot());
    }

    void refresh_asked_for_outside_a_drag_runs_from_the_event_loop() {
        Window win({PIPES});
        int runs = 0;
        win.tree()->_schedule_drop_refresh([&] { ++runs; });
        // The work is only queued at this point; running it at once would rebuild rows in the
        // middle of the caller.
        QCOMPARE(runs, 0);
        QTRY_COMPARE(runs, 1);
        QTest::qWait(10);
        // One request gives one run, also after the event loop has had more time.
        QCOMPARE(runs, 1);
    }

    void new_elements_are_outlined_in_every_cell_data() {
        QTest::addColumn<bool>("selected");
        QTest::newRow("plain") << false;
        QTest::newRow("selected") << true;
    }
    void new_elements_are_outlined_in_every_cell() {
        QFETCH(bool, selected);
        Window win({PIPES});
        // The mark goes by the element's id and not by its GUID. The rows are refreshed
        // afterwards, so that they are built with the mark in place.
        static_cast<UndoContext&>(win.w.workspace())._mark_new_elem_ids({win.elem("e3")->id()}, true);
        win.w._refresh_tree_and_collect(false);
        win.tree()->header()->resizeSection(0, 150);   // both cells in view
        win.tree()->header()->resizeSection(1, 120);
        // e4 is selected along with e3, so the row used for comparison differs from the new one
        // only in the mark.
        win.select(selected ? QStringList{"e3", "e4"} : QStringList{});
        const QColor green = NewElemBorderDelegate::_BORDER_COLOR;
        QCOMPARE(green, QColor(80, 160, 80));
        // The picture covers the viewport, so the cell rectangles of the view can be used as pixel
        // positions in it directly.
        const QImage image = win.tree()->viewport()->grab().toImage();
        // Tests one pixel in the middle of each edge. right() and bottom() of a QRect are the last
        // pixels inside the cell, which is where the outline has to lie.
        const auto outlined = [&](const QRect& cell) {
            const int mx = cell.center().x();
            const int my = cell.center().y();
            return QColor(image.pixel(cell.left(), my)) == green && QColor(image.pixel(cell.right(), my)) == green &&
                   QColor(image.pixel(mx, cell.top())) == green && QColor(image.pixel(mx, cell.bottom())) == green;
        };
        for (int c = 0; c < 2; ++c) {
            // Measured for each column on its own, since the outline goes around the cell and not
            // around the whole row.
            const QRect cell = win.tree()->visualRect(win.tree()->indexFromItem(win.row("e3"), c));
            QVERIFY2(outlined(cell), qPrintable(QStringLiteral("column %1").arg(c)));
            // Inside the outline the cell is painted as usual.
            QVERIFY(QColor(image.pixel(cell.left() + 1, cell.center().y())) != green);
            // An element without the mark must show no green at its sides, which rules out a frame
            // painted on all rows.
            const QRect plain = win.tree()->visualRect(win.tree()->indexFromItem(win.row("e4"), c));
            QVERIFY(QColor(image.pixel(plain.left(), plain.center().y())) != green);
            QVERIFY(QColor(image.pixel(plain.right(), plain.center().y())) != green);
        }
    }
};

QTEST_MAIN(TestTreeDragDrop)
#include "test_tree_drag_drop.moc"
