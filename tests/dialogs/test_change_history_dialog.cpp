// "История изменений": the journal rows, the jump to a chosen state with its confirmation and
// outcomes, single steps from the dialog, and the dialog's frame.
#include "dialogs/change_history_dialog.h"
#include "dialogs/editor_services.h"
#include "main_window/xml_param_editor.h"
#include "support/isolated_user_dirs.h"
#include "support/widgets/modal_driver.h"

#include <QAction>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QtTest>

#include <memory>
#include <stdexcept>

using namespace kolmo;
using namespace kolmo::test;

namespace {

// The dialog's widgets are reached through widgets() only.
template <class D> concept reaches_table_directly = requires(D& d) { d.table; };
// Checked at compile time: the build stops if the table becomes reachable as a direct member of
// the dialog.
static_assert(!reaches_table_directly<ChangeHistoryDialog>);
// The counterpart of the check above, which would also hold if the table were renamed or gone.
// This one requires that a const dialog still hands it out through widgets().
static_assert(requires(const ChangeHistoryDialog& d) { d.widgets().table; });

// A history step with no effect of its own, whose outcome a test can change after recording it.
// Execute and undo share one outcome, so a step set to fail fails in both directions.
class ScriptedStep : public Command {
public:
    explicit ScriptedStep(QString name) : name(std::move(name)) {}
    bool execute() override { return run(); }
    bool undo() override { return run(); }
    QString get_description() const override { return name; }
    // Shown as "2.0 КБ" in the cache column, so one recorded step gives a predictable text.
    qint64 get_memory_size() const override { return 2048; }

    QString name;
    // False makes the step refuse by its return value; throws takes precedence and makes it fail
    // by an exception.
    bool result = true;
    bool throws = false;

private:
    bool run() {
        if (throws)
            throw std::runtime_error("шаг сломан");
        return result;
    }
};

// Returns the steps so that a test can make one of them fail later. Numbering starts from 1 on
// each call, so index 0 is "шаг 1" and a second call repeats the names.
QList<std::shared_ptr<ScriptedStep>> record_steps(XMLParamEditor& win, int count) {
    QList<std::shared_ptr<ScriptedStep>> steps;
    for (int i = 1; i <= count; ++i) {
        auto step = std::make_shared<ScriptedStep>(QStringLiteral("шаг %1").arg(i));
        // QVERIFY leaves its function with a plain return, which a function returning a list
        // cannot use, so a failed setup stops the whole run here.
        if (!win.workspace().record_executed_command(step))
            qFatal("step not recorded");
        steps << step;
    }
    return steps;
}

// Runs the action, answers every question box with `answer` and closes the other boxes.
QList<ShownBox> answering(QMessageBox::StandardButton answer, const std::function<void()>& action) {
    // The boxes are collected in the order they appear, which lets a test check both that a
    // question was asked and what followed it.
    QList<ShownBox> boxes;
    drive_modals(action, [&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            return;
        boxes.append({box->windowTitle(), box->text()});
        // A box without the requested button returns null here. That is how a plain message is
        // told from a question, and it is closed with Ok so that the modal loop can end.
        if (QAbstractButton* button = box->button(answer))
            button->click();
        else
            box->done(QMessageBox::Ok);
    });
    return boxes;
}

// The count is the distance between the current state and the chosen one, whichever direction the
// steps go.
QString question_for(int steps) {
    return QStringLiteral("Будет выполнено шагов отмены/повтора: ") + QString::number(steps) +
           QStringLiteral(".\nПри ошибке программа попытается атомарно вернуться в текущее состояние.");
}

QStringList row_texts(const QTableWidget* table, int row) {
    QStringList out;
    // Every cell of the row must hold an item, because the table returns null for a cell that was
    // never set.
    for (int c = 0; c < table->columnCount(); ++c)
        out << table->item(row, c)->text();
    return out;
}

// The editor as the dialog sees it, over a real workspace: it logs every move the dialog asks for.
class LoggingEditor : public EditorServices {
public:
    LibraryWorkspace ws;
    QWidget parent;
    QStringList calls;

