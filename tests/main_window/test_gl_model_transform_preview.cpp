// The model dialogs drive the window's real 3D preview (Mesa under Xvfb): the axis cross follows
// the insertion point and goes back on Cancel; the rotation shows the turned mesh keeping the camera,
// the stored model after Reset, and leaves no preview file behind. Once the element is deleted the
// preview is the tree's again: the dialog shows nothing of the element over it.
#include "dialogs/model_rotation_dialog.h"
#include "dialogs/model_shift_dialog.h"
#include "files/editor_temp_folder.h"
#include "main_window/element_tree_panel.h"
#include "main_window/main_elements_tree_widget.h"
#include "main_window/model_preview_panel.h"
#include "main_window/xml_param_editor.h"
#include "models3d/model_viewer_probe.h"
#include "models3d/widgets/model_viewer_widget.h"
#include "models3d/widgets/preview_gl_view.h"
#include "support/file_bytes.h"
#include "support/isolated_user_dirs.h"
#include "support/resident_gl_drivers.h"
#include "support/stdout_capture.h"
#include "support/three_ds_builder.h"
#include "support/widgets/element_tree_rows.h"
#include "support/widgets/message_box_answers.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

using namespace kolmo;
using namespace kolmo::test;

namespace {

// The elements have different models, so the preview shows which of the two is selected.
const QByteArray LIBRARY = QByteArrayLiteral(
    "<?xml version='1.0' encoding='utf-8'?>\r\n<Stg><Body Caption=\"L\"><Items aType=\"0\">"
    "<Item Guid=\"e1\" Caption=\"E\" Content=\"m.3ds\" /><Item Guid=\"e2\" Caption=\"F\" Content=\"n.3ds\" />"
    "</Items></Body></Stg>\r\n");
// This triangle lies in the XY plane and the other one in the YZ plane. A turn about Z moves its
// corner at (2, 0, 0), and the two vertex lists can't be mistaken for each other.
const QByteArray MODEL = three_ds::model_file(three_ds::mesh_object("a", {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}));
const QByteArray OTHER = three_ds::model_file(three_ds::mesh_object("b", {{0, 0, 0}, {0, 3, 0}, {0, 0, 3}}, {{0, 1, 2}}));

// Returns a copy, so a list taken earlier stays valid for comparison after the preview has
// replaced its mesh. Without a mesh the list is empty, which is why the callers' checks also cover
// a preview that went blank.
std::vector<Vertex3f> shown_vertices(ModelViewerWidget* viewer) {
    return viewer->mesh_item() ? viewer->mesh_item()->data().vertices : std::vector<Vertex3f>{};
}

} // namespace

// One window serves all the tests, in slot order. The first two rely on e1 being selected by
// initTestCase and leave it so; the last one deletes elements and therefore selects its own rows
// and restores the library after each data row.
class GlModelTransformPreviewTest : public QObject {
    Q_OBJECT

    IsolatedUserDirs dirs;
    QTemporaryDir tmp;
    // A pointer, because the window must be built after the user directories are redirected and
    // destroyed before the capture is deleted.
    std::unique_ptr<XMLParamEditor> win;
    StdoutCapture* quiet = nullptr;

private slots:
    void initTestCase() {
        dirs.apply_to_current_process();
        HAS_MODEL_VIEWER = true;
        quiet = new StdoutCapture;
        // The library and both models must be on disk before _load_xml_path and the selection read
        // them.
        QVERIFY(write_file(tmp.filePath("lib.xml"), LIBRARY));
        QVERIFY(write_file(tmp.filePath("Content/m.3ds"), MODEL));
        QVERIFY(write_file(tmp.filePath("Content/n.3ds"), OTHER));
        win = std::make_unique<XMLParamEditor>();
        win->show();
        QVERIFY(QTest::qWaitForWindowExposed(win.get()));
        keep_gl_drivers_resident();
        win->_load_xml_path(tmp.filePath("lib.xml"));
        select_only(win->tree_panel().tree_elems(), win->tree_panel().guid_to_itemwidget().value("e1"));
        QVERIFY(win->model_viewer()->mesh_item());
    }
    void cleanupTestCase() {
        // The window goes first, while the capture still stands and before the temporary model
        // folder is removed.
        win.reset();
        delete quiet;
        HAS_MODEL_VIEWER = false;
        _cleanup_model_temp_dir();
    }

    void axes_follow_the_insertion_point() {
        ModelViewerWidget* viewer = win->model_viewer();
        // The call returns with the dialog still open, so the test can drive its controls and
        // watch the window's preview between the steps.
        auto* dialog = static_cast<ModelShiftDialog*>(win->model_group()->_shift_model_origin(win->tree_panel().guid_to_itemwidget().value("e1")));
        QVERIFY(dialog);
        QCOMPARE(viewer->axis_items().size(), 3);
        QCOMPARE(viewer->axis_items()[0]->start(), QVector3D(0, 0, 0));   // opening moves nothing
        // Spins 0 and 2 are X and Z, and Y stays 0. Both 1.25 and -0.5 are exact in binary, so the
        // cross can be compared without a tolerance.
        dialog->widgets().spins[0]->setValue(1.25);
        dialog->widgets().spins[2]->setValue(-0.5);
        QCOMPARE(viewer->axis_items()[0]->start(), QVector3D(1.25f, 0, -0.5f));
        dialog->widgets().btns->button(QDialogButtonBox::Cancel)->click();
        QCOMPARE(viewer->axis_items()[0]->start(), QVector3D(0, 0, 0));
    }

