// The bulk-edit entries table when the library changes from outside the dialog in the same turn of
// the event loop as one of the dialog's own edits: the outside change's refresh still runs, and an
// edit of a row whose node has left the document writes nothing, records nothing and shows the
// library's value.
#include "dialogs/bulk_edit/bulk_edit_dialog.h"
#include "dialogs/kolmo_value_delegate.h"
#include "main_window/xml_param_editor.h"
#include "planning/entries_filter_proxy_model.h"
#include "support/flat_library.h"
#include "support/isolated_user_dirs.h"
#include "support/widgets/bulk_edit_rows.h"
#include "support/widgets/dialog_turns.h"
#include "support/widgets/flat_library_window.h"
#include "support/widgets/message_box_answers.h"
#include "workspace/param_entries_table_model.h"
#include "workspace/parameter_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace kolmo;
using namespace kolmo::test;

namespace {

// Four elements, one parameter "G|v" each, all at 1.
QList<FlatItem> four_elements() {
    QList<FlatItem> items;
    for (int i = 1; i <= 4; ++i)
        items.append({QStringLiteral("b%1").arg(i), QStringLiteral("Б%1").arg(i), {{"G|v", "1", ""}}});
    return items;
}

enum class Outside { Undo, Redo, WindowEdit, Deletion };
enum class Entry { CellEditor, PastedIntoCell, MassValue };

} // namespace

Q_DECLARE_METATYPE(Outside)
Q_DECLARE_METATYPE(Entry)

class BulkEditOutsideChangesTest : public QObject {
    Q_OBJECT

    IsolatedUserDirs dirs;
    QTemporaryDir tmp;
    std::unique_ptr<XMLParamEditor> win;

    LibraryWorkspace& ws() { return win->workspace(); }
    qsizetype steps() { return ws().undo_manager().undo_stack().size(); }
    xml::ElementPtr element(const QString& guid) { return ws().guid_to_element().value(guid); }
    // The value the library holds now.
    QString stored(const QString& guid) {
        return element(guid)->find(u"Properties")->children().first()->get(u"Value");
    }
    static QString shown(const BulkEditDialog& dlg, const QString& guid) {
        const QModelIndex at = entries_cell(dlg, guid);
        return at.isValid() ? at.data().toString() : QStringLiteral("(нет строки)");
    }
    // The window's own edit of an element's value, as its properties panel makes one.
    void window_edit(const QString& guid, const QString& value) {
        const xml::ElementPtr e = element(guid);
        ParameterEdit edit(ws(), {e}, QStringLiteral("Правка в окне"));
        e->find(u"Properties")->children().first()->set(QStringLiteral("Value"), value);
        QVERIFY(edit.commit());
    }

private slots:
    void initTestCase() { dirs.apply_to_current_process(); }
    void init() {
        win = flat_library_window(tmp.filePath(QStringLiteral("outside.xml")), four_elements());
        QVERIFY(win);
        show_active(*win);
    }
    void cleanup() { win.reset(); }

    // Ctrl+Z and Enter typed together reach the dialog in one turn: whichever of Enter's queued
    // commit and the undo's refresh runs first, the undo's refresh is not dropped, what was typed
    // goes in, and the next edit of the undone row is recorded.
    void undo_key_and_enter_in_one_turn_data() {
        QTest::addColumn<bool>("commit_first");
        QTest::newRow("the commit first") << true;
        QTest::newRow("as the loop takes them") << false;
    }
    void undo_key_and_enter_in_one_turn() {
        QFETCH(bool, commit_first);
        BulkEditDialog dlg(*win, ws().filtered_elements());
        show_active(dlg);
        select_overview_rows(dlg, {"G|v"});
        QVERIFY(dlg.state().proxy->setData(entries_cell(dlg, "b2"), QStringLiteral("12")));
        QCOMPARE(steps(), 1);
        QLineEdit* editor = type_into_entries_cell(dlg, "b3", QStringLiteral("13"));
        QVERIFY(editor);

        // As the event loop delivers keys that arrive together: one after the other, before anything
        // either of them queued runs (Enter's commit, the undo's refresh).
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(stored("b2"), QStringLiteral("1"));
        if (commit_first)
            QCoreApplication::sendPostedEvents();
        QTRY_COMPARE(shown(dlg, "b2"), QStringLiteral("1"));
        QCoreApplication::processEvents();

        QCOMPARE(stored("b3"), QStringLiteral("13"));
        QCOMPARE(shown(dlg, "b3"), QStringLiteral("13"));
        QCOMPARE(steps(), 1);   // the undone step went, b3's came
        QCOMPARE(ws().undo_manager().undo_stack().last()->get_description(), QStringLiteral("Изменение значения: Б3 — G|v"));

        QVERIFY(dlg.state().proxy->setData(entries_cell(dlg, "b2"), QStringLiteral("22")));
        QCOMPARE(steps(), 2);
        QCOMPARE(stored("b2"), QStringLiteral("22"));
        QCOMPARE(shown(dlg, "b2"), QStringLiteral("22"));
    }

