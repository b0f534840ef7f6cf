// The advanced filter from the window's "Поиск" menu: the refusals, Cancel, applying a result in
// document order under the progress dialog, its cancel, and clearing the filter.
#include "app/roles.h"
#include "dialogs/advanced_filter/advanced_filter_condition_row.h"
#include "dialogs/advanced_filter/advanced_filter_dialog.h"
#include "main_window/main_elements_tree_widget.h"
#include "main_window/element_tree_panel.h"
#include "main_window/filtered_elements_panel.h"
#include "main_window/xml_param_editor.h"
#include "support/filter_library.h"
#include "support/item_builder.h"
#include "support/isolated_user_dirs.h"
#include "support/widgets/message_box_answers.h"
#include "support/widgets/modal_driver.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QtTest>

using namespace kolmo;
using namespace kolmo::test;

namespace {

// How the test answers the filter dialog.
struct DialogAnswer {
    // Left empty, the dialog's row is not touched at all, so op and value are ignored too.
    QString param;         // picked with an empty tag; none: no condition
    QString op = QStringLiteral("равно");
    QString value;
    bool accept = true;
};

// Presses "Отмена" as soon as the progress dialog shows: an optimised build may finish the filter
// before the modal driver's next look.
class CancelProgressOnShow : public QObject {
public:
    // Installed on the application, so it sees the events of every object and picks out progress
    // dialogs by type. The cancel is queued: it runs from the event loop after the show event has
    // been delivered, not in the middle of it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* progress = qobject_cast<QProgressDialog*>(watched))
                QMetaObject::invokeMethod(progress, &QProgressDialog::cancel, Qt::QueuedConnection);
        // The event is only observed; returning true would swallow it and the dialog would never
        // handle its own show.
        return false;
    }
};

} // namespace

// The library file is written once and shared; the window, the dialog count and the cancel flag
// are renewed for each test and each data row.
class TestAdvancedFilterApply : public QObject {
    Q_OBJECT

    IsolatedUserDirs dirs;
    QTemporaryDir tmp;
    std::unique_ptr<XMLParamEditor> win;
    // Tells a refusal given before the filter dialog (0) from one given after it was accepted (1).
    int dialogs_opened = 0;
    bool cancel_progress = false;

    void load(const QString& path) {
        answer_boxes([&] { win->_load_xml_path(path); });
        QCOMPARE(win->workspace().bodies().size(), 1);
    }

    // Runs the menu command, answering the dialog as told; returns the boxes it showed.
    QList<ShownBox> run_filter(const DialogAnswer& answer) {
        // Boxes are kept in the order they appear, so a comparison with the returned list also
        // catches an extra or missing one.
        QList<ShownBox> boxes;
        // The command blocks in nested modal loops, so the answers come from this callback, which
        // tells the dialogs apart by type.
        drive_modals([&] { win->show_advanced_filter(); }, [&](QWidget* modal) {
            if (auto* dlg = qobject_cast<AdvancedFilterDialog*>(modal)) {
                ++dialogs_opened;
                AdvancedFilterConditionRow* w = dlg->conditions.first();
                if (!answer.param.isEmpty()) {
                    // The pair is the full parameter name and its tag; the empty second part picks
                    // the entry without a tag.
                    w->select_param_pair(QStringList{answer.param, QString()});
                    w->operator_combo->setCurrentText(answer.op);
                    w->value_combo->setEditText(answer.value);
                }
                answer.accept ? dlg->accept() : dlg->reject();
            } else if (auto* progress = qobject_cast<QProgressDialog*>(modal)) {
                QCOMPARE(progress->windowTitle(), QStringLiteral("В процессе"));
                if (cancel_progress)
                    progress->cancel();
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                // Title and text are read before done() ends the box.
                boxes.append({box->windowTitle(), box->text()});
                box->done(QMessageBox::Ok);
            }
        });
        return boxes;
    }

