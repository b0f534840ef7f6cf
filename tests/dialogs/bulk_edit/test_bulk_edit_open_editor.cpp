// The bulk-edit entries table with an editor open when a change from outside takes its row away:
// the keys of the change and the editor's Enter reach the dialog in one turn of the event loop.
#include "dialogs/bulk_edit/bulk_edit_dialog.h"
#include "main_window/element_tree_panel.h"
#include "main_window/xml_param_editor.h"
#include "planning/entries_filter_proxy_model.h"
#include "support/isolated_user_dirs.h"
#include "support/widgets/bulk_edit_rows.h"
#include "support/widgets/message_box_answers.h"
#include "workspace/param_entries_table_model.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace kolmo;
using namespace kolmo::test;

namespace {

// Folder B with b1…b4, each with G|v at 1, and an element outside it.
QByteArray folder_library_xml() {
    QString items;
    for (int i = 1; i <= 4; ++i)
        items += QStringLiteral("          <Item Guid=\"b%1\" Caption=\"Б%1\" Content=\"b%1.3ds\">"
                                "<Properties><Property Name=\"G|v\" Value=\"1\" /></Properties></Item>\r\n")
                     .arg(i);
    return QStringLiteral("<?xml version='1.0' encoding='utf-8'?>\r\n"
                          "<Stg>\r\n"
                          "  <Body Caption=\"Массовая\">\r\n"
                          "    <Items aType=\"0\">\r\n"
                          "      <Item Guid=\"fB\" Caption=\"B\">\r\n"
                          "        <Items aType=\"0\">\r\n"
                          "%1"
                          "        </Items>\r\n"
                          "      </Item>\r\n"
                          "      <Item Guid=\"c1\" Caption=\"Вне папки\" Content=\"c1.3ds\">"
                          "<Properties><Property Name=\"G|v\" Value=\"7\" /></Properties></Item>\r\n"
                          "    </Items>\r\n"
                          "  </Body>\r\n"
                          "</Stg>\r\n")
        .arg(items)
        .toUtf8();
}

void show_active(QWidget& w) {
    w.show();
    w.activateWindow();
    if (!QTest::qWaitForWindowActive(&w))
        qFatal("window not active");
}

} // namespace

class BulkEditOpenEditorTest : public QObject {
    Q_OBJECT

    IsolatedUserDirs dirs;
    QTemporaryDir tmp;
    std::unique_ptr<XMLParamEditor> win;

    LibraryWorkspace& ws() { return win->workspace(); }
    xml::ElementPtr element(const QString& guid) { return ws().guid_to_element().value(guid); }
    static QModelIndex cell(const BulkEditDialog& dlg, const QString& guid) {
        const ParamEntriesTableModel* model = dlg.state().model;
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->entries()[r].guid == guid)
                return dlg.state().proxy->mapFromSource(model->index(r, 2));
        return {};
    }
    // Every row the table shows, "guid=value", in the table's order.
    static QStringList shown(const BulkEditDialog& dlg) {
        QStringList out;
        const QAbstractItemModel* view = dlg.widgets().table->model();
        for (int r = 0; r < view->rowCount(); ++r)
            out << view->index(r, 1).data().toString() + QLatin1Char('=') + view->index(r, 2).data().toString();
        return out;
    }

private slots:
    void initTestCase() { dirs.apply_to_current_process(); }
    void init() {
        // Qt's word that a view met an editor it had let go of, which may already be freed.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("editor that does not belong to this view")));
        const QString path = tmp.filePath(QStringLiteral("bulk.xml"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(f.write(folder_library_xml()) > 0);
        f.close();
        win = std::make_unique<XMLParamEditor>();
        answer_boxes([&] { win->_load_xml_path(path); });
        QCOMPARE(ws().sources().size(), 1);
        show_active(*win);
    }
    void cleanup() { win.reset(); }

    // b2 deleted and the deletion undone; folder B filtered; b2's value edited in the table; then the
    // deletion's redo (Ctrl+Y) and the editor's Enter together, in either order: the row goes, what
    // was typed goes nowhere, and the table shows the library.
    void a_deletion_redone_while_the_editor_commits_data() {
        QTest::addColumn<bool>("enter_first");
        QTest::newRow("Ctrl+Y, then Enter") << false;
        QTest::newRow("Enter, then Ctrl+Y") << true;
    }
    void a_deletion_redone_while_the_editor_commits() {
        QFETCH(bool, enter_first);
        const xml::ElementPtr b2 = element("b2");
        QVERIFY(b2);
        QVERIFY(ws().delete_elements({{b2, element("fB"), ws().bodies().first(), QStringLiteral("item"), QStringLiteral("Б2")}}));
        QVERIFY(ws().undo());
        QTreeWidgetItem* folder = win->tree_panel().guid_to_itemwidget().value(QStringLiteral("fB"));
        QVERIFY(folder);
        answer_boxes([&] { win->tree_panel()._filter_folder_contents({folder}); });
        QCOMPARE(ws().filtered_elements().size(), 4);

        BulkEditDialog dlg(*win, ws().filtered_elements());
        QPointer<QLineEdit> editor;
        QStringList seen;
        show_active(dlg);
        // Under the dialog's own event loop, as the window runs it.
        QTimer::singleShot(0, &dlg, [&] {
            select_overview_rows(dlg, {"G|v"});
            QTableView* table = dlg.widgets().table;
            table->setCurrentIndex(cell(dlg, "b2"));
            table->edit(cell(dlg, "b2"));
            editor = qobject_cast<QLineEdit*>(table->indexWidget(cell(dlg, "b2")));
            if (!editor) {
                dlg.reject();
                return;
            }
            editor->setFocus();
            editor->selectAll();
            editor->insert(QStringLiteral("22"));
            // As the event loop delivers keys that arrive together: one after the other, before
            // anything either of them queued runs.
            const auto key = [&](Qt::Key k, Qt::KeyboardModifiers m) {
                QWidget* focus = QApplication::focusWidget();
                QTest::keyClick(focus ? focus : table, k, m);
            };
            if (enter_first)
                key(Qt::Key_Return, Qt::NoModifier);
            key(Qt::Key_Y, Qt::ControlModifier);
            if (!enter_first)
                key(Qt::Key_Return, Qt::NoModifier);
            // What the table shows a few turns later.
            QTimer::singleShot(0, &dlg, [&] {
                QTimer::singleShot(0, &dlg, [&] {
                    QTimer::singleShot(0, &dlg, [&] {
                        seen = shown(dlg);
                        dlg.accept();
                    });
                });
            });
        });
        dlg.exec();

        QVERIFY(!ws().guid_to_element().contains(QStringLiteral("b2")));
        QCOMPARE(seen, (QStringList{"b1=1", "b3=1", "b4=1"}));
        QCOMPARE(b2->find(u"Properties")->children().first()->get(u"Value"), QStringLiteral("1"));
        QVERIFY(!editor);
        QCOMPARE(ws().undo_manager().undo_stack().size(), 1);
    }
};

QTEST_MAIN(BulkEditOpenEditorTest)
#include "test_bulk_edit_open_editor.moc"
