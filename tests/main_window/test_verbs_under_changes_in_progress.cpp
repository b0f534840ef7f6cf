// The window's verbs met by the window's own structural commands queued into their progress: the
// folder pasted into deleted, the library closed while the import or the layout runs. The command
// waits for the verb's end, so the verb writes into the document as its door found it and the
// command then takes what the verb wrote with it; the properties paste counts what it wrote.
#include "app/constants.h"
#include "dialogs/organize_by_param_dialog.h"
#include "main_window/element_tree_panel.h"
#include "main_window/main_elements_tree_widget.h"
#include "main_window/properties_panel.h"
#include "main_window/xml_param_editor.h"
#include "params/props_copy_buffer.h"
#include "support/index_comparison.h"
#include "support/isolated_user_dirs.h"
#include "support/item_builder.h"
#include "support/widgets/modal_driver.h"
#include "support/workspace_fixture.h"
#include "tables/xlsx_writer.h"
#include "undo/properties_xml_codec.h"
#include "workspace/library_workspace.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

using namespace kolmo;
using namespace kolmo::test;
using kolmo::xml::ElementPtr;

namespace {

// f1 holds two elements whose H values differ, 1 and 2, so a layout by H needs two folders. f2
// starts empty but has its own Items node, so whatever the tests later count under it was put
// there by a verb.
const QString LIB = QStringLiteral(R"(<Stg><Body Caption="Lib"><Items aType="0">
  <Item Guid="f1" Caption="Арматура"><Items aType="0">
    <Item Guid="e1" Caption="Кран" Content="kran.3ds"><Properties aType="0"><Property Name="Г|Высота" Value="1" Tag="H"/></Properties></Item>
    <Item Guid="e2" Caption="Труба" Content="truba.3ds"><Properties aType="0"><Property Name="Г|Высота" Value="2" Tag="H"/></Properties></Item>
  </Items></Item>
  <Item Guid="f2" Caption="Трубы"><Items aType="0"/></Item>
</Items></Body></Stg>)");

// Runs `change` in the first event pass in which a progress dialog whose label begins with
// `label` exists: a relay posted again at every pass until then. Stops with the object.
class IntoProgress {
public:
    // The queued lambda can outlive this object, so label, callback and flags live in a shared
    // state that the lambda co-owns.
    IntoProgress(QString label, std::function<void()> change)
        : state_(std::make_shared<State>(State{std::move(label), std::move(change)})) {
        relay(state_);
    }
    // A relay may still sit in the event queue here. It finds the flag and returns without calling
    // `change`, whose captures are the test's locals.
    ~IntoProgress() { state_->stopped = true; }
    bool fired() const { return state_->fired; }

private:
    struct State {
        QString label;
        std::function<void()> change;
        bool fired = false;
        bool stopped = false;
    };
    // Posts one check to the application object. While no matching dialog exists, the check posts
    // its successor, so one relay is pending at a time.
    static void relay(const std::shared_ptr<State>& state) {
        QMetaObject::invokeMethod(
            qApp,
            [state] {
                if (state->stopped || state->fired)
                    return;
                for (QWidget* w : QApplication::allWidgets())
                    if (auto* p = qobject_cast<QProgressDialog*>(w); p && p->labelText().startsWith(state->label)) {
                        // This branch returns without posting another relay, so `change` runs at
                        // most once. The flag is set first and therefore already holds while
                        // `change` is still running.
                        state->fired = true;
                        state->change();
                        return;
                    }
                relay(state);
            },
            Qt::QueuedConnection);
    }
    std::shared_ptr<State> state_;
};

// Selects the verb in a data row: Paste meets the deletion of its target folder, the other two
// meet the closing of their library.
enum class Verb { Paste, XlsxImport, FolderLayout };

struct Window {
    XMLParamEditor w;
    ElementPtr body = body_of(LIB);

