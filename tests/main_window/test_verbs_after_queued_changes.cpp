// The window's verbs met by a change queued inside their last box or dialog, or into their
// progress. In a box: an element deleted, or its library closed, while the user looks at the
// question, then the answer that writes; nothing is written into or made for what left, the report
// counts it (the properties paste too), and the parameter index holds what a build gives. In the
// progress: the window's own command (the folder pasted into deleted, the library closed) waits
// for the verb's end, so the verb writes all into the document as its door found it.
#include "app/constants.h"
#include "dialogs/organize_by_param_dialog.h"
#include "dialogs/property_order/property_order_dialog.h"
#include "dialogs/property_order/property_order_tree_widget.h"
#include "dialogs/tree_rows.h"
#include "main_window/element_tree_panel.h"
#include "main_window/filtered_elements_panel.h"
#include "main_window/main_elements_tree_widget.h"
#include "main_window/properties_panel.h"
#include "main_window/xml_param_editor.h"
#include "params/props_copy_buffer.h"
#include "support/index_comparison.h"
#include "support/isolated_user_dirs.h"
#include "support/item_builder.h"
#include "support/synthetic_library.h"
#include "support/widgets/height_library_window.h"
#include "support/widgets/height_verb_inputs.h"
#include "support/widgets/into_event_pass.h"
#include "support/widgets/modal_driver.h"
#include "support/workspace_fixture.h"
#include "undo/delete_elements_command.h"
#include "undo/properties_xml_codec.h"
#include "workspace/library_workspace.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <optional>

using namespace kolmo;
using namespace kolmo::test;
using kolmo::xml::ElementPtr;

namespace {

// The heights are what the expected results hang on: 1 for e1 and 2 for e2 give the layout its
// folder names "1" and "2", and the import must turn them into 10 and 20. Both elements start in
// f1; f2 starts empty, so whatever a test later finds in it was put there by the verb.
const QString LIB = QStringLiteral(R"(<Stg><Body Caption="Lib"><Items aType="0">
  <Item Guid="f1" Caption="Арматура"><Items aType="0">
    <Item Guid="e1" Caption="Кран" Content="kran.3ds"><Properties aType="0"><Property Name="Г|Высота" Value="1" Tag="H"/></Properties></Item>
    <Item Guid="e2" Caption="Труба" Content="truba.3ds"><Properties aType="0"><Property Name="Г|Высота" Value="2" Tag="H"/></Properties></Item>
  </Items></Item>
  <Item Guid="f2" Caption="Трубы"><Items aType="0"/></Item>
</Items></Body></Stg>)");

// The window command under test; the tests branch on it to start the verb and to choose what to
// check afterwards.
enum class Verb { XlsxImport, FolderLayout, Paste };
enum class Change { ElementDeleted, LibraryClosed };

// A window with LIB loaded and both elements in the filter, plus lookups by Guid. Handles and rows
// have to be taken before the change under test, since the lookups read the document as it is at
// the time of the call.
struct Window {
    XMLParamEditor w;
    // Kept as a handle of its own so that the library's node can still be closed by it, returned
    // and serialized after the workspace has let it go.
    ElementPtr body = body_of(LIB);

    Window() {
        adopt_libraries(w.workspace(), {body}, QStringLiteral("lib.libx"));
        // Comes after the adoption, because elem() resolves the guids through the workspace's
        // index, which has no entry for them until the library is in.
        w.workspace().set_filter({{elem("e1"), elem("e2")}});
    }
    LibraryWorkspace& ws() { return w.workspace(); }
    // An unknown guid gives a null pointer, the map's default value, so a test that needs an
    // element after its deletion keeps the pointer it took earlier.
    ElementPtr elem(const QString& guid) { return ws().guid_to_element().value(guid); }
    // Dereferences the element to get its id, so the guid must still be in the document. A row
    // missing from the panel's map comes back as nullptr.
    QTreeWidgetItem* row(const QString& guid) { return w.tree_panel().tree_key_to_itemwidget().value(elem(guid)->id()); }
    // The window holds one library at this point, so its row is the first at top level.
    QTreeWidgetItem* library_row() { return w.tree_panel().tree_elems()->topLevelItem(0); }