    void rotation_previews_live_and_resets() {
        ModelViewerWidget* viewer = win->model_viewer();
        const std::vector<Vertex3f> stored = shown_vertices(viewer);
        // Taken before the turn: a preview that framed the model anew would change the distance
        // and lose the user's zoom.
        const double distance = viewer->view()->camera().distance;
        auto* dialog = static_cast<ModelRotationDialog*>(win->model_group()->_rotate_model(win->tree_panel().guid_to_itemwidget().value("e1")));
        QVERIFY(dialog);
        // The slider counts tenths of a degree: 900 / 10 = 90.
        dialog->widgets().sliders[2]->setValue(900);   // 90° about Z
        const std::vector<Vertex3f> turned = shown_vertices(viewer);
        QCOMPARE(turned.size(), stored.size());
        QVERIFY(turned != stored);
        QCOMPARE(viewer->view()->camera().distance, distance);
        // Looked for while the turned mesh is still on screen, so a file that is removed when the
        // dialog closes would be found too.
        QVERIFY(QDir::temp().entryList({"kolmo_preview_*.3ds"}).isEmpty());
        dialog->widgets().reset_button->click();
        // An exact comparison: turning the mesh back with rounding errors would not pass, the
        // stored vertices themselves must return.
        QCOMPARE(shown_vertices(viewer), stored);
        // A new angle after the reset, so that Cancel has something to throw away.
        dialog->widgets().spins[0]->setValue(30);
        dialog->widgets().btns->button(QDialogButtonBox::Cancel)->click();
        QCOMPARE(shown_vertices(viewer), stored);
        QCOMPARE(read_file(tmp.filePath("Content/m.3ds")), MODEL);
    }

    void a_deleted_element_is_shown_no_more_data() {
        QTest::addColumn<bool>("rotation");
        QTest::addColumn<bool>("cancel");
        // Two dialogs times two ways of closing give four rows, from "shift, Cancel" to "rotation,
        // zero save".
        for (bool rotation : {false, true})
            for (bool cancel : {true, false})
                QTest::addRow("%s, %s", rotation ? "rotation" : "shift", cancel ? "Cancel" : "zero save") << rotation << cancel;
    }
    void a_deleted_element_is_shown_no_more() {
        QFETCH(bool, rotation);
        QFETCH(bool, cancel);
        ModelViewerWidget* viewer = win->model_viewer();
        ElementTreePanel& tree = win->tree_panel();
        // Looks the row up on each call, because deletion and undo change which row stands for a
        // guid; a missing one gives null.
        const auto item = [&](const char* guid) { return tree.guid_to_itemwidget().value(guid); };
        select_only(tree.tree_elems(), item("e1"));
        // Closing may destroy the dialog. The QPointer then turns null, and both the guard and the
        // last checks can still ask about it.
        QPointer<ModelTransformDialog> dialog = rotation ? win->model_group()->_rotate_model(item("e1"))
                                                         : win->model_group()->_shift_model_origin(item("e1"));
        QVERIFY(dialog);
        // Leaves an unsaved change in the dialog at the moment its element is deleted.
        dialog->widgets().spins[0]->setValue(5);
        answer_boxes([&] { tree._delete_tree_items({item("e1")}); }, [](const SeenBox&) { return QMessageBox::Yes; });
        // The next row finds the element back, whatever this one met.
        const auto restore = qScopeGuard([&] {
            // Runs on an early return from a failed check as well. The dialog is closed before the
            // undo brings e1 back, so it can't take up the element again.
            if (dialog)
                dialog->close();
            win->undo_step();
        });
        QVERIFY(!item("e1"));
        select_only(tree.tree_elems(), item("e2"));
        const std::vector<Vertex3f> other = shown_vertices(viewer);
        QVERIFY(!other.empty());
        // Mesh and cross are recorded after e2 is selected and before the dialog is touched again;
        // later checks compare with this state.
        const QVector3D axes = viewer->axis_items()[0]->start();

        // Moved, reset and closed, the dialog leaves the other element's preview as the tree showed it.
        const auto still_the_other = [&] { return shown_vertices(viewer) == other && viewer->axis_items()[0]->start() == axes; };
        // For the shift dialog this would move the cross and for the rotation dialog it would turn
        // the mesh, so still_the_other compares both.
        dialog->widgets().spins[2]->setValue(30);
        QVERIFY(still_the_other());
        dialog->widgets().reset_button->click();
        QVERIFY(still_the_other());
        // The reset above brought the values back to zero, so Ok has no change to save and the
        // model file must stay as it was.
        dialog->widgets().btns->button(cancel ? QDialogButtonBox::Cancel : QDialogButtonBox::Ok)->click();
        QVERIFY(still_the_other());
        QVERIFY(!dialog || !dialog->isVisible());
        QVERIFY(QDir::temp().entryList({"kolmo_preview_*.3ds"}).isEmpty());
        QCOMPARE(read_file(tmp.filePath("Content/m.3ds")), MODEL);
    }
};

QTEST_MAIN(GlModelTransformPreviewTest)
#include "test_gl_model_transform_preview.moc"
