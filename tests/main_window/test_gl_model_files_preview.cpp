// The real window's preview follows a model step: the changed file is loaded again even though its
// path is the same, in a folder library and from an archive library's pending file, and its caption
// keeps naming the element's model, not the copy it was read from.
#include "files/editor_temp_folder.h"
#include "files/model_file_read.h"
#include "main_window/element_tree_panel.h"
#include "main_window/main_elements_tree_widget.h"
#include "main_window/xml_param_editor.h"
#include "models3d/model_viewer_probe.h"
#include "models3d/three_ds_recolor.h"
#include "models3d/widgets/model_viewer_widget.h"
#include "support/file_bytes.h"
#include "support/hostile_files.h"
#include "support/isolated_user_dirs.h"
#include "support/resident_gl_drivers.h"
#include "support/stdout_capture.h"
#include "support/three_ds_builder.h"
#include "support/widgets/element_tree_rows.h"
#include "support/zip_fixture.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

using namespace kolmo;
using namespace kolmo::test;

namespace {

// Both elements name the same model by its bare file name. The tests store it as Content/m.3ds,
// either in the folder beside the library or inside the archive.
const QByteArray LIBRARY = QByteArrayLiteral(
    "<?xml version='1.0' encoding='utf-8'?>\r\n<Stg><Body Caption=\"L\"><Items aType=\"0\">"
    "<Item Guid=\"e1\" Caption=\"E\" Content=\"m.3ds\" /><Item Guid=\"e2\" Caption=\"F\" Content=\"m.3ds\" />"
    "</Items></Body></Stg>\r\n");

// Grey at 128 of 255 is about 0.5 in each channel, so the green value alone tells the stored model
// from the recoloured one, where green is 0.
const QByteArray MODEL = three_ds::model_file(three_ds::triangle_object("a") + three_ds::material("Grey", 128, 128, 128));

} // namespace

// Both storage forms go through change_and_follow; the two tests that call it differ in how the
// library is written. Windows are locals of the tests, so a data row starts with a new one.
class GlModelFilesPreviewTest : public QObject {
    Q_OBJECT

    IsolatedUserDirs dirs;
    // Shared by the whole run. Tests stay apart by their own names below it: folder, lib.libx, or
    // hostile- followed by the row's kind.
    QTemporaryDir tmp;

    // Selects e1, recolours its model red as one step, and checks the preview loaded the new bytes.
    void change_and_follow(const QString& library_path) {
        // Declared before the window, so it is destroyed after it and still stands while the
        // window closes. A failed QVERIFY here returns from this helper, not from the calling
        // slot, so callers make the helper their last statement.
        StdoutCapture quiet;
        XMLParamEditor win;
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        keep_gl_drivers_resident();
        win._load_xml_path(library_path);
        LibraryWorkspace& w = win.workspace();
        const xml::ElementPtr elem = w.guid_to_element().value("e1");
        select_only(win.tree_panel().tree_elems(), win.tree_panel().guid_to_itemwidget().value("e1"));
        ModelViewerWidget* viewer = win.model_viewer();
        QVERIFY(viewer->mesh_item());
        const QString shown = viewer->last_path();
        QVERIFY(!shown.isEmpty());
        QCOMPARE(viewer->info_label()->text(), QStringLiteral("m.3ds"));
        const auto first_mesh = viewer->mesh_item();

        const QString path = w._resolve_model_path(elem);
        // Recoloured from the same constant the caller stored in the library, so the command's old
        // bytes match what the preview has just loaded.
        const QByteArray red = _recolor_3ds_bytes(MODEL, {255, 0, 0}).recolored;
        const auto command = w._make_model_asset_command(elem, w._get_source_meta_for_elem(elem), "m.3ds", path, MODEL,
                                                         red, "x");
        QVERIFY(w.execute_command(command));
        // The path is the same before and after the step, so a different mesh item is the sign of
        // a reload. The test runs no event loop in between: the preview must have followed by the
        // time execute_command returns.
        QVERIFY(viewer->mesh_item() != first_mesh);
        QVERIFY(viewer->face_colors());
        // Channels run from 0 to 1: {255, 0, 0} gives 255/255 = 1 for red and 0 for green.
        QCOMPARE(viewer->face_colors()->front()[0], 1.0f);
        QCOMPARE(viewer->face_colors()->front()[1], 0.0f);
        QCOMPARE(viewer->info_label()->text(), QStringLiteral("m.3ds"));
        QVERIFY(w.undo());
        QVERIFY(viewer->face_colors());
        // The stored grey gives 128/255, about 0.502, and passes; the undone red would give 0 and
        // fail.
        QVERIFY(viewer->face_colors()->front()[1] > 0.4f);
        QCOMPARE(viewer->info_label()->text(), QStringLiteral("m.3ds"));
    }

private slots:
    void initTestCase() {
        dirs.apply_to_current_process();
        HAS_MODEL_VIEWER = true;
    }
    void cleanupTestCase() {
        HAS_MODEL_VIEWER = false;
        _cleanup_model_temp_dir();
    }