    // The libraries go in before the filter is set, because elem() looks the guids up in the
    // workspace and would return null pointers before that.
    Window() {
        adopt_libraries(w.workspace(), {body}, QStringLiteral("lib.libx"));
        w.workspace().set_filter({{elem("e1"), elem("e2")}});
    }
    LibraryWorkspace& ws() { return w.workspace(); }
    ElementPtr elem(const QString& guid) { return ws().guid_to_element().value(guid); }
    // Goes from guid to element, from element id to tree row. The guid must be in the workspace,
    // since the element is dereferenced; an element without a row gives null.
    QTreeWidgetItem* row(const QString& guid) { return w.tree_panel().tree_key_to_itemwidget().value(elem(guid)->id()); }
    QTreeWidgetItem* library_row() { return w.tree_panel().tree_elems()->topLevelItem(0); }
};

// Lays e1 and e2 out by H below f2: "1" and "2".
bool set_up_layout(QWidget* modal) {
    // Returns false when the dialog lacks what the layout needs; the caller then closes the dialog
    // instead of accepting it, and the later checks fail.
    auto* layout = qobject_cast<OrganizeByParamDialog*>(modal);
    if (!layout)
        return false;
    layout->widgets().mode_by_param_rb->setChecked(true);
    layout->_add_level();
    QComboBox* combo = layout->level_widgets().value(0).combo;
    // The search goes by the item's data, the tag H, and not by the text the combo shows.
    if (!combo || combo->findData(QStringLiteral("H")) < 0)
        return false;
    combo->setCurrentIndex(combo->findData(QStringLiteral("H")));
    // The folder lies below the library's row, so the search has to be recursive. An empty result
    // becomes null through value(0).
    QTreeWidgetItem* target =
        layout->widgets()
            .target_tree->findItems(QStringLiteral("Трубы"), Qt::MatchContains | Qt::MatchRecursive)
            .value(0);
    if (!target)
        return false;
    layout->widgets().target_tree->setCurrentItem(target);
    return true;
}

// The questions the verbs and the commands ask that are answered «Да»; every other box gets «Нет»
// or its default.
const QStringList YES_TITLES{"Подтверждение вставки", "Подтверждение импорта", "Удалить папку",
                             "Отключить библиотеку"};

} // namespace

// The first test queues a window command into a running progress, the second closes the library
// while a question is open. Each builds a Window of its own, so nothing one run changes in the
// document reaches the next.
class VerbsUnderChangesInProgressTest : public QObject {
    Q_OBJECT
    IsolatedUserDirs dirs;
    QTemporaryDir tmp;

private slots:
    void initTestCase() { dirs.apply_to_current_process(); }

    void command_queued_into_the_progress_waits_data() {
        QTest::addColumn<Verb>("verb");
        QTest::addColumn<QString>("progress");   // the label the progress shows once past the door
        QTest::addColumn<QString>("report");     // the verb's last box
        QTest::addColumn<QString>("command");    // the command's question
        QTest::newRow("вставка × папка удалена") << Verb::Paste << "Подготовка файлов" << "Готово" << "Удалить папку";
        QTest::newRow("импорт XLSX × библиотека закрыта")
            << Verb::XlsxImport << "Операция" << "Импорт завершён" << "Отключить библиотеку";
        QTest::newRow("раскладка × библиотека закрыта")
            << Verb::FolderLayout << "Раскладка элементов" << "Раскладка завершена" << "Отключить библиотеку";
    }

