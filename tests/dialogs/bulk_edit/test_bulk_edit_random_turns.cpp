// The bulk-edit dialog driven through a few hundred random turns of its event loop: cell edits
// ended in each way, «Новое значение», undo, redo, deletions and their undo, an XLSX import, one to
// a turn or several in one. After each turn the tables are what the document holds, every row names
// a node of the document, and a value typed and committed alone in its turn is the library's. The
// same seeds run every time, each a row named by its seed, so that any failure (a warning made fatal
// too) names it; KOLMO_TEST_SEED=<n> runs seed n alone, KOLMO_TEST_SEED=random a new one.
#include "dialogs/bulk_edit/bulk_edit_dialog.h"
#include "dialogs/open_editor.h"
#include "main_window/xml_param_editor.h"
#include "planning/entries_filter_proxy_model.h"
#include "support/flat_library.h"
#include "support/isolated_user_dirs.h"
#include "support/widgets/bulk_edit_rows.h"
#include "support/widgets/flat_library_window.h"
#include "support/widgets/message_box_answers.h"
#include "tables/param_import.h"
#include "workspace/entries_in_document.h"
#include "workspace/param_entries_table_model.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <iterator>
#include <optional>

using namespace kolmo;
using namespace kolmo::test;

namespace {

constexpr int TURNS = 300;

QList<FlatItem> six_elements() {
    QList<FlatItem> items;
    for (int i = 1; i <= 6; ++i)
        items.append({QStringLiteral("e%1").arg(i), QStringLiteral("Э%1").arg(i), {{"G|v", "1", ""}, {"G|u", "0", ""}}});
    return items;
}

xml::ElementPtr property_of(const xml::ElementPtr& element, const QString& name) {
    if (const xml::ElementPtr props = element->find(u"Properties"))
        for (const xml::ElementPtr& prop : props->children())
            if (prop->get(u"Name") == name)
                return prop;
    return nullptr;
}

// All but the last are the seeds, of the first thousand, whose walks once had a waiting refresh end
// an editor whose Enter had queued its commit.
constexpr quint32 FIXED_SEEDS[] = {32, 89, 424, 632, 902, 1};

// The seeds asked for through KOLMO_TEST_SEED, or the fixed ones; nothing for a value that is
// neither a seed nor "random".
std::optional<QList<quint32>> seeds_of_run() {
    const QString asked = qEnvironmentVariable("KOLMO_TEST_SEED");
    if (asked.isEmpty())
        return QList<quint32>(std::begin(FIXED_SEEDS), std::end(FIXED_SEEDS));
    if (asked == u"random")
        return QList<quint32>{QRandomGenerator::global()->generate()};
    bool ok = false;
    const quint32 given = asked.toUInt(&ok);
    return ok ? std::optional(QList<quint32>{given}) : std::nullopt;
}

} // namespace

class BulkEditRandomTurnsTest : public QObject {
    Q_OBJECT

    IsolatedUserDirs dirs;
    QTemporaryDir tmp;
    std::unique_ptr<XMLParamEditor> win;

    LibraryWorkspace& ws() { return win->workspace(); }

private slots:
    void initTestCase() {
        dirs.apply_to_current_process();
        QVERIFY2(seeds_of_run(), "KOLMO_TEST_SEED is neither a seed nor \"random\"");
    }
    void cleanup() { win.reset(); }