    // Each of the dialog's edits of b2, made after an outside change and before its refresh ran.
    // An undo or a redo put new nodes in b2, a deletion took b2 out: nothing is written, nothing
    // recorded, and the table shows what the library holds. A window edit kept b2's nodes: the
    // dialog's edit goes in as one step.
    void an_edit_after_an_outside_change_data() {
        QTest::addColumn<Outside>("outside");
        QTest::addColumn<Entry>("entry");
        QTest::addColumn<bool>("written");
        const std::pair<const char*, Outside> outsides[] = {
            {"undo", Outside::Undo}, {"redo", Outside::Redo}, {"window edit", Outside::WindowEdit}, {"deletion", Outside::Deletion}};
        const std::pair<const char*, Entry> entries[] = {
            {"cell editor", Entry::CellEditor}, {"pasted into the cell", Entry::PastedIntoCell}, {"«Новое значение»", Entry::MassValue}};
        for (const auto& [outside_name, outside] : outsides)
            for (const auto& [entry_name, entry] : entries)
                QTest::newRow((QByteArray(outside_name) + ", " + entry_name).constData())
                    << outside << entry << (outside == Outside::WindowEdit);
    }
    void an_edit_after_an_outside_change() {
        QFETCH(Outside, outside);
        QFETCH(Entry, entry);
        QFETCH(bool, written);
        const xml::ElementPtr b2 = element("b2");
        BulkEditDialog dlg(*win, ws().filtered_elements());
        show_active(dlg);
        // The step the undo or the redo takes, its refresh run.
        if (outside == Outside::Undo || outside == Outside::Redo)
            window_edit("b2", QStringLiteral("5"));
        if (outside == Outside::Redo)
            QVERIFY(ws().undo());
        QCoreApplication::processEvents();
        select_overview_rows(dlg, {"G|v"});
        QPointer<QLineEdit> editor;
        if (entry != Entry::MassValue) {
            editor = type_into_entries_cell(dlg, "b2", entry == Entry::CellEditor ? QStringLiteral("22") : QString());
            QVERIFY(editor);
        }

        switch (outside) {
        case Outside::Undo:
            QVERIFY(ws().undo());
            break;
        case Outside::Redo:
            QVERIFY(ws().redo());
            break;
        case Outside::WindowEdit:
            window_edit("b2", QStringLiteral("5"));
            break;
        case Outside::Deletion:
            QVERIFY(ws().delete_elements(
                {{b2, ws().bodies().first(), ws().bodies().first(), QStringLiteral("item"), QStringLiteral("Б2")}}));
            break;
        }
        const QString held = b2->find(u"Properties")->children().first()->get(u"Value");
        QCOMPARE(held, outside == Outside::Undo || outside == Outside::Deletion ? QStringLiteral("1") : QStringLiteral("5"));
        const qsizetype steps_before = steps();

        // The dialog's edit in the same turn: its refresh has not run yet.
        QList<SeenBox> boxes;
        switch (entry) {
        case Entry::CellEditor:
            dlg.widgets().kolmo_value_delegate->setModelData(editor, dlg.state().proxy, entries_cell(dlg, "b2"));
            break;
        case Entry::PastedIntoCell:
            QApplication::clipboard()->setText(QStringLiteral("22"));
            editor->selectAll();
            editor->paste();
            dlg.widgets().kolmo_value_delegate->setModelData(editor, dlg.state().proxy, entries_cell(dlg, "b2"));
            break;
        case Entry::MassValue:
            dlg.widgets().mass_value_le->setEditText(QStringLiteral("22"));
            boxes = answer_boxes([&] { dlg.apply_mass(2, QStringLiteral("all")); });
            break;
        }
        const xml::ElementPtr b2_now = b2->find(u"Properties")->children().first();
        if (written) {
            QCOMPARE(b2_now->get(u"Value"), QStringLiteral("22"));
            QCOMPARE(steps(), steps_before + 1);
        } else {
            QCOMPARE(b2_now->get(u"Value"), held);
            QCOMPARE(steps(), steps_before);
            if (entry == Entry::MassValue) {
                QCOMPARE(boxes.size(), 2);
                QCOMPARE(boxes.first().title, QStringLiteral("Массовое изменение отменено"));
                QCOMPARE(boxes.last().text, QStringLiteral("Изменено строк: 0"));
            }
        }
        // Once the outside change's refresh ran: what the library holds.
        if (outside == Outside::Deletion)
            QTRY_COMPARE(shown(dlg, "b2"), QStringLiteral("(нет строки)"));
        else
            QTRY_COMPARE(shown(dlg, "b2"), stored("b2"));
        QCOMPARE(shown(dlg, "b1"), entry == Entry::MassValue && written ? QStringLiteral("22") : QStringLiteral("1"));
    }
};

QTEST_MAIN(BulkEditOutsideChangesTest)
#include "test_bulk_edit_outside_changes.moc"