    // Sets the filter straight on the workspace, with no dialog or box. It holds s2, the black
    // element, which no later search for white or blue can return, so a leftover and a new result
    // cannot be confused.
    void give_previous_filter() {
        win->workspace().set_filter({{win->workspace().guid_to_element().value("s2")},
                                     QList<FilterCondition>{{"Прочее|Цвет", "equals", "чёрный", "", "any"}}});
    }
    // Checks the elements and the conditions, as a run that stops half way could have replaced
    // just one of them.
    void expect_previous_filter() {
        QCOMPARE(guids_of(win->workspace().filtered_elements()), QStringList{"s2"});
        QVERIFY(win->workspace().last_filter_conditions());
        QCOMPARE(win->workspace().last_filter_conditions()->first().value, QStringLiteral("чёрный"));
    }

private slots:
    void initTestCase() {
        dirs.apply_to_current_process();
        QVERIFY(write_filter_library(tmp.filePath("lib.xml")));
    }
    // QtTest calls this before each data row as well, so the rows of one test do not see each
    // other's filter.
    void init() {
        win = std::make_unique<XMLParamEditor>();
        dialogs_opened = 0;
        cancel_progress = false;
    }
    void cleanup() { win.reset(); }

    void menu_entries_are_wired() {
        QAction* open = nullptr;
        QAction* clear = nullptr;
        for (QAction* menu : win->menuBar()->actions())
            if (menu->text() == QStringLiteral("Поиск"))
                for (QAction* a : menu->menu()->actions()) {
                    if (a->text() == QStringLiteral("Расширенный фильтр..."))
                        open = a;
                    if (a->text() == QStringLiteral("Очистить фильтр"))
                        clear = a;
                }
        // Both pointers stay null if a menu text differs, so this check has to precede their use.
        QVERIFY(open && clear);
        QVERIFY(open->isEnabled() && clear->isEnabled());
        QCOMPARE(open->shortcut(), QKeySequence(QStringLiteral("Ctrl+F")));
        QCOMPARE(clear->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+F")));
        // Without a library the entry only warns.
        const QList<ShownBox> boxes = boxes_shown_by([&] { open->trigger(); });
        QCOMPARE(boxes, (QList<ShownBox>{{"Внимание", "Сначала загрузите данные"}}));
    }

    void a_library_without_parameters_opens_no_dialog() {
        const QString path = tmp.filePath("bare.xml");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<?xml version='1.0' encoding='utf-8'?>\r\n<Stg>\r\n  <Body>\r\n    <Items aType=\"0\">\r\n"
                "      <Item Guid=\"x1\" />\r\n    </Items>\r\n  </Body>\r\n</Stg>\r\n");
        // Closing flushes the buffered text; the load below opens the file by its path.
        f.close();
        load(path);
        // A default answer would accept the dialog, but the warning must come first and leave the
        // count at 0.
        const QList<ShownBox> boxes = run_filter({});
        QCOMPARE(boxes, (QList<ShownBox>{{"Внимание", "Не найдено параметров для фильтрации"}}));
        QCOMPARE(dialogs_opened, 0);
    }

    void cancel_and_empty_results_change_nothing_data() {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QList<ShownBox>>("boxes");
        QTest::newRow("cancel") << false << QList<ShownBox>{};
        QTest::newRow("no condition") << true << QList<ShownBox>{{"Внимание", "Не задано ни одного условия"}};
    }
    void cancel_and_empty_results_change_nothing() {
        QFETCH(bool, accept);
        QFETCH(QList<ShownBox>, boxes);
        load(tmp.filePath("lib.xml"));
        give_previous_filter();
        DialogAnswer answer;
        answer.accept = accept;
        QCOMPARE(run_filter(answer), boxes);
        // The dialog opens in both rows: the missing condition is noticed only after it is
        // accepted.
        QCOMPARE(dialogs_opened, 1);
        expect_previous_filter();
    }