    void random_turns_keep_the_tables_with_the_document_data() {
        QTest::addColumn<quint32>("seed");
        for (const quint32 seed : seeds_of_run().value_or(QList<quint32>{}))
            QTest::newRow(("seed " + QByteArray::number(seed)).constData()) << seed;
    }
    void random_turns_keep_the_tables_with_the_document() {
        QFETCH(quint32, seed);
        // A crash leaves no row's verdict: this line names the seed before it.
        qInfo("walking seed %u", seed);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("editor that does not belong to this view")));
        QRandomGenerator random(seed);
        win = flat_library_window(tmp.filePath(QStringLiteral("random.xml")), six_elements());
        QVERIFY(win);
        win->show();
        win->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(win.get()));

        BulkEditDialog dlg(*win, ws().filtered_elements());
        QTableView* table = dlg.widgets().table;
        const auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : static_cast<QWidget*>(table), k, m);
        };
        const auto some_element = [&]() -> xml::ElementPtr {
            const QList<xml::ElementPtr>& shown = ws().filtered_elements();
            return shown.isEmpty() ? nullptr : shown.at(random.bounded(int(shown.size())));
        };

        // The only typed value a turn is sure to keep: an edit committed with nothing else in the turn.
        struct Typed {
            xml::ElementPtr property;
            QString value;
        };
        std::optional<Typed> alone;
        bool enter_in_turn = false;
        const auto cell_edit = [&](bool only_action) {
            const QAbstractItemModel* view = table->model();
            if (!view || view->rowCount() == 0)
                return;
            const QModelIndex at = view->index(random.bounded(view->rowCount()), 2);
            table->setCurrentIndex(at);
            table->edit(at);
            auto* editor = qobject_cast<QLineEdit*>(table->indexWidget(at));
            if (!editor)
                return;
            const int source_row = dlg.state().proxy->mapToSource(at).row();
            const BulkEntry entry = dlg.state().model->entries().at(source_row);
            const QString value = QString::number(random.bounded(100));
            editor->setFocus();
            editor->selectAll();
            editor->insert(value);
            switch (random.bounded(4)) {
            case 0:
                QTest::keyClick(editor, Qt::Key_Return);
                enter_in_turn = true;
                break;
            case 1:
                QTest::keyClick(editor, Qt::Key_Tab);
                break;
            case 2: {
                // Offscreen the window may not be the active one, where the focus moves without a
                // focus-out: the editor is told as it would be.
                const QPointer<QLineEdit> held = editor;
                dlg.widgets().filter_le->setFocus();
                if (held && table->indexWidget(at) == held) {
                    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
                    QCoreApplication::sendEvent(held, &out);
                }
                break;
            }
            default:
                QTest::keyClick(editor, Qt::Key_Escape);
                return;
            }
            if (only_action && entries_in_document(ws(), {entry}))
                alone = Typed{entry.property, value};
        };
        const auto mass_value = [&] {
            dlg.widgets().mass_value_le->setEditText(QString::number(random.bounded(100)));
            answer_boxes([&] { dlg.apply_mass(2, random.bounded(2) ? QStringLiteral("all") : QStringLiteral("visible")); });
        };
        const auto deletion = [&] {
            const xml::ElementPtr e = some_element();
            if (e && ws().filtered_elements().size() > 2)
                ws().delete_elements({{e, ws().bodies().first(), ws().bodies().first(), QStringLiteral("item"), e->get(u"Caption")}});
        };
        const auto xlsx_import = [&] {
            const xml::ElementPtr e = some_element();
            const xml::ElementPtr prop = e ? property_of(e, QStringLiteral("G|v")) : nullptr;
            if (!prop)
                return;
            tables::ImportOp op;
            op.op = tables::ImportOp::Kind::Update;
            op.elem = e;
            op.prop = prop;
            op.old_value = prop->get(u"Value");
            op.new_value = QString::number(random.bounded(100));
            tables::ImportPlan plan;
            plan.ops = {op};
            ws().apply_parameter_import(plan, nullptr);
        };
        const auto one_action = [&](bool only_action) {
            // After an Enter in the turn only changes from outside follow: another cell, or the mass
            // change, taken up before the queued commit runs makes the view close that editor itself.
            switch (enter_in_turn ? 3 + random.bounded(4) : random.bounded(7)) {
            case 0:
            case 1:
                cell_edit(only_action);
                break;
            case 2:
                mass_value();
                break;
            case 3:
                key(Qt::Key_Z, Qt::ControlModifier);
                break;
            case 4:
                key(Qt::Key_Y, Qt::ControlModifier);
                break;
            case 5:
                deletion();
                break;
            default:
                xlsx_import();
                break;
            }
        };

        int turn = 0;
        QString failure;
        std::function<void(int)> settle;
        const auto check = [&] {
            const QStringList shown = bulk_edit_view(dlg);
            const QStringList expected = bulk_edit_document_view(dlg, ws().filtered_elements());
            if (shown != expected)
                failure = QStringLiteral("turn %1: the tables show %2, the document holds %3")
                              .arg(turn)
                              .arg(shown.join(u' '), expected.join(u' '));
            else if (!entries_in_document(ws(), dlg.state().model->entries()))
                failure = QStringLiteral("turn %1: a row names a node outside the document").arg(turn);
            else if (alone && alone->property->get(u"Value") != alone->value)
                failure = QStringLiteral("turn %1: %2 typed, %3 kept").arg(turn).arg(alone->value, alone->property->get(u"Value"));
        };
        std::function<void()> next_turn = [&] {
            if (turn == TURNS || !failure.isEmpty()) {
                dlg.accept();
                return;
            }
            ++turn;
            alone.reset();
            enter_in_turn = false;
            // The keys go where the user types them: into the dialog, active.
            if (QApplication::activeWindow() != &dlg) {
                dlg.activateWindow();
                if (!QTest::qWaitForWindowActive(&dlg))
                    failure = QStringLiteral("turn %1: the dialog is not active").arg(turn);
            }
            if (!overview_row(dlg, QStringLiteral("G|v"))->isSelected())
                select_overview_rows(dlg, {"G|v"});
            const int actions = random.bounded(3) == 0 ? 2 + random.bounded(2) : 1;
            for (int i = 0; i < actions; ++i)
                one_action(actions == 1);
            settle(6);
        };
        settle = [&](int left) {
            if (left > 0) {
                QTimer::singleShot(0, &dlg, [&settle, left] { settle(left - 1); });
                return;
            }
            check();
            QTimer::singleShot(0, &dlg, next_turn);
        };
        answer_boxes([&] {
            QTimer::singleShot(0, &dlg, next_turn);
            dlg.exec();
        });

        QVERIFY2(failure.isEmpty(), failure.toUtf8().constData());
        QVERIFY2(turn == TURNS, ("the dialog closed at turn " + QByteArray::number(turn)).constData());
    }
};

QTEST_MAIN(BulkEditRandomTurnsTest)
#include "test_bulk_edit_random_turns.moc"