    LibraryWorkspace& workspace() override { return ws; }
    QWidget* dialog_parent() override { return &parent; }
    void refresh_properties() override { calls << "properties"; }
    void _refresh_tree_and_collect(bool) override { calls << "tree"; }
    // The call is logged and also carried out on the real workspace, so the dialog finds a changed
    // history when it reads it back.
    void undo_step() override {
        calls << "undo";
        ws.undo();
    }
    void redo_step() override {
        calls << "redo";
        ws.redo();
    }
    bool jump_to_history_state(std::optional<int> entry_id) override {
        // The start of the history has no entry id and arrives as an empty optional; it is logged
        // as "jump 0".
        calls << QStringLiteral("jump %1").arg(entry_id.value_or(0));
        return ws.move_to(entry_id).success;
    }
    // Errors go into the same log as the moves, so an unexpected one breaks the comparison of the
    // whole call list.
    void report_error(const QString&, const QString& message) override { calls << message; }
    void set_property_order_template(const PropertyOrderTemplate&) override {}
};

} // namespace

class ChangeHistoryDialogTest : public QObject {
    Q_OBJECT

    IsolatedUserDirs dirs;

private slots:
    // Runs before the first test function, so the editor windows the tests create already work
    // with the isolated user directories.
    void initTestCase() { dirs.apply_to_current_process(); }

    void frame() {
        XMLParamEditor win;
        ChangeHistoryDialog dlg(&win);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("История изменений"));
        QCOMPARE(dlg.size(), QSize(940, 520));
        QCOMPARE(dlg.parentWidget(), &win);
        QStringList headers;
        for (int c = 0; c < dlg.widgets().table->columnCount(); ++c)
            headers << dlg.widgets().table->horizontalHeaderItem(c)->text();
        QCOMPARE(headers, QStringList({"№", "Состояние", "Время", "Операция", "Кэш"}));
        // Column 3 is the operation text, which takes the spare width; the state column fits its
        // contents.
        QCOMPARE(dlg.widgets().table->horizontalHeader()->sectionResizeMode(3), QHeaderView::Stretch);
        QCOMPARE(dlg.widgets().table->horizontalHeader()->sectionResizeMode(1), QHeaderView::ResizeToContents);
        QCOMPARE(dlg.widgets().table->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(dlg.widgets().table->selectionMode(), QAbstractItemView::SingleSelection);
        QVERIFY(dlg.widgets().info->text().startsWith(QStringLiteral("Журнал хранится только в памяти текущего запуска.")));
        QCOMPARE(dlg.widgets().jump_button->text(), QStringLiteral("Перейти к выбранному состоянию"));
        QVERIFY(!dlg.widgets().jump_button->icon().isNull());
        QCOMPARE(dlg.widgets().undo_button->text(), QStringLiteral("↶ Отменить последний"));
        QCOMPARE(dlg.widgets().redo_button->text(), QStringLiteral("↷ Повторить"));

        // An empty history: the base row only, current and selected, nothing to press.
        QCOMPARE(dlg.widgets().table->rowCount(), 1);
        // Row 0 exists even without any recorded step. It stands for the state before the first
        // step that can still be undone, and has neither a time nor a cache size.
        QCOMPARE(row_texts(dlg.widgets().table, 0),
                 QStringList({"0", "Текущее состояние", "", "Начало доступного обратимого кэша", "—"}));
        QCOMPARE(dlg.widgets().table->currentRow(), 0);
        // With no steps there is nothing to undo or redo, and the one row is already the current
        // state, so a jump is not offered either.
        QVERIFY(!dlg.widgets().jump_button->isEnabled() && !dlg.widgets().undo_button->isEnabled() && !dlg.widgets().redo_button->isEnabled());
        QCOMPARE(dlg.widgets().summary->text(),
                 QStringLiteral("Записей в журнале: 0 · доступно для перехода: 0 · обратимый кэш: 0.0 КБ"));
    }

