// Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y act on the library history anywhere in the main window, text
// fields included, and nowhere else; the Edit menu names the next steps; failures warn.
#include "dialogs/change_history_dialog.h"
#include "main_window/element_tree_panel.h"
#include "main_window/xml_param_editor.h"
#include "support/isolated_user_dirs.h"
#include "support/widgets/modal_driver.h"

#include <QAction>
#include <QLineEdit>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <memory>
#include <stdexcept>

using namespace kolmo;
using namespace kolmo::test;
using Direction = XMLParamEditor::HistoryKeyDirection;

// Lets the enum travel in a test data column under its full name. The macro must stand at global
// scope, before the first use of the column type.
Q_DECLARE_METATYPE(XMLParamEditor::HistoryKeyDirection)

namespace {

// A step whose outcome the test sets; `during` runs inside its undo and redo.
class ScriptedStep : public Command {
public:
    explicit ScriptedStep(QString name) : name(std::move(name)) {}
    // Steps enter the history as already executed, so an execute() seen here is a redo and is
    // counted as one.
    bool execute() override { return run(redo_result, redos); }
    bool undo() override { return run(undo_result, undos); }
    QString get_description() const override { return name; }
    QString last_error() const override { return error; }

    QString name;
    QString error;
    bool undo_result = true;
    bool redo_result = true;
    bool throws = false;
    int undos = 0;
    int redos = 0;
    std::function<void()> during;

private:
    // The count goes up before anything else, so a refused or throwing step is counted too. The
    // during callback runs ahead of the throw and the result, while the step is still under way.
    bool run(bool result, int& count) {
        ++count;
        if (during)
            during();
        if (throws)
            throw std::runtime_error("шаг сломан");
        return result;
    }
};

// Puts the step on the undo stack without running it, so both counters start at zero and the next
// undo takes the step recorded last. The test shares the step with the history and can change its
// outcome afterwards.
std::shared_ptr<ScriptedStep> record(XMLParamEditor& win, const QString& name) {
    auto step = std::make_shared<ScriptedStep>(name);
    if (!win.workspace().record_executed_command(step))
        qFatal("step not recorded");
    return step;
}

// Keyboard focus takes effect only in the active window, so the tests wait for activation before
// they send keys; showing alone is not enough.
void show_active(QWidget& w) {
    w.show();
    w.activateWindow();
    if (!QTest::qWaitForWindowActive(&w))
        qFatal("window not active");
}

} // namespace

class UndoKeysTest : public QObject {
    Q_OBJECT

    IsolatedUserDirs dirs;

private slots:
    // Qt Test calls initTestCase once before the other slots, so the directories are applied
    // before the first XMLParamEditor is made.
    void initTestCase() { dirs.apply_to_current_process(); }

