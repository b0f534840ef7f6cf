// The tree's deletion and the closing of a library run on rows taken before their question: a
// change queued while the question is open, or into the event passes of their run, meets them.
// One that reaches its entry while the question is open lands, and the verb then skips what left
// (nothing written, nothing recorded for it); one that reaches its entry while the verb runs is
// refused; one handed on through the window's own commands waits for the verb to return.
#include "app/constants.h"
#include "main_window/element_tree_panel.h"
#include "main_window/main_elements_tree_widget.h"
#include "main_window/xml_param_editor.h"
#include "support/index_comparison.h"
#include "support/isolated_user_dirs.h"
#include "support/item_builder.h"
#include "support/widgets/into_event_pass.h"
#include "support/widgets/modal_driver.h"
#include "support/workspace_fixture.h"
#include "dialogs/tree_rows.h"
#include "undo/delete_elements_command.h"
#include "workspace/library_workspace.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include <optional>

using namespace kolmo;
using namespace kolmo::test;
using kolmo::xml::ElementPtr;

namespace {

const QString LIB = QStringLiteral(R"(<Stg><Body Caption="Lib"><Items aType="0">
  <Item Guid="f1" Caption="Арматура"><Items aType="0">
    <Item Guid="e1" Caption="Кран" Content="kran.3ds"/>
    <Item Guid="e2" Caption="Труба" Content="truba.3ds"/>
  </Items></Item>
</Items></Body></Stg>)");
const QString OTHER = QStringLiteral(R"(<Stg><Body Caption="Other"><Items aType="0">
  <Item Guid="g1" Caption="Склад"><Items aType="0"><Item Guid="o1" Caption="Насос" Content="nasos.3ds"/></Items></Item>
</Items></Body></Stg>)");

// The deletion takes e1 and e2; the closing takes Lib.
enum class Verb { Deletion, Closing };
enum class Where { Question, Run };
// What comes: an element deleted or Lib closed through the workspace's entries, or the window's
// own closing or deletion handed on.
enum class Change { ElementDeleted, LibClosed, ClosingHandedOn, DeletionHandedOn };

struct Window {
    XMLParamEditor w;
    ElementPtr lib = body_of(LIB);
    ElementPtr other = body_of(OTHER);
    // Every guid of the fixture, to tell which still stand.
    QHash<QString, ElementPtr> nodes;

    Window() {
        adopt_named_libraries(w.workspace(), {{lib, QStringLiteral("lib.xml")}, {other, QStringLiteral("other.xml")}});
        nodes = ws().guid_to_element();
    }
    LibraryWorkspace& ws() { return w.workspace(); }
    QTreeWidgetItem* row(const QString& guid) { return w.tree_panel().guid_to_itemwidget().value(guid); }
    QTreeWidgetItem* library_row(const ElementPtr& body) {
        QTreeWidget* tree = w.tree_panel().tree_elems();
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree_row_element(tree->topLevelItem(i)) == body)
                return tree->topLevelItem(i);
        return nullptr;
    }
    QStringList standing() {
        QStringList out;
        for (const QString guid : {"e1", "e2", "o1"})
            if (ws().stands(nodes.value(guid)))
                out << guid;
        return out;
    }
    QStringList steps() {
        QStringList out;
        for (const CommandPtr& command : ws().undo_manager().undo_stack())
            out << command->get_description();
        return out;
    }
};

} // namespace

class DeletionAndClosingMeetChangesTest : public QObject {
    Q_OBJECT
    IsolatedUserDirs dirs;

private slots:
    void initTestCase() { dirs.apply_to_current_process(); }

    void change_meets_the_verb_data() {
        QTest::addColumn<Verb>("verb");
        QTest::addColumn<Where>("where");
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("taken");            // a change through an entry: whether it landed
        QTest::addColumn<QStringList>("titles");    // every box in the order shown, each «Да» as answered
        QTest::addColumn<QStringList>("standing");  // of e1, e2, o1
        QTest::addColumn<int>("libraries");
        QTest::addColumn<QStringList>("steps");     // the history's undo stack
        const QStringList ask_delete{"Удалить элементы", "Да"};
        const QStringList ask_close{"Отключить библиотеку", "Да"};
        const QStringList closed{"Библиотека отключена"};
        const QStringList ask_one{"Удалить элемент", "Да"};
        const QString both = QStringLiteral("Удаление 2 элементов");
        const QString nasos = QStringLiteral("Удаление: Насос");
        for (const Where where : {Where::Question, Where::Run}) {
            const bool asking = where == Where::Question;
            const char* at = asking ? "в вопросе" : "в работе";
            // The deletion of e1 and e2. In its question the entries take the change, and the
            // deletion then records only what still stands.
            QTest::addRow("удаление × элемент удалён, %s", at)
                << Verb::Deletion << where << Change::ElementDeleted << asking << ask_delete
                << QStringList{"o1"} << 2
                << (asking ? QStringList{"Удаление: Кран", "Удаление: Труба"} : QStringList{both});
            QTest::addRow("удаление × библиотека закрыта, %s", at)
                << Verb::Deletion << where << Change::LibClosed << asking << ask_delete
                << QStringList{"o1"} << (asking ? 1 : 2)
                << (asking ? QStringList{} : QStringList{both});
            QTest::addRow("удаление × закрытие из окна, %s", at)
                << Verb::Deletion << where << Change::ClosingHandedOn << false
                << ask_delete + ask_close + closed << QStringList{"o1"} << 1 << QStringList{};
            QTest::addRow("удаление × удаление из окна, %s", at)
                << Verb::Deletion << where << Change::DeletionHandedOn << false << ask_delete + ask_one
                << QStringList{} << 2 << QStringList{both, nasos};
            // The closing of Lib. Once it is closed, the history starts afresh.
            QTest::addRow("закрытие × элемент удалён, %s", at)
                << Verb::Closing << where << Change::ElementDeleted << asking << ask_close + closed
                << (asking ? QStringList{} : QStringList{"o1"}) << 1 << QStringList{};
            // Closed already when the user says «Да»: nothing is closed, nothing told.
            QTest::addRow("закрытие × библиотека закрыта, %s", at)
                << Verb::Closing << where << Change::LibClosed << asking
                << (asking ? ask_close : ask_close + closed) << QStringList{"o1"} << 1
                << QStringList{};
            QTest::addRow("закрытие × закрытие из окна, %s", at)
                << Verb::Closing << where << Change::ClosingHandedOn << false
                << ask_close + closed + ask_close + closed << QStringList{} << 0 << QStringList{};
            QTest::addRow("закрытие × удаление из окна, %s", at)
                << Verb::Closing << where << Change::DeletionHandedOn << false
                << ask_close + closed + ask_one << QStringList{} << 1 << QStringList{nasos};
        }
    }