    void applies_in_document_order_and_becomes_the_active_filter() {
        load(tmp.filePath("lib.xml"));
        give_previous_filter();
        const QList<ShownBox> boxes = run_filter({"Прочее|Цвет", "равно", "белый"});
        QCOMPARE(boxes, (QList<ShownBox>{{"Результат фильтрации", "Найдено элементов: 3"}}));
        // The order of the window's element list, whatever the hashing of GUIDs.
        QStringList in_order;
        // Of the library's four elements only s2 is black, so skipping it leaves the three white
        // ones in list order.
        for (const auto& e : win->workspace().all_items())
            if (e->get(u"Guid") != QStringLiteral("s2"))
                in_order << e->get(u"Guid");
        QCOMPARE(guids_of(win->workspace().filtered_elements()), in_order);
        QVERIFY(win->workspace().last_filter_conditions());
        // The operator is stored by its internal name and the value as typed, in lower case,
        // though the library spells it "Белый". The mode is "base" because the pair was picked
        // from the list with tag variants merged.
        QCOMPARE(*win->workspace().last_filter_conditions(),
                 (QList<FilterCondition>{{"Прочее|Цвет", "equals", "белый", "", "base"}}));
        QCOMPARE(win->filtered_group().filtered_tree->topLevelItemCount(), 3);
        // Index 2 is the third and last row; column 1 shows the GUID.
        QCOMPARE(win->filtered_group().filtered_tree->topLevelItem(2)->text(1), in_order.last());

        // No match: an empty list, still the active filter.
        QCOMPARE(run_filter({"Прочее|Цвет", "равно", "синий"}),
                 (QList<ShownBox>{{"Результат фильтрации", "Найдено элементов: 0"}}));
        // Unlike a run without conditions, a search that finds nothing replaces the three elements
        // found before.
        QVERIFY(win->workspace().filtered_elements().isEmpty());
        QCOMPARE(win->workspace().last_filter_conditions()->first().value, QStringLiteral("синий"));
    }

    void a_cancelled_progress_keeps_the_previous_filter() {
        load(tmp.filePath("lib.xml"));
        give_previous_filter();
        cancel_progress = true;
        CancelProgressOnShow canceller;
        // Installed after the load, so only the filter run is affected.
        qApp->installEventFilter(&canceller);
        // A cancelled run ends silently, without even the box that gives the count.
        QCOMPARE(run_filter({"Прочее|Цвет", "равно", "белый"}), QList<ShownBox>{});
        qApp->removeEventFilter(&canceller);
        expect_previous_filter();
    }

    void clear_drops_the_filter_and_every_highlight() {
        load(tmp.filePath("lib.xml"));
        give_previous_filter();
        int marked = 0;
        // The stack walks the tree without recursion: each row taken adds its children until none
        // are left.
        QList<QTreeWidgetItem*> stack{win->tree_panel().tree_elems()->topLevelItem(0)};
        while (!stack.isEmpty()) {
            QTreeWidgetItem* row = stack.takeLast();
            row->setData(0, HIGHLIGHT_COLOR_ROLE, QColor(Qt::yellow));
            row->setData(1, HIGHLIGHT_COLOR_ROLE, QColor(Qt::yellow));
            ++marked;
            for (int i = 0; i < row->childCount(); ++i)
                stack.append(row->child(i));
        }
        // Without this count a nearly empty tree would let the checks after clearing pass with
        // nothing tested.
        QVERIFY(marked >= 6);   // library, folder and elements at two depths
        QCOMPARE(boxes_shown_by([&] { win->clear_filter(); }), QList<ShownBox>{});
        QVERIFY(win->workspace().filtered_elements().isEmpty());
        QVERIFY(!win->workspace().last_filter_conditions());
        QCOMPARE(win->filtered_group().filtered_tree->topLevelItemCount(), 0);
        // The walk starts again from the tree itself, so no row pointer is kept across the
        // clearing.
        stack = {win->tree_panel().tree_elems()->topLevelItem(0)};
        while (!stack.isEmpty()) {
            QTreeWidgetItem* row = stack.takeLast();
            // An invalid variant means the role holds no data at all, which is stricter than
            // holding some neutral colour.
            QVERIFY(!row->data(0, HIGHLIGHT_COLOR_ROLE).isValid());
            QVERIFY(!row->data(1, HIGHLIGHT_COLOR_ROLE).isValid());
            for (int i = 0; i < row->childCount(); ++i)
                stack.append(row->child(i));
        }
    }
};

// Supplies the QApplication that the widgets and the qApp event filter need.
QTEST_MAIN(TestAdvancedFilterApply)
#include "test_advanced_filter_apply.moc"