    void folder_library_file_is_loaded_again() {
        const QString root = tmp.filePath("folder");
        QVERIFY(write_file(root + "/lib.xml", LIBRARY));
        QVERIFY(write_file(root + "/Content/m.3ds", MODEL));
        change_and_follow(root + "/lib.xml");
    }

    // A selection whose model is no readable file ends with the preview's text within the watchdog.
    void hostile_models_end_with_their_text_data() {
        // Comes first because it also has to declare the kind column: no addColumn is called here,
        // and newRow needs one.
        add_hostile_file_rows();
        QTest::newRow("archived, says huge") << QStringLiteral("archive huge");
        QTest::newRow("archived, says 1 KiB, inflates more") << QStringLiteral("archive lying");
    }
    void hostile_models_end_with_their_text() {
        QFETCH(QString, kind);
        const QString root = tmp.filePath("hostile-" + kind);
        QString library = root + "/lib.xml";
        QString expected;
        if (kind == u"archive huge") {
            library = root + "/lib.libx";
            QVERIFY(QDir().mkpath(root));
            // The entry holds 4096 bytes but declares 2^31, that is 2 GiB. The quint64 matters:
            // 2147483648 is one more than a 32-bit int can hold.
            QVERIFY(write_archive_with_zero_entry(library, LIBRARY, "Content/m.3ds", 4096, quint64(1) << 31));
            expected = "Ошибка загрузки модели:\n" + model_too_large_text(library + "/Content/m.3ds");
        } else if (kind == u"archive lying") {
            library = root + "/lib.libx";
            QVERIFY(QDir().mkpath(root));
            // The opposite case: 4 << 20 is 4 MiB of data behind a declared size of 1024 bytes.
            // The size passes the limit, so the refusal comes from the checksum.
            QVERIFY(write_archive_with_zero_entry(library, LIBRARY, "Content/m.3ds", 4 << 20, 1024));
            expected = "Ошибка загрузки модели:\nКонтрольная сумма записи архива «Content/m.3ds» не совпадает";
        } else {
            QVERIFY(write_file(library, LIBRARY));
            const QString model = make_hostile_file(kind, root + "/Content/m.3ds");
            QVERIFY(!model.isEmpty());
            if (kind == u"device")   // a reference stays inside the library: the device is reached by a link
                QVERIFY(QDir().mkpath(root + "/Content") && QFile::link(model, root + "/Content/m.3ds"));
            expected = "Ошибка загрузки модели:\nНе удалось прочитать файл модели: " +
                       (hostile_is_oversized(kind) ? model_too_large_text(root + "/Content/m.3ds")
                                                   : "Это не файл: " + root + "/Content/m.3ds");
        }
        StdoutCapture quiet;
        XMLParamEditor win;
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        keep_gl_drivers_resident();
        win._load_xml_path(library);
        {
            // The inner block ends the watchdog right after the selection, so opening the window
            // and loading the library do not count towards its time.
            const Watchdog watchdog("the preview of a hostile model");
            select_only(win.tree_panel().tree_elems(), win.tree_panel().guid_to_itemwidget().value("e1"));
        }
        QVERIFY(!win.model_viewer()->mesh_item());
        QCOMPARE(win.model_viewer()->info_label()->text(), expected);
    }

    void archive_library_follows_its_pending_file() {
        const QString libx = tmp.filePath("lib.libx");
        QVERIFY(write_zip(libx, {utf8_entry("lib.xml", LIBRARY), utf8_entry("Content/m.3ds", MODEL)}));
        change_and_follow(libx);
    }
};

QTEST_MAIN(GlModelFilesPreviewTest)
#include "test_gl_model_files_preview.moc"
