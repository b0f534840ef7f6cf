// The bulk-edit dialog's tables with an editor open when a change from outside comes in the same
// turn of the event loop as the editor's end: no view meets an editor it let go of, nothing goes
// into a node the document no longer holds, and the tables show the document a few turns later.
#include "dialogs/bulk_edit/bulk_edit_dialog.h"
#include "dialogs/open_editor.h"
#include "main_window/element_tree_panel.h"
#include "main_window/xml_param_editor.h"
#include "planning/entries_filter_proxy_model.h"
#include "support/isolated_user_dirs.h"
#include "support/workspace_fixture.h"
#include "support/widgets/bulk_edit_rows.h"
#include "support/widgets/dialog_turns.h"
#include "support/widgets/message_box_answers.h"
#include "library/organization_data.h"
#include "params/property_order.h"
#include "tables/import_record.h"
#include "tables/param_import.h"
#include "workspace/entries_in_document.h"
#include "workspace/folder_layout.h"
#include "workspace/param_entries_table_model.h"
#include "workspace/parameter_edit.h"

#include <QApplication>
#include <QFile>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTreeWidget>
#include <QPointer>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace kolmo;
using namespace kolmo::test;

namespace {

// Folder B with b1…b4, each with G|u at 0 and G|v at 1, and an element outside it.
QByteArray folder_library_xml() {
    QString items;
    for (int i = 1; i <= 4; ++i)
        items += QStringLiteral("          <Item Guid=\"b%1\" Caption=\"Б%1\" Content=\"b%1.3ds\">"
                                "<Properties><Property Name=\"G|u\" Value=\"0\" /><Property Name=\"G|v\" Value=\"1\" />"
                                "</Properties></Item>\r\n")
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

QString value_of(const xml::ElementPtr& element, const QString& name) {
    for (const xml::ElementPtr& prop : element->find(u"Properties")->children())
        if (prop->get(u"Name") == name)
            return prop->get(u"Value");
    return QStringLiteral("(нет)");
}

xml::ElementPtr property_of(const xml::ElementPtr& element, const QString& name) {
    for (const xml::ElementPtr& prop : element->find(u"Properties")->children())
        if (prop->get(u"Name") == name)
            return prop;
    return nullptr;
}

// The changes from outside that reach the open dialog: through the history's keys, or as the
// window's commands call the workspace.
enum class Change { Undo, Redo, DeletionRedo, ElementImport, XlsxImport, PropertyOrder, FolderLayout, Disconnect, Replace };
enum class End { Enter, Tab, FocusElsewhere, Escape };
enum class Table { EntriesValue, OverviewName };

} // namespace

Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(End)
Q_DECLARE_METATYPE(Table)

class BulkEditOpenEditorTest : public QObject {
    Q_OBJECT

    IsolatedUserDirs dirs;
    QTemporaryDir tmp;
    QString path;
    std::unique_ptr<XMLParamEditor> win;

