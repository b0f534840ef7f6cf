// The model steps that ask before their door (the import's file prompt, the colour dialog and its
// shared-model question) met by a change handed on while they ask: such a change runs at once, and
// the step looks its element up after its prompt.
#include "dialogs/model_color_dialog.h"
#include "files/editor_temp_folder.h"
#include "main_window/element_tree_panel.h"
#include "main_window/main_elements_tree_widget.h"
#include "main_window/model_preview_panel.h"
#include "main_window/xml_param_editor.h"
#include "support/file_bytes.h"
#include "support/isolated_user_dirs.h"
#include "support/three_ds_builder.h"
#include "support/widgets/modal_driver.h"
#include "workspace/library_workspace.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace kolmo;
using namespace kolmo::test;

namespace {

// Шкаф (e1) has m.3ds; Полка (e2) shares it, or has a model of its own.
QByteArray library_xml(bool shared) {
    // With shared set both items name m.3ds, which brings up the shared-model question on
    // colouring; otherwise e2 names p.3ds.
    return (QStringLiteral("<?xml version='1.0' encoding='utf-8'?>\r\n<Stg><Body Caption=\"L\"><Items aType=\"0\">"
                           "<Item Guid=\"f1\" Caption=\"Папка\"><Items aType=\"0\">"
                           "<Item Guid=\"e1\" Caption=\"Шкаф\" Content=\"m.3ds\" />"
                           "<Item Guid=\"e2\" Caption=\"Полка\" Content=\"") +
            (shared ? QStringLiteral("m.3ds") : QStringLiteral("p.3ds")) +
            QStringLiteral("\" /></Items></Item></Items></Body></Stg>\r\n"))
        .toUtf8();
}

const QByteArray OLD_MODEL = three_ds::model_file(three_ds::triangle_object("old"));
// Differs from OLD_MODEL in its vertices, so a comparison tells whether the import wrote the file.
const QByteArray NEW_MODEL = three_ds::model_file(three_ds::mesh_object("n", {{5, 5, 5}, {6, 5, 5}, {5, 6, 5}}, {{0, 1, 2}}));

QStringList temporary_models() { return QDir(_get_model_temp_dir()).entryList({"kolmo_model_*.3ds"}, QDir::Files); }

} // namespace

class ModelPromptsMeetChangesTest : public QObject {
    Q_OBJECT

    IsolatedUserDirs dirs;
    QTemporaryDir tmp;
    // Numbers the library folder of each data row, so a row starts from fresh files.
    int n = 0;

private slots:
    void cleanupTestCase() { _cleanup_model_temp_dir(); }