    // Returns the node that left.
    ElementPtr apply(Change change, const ElementPtr& element) {
        if (change == Change::LibraryClosed) {
            if (!ws().disconnect_library(body))
                return nullptr;
            // The whole body is the node that left, so serializing it later shows a write into
            // either of its elements.
            return body;
        }
        // The parent is fixed as f1, so this suits e1 and e2 and not an element filed elsewhere.
        // The row also carries the library body, the row kind and the caption.
        if (!ws().delete_elements({{element, elem("f1"), body, ROW_KIND_ITEM, element->get(u"Caption")}}))
            return nullptr;
        return element;
    }
};

// The questions the verbs and the commands ask that are answered «Да»; every other box gets «Нет»
// or its default.
const QStringList YES_TITLES{"Подтверждение вставки", "Подтверждение импорта", "Удалить папку",
                             "Отключить библиотеку"};

// Captions of the folder's direct children, in document order. A null folder or one without an
// Items node gives an empty list, so a missing folder shows up as a failed comparison and not as a
// crash.
QStringList captions(const ElementPtr& folder) {
    QStringList out;
    if (const ElementPtr items = folder ? folder->find(u"Items") : nullptr)
        for (const ElementPtr& child : items->children())
            out.append(child->get(u"Caption"));
    return out;
}

} // namespace

// Each test builds its own window, so no document state passes from one to the next; what they
// share is the isolated user directories and the temporary folder for sheets and libraries.
class VerbsAfterQueuedChangesTest : public QObject {
    Q_OBJECT
    IsolatedUserDirs dirs;
    QTemporaryDir tmp;

private slots:
    // Qt Test runs this once before the first test, so the directories are redirected before a
    // window is built.
    void initTestCase() { dirs.apply_to_current_process(); }

    void verb_meets_change_queued_in_its_last_box_data() {
        QTest::addColumn<Verb>("verb");
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("report");
        const QString left = LEFT_DOCUMENT_LINE;
        // Two elements are handed to each verb, and the two counts add up to that. With one
        // deleted, 1 is written and 1 is reported as left; with the library closed, 0 are written
        // and 2 are reported as left.
        QTest::newRow("импорт XLSX × элемент удалён")
            << Verb::XlsxImport << Change::ElementDeleted
            << QString("Изменения применены по 1 элементам.\nСоздано: 0, обновлено: 1, удалено: 0\n" + left + "1");
        QTest::newRow("импорт XLSX × библиотека закрыта")
            << Verb::XlsxImport << Change::LibraryClosed
            << QString("Изменения применены по 0 элементам.\nСоздано: 0, обновлено: 0, удалено: 0\n" + left + "2");
        QTest::newRow("раскладка × элемент удалён")
            << Verb::FolderLayout << Change::ElementDeleted << QString("Перемещено элементов: 1\n" + left + "1");
        QTest::newRow("раскладка × библиотека закрыта")
            << Verb::FolderLayout << Change::LibraryClosed << QString("Перемещено элементов: 0\n" + left + "2");
    }