    LibraryWorkspace& ws() { return win->workspace(); }
    xml::ElementPtr element(const QString& guid) { return ws().guid_to_element().value(guid); }
    // Every row the table shows, "guid=value", in the table's order.
    static QStringList shown(const BulkEditDialog& dlg) {
        QStringList out;
        const QAbstractItemModel* view = dlg.widgets().table->model();
        for (int r = 0; r < view->rowCount(); ++r)
            out << view->index(r, 1).data().toString() + QLatin1Char('=') + view->index(r, 2).data().toString();
        return out;
    }
    // Runs `turn` under the dialog's own event loop; a rename's question is agreed to, any other box
    // is closed as the user would close it.
    static void run_in_dialog(BulkEditDialog& dlg, const std::function<void()>& turn, const std::function<void()>& after) {
        test::run_in_dialog(dlg, turn, after, [](const SeenBox& box) {
            return box.buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::NoButton;
        });
    }
    // A key as the user types it: to the widget that has the focus.
    static void key(QWidget& fallback, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &fallback, k, m);
    }
    void filter_folder_b() {
        QTreeWidgetItem* folder = win->tree_panel().guid_to_itemwidget().value(QStringLiteral("fB"));
        QVERIFY(folder);
        answer_boxes([&] { win->tree_panel()._filter_folder_contents({folder}); });
        QCOMPARE(ws().filtered_elements().size(), 4);
    }
    // The window's own edit of b2's G|v, one step of the history.
    void window_edit_b2(const QString& value) {
        const xml::ElementPtr b2 = element("b2");
        ParameterEdit edit(ws(), {b2}, QStringLiteral("Правка в окне"));
        property_of(b2, "G|v")->set(QStringLiteral("Value"), value);
        QVERIFY(edit.commit());
    }
    // What each change needs in place before the dialog opens.
    void prepare(Change change) {
        if (change == Change::Undo || change == Change::Redo)
            window_edit_b2(QStringLiteral("5"));
        if (change == Change::Redo)
            QVERIFY(ws().undo());
        if (change == Change::DeletionRedo) {
            QVERIFY(ws().delete_elements({{element("b2"), element("fB"), ws().bodies().first(), QStringLiteral("item"), QStringLiteral("Б2")}}));
            QVERIFY(ws().undo());
        }
    }
    void make_change(Change change, QWidget& fallback) {
        switch (change) {
        case Change::Undo:
            key(fallback, Qt::Key_Z, Qt::ControlModifier);
            break;
        case Change::Redo:
        case Change::DeletionRedo:
            key(fallback, Qt::Key_Y, Qt::ControlModifier);
            break;
        case Change::ElementImport: {
            tables::ImportedElementData record;
            record.name = QStringLiteral("Импортированный");
            record.guid = QStringLiteral("n1");
            ws().add_imported_elements({&record}, ws().bodies().first(), {}, ws().sources().first(), nullptr);
            break;
        }
        case Change::XlsxImport: {
            tables::ImportOp op;
            op.op = tables::ImportOp::Kind::Update;
            op.elem = element("b1");
            op.prop = property_of(op.elem, "G|v");
            op.old_value = QStringLiteral("1");
            op.new_value = QStringLiteral("6");
            tables::ImportPlan plan;
            plan.ops = {op};
            ws().apply_parameter_import(plan, nullptr);
            break;
        }
        case Change::PropertyOrder: {
            const QList<OrderEntry> order{{ORDER_KIND_NAME, QStringLiteral("G|v"), QStringLiteral("G")},
                                          {ORDER_KIND_NAME, QStringLiteral("G|u"), QStringLiteral("G")}};
            ws().apply_property_order(ws().filtered_elements(), OrderPositions(order), false, nullptr);
            break;
        }
        case Change::FolderLayout: {
            OrganizationData data;
            data.elements = ws().filtered_elements();
            data.simple_mode = true;
            data.target_folder = ws().bodies().first();
            data.target_meta = ws().sources().first();
            ws().apply_folder_layout(data, nullptr);
            break;
        }
        case Change::Disconnect:
            QVERIFY(ws().disconnect_library(ws().bodies().first()));
            break;
        case Change::Replace:
            QVERIFY(load_library_file(ws(), path));
            break;
        }
    }
    static void end_editor(BulkEditDialog& dlg, End end, QWidget& fallback) {
        switch (end) {
        case End::Enter:
            key(fallback, Qt::Key_Return);
            break;
        case End::Tab:
            key(fallback, Qt::Key_Tab);
            break;
        case End::FocusElsewhere: {
            // Where the window manager keeps another window active, the focus moves without a
            // focus-out: the editor is told as it would be.
            const QPointer<QWidget> editor = QApplication::focusWidget();
            dlg.widgets().filter_le->setFocus();
            if (editor && editor != dlg.widgets().filter_le && editor->isVisible()) {
                QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
                QCoreApplication::sendEvent(editor, &out);
            }
            break;
        }
        case End::Escape:
            key(fallback, Qt::Key_Escape);
            break;
        }
    }

private slots:
    void initTestCase() { dirs.apply_to_current_process(); }
    void init() {
        // Qt's word that a view met an editor it had let go of, which may already be freed.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("editor that does not belong to this view")));
        path = tmp.filePath(QStringLiteral("bulk.xml"));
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
        prepare(Change::DeletionRedo);
        filter_folder_b();

        BulkEditDialog dlg(*win, ws().filtered_elements());
        show_active(dlg);
        QPointer<QLineEdit> editor;
        QStringList seen;
        run_in_dialog(dlg, [&] {
            select_overview_rows(dlg, {"G|v"});
            QTableView* table = dlg.widgets().table;
            table->setCurrentIndex(entries_cell(dlg, "b2"));
            table->edit(entries_cell(dlg, "b2"));
            editor = qobject_cast<QLineEdit*>(table->indexWidget(entries_cell(dlg, "b2")));
            if (!editor)
                return;
            editor->setFocus();
            editor->selectAll();
            editor->insert(QStringLiteral("22"));
            // As the event loop delivers keys that arrive together: one after the other, before
            // anything either of them queued runs.
            if (enter_first)
                key(*table, Qt::Key_Return);
            key(*table, Qt::Key_Y, Qt::ControlModifier);
            if (!enter_first)
                key(*table, Qt::Key_Return);
        }, [&] { seen = shown(dlg); });

        QVERIFY(!ws().guid_to_element().contains(QStringLiteral("b2")));
        QCOMPARE(seen, (QStringList{"b1=1", "b3=1", "b4=1"}));
        QCOMPARE(value_of(b2, "G|v"), QStringLiteral("1"));
        QVERIFY(!editor);
        QCOMPARE(ws().undo_manager().undo_stack().size(), 1);
    }