    void change_meets_the_verb() {
        QFETCH(Verb, verb);
        QFETCH(Where, where);
        QFETCH(Change, change);
        QFETCH(bool, taken);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, standing);
        QFETCH(int, libraries);
        QFETCH(QStringList, steps);

        Window t;
        const bool deletion = verb == Verb::Deletion;
        // The element the entry deletes, and the library the window's closing takes: what the
        // verb takes for the deletion, what it leaves for the closing.
        const ElementPtr element = t.nodes.value(deletion ? "e1" : "o1");
        const ElementPtr closing = deletion ? t.lib : t.other;

        std::optional<bool> landed;
        bool held_when_made = false;
        const auto make = [&] {
            held_when_made = t.ws().document_held();
            switch (change) {
            case Change::ElementDeleted: {
                const ElementPtr parent = t.ws()._xml_parent_by_id().value(element->id());
                landed = t.ws().delete_elements(
                    {{element, parent, deletion ? t.lib : t.other, ROW_KIND_ITEM, element->get(u"Caption")}});
                break;
            }
            case Change::LibClosed: landed = t.ws().disconnect_library(t.lib); break;
            // The rows as they stand then: a run may have rebuilt them.
            case Change::ClosingHandedOn: t.w._disconnect_library(t.library_row(closing)); break;
            case Change::DeletionHandedOn: t.w.tree_panel()._delete_tree_items({t.row("o1")}); break;
            }
        };
        // Into the verb's run: the first event pass while it holds the document.
        std::optional<IntoEventPass> into_run;
        if (where == Where::Run)
            into_run.emplace([&] { return t.ws().document_held(); }, make);

        const QString verb_question = deletion ? QStringLiteral("Удалить элементы") : QStringLiteral("Отключить библиотеку");
        QStringList shown;
        bool queued = false;
        drive_modals(
            [&] {
                if (deletion)
                    t.w.tree_panel()._delete_tree_items({t.row("e1"), t.row("e2")});
                else
                    t.w._disconnect_library(t.library_row(t.lib));
                // What waited runs one change a turn.
                for (int turn = 0; turn < 4; ++turn)
                    QCoreApplication::processEvents();
            },
            [&](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                if (!box)
                    return;   // the deletion's progress
                shown << box->windowTitle();
                const bool question = box->button(QMessageBox::Yes);
                if (question && where == Where::Question && !queued && box->windowTitle() == verb_question) {
                    // Queued just before «Да», so that it arrives while the question is open.
                    queued = true;
                    QMetaObject::invokeMethod(qApp, make, Qt::QueuedConnection);
                    QMetaObject::invokeMethod(
                        qApp, [&shown, box = QPointer<QMessageBox>(box)] {
                            if (!box)
                                return;
                            shown << QStringLiteral("Да");
                            box->button(QMessageBox::Yes)->click();
                        },
                        Qt::QueuedConnection);
                    return;
                }
                if (question)
                    shown << QStringLiteral("Да");
                (question ? box->button(QMessageBox::Yes) : box->buttons().value(0))->click();
            });

        QVERIFY(where == Where::Question ? queued : into_run->fired());
        QCOMPARE(held_when_made, where == Where::Run);
        if (change == Change::ElementDeleted || change == Change::LibClosed)
            QCOMPARE(landed, std::optional<bool>(taken));
        QCOMPARE(shown, titles);
        QCOMPARE(t.standing(), standing);
        QCOMPARE(t.ws().sources().size(), libraries);
        QCOMPARE(t.steps(), steps);
        QCOMPARE(filed_elements_difference_from_a_build(t.ws()), QString());
        // What the verb recorded gives back only what it took.
        if (deletion && !steps.isEmpty() && steps.last() != u"Удаление: Насос") {
            QVERIFY(t.ws().undo());
            QCOMPARE(t.ws().stands(t.nodes.value("e1")), change != Change::ElementDeleted || where == Where::Run);
            QVERIFY(t.ws().stands(t.nodes.value("e2")));
            QCOMPARE(filed_elements_difference_from_a_build(t.ws()), QString());
        }
    }
};

QTEST_MAIN(DeletionAndClosingMeetChangesTest)
#include "test_deletion_and_closing_meet_changes.moc"