    // The change goes in while «Подтверждение импорта» or the layout dialog is open, queued just
    // before «Да» or the acceptance.
    void verb_meets_change_queued_in_its_last_box() {
        QFETCH(Verb, verb);
        QFETCH(Change, change);
        QFETCH(QString, report);

        const QString sheet = write_height_sheet(tmp.path());
        Window t;
        const ElementPtr e1 = t.elem("e1");
        const ElementPtr e2 = t.elem("e2");
        // e1 leaves for the import, e2 (whose folder would be "2") for the layout.
        const ElementPtr leaving = verb == Verb::XlsxImport ? e1 : e2;
        const ElementPtr staying = verb == Verb::XlsxImport ? e2 : e1;

        // Filled by the queued change and not here. The XML is taken right after the node leaves,
        // so the later comparison catches what the verb wrote from then on and not what the
        // removal itself did.
        ElementPtr gone;
        QByteArray gone_xml;
        const auto make_change = [&] {
            gone = t.apply(change, leaving);
            if (gone)
                gone_xml = serialize_xml_fragment(*gone);
        };
        QStringList shown;
        QString final_text;
        // Set when the last question is reached. Without it, a verb that ended early would leave
        // the document untouched and could look like a correct skip.
        bool queued = false;
        drive_modals(
            [&] {
                if (verb == Verb::XlsxImport)
                    t.w.import_parameters_from_xlsx();
                else
                    t.w.show_organize_by_param_dialog();
            },
            [&](QWidget* modal) {
                if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                    files->selectFile(sheet);
                    // QFileDialog narrows accept() to protected, so it is called through QDialog,
                    // where it is public; being virtual, it still runs the file dialog's own
                    // version.
                    static_cast<QDialog*>(files)->accept();
                    return;
                }
                auto* box = qobject_cast<QMessageBox*>(modal);
                // The import's last question is a message box known by its title; the layout has
                // no such box, and its own dialog plays that part.
                const bool last_question = box ? box->windowTitle() == u"Подтверждение импорта"
                                               : qobject_cast<OrganizeByParamDialog*>(modal) != nullptr;
                if (last_question) {
                    // If the layout cannot be set up, the dialog is closed so that the verb
                    // returns. The flag then stays false and the test fails on it instead of
                    // waiting on an open dialog.
                    if (!box && !set_up_height_layout(*static_cast<OrganizeByParamDialog*>(modal))) {
                        modal->close();
                        return;
                    }
                    queued = true;
                    // Both calls are posted to the same receiver, and Qt delivers those in the
                    // order they were posted: first the change, then the answer. Calling either
                    // directly would run it inside this handler and not from the event loop of the
                    // open box.
                    QMetaObject::invokeMethod(qApp, make_change, Qt::QueuedConnection);
                    QMetaObject::invokeMethod(
                        qApp,
                        [modal = QPointer<QWidget>(modal), box] {
                            // The change runs first and may take the dialog away, so the pointer
                            // is checked before use. The raw box is the same object as modal, so
                            // this one check covers both.
                            if (!modal)
                                return;
                            if (box)
                                box->button(QMessageBox::Yes)->click();
                            else
                                static_cast<QDialog*>(modal.data())->accept();
                        },
                        Qt::QueuedConnection);
                    return;
                }
                if (!box)
                    return;   // a progress dialog
                shown.append(box->windowTitle());
                if (box->windowTitle() == u"Импорт завершён" || box->windowTitle() == u"Раскладка завершена")
                    final_text = box->text();
                // Answers No where there is such a button, so that a further question does not
                // start extra work. A plain message has no No, and button() then gives null; its
                // default button is used, or failing that its first.
                QAbstractButton* no = box->button(QMessageBox::No);
                (no ? no : box->defaultButton() ? static_cast<QAbstractButton*>(box->defaultButton())
                                                : box->buttons().value(0))
                    ->click();
            });
        // Two preconditions for the checks below: the last question was reached, and the workspace
        // accepted the change.
        QVERIFY(queued);
        QVERIFY(gone);

