// Every parameter edit becomes one undo step: the window captures, records with a status message,
// puts failed edits back and refreshes the open parameter-edit dialogs.
#include "dialogs/parameter_edit_dialog.h"
#include "main_window/xml_param_editor.h"
#include "support/isolated_user_dirs.h"
#include "support/item_builder.h"
#include "support/workspace_access.h"
#include "undo/properties_xml_codec.h"
#include "workspace/computed_parameter_application.h"

#include <QDialog>
#include <QStatusBar>
#include <QtTest>

#include <memory>
#include <stdexcept>

using namespace kolmo;
using namespace kolmo::test;
using kolmo::xml::ElementPtr;

namespace {

// Group and parameter name joined by a bar. The same constant builds the property and looks it up
// in the index, so both sides use one key.
const QString FULL_NAME = QStringLiteral("Г|П");

// The item has exactly one property, which is why the tests can take properties_of(item).first()
// as the edited one.
ElementPtr item_with_value(const QString& guid, const QString& value) {
    return make_item(guid, QStringLiteral("Элемент ") + guid, {{FULL_NAME, value, QStringLiteral("T")}});
}

// Writes the XML attribute and nothing else: the parameter index and the history know nothing of
// it. A test that reads the index afterwards must reindex the element itself.
void set_value(const ElementPtr& item, const QString& value) {
    properties_of(item).first()->set(QStringLiteral("Value"), value);
}

// An unknown guid, a missing parameter and an empty raw value all give an empty string, so the
// tests compare against non-empty values such as "1" and "2".
QString indexed_value(XMLParamEditor& win, const QString& guid) {
    const auto triples = win.workspace().params().find_triples(guid, FULL_NAME);
    return triples && !triples->isEmpty() ? triples->first().raw : QString();
}

// A step that records a parameter change from inside its own execute, as a refresh during an
// undo might.
class NestedRecordCommand : public Command {
public:
    // Has to be assigned before the command is executed, because calling an empty std::function
    // throws.
    std::function<void()> during;
    // Reports success whatever happened inside, so the outer step is recorded even when the nested
    // one is refused.
    bool execute() override {
        during();
        return true;
    }
    bool undo() override { return true; }
};

// A dialog that counts how often it is told to refresh its table or its history buttons, and can
// be made to throw from both. Tests read the counters to see which dialogs a change has reached.
class RecordingDialog : public QDialog, public ParameterEditDialog {
public:
    explicit RecordingDialog(XMLParamEditor* window) : window_(window) {
        // Without a window there is no workspace to follow, so such a dialog should get no calls
        // at all.
        if (window)
            follow_workspace(*this, *this, window->workspace());
    }
    XMLParamEditor* main_window() const override { return window_; }
    void refresh_table() override {
        // Counted before the throw, so a failing dialog still shows that it was reached.
        ++refreshes;
        if (fails)
            throw std::runtime_error("refresh failed");
    }
    void update_history_buttons() override {
        // Same order as in refresh_table(): the count goes up first, then the failure.
        ++history_updates;
        if (fails)
            throw std::runtime_error("buttons failed");
    }
    bool editing() const override { return false; }
    int refreshes = 0;
    int history_updates = 0;
    bool fails = false;

private:
    XMLParamEditor* window_;
};

} // namespace

class ParameterSnapshotProtocolTest : public QObject {
    Q_OBJECT

    IsolatedUserDirs dirs;

private slots:
    void initTestCase() { dirs.apply_to_current_process(); }