    // A refresh after a change from outside waits for the editor open on b3; before it runs, the
    // current cell moves to b2 (b3's value goes in), b2's editor opens and takes an Enter. That
    // Enter's commit comes before the refresh ends the editor: both values are kept.
    void a_waiting_refresh_meets_the_next_editor() {
        filter_folder_b();
        BulkEditDialog dlg(*win, ws().filtered_elements());
        show_active(dlg);
        QStringList seen, expected;
        run_in_dialog(dlg, [&] {
            select_overview_rows(dlg, {"G|v"});
            QTableView* table = dlg.widgets().table;
            if (!type_into_entries_cell(dlg, "b3", QStringLiteral("11")))
                return;
            make_change(Change::XlsxImport, *table);
            // The refresh the change asked for, as its timer would run it now.
            dlg.refresh_table();
            if (type_into_entries_cell(dlg, "b2", QStringLiteral("22")))
                key(*table, Qt::Key_Return);
        }, [&] {
            seen = bulk_edit_view(dlg);
            expected = bulk_edit_document_view(dlg, ws().filtered_elements());
        });

        QVERIFY(!open_editor(*dlg.widgets().table));
        QCOMPARE(seen, expected);
        QCOMPARE(value_of(element("b1"), "G|v"), QStringLiteral("6"));
        QCOMPARE(value_of(element("b2"), "G|v"), QStringLiteral("22"));
        QCOMPARE(value_of(element("b3"), "G|v"), QStringLiteral("11"));
    }

