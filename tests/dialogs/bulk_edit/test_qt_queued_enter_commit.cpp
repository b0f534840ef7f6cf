// Qt's own views and delegates, nothing of the editor's: Enter in a cell's editor does not commit at
// once but queues the commit and close. A view that lets that editor go before the queued call runs
// (the current cell moved on, or anything else ending the editor) meets it afterwards as an editor
// not its own and warns; had the editor been freed and another made at its address, the call would
// write into the new editor's cell. The bulk-edit dialog's refresh that waits for an editor stands on
// this: it must come after every commit an Enter has queued.
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

class QtQueuedEnterCommitTest : public QObject {
    Q_OBJECT

    QStandardItemModel model{2, 1};
    QTableView view;

    QLineEdit* type_into(int row, const QString& text) {
        const QModelIndex at = model.index(row, 0);
        view.setCurrentIndex(at);
        view.edit(at);
        auto* editor = qobject_cast<QLineEdit*>(view.indexWidget(at));
        if (editor) {
            editor->selectAll();
            editor->insert(text);
        }
        return editor;
    }

private slots:
    void initTestCase() {
        view.setModel(&model);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
    }
    void init() {
        model.setData(model.index(0, 0), QStringLiteral("a"));
        model.setData(model.index(1, 0), QStringLiteral("b"));
    }

    // The value is in and the editor gone only once the event loop has run the queued call.
    void enter_commits_on_the_next_pass() {
        QPointer<QLineEdit> editor = type_into(0, QStringLiteral("x"));
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("a"));
        QCOMPARE(view.indexWidget(model.index(0, 0)), editor.data());
        QCoreApplication::processEvents();
        QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("x"));
        QVERIFY(!view.indexWidget(model.index(0, 0)));
    }

    // The current cell moves on right after the Enter: the view commits and closes the editor
    // itself, and the queued call then finds an editor the view no longer holds.
    void an_editor_let_go_before_the_queued_commit() {
        QLineEdit* editor = type_into(0, QStringLiteral("x"));
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        QVERIFY(type_into(1, QStringLiteral("y")));
        QTest::ignoreMessage(QtWarningMsg, "QAbstractItemView::commitData called with an editor that does not belong to this view");
        QTest::ignoreMessage(QtWarningMsg, "QAbstractItemView::closeEditor called with an editor that does not belong to this view");
        QCoreApplication::processEvents();
        QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("x"));
        QVERIFY(view.indexWidget(model.index(1, 0)));
    }
};

QTEST_MAIN(QtQueuedEnterCommitTest)
#include "test_qt_queued_enter_commit.moc"