    void ensure_properties_node() {
        XMLParamEditor win;
        const ElementPtr item = item_with_value(QStringLiteral("g1"), QStringLiteral("1"));
        const ElementPtr first = item->find(u"Properties");
        // A second Properties node is added on purpose: with duplicates the first one is the
        // answer.
        item->sub(QStringLiteral("Properties"));
        QCOMPARE(kolmo::_ensure_properties_node(item), first);

        // This item has a child but no Properties, so the node has to be made. It is appended
        // after Content, which gives two children with the new one at position 1.
        const ElementPtr bare = xml::Element::create(QStringLiteral("Item"));
        bare->sub(QStringLiteral("Content"));
        const ElementPtr made = kolmo::_ensure_properties_node(bare);
        QCOMPARE(bare->childCount(), 2);
        QCOMPARE(bare->child(1), made);
        QCOMPARE(serialize_xml_fragment(*made), QByteArray("<Properties aType=\"0\" />"));
        // A repeated call finds the node made before and returns the same pointer.
        QCOMPARE(kolmo::_ensure_properties_node(bare), made);
    }

    void one_edit_is_one_step_with_its_message() {
        XMLParamEditor win;
        const ElementPtr a = item_with_value(QStringLiteral("g1"), QStringLiteral("1"));
        const ElementPtr b = item_with_value(QStringLiteral("g2"), QStringLiteral("1"));
        // The index is built from the old values first, so that the later checks can see it follow
        // the edit, the undo and the redo.
        test::access(win.workspace()).rebuild_parameter_index({a, b}, ParamIndex::process_events_without_user_input);

        // The element a is passed twice and b stays untouched, yet the step ends up with one
        // change: repeats are merged and equal snapshots dropped.
        const ParameterSnapshotSet before = test::access(win.workspace())._capture_parameter_snapshots({a, b, a});
        set_value(a, QStringLiteral("2"));
        // set_value() changed only the XML. Without this call the index would still hold "1" when
        // the step is recorded.
        static_cast<UndoContext&>(win.workspace())._reindex_single_element(a);
        QVERIFY(test::access(win.workspace())._record_parameter_change(before, QStringLiteral("Изменение значения")));

        QCOMPARE(win.workspace().undo_manager().undo_stack().size(), 1);
        QCOMPARE(win.workspace().undo_manager().journal().size(), 1);
        // The cast gives null for another kind of command, so it is verified before the pointer is
        // used.
        auto* step = dynamic_cast<ParameterSnapshotCommand*>(win.workspace().undo_manager().undo_stack().first().get());
        QVERIFY(step);
        QCOMPARE(step->get_description(), QStringLiteral("Изменение значения"));
        QCOMPARE(step->changes().size(), 1);   // b did not change
        QCOMPARE(step->changes().first().element, a);
        QCOMPARE(win.statusBar()->currentMessage(), QStringLiteral("В историю добавлено: Изменение значения"));

        // The round trip through the undo manager puts the XML and the index back and forth.
        QVERIFY(win.workspace().undo());
        // XML and index are checked separately after each move, as either could be put back
        // without the other.
        QCOMPARE(properties_of(a).first()->get(QStringLiteral("Value")), QStringLiteral("1"));
        QCOMPARE(indexed_value(win, QStringLiteral("g1")), QStringLiteral("1"));
        QVERIFY(win.workspace().redo());
        QCOMPARE(properties_of(a).first()->get(QStringLiteral("Value")), QStringLiteral("2"));
        QCOMPARE(indexed_value(win, QStringLiteral("g1")), QStringLiteral("2"));
    }

    void empty_description_names_the_step_generically() {
        XMLParamEditor win;
        const ElementPtr a = item_with_value(QStringLiteral("g1"), QStringLiteral("1"));
        // No index is built here: capturing and recording need only the XML of the element.
        const ParameterSnapshotSet before = test::access(win.workspace())._capture_parameter_snapshots({a});
        set_value(a, QStringLiteral("2"));
        QVERIFY(test::access(win.workspace())._record_parameter_change(before, QString()));
        // The generic name goes into the step, while the status message repeats the text as it was
        // passed, so nothing follows the colon.
        QCOMPARE(win.workspace().undo_manager().undo_stack().first()->get_description(), QStringLiteral("Изменение параметров"));
        QCOMPARE(win.statusBar()->currentMessage(), QStringLiteral("В историю добавлено: "));
    }