        // Nothing written into what left, nothing made for it.
        QCOMPARE(serialize_xml_fragment(*gone), gone_xml);
        QCOMPARE(final_text, report);
        // An empty string means the index kept up step by step equals one built afresh from the
        // document.
        QCOMPARE(filed_elements_difference_from_a_build(t.ws()), QString());
        // The other direction of the same rule: an element still listed must still belong to the
        // document, so one that left may not linger in the list.
        for (const ElementPtr& e : t.ws().all_items())
            QVERIFY(t.ws().stands(e));
        // With one element deleted, the other must still have been handled, which rules out a verb
        // that simply gives up when something is missing.
        if (change == Change::ElementDeleted) {
            if (verb == Verb::XlsxImport) {
                // The staying element is e2: its height was 2 in the library and the sheet gives
                // it 20.
                QCOMPARE(properties_of(staying).first()->get(u"Value"), QStringLiteral("20"));
            } else {
                // "Новая" holds "1" alone: no folder "2" for the element that left.
                QCOMPARE(captions(t.elem("f2")), QStringList{QStringLiteral("Новая")});
                const ElementPtr made = t.elem("f2")->find(u"Items")->children().first();
                QCOMPARE(captions(made), QStringList{QStringLiteral("1")});
            }
        } else {
            // Closing the one library leaves no body to look into; that nothing was written is
            // already shown by the unchanged XML.
            QVERIFY(t.ws().bodies().isEmpty());
        }
    }

    void door_skips_an_element_deleted_while_its_dialog_was_open_data() {
        QTest::addColumn<QString>("verb");
        QTest::addColumn<QString>("report");
        const QString left = skipped_line(LEFT_DOCUMENT_LINE, 1);
        // The total counts what was left to write to, so the text says 1 of 1 and not 1 of 2; the
        // deleted element appears in the added line instead.
        QTest::newRow("порядок параметров") << "order" << "Порядок применён к 1 элементам из 1" + left;
        QTest::newRow("тип KRVT отфильтрованным") << "krvt filtered" << "Назначен тип KRVT 'X' для 1 элемент(ов)" + left;
        // The folder's rows are read after the choice: the deleted element is no longer among them.
        QTest::newRow("тип KRVT папке") << "krvt folder" << QString("Назначен тип KRVT 'X' для 1 элемент(ов)");
    }

    // A verb over elements taken when its dialog opened (the filtered ones, a folder's), met by a
    // deletion of one of them made while that dialog is open: the deletion lands, the verb writes
    // nothing into the element that left and counts it.
    void door_skips_an_element_deleted_while_its_dialog_was_open() {
        QFETCH(QString, verb);
        QFETCH(QString, report);
        HeightLibraryWindow t;
        const ElementPtr e1 = t.elem("e1");
        const ElementPtr e2 = t.elem("e2");
        // Taken before the dialog opens, as the verb is started from this row; the folder itself
        // stays, and just one of its elements goes.
        QTreeWidgetItem* const folder_row = t.row("f1");
        QByteArray e2_xml;
        // QVERIFY returns from this lambda alone when it fails, not from the test. The XML then
        // stays empty, which the check after the run catches as well.
        const auto delete_e2 = [&] {
            const ElementPtr body = t.ws().bodies().first();
            QVERIFY(t.ws().delete_elements({{e2, t.elem("f1"), body, ROW_KIND_ITEM, e2->get(u"Caption")}}));
            e2_xml = serialize_xml_fragment(*e2);
        };
        QString final_text;
        drive_modals(
            [&] {
                if (verb == u"order")
                    t.w.show_property_order();
                else if (verb == u"krvt filtered")
                    t.w.filtered_group()._assign_krvt_type_to_filtered();
                else
                    t.w.tree_panel()._assign_krvt_type_to_folder(folder_row);
            },
            [&](QWidget* modal) {
                if (auto* order = qobject_cast<PropertyOrderDialog*>(modal)) {
                    // Queued ahead of the steps that operate the dialog, so the deletion has
                    // landed by the time the new order is applied, while the dialog was opened
                    // with both elements present.
                    QMetaObject::invokeMethod(qApp, delete_e2, Qt::QueuedConnection);
                    QMetaObject::invokeMethod(qApp, [order = QPointer<PropertyOrderDialog>(order)] {
                        // Moving the second row up makes it the first, a visible change of order:
                        // e1 must end with «Цвет» as its first property. Apply has to be clicked
                        // before Close, or no order would be written.
                        order->widgets().tree->setCurrentItem(order->widgets().tree->topLevelItem(1));
                        order->widgets().move_up_btn->click();
                        order->widgets().apply_btn->click();
                        order->widgets().close_btn->click();
                    }, Qt::QueuedConnection);
                } else if (auto* prompt = qobject_cast<QInputDialog*>(modal)) {
                    QMetaObject::invokeMethod(qApp, delete_e2, Qt::QueuedConnection);
                    // The same order as above: the deletion runs first, then the text is typed and
                    // accepted, so the verb gets its answer when e2 is already out.
                    QMetaObject::invokeMethod(qApp, [prompt = QPointer<QInputDialog>(prompt)] {
                        prompt->setTextValue(QStringLiteral("X"));
                        prompt->accept();
                    }, Qt::QueuedConnection);
                } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                    if (box->windowTitle() == u"Готово")
                        final_text = box->text();
                    box->buttons().value(0)->click();
                }
            });
        // The XML is filled after a successful deletion, so a non-empty value proves the deletion
        // ran and was accepted before the comparisons below rely on it.
        QVERIFY(!e2_xml.isEmpty());
        QVERIFY(!t.ws().stands(e2));
        QCOMPARE(serialize_xml_fragment(*e2), e2_xml);
        QCOMPARE(final_text, report);
        // The element that stayed shows that the verb did its work and did not drop the whole
        // batch because of the one that left.
        if (verb == u"order")
            QCOMPARE(properties_of(e1).first()->get(u"Name"), QStringLiteral("Цвет"));
        else
            QCOMPARE(e1->get(u"Type"), QStringLiteral("1"));
        QCOMPARE(filed_elements_difference_from_a_build(t.ws()), QString());
    }

    void command_queued_into_the_progress_waits_data() {
        QTest::addColumn<Verb>("verb");
        QTest::addColumn<QString>("progress");   // the label the progress shows once past the door
        QTest::addColumn<QString>("report");     // the verb's last box
        QTest::addColumn<QString>("command");    // the command's question
        // The paste meets the deletion of the folder it pastes into; the import and the layout
        // meet the closing of the library they write to. The titles must match the boxes exactly,
        // since the test finds them by comparison.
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

        const QString sheet = write_height_sheet(tmp.path());
        Window t;
        const ElementPtr e1 = t.elem("e1");
        const ElementPtr e2 = t.elem("e2");
        const ElementPtr f1 = t.elem("f1");
        const ElementPtr f2 = t.elem("f2");
        // Fills the copy buffer with e1 beforehand, in a run of its own, so a box shown by the
        // copying does not get into the titles recorded for the paste.
        if (verb == Verb::Paste)
            drive_modals([&] { t.w._copy_tree_items({t.row("e1")}); }, [](QWidget* modal) { modal->close(); });
        QTreeWidgetItem* const f2_row = t.row("f2");
        QTreeWidgetItem* const library_row = t.library_row();
        // Whether the verb had written all it was handed when the library left.
        std::optional<bool> written_at_close;
        // Declared after the flag and the window, so it is destroyed before them. That cuts the
        // connection, and a signal sent while the window is torn down cannot reach locals that are
        // gone.
        QObject context;
        QObject::connect(&t.ws(), &LibraryWorkspace::libraries_replaced, &context, [&] {
            // The first signal alone is recorded, so a later one cannot overwrite the state found
            // when the library left. The import is complete when the heights read 10 and 20; the
            // layout is complete when f1 is empty, both elements having been moved out.
            if (!written_at_close)
                written_at_close = verb == Verb::XlsxImport
                                       ? properties_of(e1).first()->get(u"Value") == u"10" &&
                                             properties_of(e2).first()->get(u"Value") == u"20"
                                       : f1->find(u"Items")->children().isEmpty();
        });
        // Calls the window's command from inside the verb, once the progress shows the given
        // label. The command is the one the user would give, with its own question, not a direct
        // call on the workspace as in Window::apply().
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
                if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                    files->selectFile(sheet);
                    static_cast<QDialog*>(files)->accept();
                    return;
                }
                // Accepted at once, with nothing queued: here the change comes later, during the
                // progress, and the dialog has to pass undisturbed for the verb to get there.
                if (auto* layout = qobject_cast<OrganizeByParamDialog*>(modal)) {
                    if (set_up_height_layout(*layout))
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
                // Both the verb's question and the command's need a Yes: with No to the first
                // there would be no progress to enter, and with No to the second nothing would be
                // deleted or closed.
                QAbstractButton* answer = box->button(YES_TITLES.contains(box->windowTitle()) ? QMessageBox::Yes
                                                                                               : QMessageBox::No);
                (answer ? answer : box->defaultButton() ? static_cast<QAbstractButton*>(box->defaultButton())
                                                        : box->buttons().value(0))
                    ->click();
            });
        // Fails if the progress label was not met, in which case the command was not given at all;
        // the titles seen so far are printed to show how far the verb came.
        QVERIFY2(change.fired(), qPrintable(shown.join(", ")));

        // The command ran once the verb had written all: the paste asks its deletion after its report.
        QVERIFY2(shown.contains(report) && shown.contains(command), qPrintable(shown.join(", ")));
        // The paste is judged by the order of the boxes, for instance report at index 1 and
        // question at index 2. For the other two verbs the state recorded when the library left
        // says more than the order would.
        if (verb == Verb::Paste)
            QVERIFY2(shown.indexOf(command) > shown.indexOf(report), qPrintable(shown.join(", ")));
        else
            QCOMPARE(written_at_close, std::optional<bool>(true));
        // Neither line may appear: while the verb was writing, its elements and its target folder
        // were all still in place, so there was nothing to skip.
        QVERIFY(!report_text.contains(LEFT_DOCUMENT_LINE));
        QVERIFY(!report_text.contains(LEFT_TARGET_LINE));
        QCOMPARE(filed_elements_difference_from_a_build(t.ws()), QString());
        for (const ElementPtr& e : t.ws().all_items())
            QVERIFY(t.ws().stands(e));
        if (verb == Verb::Paste) {
            // The deletion did go through after the wait; it was put off, not dropped.
            QVERIFY(!t.ws().stands(f2));
            // The deletion is the last step: undone, the folder is back with the copy pasted into it.
            QVERIFY(t.ws().undo());
            QVERIFY(t.ws().stands(f2));
            // One child, and it is the copy of «Кран». Had the deletion come before the paste was
            // finished, undoing it would bring back an empty folder or one filled in part.
            const QList<ElementPtr> pasted = f2->find(u"Items")->children();
            QCOMPARE(pasted.size(), 1);
            QCOMPARE(pasted.first()->get(u"Caption"), QStringLiteral("Кран"));
            QCOMPARE(filed_elements_difference_from_a_build(t.ws()), QString());
        } else {
            QVERIFY(t.ws().bodies().isEmpty());
        }
    }

    void closing_and_loading_handed_on_run_in_order_data() {
        QTest::addColumn<bool>("close_first");
        QTest::newRow("закрытие, затем загрузка") << true;
        QTest::newRow("загрузка, затем закрытие") << false;
    }

    // Both handed on while the XLSX import holds the document: each runs whole, its question
    // answered and its dialog closed, before the next begins, and the closing tells only what it
    // closed (nothing, once the load has taken its library away).
    void closing_and_loading_handed_on_run_in_order() {
        QFETCH(bool, close_first);
        const QString sheet = write_height_sheet(tmp.path());
        // A second library at a path of its own, so the final check can tell it from the one the
        // window started with.
        const QString other = tmp.filePath(QStringLiteral("другая.libx"));
        QVERIFY(write_synthetic_libx(other, {.elements = 3, .parameters = 2, .folders = 1}));
        Window t;
        QTreeWidgetItem* const library_row = t.library_row();
        // Proves that the commands were given while the import held the document. Given at a free
        // moment they would simply run in turn, and the test would show nothing about waiting. It
        // is read before either command is called.
        bool held_when_handed = false;
        IntoProgress change(QStringLiteral("Операция"), [&] {
            held_when_handed = t.ws().document_held();
            // The row is the one taken before the import, also when the load goes first; by the
            // time that closing runs, the library behind the row has been replaced.
            if (close_first)
                t.w._disconnect_library(library_row);
            t.w.load_xml();
            if (!close_first)
                t.w._disconnect_library(library_row);
        });

        // The boxes' titles and the file dialogs, in the order they opened.
        QStringList shown;
        QString closed_text;
        int file_dialogs = 0;
        drive_modals(
            [&] {
                t.w.import_parameters_from_xlsx();
                // What was handed on runs on later turns of the event loop, and there are two
                // commands with boxes and a file dialog between them, so several turns are given.
                // They are run inside this callable so that those dialogs are still answered by
                // the handler.
                for (int turn = 0; turn < 8; ++turn)
                    QCoreApplication::processEvents();
            },
            [&](QWidget* modal) {
                if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                    // The import is started first, so the first file dialog asks for the sheet and
                    // a later one for the library. The counter is raised here, before the next
                    // line reads it to choose the file.
                    shown.append(++file_dialogs == 1 ? QStringLiteral("выбор таблицы") : QStringLiteral("выбор библиотеки"));
                    files->selectFile(file_dialogs == 1 ? sheet : other);
                    static_cast<QDialog*>(files)->accept();
                    return;
                }
                auto* box = qobject_cast<QMessageBox*>(modal);
                if (!box)
                    return;   // a progress window
                shown.append(box->windowTitle());
                if (box->windowTitle() == u"Библиотека отключена")
                    closed_text = box->text();
                QAbstractButton* answer =
                    box->button(box->windowTitle() == u"Есть несохранённые изменения" ? QMessageBox::Discard
                                : YES_TITLES.contains(box->windowTitle())             ? QMessageBox::Yes
                                                                                      : QMessageBox::No);
                (answer ? answer : box->defaultButton() ? static_cast<QAbstractButton*>(box->defaultButton())
                                                        : box->buttons().value(0))
                    ->click();
            });
        QVERIFY(change.fired());
        QVERIFY(held_when_handed);
        const QString order = shown.join(", ");
        if (close_first) {
            // indexOf() gives -1 for a title that did not appear. With asked at 0 or more, told >
            // asked also proves that the second title is there, and the last comparison does the
            // same for the library dialog.
            const qsizetype asked = shown.indexOf(QStringLiteral("Отключить библиотеку"));
            const qsizetype told = shown.indexOf(QStringLiteral("Библиотека отключена"));
            QVERIFY2(asked >= 0 && told > asked && shown.indexOf(QStringLiteral("выбор библиотеки")) > told, qPrintable(order));
            // The text says that no library remains, which holds only if the closing was finished
            // before the load brought the new one in.
            QVERIFY2(closed_text.endsWith(QStringLiteral("» отключена.\nВсе библиотеки выгружены.")), qPrintable(closed_text));
            // The changed library was already closed when the load began, so there was nothing
            // left to ask about.
            QVERIFY2(!shown.contains(QStringLiteral("Есть несохранённые изменения")), qPrintable(order));
        } else {
            QVERIFY2(shown.contains(QStringLiteral("выбор библиотеки")), qPrintable(order));
            // The load has replaced the library the closing was meant for, so the closing must
            // neither ask nor report, and above all must not close the new library in its place.
            QVERIFY2(!shown.contains(QStringLiteral("Отключить библиотеку")), qPrintable(order));
            QVERIFY2(!shown.contains(QStringLiteral("Библиотека отключена")), qPrintable(order));
        }
        // The library chosen is what stays loaded.
        QCOMPARE(t.ws().sources().size(), 1);
        QCOMPARE(t.ws().sources().first()->path, other);
        QCOMPARE(filed_elements_difference_from_a_build(t.ws()), QString());
    }

    // The library closed while the properties paste asks: nothing is written, and nothing is
    // counted as written.
    void properties_paste_counts_what_it_wrote() {
        Window t;
        const ElementPtr e1 = t.elem("e1");
        const ElementPtr e2 = t.elem("e2");
        // Puts e1's height into the panel's buffer, so the paste has one parameter to offer to
        // both elements and would have something to write if the library stayed.
        t.w.properties_panel().set_props_copy_buffer(_props_buffer_for_parameter(*properties_of(e1).first()));
        QString result;
        drive_modals([&] { t.w.properties_panel()._paste_props_to_elements({e1, e2}, QStringLiteral("выбранные")); },
                     [&](QWidget* modal) {
                         auto* box = qobject_cast<QMessageBox*>(modal);
                         if (!box)
                             return;
                         if (box->windowTitle() == u"Вставка и замена параметров") {
                             // Posted before the Yes and to the same receiver, so the library is
                             // closed while the question is still open and the answer comes after
                             // it.
                             QMetaObject::invokeMethod(qApp, [&] { t.ws().disconnect_library(t.body); },
                                                       Qt::QueuedConnection);
                             QMetaObject::invokeMethod(
                                 qApp, [box = QPointer<QMessageBox>(box)] {
                                     if (box)
                                         box->button(QMessageBox::Yes)->click();
                                 },
                                 Qt::QueuedConnection);
                             // Leaves the box open; the queued click answers it. Falling through
                             // would press its default button before the closing had run.
                             return;
                         }
                         if (box->windowTitle() == u"Готово")
                             result = box->text();
                         box->defaultButton() ? box->defaultButton()->click() : box->buttons().value(0)->click();
                     });
        // Confirms that the closing took effect; otherwise the zero counts below could have
        // another cause.
        QVERIFY(t.ws().bodies().isEmpty());
        QVERIFY(result.startsWith(QStringLiteral("Обработано элементов: 0\nВставлено записей: 0\n"
                                                 "Заменено существующих записей: 0\n")));
        // Both targets, e1 and e2, are reported as left, hence the 2, in step with the 0 processed
        // at the start of the same text.
        QVERIFY(result.endsWith(LEFT_DOCUMENT_LINE + u'2'));
    }
};

// Supplies main() and runs the private slots as tests. The .moc include after it is needed because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(VerbsAfterQueuedChangesTest)
#include "test_verbs_after_queued_changes.moc"
