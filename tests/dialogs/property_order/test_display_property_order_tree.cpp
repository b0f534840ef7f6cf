// The property order dialog's tree under real drags: the view starts its own drag, the mouse moves
// to a row position and is released there, and the platform's drag loop delivers the drop and ends
// the drag on the source side as it does for a user. Only a platform with a real drag loop does
// that, so this runs under xvfb; the offscreen platform is skipped.
#include "dialogs/property_order/property_order_dialog.h"
#include "dialogs/property_order/property_order_tree_widget.h"
#include "support/item_builder.h"
#include "support/widgets/stub_editor_services.h"

#include <QMouseEvent>
#include <QTimer>
#include <QWindow>
#include <QtTest>

using namespace kolmo;

namespace {

struct DragAccess : PropertyOrderTreeWidget {
    using PropertyOrderTreeWidget::startDrag;
};

} // namespace

class TestPropertyOrderTreeDrops : public QObject {
    Q_OBJECT

    test::StubEditorServices editor;
    std::unique_ptr<PropertyOrderDialog> dialog;
    int drops = 0;

    PropertyOrderTreeWidget* tree() const { return dialog->widgets().tree; }
    QTreeWidgetItem* group(int i) const { return tree()->topLevelItem(i); }
    // A group row by its title, a parameter row by its "Параметр" cell.
    QTreeWidgetItem* find(const QString& text) const {
        const auto found = tree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive, 1);
        return found.isEmpty() ? tree()->findItems(text, Qt::MatchExactly, 0).value(0) : found.first();
    }
    // Group rows with their parameter rows and each row's "Группа" cell, one text.
    QString shape() const {
        QStringList out;
        for (int g = 0; g < tree()->topLevelItemCount(); ++g) {
            QStringList kids;
            for (int c = 0; c < group(g)->childCount(); ++c)
                kids << group(g)->child(c)->text(1) + "@" + group(g)->child(c)->text(0);
            out << group(g)->text(0) + "[" + kids.join(",") + "]";
        }
        return out.join(" ");
    }
    // A group row the toolkit moved comes back collapsed; a user opens it again to reach its rows.
    void select(const QStringList& texts) const {
        tree()->expandAll();
        tree()->clearSelection();
        for (const QString& t : texts)
            find(t)->setSelected(true);
    }

    // Drags the selection with the mouse to p (viewport coordinates) and releases it there; returns
    // once the drag has ended.
    void drag_to(QPoint p) {
        QWindow* window = dialog->windowHandle();
        bool ran = false;
        QTimer::singleShot(30, dialog.get(), [&] {
            ran = true;
            const QPoint global = tree()->viewport()->mapToGlobal(p);
            const QPointF local = window->mapFromGlobal(global);
            for (int k = 0; k < 2; ++k) {
                QMouseEvent move(QEvent::MouseMove, local, QPointF(global), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(window, &move);
                QTest::qWait(10);
            }
            QMouseEvent release(QEvent::MouseButtonRelease, local, QPointF(global), Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            QCoreApplication::sendEvent(window, &release);
        });
        (tree()->*(&DragAccess::startDrag))(Qt::MoveAction | Qt::CopyAction);
        QVERIFY2(ran, "the drag ended before its loop ran");
        QTest::qWait(50);
    }
    QPoint on(const QString& text) const { return tree()->visualItemRect(find(text)).center(); }
    QPoint above(const QString& text) const { return tree()->visualItemRect(find(text)).topLeft() + QPoint(30, 1); }
    QPoint below(const QString& text) const { return tree()->visualItemRect(find(text)).bottomLeft() + QPoint(30, -1); }
    QPoint empty_area() const {
        const QRect last = tree()->visualItemRect(group(tree()->topLevelItemCount() - 1)->child(1));
        return last.bottomLeft() + QPoint(30, 3 * last.height());
    }

private slots:
    void initTestCase() {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QSKIP("needs a platform that runs a drag loop");
    }
    // Groups A, B, C with the tagged parameters a1, a2 / b1, b2 / c1, c2.
    void init() {
        QList<test::PropFields> props;
        for (const char* g : {"A", "B", "C"})
            for (int i = 1; i <= 2; ++i) {
                const QString param = QString(g).toLower() + QString::number(i);
                props.append({QString(g) + "|" + param, "", "t" + param});
            }
        dialog = std::make_unique<PropertyOrderDialog>(nullptr, &editor, QList<xml::ElementPtr>{test::make_item("e", "e", props)});
        const std::function<void()> sync = tree()->after_drop_callback;
        QVERIFY(sync);
        drops = 0;
        tree()->after_drop_callback = [this, sync] {
            ++drops;
            sync();
        };
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QCOMPARE(shape(), QString("A[a1@A,a2@A] B[b1@B,b2@B] C[c1@C,c2@C]"));
    }
    void cleanup() { dialog.reset(); }

    void refused_drops_change_nothing_data() {
        QTest::addColumn<QStringList>("selection");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("where");   // 0 on the row, 1 its upper edge, 2 its lower edge, 3 the empty area
        QTest::newRow("group on a group") << QStringList{"A"} << "B" << 0;
        QTest::newRow("group at a parameter's edge") << QStringList{"A"} << "b1" << 2;
        QTest::newRow("group on a parameter") << QStringList{"A"} << "b1" << 0;
        QTest::newRow("parameter on a parameter") << QStringList{"a1"} << "b1" << 0;
        QTest::newRow("parameter on the empty area") << QStringList{"a1"} << "" << 3;
        QTest::newRow("mixed on a group") << QStringList{"A", "b1"} << "C" << 0;
        QTest::newRow("mixed at a parameter's edge") << QStringList{"A", "b1"} << "c1" << 1;
        QTest::newRow("mixed on the empty area") << QStringList{"A", "b1"} << "" << 3;
    }
    void refused_drops_change_nothing() {
        QFETCH(QStringList, selection);
        QFETCH(QString, target);
        QFETCH(int, where);
        const QString before = shape();
        select(selection);
        drag_to(where == 0 ? on(target) : where == 1 ? above(target) : where == 2 ? below(target) : empty_area());
        QCOMPARE(shape(), before);
        QCOMPARE(drops, 0);
    }

    // Parameter rows at the edge of a group row go into it in their tree order, however they were
    // selected: at its start above, at its end below, also rows of that group itself.
    void parameter_rows_move_into_a_group() {
        select({"c2", "a1"});
        drag_to(above("B"));
        QCOMPARE(shape(), QString("A[a2@A] B[a1@B,c2@B,b1@B,b2@B] C[c1@C]"));
        QCOMPARE(drops, 1);
        select({"c1", "b1", "a2"});
        drag_to(below("B"));
        QCOMPARE(shape(), QString("A[] B[a1@B,c2@B,b2@B,a2@B,b1@B,c1@B] C[]"));
        QCOMPARE(drops, 2);
    }

    // A group row dragged along with parameter rows stays where it is, with its own rows: the drag's
    // end on the source side removes nothing.
    void a_mixed_selection_moves_only_its_parameter_rows() {
        select({"C", "a1"});
        drag_to(above("B"));
        QCOMPARE(shape(), QString("A[a2@A] B[a1@B,b1@B,b2@B] C[c1@C,c2@C]"));
        select({"A", "c2"});
        drag_to(below("B"));
        QCOMPARE(shape(), QString("A[a2@A] B[a1@B,b1@B,b2@B,c2@B] C[c1@C]"));
        QCOMPARE(drops, 2);
    }

    // The toolkit's own moves: group rows among the top-level rows with their rows, a parameter row
    // beside another one, and onto a group row as its last row; the "Группа" cells follow.
    void the_toolkits_moves_keep_the_two_levels() {
        select({"A"});
        drag_to(below("B"));
        QCOMPARE(shape(), QString("B[b1@B,b2@B] A[a1@A,a2@A] C[c1@C,c2@C]"));
        select({"B"});
        drag_to(empty_area());
        QCOMPARE(shape(), QString("A[a1@A,a2@A] C[c1@C,c2@C] B[b1@B,b2@B]"));
        select({"B"});
        drag_to(above("A"));
        QCOMPARE(shape(), QString("B[b1@B,b2@B] A[a1@A,a2@A] C[c1@C,c2@C]"));
        select({"C"});
        drag_to(above("B"));
        QCOMPARE(shape(), QString("C[c1@C,c2@C] B[b1@B,b2@B] A[a1@A,a2@A]"));
        select({"A"});
        drag_to(above("B"));
        QCOMPARE(shape(), QString("C[c1@C,c2@C] A[a1@A,a2@A] B[b1@B,b2@B]"));
        select({"a1"});
        drag_to(below("b1"));
        QCOMPARE(shape(), QString("C[c1@C,c2@C] A[a2@A] B[b1@B,a1@B,b2@B]"));
        select({"c1"});
        drag_to(on("A"));
        QCOMPARE(shape(), QString("C[c2@C] A[a2@A,c1@A] B[b1@B,a1@B,b2@B]"));
        QCOMPARE(drops, 7);
    }
};

QTEST_MAIN(TestPropertyOrderTreeDrops)
#include "test_display_property_order_tree.moc"