    // Each editable table with an editor open on b2's row, each change from outside, each way the
    // editor ends, the change before or after the end in one turn. Changes that keep b2's nodes
    // (imports, order, layout) let what was typed in unless Escape drops it; those that take the
    // nodes away let nothing go into them. The details tree edits nothing and is left out.
    void an_editor_meets_an_outside_change_data() {
        QTest::addColumn<Table>("table");
        QTest::addColumn<Change>("change");
        QTest::addColumn<End>("end");
        QTest::addColumn<bool>("change_first");
        const std::pair<const char*, Table> tables[] = {{"value cell", Table::EntriesValue}, {"overview name", Table::OverviewName}};
        const std::pair<const char*, Change> changes[] = {
            {"undo", Change::Undo},
            {"redo", Change::Redo},
            {"deletion redone", Change::DeletionRedo},
            {"element import", Change::ElementImport},
            {"xlsx import", Change::XlsxImport},
            {"property order", Change::PropertyOrder},
            {"folder layout", Change::FolderLayout},
            {"library disconnected", Change::Disconnect},
            {"libraries replaced", Change::Replace}};
        const std::pair<const char*, End> ends[] = {
            {"Enter", End::Enter}, {"Tab", End::Tab}, {"focus elsewhere", End::FocusElsewhere}, {"Escape", End::Escape}};
        for (const auto& [table_name, table] : tables)
            for (const auto& [change_name, change] : changes)
                for (const auto& [end_name, end] : ends)
                    for (const bool change_first : {true, false})
                        QTest::newRow(QStringLiteral("%1, %2, %3, %4")
                                          .arg(table_name, change_name, end_name,
                                               change_first ? QStringLiteral("change first") : QStringLiteral("end first"))
                                          .toUtf8()
                                          .constData())
                            << table << change << end << change_first;
    }
    void an_editor_meets_an_outside_change() {
        QFETCH(Table, table);
        QFETCH(Change, change);
        QFETCH(End, end);
        QFETCH(bool, change_first);
        prepare(change);
        filter_folder_b();
        const xml::ElementPtr b2 = element("b2");
        const xml::ElementPtr b2_value = property_of(b2, "G|v");
        const QString typed = table == Table::EntriesValue ? QStringLiteral("22") : QStringLiteral("w");
        const bool nodes_kept = change == Change::ElementImport || change == Change::XlsxImport ||
                                change == Change::PropertyOrder || change == Change::FolderLayout;

        BulkEditDialog dlg(*win, ws().filtered_elements());
        show_active(dlg);
        QPointer<QLineEdit> editor;
        QStringList seen, expected;
        QList<BulkEntry> held;
        run_in_dialog(dlg, [&] {
            select_overview_rows(dlg, {"G|v"});
            QAbstractItemView* view = nullptr;
            QModelIndex at;
            if (table == Table::EntriesValue) {
                view = dlg.widgets().table;
                at = entries_cell(dlg, "b2");
            } else {
                auto* tree = dlg.widgets().params_table;
                view = tree;
                at = tree->model()->index(tree->indexOfTopLevelItem(overview_row(dlg, "G|v")), 1);
            }
            view->setCurrentIndex(at);
            view->edit(at);
            editor = qobject_cast<QLineEdit*>(view->indexWidget(at));
            if (!editor)
                return;
            editor->setFocus();
            editor->selectAll();
            editor->insert(typed);
            if (change_first)
                make_change(change, *view);
            end_editor(dlg, end, *view);
            if (!change_first)
                make_change(change, *view);
        }, [&] {
            seen = bulk_edit_view(dlg);
            expected = bulk_edit_document_view(dlg, ws().filtered_elements());
            held = dlg.state().model->entries();
        });

        for (QAbstractItemView* view : std::initializer_list<QAbstractItemView*>{dlg.widgets().params_table, dlg.widgets().table})
            QVERIFY(!open_editor(*view));
        QCOMPARE(seen, expected);
        QVERIFY(entries_in_document(ws(), held));
        // A node the change took away takes nothing typed after it went; an end before the change
        // that writes at once (Tab, the focus) wrote into the document.
        const bool b2_value_held = entries_in_document(ws(), {{b2, b2_value, "b2", QString()}});
        if (!b2_value_held && (change_first || end == End::Enter))
            QVERIFY(b2_value->get(u"Value") != typed && b2_value->get(u"Name") != QStringLiteral("G|") + typed);
        if (nodes_kept && end != End::Escape) {
            if (table == Table::EntriesValue)
                QCOMPARE(value_of(element("b2"), "G|v"), typed);
            else
                QCOMPARE(property_of(element("b2"), "G|w") ? QStringLiteral("G|w") : QStringLiteral("(нет)"), QStringLiteral("G|w"));
        }
        if (end == End::Escape && nodes_kept)
            QCOMPARE(value_of(element("b2"), "G|v"), QStringLiteral("1"));
    }
};

QTEST_MAIN(BulkEditOpenEditorTest)
#include "test_bulk_edit_open_editor.moc"