    void command_queued_into_the_progress_waits() {
        QFETCH(Verb, verb);
        QFETCH(QString, progress);
        QFETCH(QString, report);
        QFETCH(QString, command);

        const QString sheet = tmp.filePath(QStringLiteral("параметры.xlsx"));
        {
            // The block ends the writer's life before the import opens the file. The new values 10
            // and 20 differ from the library's 1 and 2, so a value that was not written cannot
            // pass for a written one.
            tables::XlsxSheetWriter writer(sheet, QStringLiteral("шаблон"));
            writer.write_row({QStringLiteral("GUID"), QStringLiteral("Caption"), QStringLiteral("Г|Высота[[H]]")});
            writer.write_row({QStringLiteral("e1"), QString(), QStringLiteral("10")});
            writer.write_row({QStringLiteral("e2"), QString(), QStringLiteral("20")});
            writer.save();
        }
        Window t;
        // The elements are looked up while the library is still open. Later checks read them
        // through these pointers, when the workspace may no longer list them.
        const ElementPtr e1 = t.elem("e1");
        const ElementPtr e2 = t.elem("e2");
        const ElementPtr f2 = t.elem("f2");
        // The paste needs something copied beforehand. One element is copied, hence the single
        // child expected in f2 at the end.
        if (verb == Verb::Paste)
            drive_modals([&] { t.w._copy_tree_items({t.row("e1")}); }, [](QWidget* modal) { modal->close(); });
        QTreeWidgetItem* const f2_row = t.row("f2");
        QTreeWidgetItem* const library_row = t.library_row();
        // Whether the verb had written all it was handed when the library left.
        std::optional<bool> written_at_close;
        // Declared after the variables the slot captures, so it is destroyed before them and
        // before the window. The connection ends with it, and no late signal reaches dead locals.
        QObject context;
        // The connection is made after the Window has adopted its library, so that adoption is not
        // recorded. The first signal after it fixes the answer and later ones leave it alone. For
        // the layout, two children of f2 mean both folders, "1" and "2", were made.
        QObject::connect(&t.ws(), &LibraryWorkspace::libraries_replaced, &context, [&] {
            if (!written_at_close)
                written_at_close = verb == Verb::XlsxImport
                                       ? properties_of(e1).first()->get(u"Value") == u"10" &&
                                             properties_of(e2).first()->get(u"Value") == u"20"
                                       : f2->find(u"Items")->children().size() == 2;
        });
        // Made before the verb starts, so the relay is already queued when the progress dialog
        // appears. The command is then called from inside the verb's own event processing.
        IntoProgress change(progress, [&] {
            if (verb == Verb::Paste)
                t.w.tree_panel()._delete_tree_items({f2_row});
            else
                t.w._disconnect_library(library_row);
        });

        QStringList shown;
        QString report_text;
        drive_modals(
            [&] {
                if (verb == Verb::Paste)
                    t.w._paste_tree_items(f2_row);
                else if (verb == Verb::XlsxImport)
                    t.w.import_parameters_from_xlsx();
                else
                    t.w.show_organize_by_param_dialog();
                // What waited for the verb runs on the next turn, its boxes answered here too.
                QCoreApplication::processEvents();
            },
            [&](QWidget* modal) {
                // QFileDialog makes accept() protected, so the call goes through the QDialog base,
                // where it is public.
                if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                    files->selectFile(sheet);
                    static_cast<QDialog*>(files)->accept();
                    return;
                }
                if (qobject_cast<OrganizeByParamDialog*>(modal)) {
                    if (set_up_layout(modal))
                        static_cast<QDialog*>(modal)->accept();
                    else
                        modal->close();
                    return;
                }
                auto* box = qobject_cast<QMessageBox*>(modal);
                if (!box)
                    return;   // a progress window
                shown.append(box->windowTitle());
                if (box->windowTitle() == report)
                    report_text = box->text();
                // button() returns null when the box has no such button. A report with a lone OK,
                // for example, has no No, so the default button is clicked, or the first one if
                // there is no default.
                QAbstractButton* answer = box->button(YES_TITLES.contains(box->windowTitle()) ? QMessageBox::Yes
                                                                                               : QMessageBox::No);
                (answer ? answer : box->defaultButton() ? static_cast<QAbstractButton*>(box->defaultButton())
                                                        : box->buttons().value(0))
                    ->click();
            });
        // Without this check a label that matched no progress dialog would let the verb run
        // undisturbed, and the test would prove nothing.
        QVERIFY2(change.fired(), qPrintable(shown.join(", ")));