    // Four steps times three changes give twelve rows, named for instance "colour, shared,
    // deleted".
    void a_change_handed_on_in_the_prompt_meets_the_door_data() {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("change");
        for (const char* step : {"import", "import centred", "colour", "colour, shared"})
            for (const char* change : {"deleted", "deleted, then undone", "library disconnected"})
                QTest::addRow("%s, %s", step, change) << QString::fromLatin1(step) << QString::fromLatin1(change);
    }
    // Starts a step, lets the change happen while its prompt is open, answers the prompt and
    // checks the outcome. If the element is back by then the step must succeed; if it is gone, the
    // step must end in an error and touch nothing.
    void a_change_handed_on_in_the_prompt_meets_the_door() {
        QFETCH(QString, step);
        QFETCH(QString, change);
        const bool colour = step.startsWith(u"colour");
        const bool shared = step == u"colour, shared";
        const QString root = tmp.filePath(QString::number(++n));
        write_file(root + "/lib.xml", library_xml(shared));
        write_file(root + "/Content/m.3ds", OLD_MODEL);
        // Written in all rows, though e2 does not use it in the shared one. No step may alter it.
        write_file(root + "/Content/p.3ds", OLD_MODEL);
        const QString picked = tmp.filePath(QString::number(n) + "-new.3ds");
        write_file(picked, NEW_MODEL);
        XMLParamEditor win;
        win._load_xml_path(root + "/lib.xml");
        LibraryWorkspace& ws = win.workspace();
        // Fetched before the change, so the workspace can still be asked about this very element
        // once it has been deleted.
        const xml::ElementPtr element = ws.guid_to_element().value("e1");
        // Used to start the step and to delete the item; nothing here touches the pointer after
        // that, when the row may be gone.
        QTreeWidgetItem* const row = win.tree_panel().guid_to_itemwidget().value("e1");

        bool handed = false;
        const auto hand_on = [&] {
            // exchange returns the old value and sets the flag in one go: the first call gets
            // false and makes the change, later ones return. A second prompt thus cannot delete or
            // disconnect again.
            if (std::exchange(handed, true))
                return;
            if (change == u"library disconnected") {
                win._disconnect_library(win.tree_panel().tree_elems()->topLevelItem(0));
                return;
            }
            win.tree_panel()._delete_tree_items({row});
            // Inside a lambda a failed QVERIFY leaves just the lambda. The test function runs on,
            // but the failure is recorded.
            QVERIFY(!ws.stands(element));
            if (change == u"deleted, then undone")
                QVERIFY(ws.undo());
        };
        // The import's prompt is a plain function here, so the change can run directly in it,
        // before the path is returned.
        win.model_group()->set_open_model_prompt([&](const QString&, const QString&) {
            hand_on();
            return picked;
        });
        const QStringList temporary_before = temporary_models();
        QStringList seen;
        // The first function starts the step; the second is handed the modal windows that open
        // meanwhile and has to close them, or the step would not return.
        drive_modals(
            [&] {
                if (colour)
                    win.model_group()->_set_model_color(row);
                else
                    win.model_group()->_replace_element_model(row, step == u"import centred");
            },
            [&](QWidget* modal) {
                // A change from a prompt of the step goes in from the prompt's own event loop, as a
                // click elsewhere would; the prompt is answered once it returned.
                const auto after_hand_on = [&](QWidget* prompt, std::function<void()> answer) {
                    // The timer fires after this handler has returned, so answer is moved into the
                    // lambda, while hand_on outlives the whole drive. With prompt as context
                    // object, the call is dropped if the prompt is destroyed first.
                    QTimer::singleShot(0, prompt, [&, answer = std::move(answer)] {
                        hand_on();
                        answer();
                    });
                };
                if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                    const QString title = box->windowTitle();
                    // Errors are noted with their text, because the title alone would not tell one
                    // reason from another; for other boxes the title is enough.
                    seen << (title == u"Ошибка" ? title + ": " + box->text() : title);
                    const auto answer = [box] { box->done(box->icon() == QMessageBox::Question ? QMessageBox::Yes : QMessageBox::Ok); };
                    // The shared-model question is a prompt of the step, so the change goes in
                    // here. Result and error boxes are just closed.
                    if (title == u"Общая модель")
                        after_hand_on(box, answer);
                    else
                        answer();
                } else if (auto* dialog = qobject_cast<ModelColorDialog*>(modal)) {
                    const auto answer = [dialog] {
                        dialog->widgets().hex_edit->setText("#3366CC");
                        dialog->widgets().buttons->button(QDialogButtonBox::Ok)->click();
                    };
                    // In the shared row the dialog is answered at once, which keeps the change for
                    // the question box; otherwise the dialog is the prompt that meets it.
                    if (shared)
                        answer();
                    else
                        after_hand_on(dialog, answer);
                }
            });
        // Without this a step that showed no prompt would go through the checks with no change
        // made.
        QVERIFY(handed);

        QStringList history;
        for (const CommandPtr& command : ws.undo_manager().undo_stack())
            history << command->get_description();
        const QString model_step = colour ? QString::fromUtf8("Покраска модели: Шкаф → #3366CC")
                                          : QString::fromUtf8("Замена модели: Шкаф");
        QCOMPARE(temporary_models(), temporary_before);
        QCOMPARE(read_file(root + "/Content/p.3ds"), OLD_MODEL);
        if (change == u"deleted, then undone") {
            // The undone deletion is off the undo stack, so the model step must be the sole entry.
            QCOMPARE(history, QStringList{model_step});
            QCOMPARE(seen.last(), colour ? QStringLiteral("Цвет модели изменён") : QStringLiteral("Модель заменена"));
            QVERIFY(read_file(root + "/Content/m.3ds") != OLD_MODEL);
            // Exact bytes are known just for the plain import: centring moves the vertices, and
            // colouring changes the old model.
            if (step == u"import")
                QCOMPARE(read_file(root + "/Content/m.3ds"), NEW_MODEL);
            return;
        }
        // Nothing made, written or recorded for the element that left.
        QCOMPARE(seen.last(), QString::fromUtf8("Ошибка: Не найден источник модели."));
        // Looks for the model step alone, since in the "deleted" row the deletion itself rightly
        // stands in the history.
        QVERIFY(!history.contains(model_step));
        QCOMPARE(read_file(root + "/Content/m.3ds"), OLD_MODEL);
        QVERIFY(ws.pending_libx_files().isEmpty());
    }
};

QTEST_MAIN(ModelPromptsMeetChangesTest)
#include "test_model_prompts_meet_changes.moc"