    void nothing_changed_records_nothing() {
        XMLParamEditor win;
        const ElementPtr a = item_with_value(QStringLiteral("g1"), QStringLiteral("1"));
        // A marker text: if it is still there at the end, the refused calls did not write to the
        // status bar.
        win.statusBar()->showMessage(QStringLiteral("прежнее"));
        // An empty capture has nothing to compare, so recording gives false.
        QVERIFY(!test::access(win.workspace())._record_parameter_change(test::access(win.workspace())._capture_parameter_snapshots({}), QStringLiteral("x")));
        const ParameterSnapshotSet before = test::access(win.workspace())._capture_parameter_snapshots({a});
        // The caption is an attribute of the item itself and not one of its parameters. The
        // element did change, but its parameter snapshot is equal before and after.
        a->set(QStringLiteral("Caption"), QStringLiteral("Новое имя"));
        QVERIFY(!test::access(win.workspace())._record_parameter_change(before, QStringLiteral("x")));
        QVERIFY(win.workspace().undo_manager().journal().isEmpty());
        QCOMPARE(win.statusBar()->currentMessage(), QStringLiteral("прежнее"));
    }

    void refused_while_the_history_moves() {
        XMLParamEditor win;
        const ElementPtr a = item_with_value(QStringLiteral("g1"), QStringLiteral("1"));
        auto outer = std::make_shared<NestedRecordCommand>();
        // Starts as true, so the false checked below can only have come from the nested call.
        bool nested = true;
        outer->during = [&] {
            // Capture, edit and record run inside execute() of the outer step, while the undo
            // manager is busy with it.
            const ParameterSnapshotSet before = test::access(win.workspace())._capture_parameter_snapshots({a});
            set_value(a, QStringLiteral("2"));
            nested = test::access(win.workspace())._record_parameter_change(before, QStringLiteral("вложенное"));
        };
        QVERIFY(win.workspace().execute_command(outer));
        QVERIFY(!nested);
        QCOMPARE(win.workspace().undo_manager().undo_stack().size(), 1);   // the outer step only
        QVERIFY(win.statusBar()->currentMessage().isEmpty());
        // The refusal concerns the history alone. The edited value stays in the XML and is not
        // rolled back.
        QCOMPARE(properties_of(a).first()->get(QStringLiteral("Value")), QStringLiteral("2"));
    }

    void restore_puts_a_failed_edit_back() {
        XMLParamEditor win;
        const ElementPtr a = item_with_value(QStringLiteral("g1"), QStringLiteral("1"));
        test::access(win.workspace()).rebuild_parameter_index({a}, ParamIndex::process_events_without_user_input);
        // Captured before the edit. The snapshot then carries the value "1" that the restore
        // writes back.
        const ParameterSnapshotSet before = test::access(win.workspace())._capture_parameter_snapshots({a});
        set_value(a, QStringLiteral("2"));
        // The index is brought to "2" as well, so the check after the restore proves that both XML
        // and index go back to "1".
        static_cast<UndoContext&>(win.workspace())._reindex_single_element(a);
        test::access(win.workspace())._restore_parameter_snapshots(before);
        QCOMPARE(properties_of(a).first()->get(QStringLiteral("Value")), QStringLiteral("1"));
        QCOMPARE(indexed_value(win, QStringLiteral("g1")), QStringLiteral("1"));
        // Restoring is not a step of its own: the journal stays empty and there is nothing to
        // undo.
        QVERIFY(win.workspace().undo_manager().journal().isEmpty());
    }