    // The dialog needs only the editor's services: its moves go through them and it reads the
    // workspace's history afterwards.
    void moves_go_through_the_editor_services() {
        LoggingEditor editor;
        for (const QString& name : {QStringLiteral("a"), QStringLiteral("b")})
            QVERIFY(editor.ws.record_executed_command(std::make_shared<ScriptedStep>(name)));
        ChangeHistoryDialog dlg(&editor);
        QCOMPARE(dlg.parentWidget(), &editor.parent);
        dlg.undo_from_dialog();
        QCOMPARE(editor.ws.undo_manager().undo_stack().size(), 1);
        // The dialog reads the history again after the move, otherwise the redo button would still
        // be disabled.
        QVERIFY(dlg.widgets().redo_button->isEnabled());
        dlg.redo_from_dialog();
        dlg.widgets().table->setCurrentCell(0, 0);   // the start of the reversible cache
        answering(QMessageBox::Yes, [&] { dlg.jump_selected(); });
        // The list is exact: one service call for each action, with no refresh requested by the
        // dialog and no error reported in between.
        QCOMPARE(editor.calls, (QStringList{"undo", "redo", "jump 0"}));
        QVERIFY(!editor.ws.undo_manager().can_undo());
        QVERIFY(!dlg.widgets().undo_button->isEnabled());
    }

    void rows_carry_their_jump_values_and_grey_lines() {
        XMLParamEditor win;
        record_steps(win, 2);
        // Clearing drops the reversible data but keeps the text rows, and adds a row of its own.
        // With two steps before it and one after, the rows are 0 base, 1 and 2 the old steps, 3
        // the clearing, 4 the new step.
        win.workspace().clear_history(QStringLiteral("Загружена другая библиотека"));
        record_steps(win, 1);
        ChangeHistoryDialog dlg(&win);
        QCOMPARE(dlg.widgets().table->rowCount(), 5);
        // Every cell carries the row's jump value, so the value can be read from whichever column
        // is current. Here the values coincide with the row numbers.
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 5; ++c)
                QCOMPARE(dlg.widgets().table->item(r, c)->data(Qt::UserRole).toInt(), r);
        // The reason given when the history was cleared is repeated in the rows it made
        // unavailable.
        QCOMPARE(dlg.widgets().table->item(1, 1)->text(), QStringLiteral("Недоступно — Загружена другая библиотека"));
        QCOMPARE(dlg.widgets().table->item(1, 4)->foreground().color(), QColor(QStringLiteral("#888888")));
        QCOMPARE(dlg.widgets().table->item(3, 1)->text(), QStringLiteral("Кэш очищен"));
        QCOMPARE(dlg.widgets().table->item(4, 1)->text(), QStringLiteral("Текущее состояние"));
        QCOMPARE(dlg.widgets().table->item(4, 4)->text(), QStringLiteral("2.0 КБ"));
        // No brush means that no colour was set, so an available row keeps the normal text colour
        // and only the unavailable ones turn grey.
        QCOMPARE(dlg.widgets().table->item(4, 4)->foreground().style(), Qt::NoBrush);
        QCOMPARE(dlg.widgets().table->currentRow(), 4);