        // The command ran once the verb had written all: the paste asks its deletion after its report.
        QVERIFY2(shown.contains(report) && shown.contains(command), qPrintable(shown.join(", ")));
        // The order of the boxes proves the waiting for the paste. The other two verbs rely on
        // what the slot saw; if the library had not left, the optional would be empty and the
        // comparison would fail.
        if (verb == Verb::Paste)
            QVERIFY2(shown.indexOf(command) > shown.indexOf(report), qPrintable(shown.join(", ")));
        else
            QCOMPARE(written_at_close, std::optional<bool>(true));
        // These lines report elements or targets that left during the verb. The command waited, so
        // neither may appear.
        QVERIFY(!report_text.contains(LEFT_DOCUMENT_LINE));
        QVERIFY(!report_text.contains(LEFT_TARGET_LINE));
        QCOMPARE(filed_elements_difference_from_a_build(t.ws()), QString());
        for (const ElementPtr& e : t.ws().all_items())
            QVERIFY(t.ws().stands(e));
        if (verb == Verb::Paste) {
            QVERIFY(!t.ws().stands(f2));
            // The deletion is the last step: undone, the folder is back with the copy pasted into it.
            QVERIFY(t.ws().undo());
            QVERIFY(t.ws().stands(f2));
            const QList<ElementPtr> pasted = f2->find(u"Items")->children();
            QCOMPARE(pasted.size(), 1);
            QCOMPARE(pasted.first()->get(u"Caption"), QStringLiteral("Кран"));
            QCOMPARE(filed_elements_difference_from_a_build(t.ws()), QString());
        } else {
            // The closing did take place after the verb: no library is left in the workspace.
            QVERIFY(t.ws().bodies().isEmpty());
        }
    }

    // The library closed while the properties paste asks: nothing is written, and nothing is
    // counted as written.
    void properties_paste_counts_what_it_wrote() {
        Window t;
        const ElementPtr e1 = t.elem("e1");
        const ElementPtr e2 = t.elem("e2");
        // The buffer is filled from e1's one property and pasted onto two elements, which gives
        // the 2 expected in the last line of the report.
        t.w.properties_panel().set_props_copy_buffer(_props_buffer_for_parameter(*properties_of(e1).first()));
        QString result;
        drive_modals([&] { t.w.properties_panel()._paste_props_to_elements({e1, e2}, QStringLiteral("выбранные")); },
                     [&](QWidget* modal) {
                         auto* box = qobject_cast<QMessageBox*>(modal);
                         if (!box)
                             return;
                         if (box->windowTitle() == u"Вставка и замена параметров") {
                             // Both calls are posted to the same object, so they run in posting
                             // order inside the box's event loop: first the library leaves, then
                             // Yes is clicked. The workspace is called directly, not through the
                             // window's command.
                             QMetaObject::invokeMethod(qApp, [&] { t.ws().disconnect_library(t.body); },
                                                       Qt::QueuedConnection);
                             QMetaObject::invokeMethod(
                                 qApp, [box = QPointer<QMessageBox>(box)] {
                                     // The guarded pointer is null if the box has gone by the time
                                     // the click is due.
                                     if (box)
                                         box->button(QMessageBox::Yes)->click();
                                 },
                                 Qt::QueuedConnection);
                             // The box is left unanswered here. Clicking now would let the paste
                             // go on before the library is closed.
                             return;
                         }
                         if (box->windowTitle() == u"Готово")
                             result = box->text();
                         box->defaultButton() ? box->defaultButton()->click() : box->buttons().value(0)->click();
                     });
        QVERIFY(t.ws().bodies().isEmpty());
        // All three counts must be zero although the user agreed to the paste, because the
        // elements had left before anything was written.
        QVERIFY(result.startsWith(QStringLiteral("Обработано элементов: 0\nВставлено записей: 0\n"
                                                 "Заменено существующих записей: 0\n")));
        // Both e1 and e2 are reported as having left the document, so the line ends in 2.
        QVERIFY(result.endsWith(LEFT_DOCUMENT_LINE + u'2'));
    }
};

// Supplies main() with an application object and runs the private slots. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(VerbsUnderChangesInProgressTest)
#include "test_verbs_under_changes_in_progress.moc"