    void refreshes_visible_dialogs_of_this_window_only() {
        XMLParamEditor win;
        XMLParamEditor other;
        // The failing dialog stands beside a sound one of the same window: own must be refreshed
        // although the other throws. The rest differ in one thing each: not shown, another window,
        // no window.
        RecordingDialog failing(&win), own(&win), hidden(&win), foreign(&other), orphan(nullptr);
        failing.fails = true;
        // The dialog named hidden is left out here, which is all that sets it apart from own.
        for (RecordingDialog* d : {&failing, &own, &foreign, &orphan})
            d->show();
        // A change of the window's parameters reaches the shown dialogs of that window, once
        // control is back in the event loop, once however many changes came before.
        win.workspace().set_element_type({}, std::nullopt);
        // Neither call names an element, and still the dialogs are refreshed: the notification
        // does not depend on how many elements were given.
        win.workspace().set_element_type({}, 1);
        // Still zero directly after the two calls, because the refresh waits for the event loop.
        QCOMPARE(own.refreshes, 0);
        QCoreApplication::processEvents();
        // Two changes were made before the events were processed, and one refresh comes of them.
        QCOMPARE(failing.refreshes, 1);
        QCOMPARE(own.refreshes, 1);
        QCOMPARE(hidden.refreshes, 0);
        QCOMPARE(foreign.refreshes, 0);
        QCOMPARE(orphan.refreshes, 0);
    }

    // Each change of the history reaches the buttons of every dialog following that workspace,
    // shown or hidden, top-level or not, one whose buttons fail included; no other window's.
    void history_buttons_follow_the_history_data() {
        // The column names the branch taken in the test below; "clear" falls into its final else.
        QTest::addColumn<QString>("change");
        QTest::newRow("step recorded") << "record";
        QTest::newRow("undo") << "undo";
        QTest::newRow("redo") << "redo";
        QTest::newRow("jump") << "jump";
        QTest::newRow("history cleared") << "clear";
    }
    void history_buttons_follow_the_history() {
        QFETCH(QString, change);
        XMLParamEditor win;
        XMLParamEditor other;
        const ElementPtr a = item_with_value(QStringLiteral("g1"), QStringLiteral("1"));
        // Records one complete edit whose description is built from the new value. A failed check
        // inside returns from the lambda only, though the test is marked as failed.
        auto edit = [&](const QString& value) {
            const ParameterSnapshotSet before = test::access(win.workspace())._capture_parameter_snapshots({a});
            set_value(a, value);
            QVERIFY(test::access(win.workspace())._record_parameter_change(before, QStringLiteral("шаг ") + value));
        };
        // Made before the dialogs are created, so there is already one step to undo, to jump back
        // over or to clear.
        edit(QStringLiteral("2"));
        // Redo needs a step that has been undone. Doing this before the dialogs exist keeps it
        // apart from the change under test.
        if (change == u"redo")
            QVERIFY(win.workspace().undo());
        // Owns inner through the Qt parent link. It is declared after the windows and so destroyed
        // before them, which means that inner is gone before its window is.
        QWidget holder;
        RecordingDialog failing(&win), shown(&win), hidden(&win), foreign(&other);
        auto* inner = new RecordingDialog(&win);
        inner->setParent(&holder, Qt::Widget);   // no top-level widget of its own
        failing.fails = true;
        for (QWidget* d : {static_cast<QWidget*>(&failing), static_cast<QWidget*>(&shown), &holder})
            d->show();
        // The order matters for reading a failure: the message below prints the position, 0 for
        // failing, 1 for shown, 2 for hidden and 3 for inner.
        const QList<RecordingDialog*> following{&failing, &shown, &hidden, inner};

        if (change == u"record")
            edit(QStringLiteral("3"));
        else if (change == u"undo")
            QVERIFY(win.workspace().undo());
        else if (change == u"redo")
            QVERIFY(win.workspace().redo());
        else if (change == u"jump")
            QVERIFY(win.workspace().move_to(std::nullopt).success);
        else
            win.workspace().clear_history();
        // At least one update is asked for, not exactly one, so a change that reports itself more
        // than once still passes.
        for (const RecordingDialog* d : following)
            QVERIFY2(d->history_updates >= 1, qPrintable(QString::number(following.indexOf(d))));
        QCOMPARE(foreign.history_updates, 0);
    }
};

QTEST_MAIN(ParameterSnapshotProtocolTest)
#include "test_parameter_snapshot_protocol.moc"