        // A grey row can be selected but offers no jump; asking anyway explains why.
        dlg.widgets().table->selectRow(1);
        QVERIFY(!dlg.widgets().jump_button->isEnabled());
        // A single box appears, and it is the explanation: the question about jumping is never
        // reached, even though the answer is set to Yes.
        QCOMPARE(answering(QMessageBox::Yes, [&] { dlg.jump_selected(); }),
                 QList<ShownBox>({{QStringLiteral("Состояние недоступно"),
                                   QStringLiteral("Обратимые данные этого шага уже очищены. В журнале осталась "
                                                  "только безопасная текстовая запись.")}}));
        QCOMPARE(win.workspace().undo_manager().undo_stack().size(), 1);
    }

    void step_counts_of_the_question_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("steps");
        // Five steps with three undone leave the history at position 2. Row 5 is then 5 - 2 = 3
        // redos away, row 1 is 2 - 1 = 1 undo away, and row 0 is 2 undos away.
        QTest::newRow("fifth step: three redos") << 5 << 3;
        QTest::newRow("first step: one undo") << 1 << 1;
        QTest::newRow("base row: two undos") << 0 << 2;
    }
    void step_counts_of_the_question() {
        QFETCH(int, row);
        QFETCH(int, steps);
        XMLParamEditor win;
        record_steps(win, 5);
        for (int i = 0; i < 3; ++i)
            QVERIFY(win.workspace().undo());
        ChangeHistoryDialog dlg(&win);
        QCOMPARE(dlg.widgets().table->currentRow(), 2);
        // The row of the current state is selected on opening, and a jump to where the history
        // already stands is not offered.
        QVERIFY(!dlg.widgets().jump_button->isEnabled());
        dlg.widgets().table->selectRow(row);
        QVERIFY(dlg.widgets().jump_button->isEnabled());
        // Answering No lets the test read the step count from the question without moving the
        // history.
        QCOMPARE(answering(QMessageBox::No, [&] { dlg.jump_selected(); }),
                 QList<ShownBox>({{QStringLiteral("Перейти к состоянию?"), question_for(steps)}}));
        QCOMPARE(win.workspace().undo_manager().undo_stack().size(), 2);   // declined: nothing moved
    }

    void confirmed_jump_to_the_start() {
        XMLParamEditor win;
        record_steps(win, 3);
        ChangeHistoryDialog dlg(&win);
        dlg.widgets().table->selectRow(0);
        QCOMPARE(answering(QMessageBox::Yes, [&] { dlg.jump_selected(); }),
                 QList<ShownBox>({{QStringLiteral("Перейти к состоянию?"), question_for(3)}}));
        QCOMPARE(win.workspace().undo_manager().undo_stack().size(), 0);
        QCOMPARE(dlg.widgets().table->currentRow(), 0);
        QCOMPARE(dlg.widgets().table->item(0, 1)->text(), QStringLiteral("Текущее состояние"));
        // Undone steps stay in the table and can be redone. From the start, row 3 is three redos
        // away.
        QCOMPARE(dlg.widgets().table->item(3, 1)->text(), QStringLiteral("Доступно: повторить 3 шаг(а)"));
        QVERIFY(!dlg.widgets().jump_button->isEnabled());
        QVERIFY(!dlg.widgets().undo_button->isEnabled() && dlg.widgets().redo_button->isEnabled());
        QCOMPARE(win.statusBar()->currentMessage(), QStringLiteral("Выполнен переход по истории: 3 шаг(а)"));

        // Forward again to the second step: the target row is selected afterwards.
        dlg.widgets().table->selectRow(2);
        // The undone steps are still available, so the same action also goes forward: from
        // position 0 to 2 in two redos.
        answering(QMessageBox::Yes, [&] { dlg.jump_selected(); });
        QCOMPARE(win.workspace().undo_manager().undo_stack().size(), 2);
        QCOMPARE(dlg.widgets().table->currentRow(), 2);
        QCOMPARE(win.statusBar()->currentMessage(), QStringLiteral("Выполнен переход по истории: 2 шаг(а)"));
    }

    void failed_jumps_data() {
        QTest::addColumn<bool>("throws");
        // A jump to the start undoes the newest step first. Of three steps index 2 is therefore
        // tried first, and index 0 fails only after two others have been undone.
        QTest::addColumn<int>("failing");   // index of the step that fails when it is undone
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("status");
        QTest::newRow("later step refuses, rolled back")
            << false << 0 << "Переход прерван; исходное состояние восстановлено"
            << "Переход прерван; исходное состояние восстановлено";
        // When the very first step fails nothing has moved yet, and the status bar keeps the text
        // it had. In the rows with index 0 steps have already been undone, and the status shows
        // the failure.
        QTest::newRow("first step refuses") << false << 2 << "Переход прерван; исходное состояние восстановлено"
                                            << "прежнее";
        QTest::newRow("later step throws") << true << 0 << "шаг сломан" << "шаг сломан";
        QTest::newRow("first step throws") << true << 2 << "шаг сломан" << "прежнее";
    }
    void failed_jumps() {
        QFETCH(bool, throws);
        QFETCH(int, failing);
        QFETCH(QString, message);
        QFETCH(QString, status);
        XMLParamEditor win;
        const auto steps = record_steps(win, 3);
        (throws ? steps[failing]->throws : steps[failing]->result) = throws ? true : false;
        ChangeHistoryDialog dlg(&win);
        dlg.widgets().table->selectRow(0);
        // A known text is placed in the status bar just before the jump, so a jump that leaves the
        // bar alone can be recognised.
        win.statusBar()->showMessage(QStringLiteral("прежнее"));
        const QList<ShownBox> boxes = answering(QMessageBox::Yes, [&] { dlg.jump_selected(); });
        // The first box is the confirmation, the second reports the failure.
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[1], (ShownBox{QStringLiteral("Переход не выполнен"), message}));
        QCOMPARE(win.statusBar()->currentMessage(), status);
        // The table shows where the history stands now, with that row selected.
        const int position = int(win.workspace().undo_manager().undo_stack().size());
        // The journal holds nothing but steps here, so the number of steps on the undo stack
        // equals the row of the current state.
        QCOMPARE(dlg.widgets().table->currentRow(), position);
        QCOMPARE(dlg.widgets().table->item(position, 1)->text(), QStringLiteral("Текущее состояние"));
        // After a refusal the two steps already undone are redone and the history is back at 3.
        // For a thrown error the final position is not fixed here, only that the table agrees with
        // it.
        if (!throws)
            QCOMPARE(position, 3);
    }

    void undo_and_redo_from_the_dialog() {
        XMLParamEditor win;
        record_steps(win, 2);
        ChangeHistoryDialog dlg(&win);
        dlg.widgets().undo_button->click();
        QCOMPARE(win.workspace().undo_manager().undo_stack().size(), 1);
        // The selection follows the history back to row 1, while row 2 stays listed as one redo
        // away.
        QCOMPARE(dlg.widgets().table->currentRow(), 1);
        QCOMPARE(dlg.widgets().table->item(2, 1)->text(), QStringLiteral("Доступно: повторить 1 шаг(а)"));
        QVERIFY(dlg.widgets().redo_button->isEnabled());
        QCOMPARE(win.statusBar()->currentMessage(), QStringLiteral("Отменено: шаг 2"));
        dlg.widgets().redo_button->click();
        QCOMPARE(dlg.widgets().table->currentRow(), 2);
        QVERIFY(!dlg.widgets().redo_button->isEnabled());
    }

    void opened_from_the_edit_menu() {
        XMLParamEditor win;
        record_steps(win, 1);
        QVERIFY(win.menu_actions().show_history_action->isEnabled());
        // Starts at a value no table can have, so the test fails if the menu action opens no
        // history dialog.
        int rows = -1;
        QString title;
        // The action opens the dialog modally and does not return until it is closed, so the
        // checks have to be made from the callback while it is open.
        drive_modals([&] { win.menu_actions().show_history_action->trigger(); },
                     [&](QWidget* modal) {
                         auto* dlg = qobject_cast<ChangeHistoryDialog*>(modal);
                         // Other modal windows are left alone; closing the history dialog with its
                         // own button is what lets the trigger return.
                         if (!dlg)
                             return;
                         title = dlg->windowTitle();
                         rows = dlg->widgets().table->rowCount();
                         dlg->widgets().close_button->click();
                     });
        QCOMPARE(title, QStringLiteral("История изменений"));
        // The base row plus the one recorded step.
        QCOMPARE(rows, 2);
    }

    void five_thousand_rows() {
        XMLParamEditor win;
        // The journal filled directly: no view of the editor records events of its own.
        auto& journal = const_cast<UndoManager&>(win.workspace().undo_manager());
        for (int i = 0; i < 5000; ++i)
            journal.record_event(QStringLiteral("событие %1").arg(i));
        ChangeHistoryDialog dlg(&win);
        // The dialog is shown first so that the measured time includes laying out a visible table
        // and not just filling it.
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QElapsedTimer timer;
        timer.start();
        // The table was already filled when the dialog was built. Still having 5001 rows
        // afterwards, 5000 events and the base row, shows that a refresh replaces the rows and
        // does not append to them.
        dlg.refresh_table();
        QCoreApplication::processEvents();   // the header sizes its columns to the new contents
        // The time is only printed and no limit is enforced, so a slow machine does not fail the
        // test.
        qInfo("journal table with 5001 rows filled and laid out in %lld ms", timer.elapsed());
        QCOMPARE(dlg.widgets().table->rowCount(), 5001);
    }
};

QTEST_MAIN(ChangeHistoryDialogTest)
#include "test_change_history_dialog.moc"