    void direction_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<Direction>("direction");
        const int ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, alt = Qt::AltModifier, meta = Qt::MetaModifier;
        QTest::newRow("Ctrl+Z") << int(Qt::Key_Z) << ctrl << Direction::Undo;
        QTest::newRow("Ctrl+Shift+Z") << int(Qt::Key_Z) << (ctrl | shift) << Direction::Redo;
        QTest::newRow("Ctrl+Y") << int(Qt::Key_Y) << ctrl << Direction::Redo;
        // Shift turns Z from undo to redo but takes Y out of the table.
        QTest::newRow("Ctrl+Shift+Y") << int(Qt::Key_Y) << (ctrl | shift) << Direction::None;
        QTest::newRow("Ctrl+Alt+Z") << int(Qt::Key_Z) << (ctrl | alt) << Direction::None;
        QTest::newRow("Ctrl+Meta+Z") << int(Qt::Key_Z) << (ctrl | meta) << Direction::None;
        QTest::newRow("Ctrl+Alt+Y") << int(Qt::Key_Y) << (ctrl | alt) << Direction::None;
        QTest::newRow("Z") << int(Qt::Key_Z) << 0 << Direction::None;
        QTest::newRow("Shift+Y") << int(Qt::Key_Y) << shift << Direction::None;
        QTest::newRow("Ctrl+X") << int(Qt::Key_X) << ctrl << Direction::None;
        // The keypad flag is ignored, while Alt or Meta beside Ctrl turns the key into None.
        QTest::newRow("keypad Ctrl+Z") << int(Qt::Key_Z) << (ctrl | int(Qt::KeypadModifier)) << Direction::Undo;
    }
    void direction() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(Direction, direction);
        const QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(XMLParamEditor::_history_shortcut_direction(press), direction);
    }

    void keys_in_a_text_field_move_the_library_history() {
        XMLParamEditor win;
        auto first = record(win, QStringLiteral("первый"));
        show_active(win);
        QLineEdit* field = win.tree_panel().search_le();
        field->setFocus();
        // Typing gives the field an undo step of its own, so the unchanged text below proves that
        // Ctrl+Z did not act on the field.
        QTest::keyClicks(field, QStringLiteral("abc"));

        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(first->undos, 1);
        QCOMPARE(field->text(), QStringLiteral("abc"));   // the field's own undo did not run
        QCOMPARE(win.statusBar()->currentMessage(), QStringLiteral("Отменено: первый"));

        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(first->redos, 1);
        QCOMPARE(win.statusBar()->currentMessage(), QStringLiteral("Повторено: первый"));
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(first->undos, 2);
        QCOMPARE(first->redos, 2);
        QCOMPARE(field->text(), QStringLiteral("abc"));
        QVERIFY(!win.history_shortcut_dispatching());

        // Keys outside the table reach the field as usual.
        QTest::keyClick(field, Qt::Key_Z);
        QCOMPARE(field->text(), QStringLiteral("abcz"));
    }

    void another_window_keeps_its_keys() {
        XMLParamEditor win;
        // The main window has a step to undo but is never shown, so a key typed into the other
        // window would raise undos if the scope were not checked.
        auto first = record(win, QStringLiteral("первый"));
        QWidget other;
        auto* field = new QLineEdit(&other);
        (new QVBoxLayout(&other))->addWidget(field);
        show_active(other);
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("abc"));
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(field->text(), QString());   // the field undid its own typing
        QCOMPARE(first->undos, 0);
        QVERIFY(!win._history_shortcut_scope_active());
    }

    void a_dialog_of_the_main_window_keeps_its_keys() {
        XMLParamEditor win;
        auto first = record(win, QStringLiteral("первый"));
        // The dialog has the main window as its parent, yet parentage alone does not bring its
        // focus widget into scope; the key is left to the dialog.
        ChangeHistoryDialog dlg(&win);
        show_active(dlg);
        dlg.widgets().table->setFocus();
        QTest::keyClick(dlg.widgets().table, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(first->undos, 0);
    }

    void no_focus_widget_acts_only_in_the_active_main_window() {
        XMLParamEditor win;
        QWidget other;   // nothing in it takes the focus
        show_active(other);
        QVERIFY(!QApplication::focusWidget());
        QVERIFY(!win._history_shortcut_scope_active());
        show_active(win);
        // Showing the window can put the focus on one of its children; clearing it leaves an
        // active main window without a focus widget, the case under test.
        if (QWidget* focus = QApplication::focusWidget())
            focus->clearFocus();
        QVERIFY(!QApplication::focusWidget());
        QVERIFY(win._history_shortcut_scope_active());
    }

    void override_is_accepted_and_passed_press_is_consumed() {
        XMLParamEditor win;
        show_active(win);
        win.tree_panel().search_le()->setFocus();
        // Qt sends ShortcutOverride ahead of a key press. Accepting it makes the key arrive as an
        // ordinary KeyPress instead of setting off a shortcut, and returning false lets the event
        // travel on.
        QKeyEvent override_event(QEvent::ShortcutOverride, Qt::Key_Z, Qt::ControlModifier);
        // A new key event starts out accepted, so it is ignored first; otherwise isAccepted()
        // would be true without the filter.
        override_event.ignore();
        QVERIFY(!win.eventFilter(win.tree_panel().search_le(), &override_event));
        QVERIFY(override_event.isAccepted());
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
        press.ignore();
        // Returning true keeps the press from the field. It holds here with an empty history as
        // well, so the field's own undo does not step in when there is nothing to undo.
        QVERIFY(win.eventFilter(win.tree_panel().search_le(), &press));
        QVERIFY(press.isAccepted());
        QKeyEvent other_key(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(!win.eventFilter(win.tree_panel().search_le(), &other_key));
    }

    void held_key_undoes_once() {
        XMLParamEditor win;
        auto first = record(win, QStringLiteral("первый"));
        auto second = record(win, QStringLiteral("второй"));
        show_active(win);
        win.tree_panel().search_le()->setFocus();
        QTest::keyPress(win.tree_panel().search_le(), Qt::Key_Z, Qt::ControlModifier);
        for (int i = 0; i < 3; ++i) {
            // The last argument marks the event as auto-repeat. If repeats acted, the press would
            // undo второй and the first repeat первый, so first->undos would be 1.
            QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier, QString(), true);
            QApplication::sendEvent(win.tree_panel().search_le(), &repeat);
        }
        QTest::keyRelease(win.tree_panel().search_le(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(second->undos, 1);
        QCOMPARE(first->undos, 0);
    }

    void keys_during_a_key_started_step_are_consumed() {
        XMLParamEditor win;
        auto first = record(win, QStringLiteral("первый"));
        auto second = record(win, QStringLiteral("второй"));
        show_active(win);
        win.tree_panel().search_le()->setFocus();
        bool flag_inside = false;
        // This runs inside the undo that the outer key started, so its Ctrl+Z arrives while the
        // flag is up. Acting on it would undo первый in the middle of второй, and passing it on
        // would hand it to the field.
        second->during = [&] {
            flag_inside = win.history_shortcut_dispatching();
            QTest::keyClick(win.tree_panel().search_le(), Qt::Key_Z, Qt::ControlModifier);
        };
        QTest::keyClick(win.tree_panel().search_le(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(flag_inside);
        QCOMPARE(second->undos, 1);
        QCOMPARE(first->undos, 0);
        QVERIFY(!win.history_shortcut_dispatching());
        QCOMPARE(win.tree_panel().search_le()->text(), QString());
    }

    void failing_step_by_key_warns_and_resets_the_flag() {
        XMLParamEditor win;
        auto step = record(win, QStringLiteral("шаг"));
        // The exception thrown in run() ends in the key handling: its text becomes the text of the
        // box, the flag drops, and the step stays on the undo stack, which keeps size 1.
        step->throws = true;
        show_active(win);
        win.tree_panel().search_le()->setFocus();
        const QList<ShownBox> boxes =
            boxes_shown_by([&] { QTest::keyClick(win.tree_panel().search_le(), Qt::Key_Z, Qt::ControlModifier); });
        QCOMPARE(boxes, QList<ShownBox>({{QStringLiteral("Отмена не выполнена"), QStringLiteral("шаг сломан")}}));
        QVERIFY(!win.history_shortcut_dispatching());
        QCOMPARE(win.workspace().undo_manager().undo_stack().size(), 1);
    }

    void refused_steps_data() {
        QTest::addColumn<bool>("redo");
        QTest::addColumn<QString>("error");
        // Each box is a title and a text. With an empty error a fixed sentence takes the place of
        // the reason.
        QTest::addColumn<QList<ShownBox>>("boxes");
        QTest::newRow("undo with a reason") << false << "Файл модели изменён"
                                            << QList<ShownBox>{{"Отмена не выполнена", "Файл модели изменён"}};
        QTest::newRow("undo without a reason") << false << ""
                                               << QList<ShownBox>{{"Отмена не выполнена", "Шаг истории не удалось применить"}};
        QTest::newRow("redo with a reason") << true << "Элемент уже удалён"
                                            << QList<ShownBox>{{"Повтор не выполнен", "Элемент уже удалён"}};
        QTest::newRow("redo without a reason") << true << ""
                                               << QList<ShownBox>{{"Повтор не выполнен", "Шаг истории не удалось применить"}};
    }
    void refused_steps() {
        QFETCH(bool, redo);
        QFETCH(QString, error);
        QFETCH(QList<ShownBox>, boxes);
        XMLParamEditor win;
        auto step = record(win, QStringLiteral("шаг"));
        // The step must lie on the redo stack before it can refuse a redo, so this undo runs while
        // undo_result is still true.
        if (redo)
            QVERIFY(win.workspace().undo());
        step->error = error;
        step->undo_result = step->redo_result = false;
        win.statusBar()->showMessage(QStringLiteral("прежнее"));
        QCOMPARE(boxes_shown_by([&] { redo ? win.redo_action() : win.undo_action(); }), boxes);
        QCOMPARE(win.statusBar()->currentMessage(), QStringLiteral("прежнее"));
        // A refused step stays on the stack it was on: the undo stack holds 1 step after a refused
        // undo, and 0 after a refused redo, whose step is still waiting on the redo stack.
        QCOMPARE(win.workspace().undo_manager().undo_stack().size(), redo ? 0 : 1);
    }

    void nothing_to_undo_does_nothing() {
        XMLParamEditor win;
        win.statusBar()->showMessage(QStringLiteral("прежнее"));
        QCOMPARE(boxes_shown_by([&] {
                     win.undo_action();
                     win.redo_action();
                 }),
                 QList<ShownBox>{});
        QCOMPARE(win.statusBar()->currentMessage(), QStringLiteral("прежнее"));
    }

    void messages_without_a_description() {
        XMLParamEditor win;
        record(win, QString());
        win.undo_action();
        QCOMPARE(win.statusBar()->currentMessage(), QStringLiteral("Действие отменено"));
        win.redo_action();
        QCOMPARE(win.statusBar()->currentMessage(), QStringLiteral("Действие повторено"));
    }

    void edit_menu_follows_the_history() {
        XMLParamEditor win;
        // Read afresh on each call, as texts and enabled states change with the history; a
        // disabled action gets (off), so one comparison covers both.
        auto state = [&] {
            QStringList out;
            for (QAction* a : {win.menu_actions().undo_history_action, win.menu_actions().redo_history_action, win.menu_actions().show_history_action})
                out << a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (off)"));
            return out;
        };
        // The keys after the tab are display text only. The actions hold no shortcuts because the
        // window's event filter handles the keys, and a shortcut would be a second way to the same
        // step.
        QVERIFY(win.menu_actions().undo_history_action->shortcuts().isEmpty());
        QVERIFY(win.menu_actions().redo_history_action->shortcuts().isEmpty());
        QCOMPARE(state(), QStringList({"Отменить\tCtrl+Z (off)", "Повторить\tCtrl+Y / Ctrl+Shift+Z (off)",
                                       "История изменений… (off)"}));
        auto first = record(win, QStringLiteral("Изменение значения"));
        record(win, QStringLiteral("Переименование"));
        QCOMPARE(state(), QStringList({"Отменить: Переименование\tCtrl+Z", "Повторить\tCtrl+Y / Ctrl+Shift+Z (off)",
                                       "История изменений…"}));
        // The undos go from the newest step back: Переименование, then Изменение значения. The one
        // undone last is the next to redo, so the menu names Изменение значения.
        win.menu_actions().undo_history_action->trigger();
        win.menu_actions().undo_history_action->trigger();
        QCOMPARE(first->undos, 1);
        QCOMPARE(state(), QStringList({"Отменить\tCtrl+Z (off)", "Повторить: Изменение значения\tCtrl+Y / Ctrl+Shift+Z",
                                       "История изменений…"}));
        win.menu_actions().redo_history_action->trigger();
        QCOMPARE(first->redos, 1);
        QCOMPARE(state(), QStringList({"Отменить: Изменение значения\tCtrl+Z",
                                       "Повторить: Переименование\tCtrl+Y / Ctrl+Shift+Z", "История изменений…"}));
        win.workspace().clear_history();
        QCOMPARE(state(), QStringList({"Отменить\tCtrl+Z (off)", "Повторить\tCtrl+Y / Ctrl+Shift+Z (off)",
                                       "История изменений…"}));
        // Clearing without arguments left the history entry enabled; this call, with a text and
        // true, switches that entry off too.
        win.workspace().clear_history(QStringLiteral("Загружена другая библиотека"), true);
        QCOMPARE(state().last(), QStringLiteral("История изменений… (off)"));
    }
};

QTEST_MAIN(UndoKeysTest)
#include "test_undo_keys.moc"
