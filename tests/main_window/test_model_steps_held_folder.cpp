// A model step on a folder library reads the model it changes, and checks each execute, undo and
// redo, in the folder held since the open, where it writes: never in the folder the library's path
// leads to now (a folder link another user turned to a folder of theirs, or the library's folder
// renamed away and another put under its name). As root, the other user is nobody, in a child that
// becomes that user; otherwise the links are the user's own, which a path follows all the same.
#include "dialogs/model_color_dialog.h"
#include "dialogs/model_shift_dialog.h"
#include "dialogs/tree_rows.h"
#include "files/editor_temp_folder.h"
#include "files/file_failure_text.h"
#include "library/safe_replace.h"
#include "library/save_guard.h"
#include "main_window/element_tree_panel.h"
#include "main_window/model_preview_panel.h"
#include "main_window/xml_param_editor.h"
#include "models3d/model_transforms.h"
#include "models3d/three_ds_recolor.h"
#include "models3d/three_ds_vertex_runs.h"
#include "support/error_of.h"
#include "support/file_bytes.h"
#include "support/isolated_user_dirs.h"
#include "support/ordinary_user.h"
#include "support/three_ds_builder.h"
#include "support/victim_folders.h"
#include "support/widgets/modal_driver.h"
#include "undo/model_asset_command.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <sys/stat.h>

using namespace kolmo;
using namespace kolmo::test;

namespace {

QByteArray library_xml(const QString& caption, const QString& reference) {
    return (QStringLiteral("<?xml version='1.0' encoding='utf-8'?>\r\n<Stg><Body Caption=\"") + caption +
            QStringLiteral("\"><Items aType=\"0\"><Item Guid=\"f1\" Caption=\"Папка\"><Items aType=\"0\">"
                           "<Item Guid=\"e1\" Caption=\"Шкаф\" Content=\"") +
            reference + QStringLiteral("\" /></Items></Item></Items></Body></Stg>\r\n"))
        .toUtf8();
}

QByteArray model(QByteArrayView name, float x) {
    return three_ds::model_file(three_ds::mesh_object(name, {{x, 0, 0}, {x + 2, 1, 0}, {x, 0, 3}}, {{0, 1, 2}}));
}

const QByteArray MINE = model("mine", 0);
const QByteArray THEIRS = model("theirs", 5);
const QByteArray PICKED = model("picked", 9);
const QString CHANGED_SINCE =
    QStringLiteral("Файл модели изменился после этой операции. Отмена остановлена, чтобы не затереть более новые данные.");

bool set_mode(const QString& path, int mode) { return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0; }

bool write_library(const QString& folder, const QString& caption, const QByteArray& model_bytes,
                   const QString& reference = QStringLiteral("m.3ds")) {
    return write_file(folder + "/lib.xml", library_xml(caption, reference)) &&
           write_file(folder + "/Content/m.3ds", model_bytes);
}

QByteArray recoloured(const QByteArray& bytes) { return _recolor_3ds_bytes(bytes, {0x10, 0xff, 0x20}).recolored; }

QByteArray shifted(const QByteArray& bytes) {
    return apply_shift_to_data(bytes, scan_vertex_runs(bytes, ScanCoordinates::Read).vert_chunks, 1.5, 0, 0);
}

} // namespace

class ModelStepsHeldFolderTest : public QObject {
    Q_OBJECT

    IsolatedUserDirs dirs;
    std::unique_ptr<QTemporaryDir> tmp;
    QString root;
    std::unique_ptr<XMLParamEditor> win;

    // The user's library mine, opened through the link shared/lib that the other user laid in a
    // folder of theirs; the other user then turns the link to their own library theirs. Empty when
    // the other user cannot act here.
    QString opened_through_a_turned_link() {
        const QString mine = root + "/mine", theirs = root + "/theirs", shared = root + "/shared";
        if (!write_library(mine, "Моя", MINE) || !write_library(theirs, "Чужая", THEIRS) || !QDir().mkdir(shared) ||
            !set_mode(root, 0755) || !give_to_ordinary_user(theirs) || !give_to_ordinary_user(shared))
            return {};
        const QString link = shared + "/lib";
        if (as_ordinary_user([&] { return QFile::link(mine, link) ? QString() : QStringLiteral("not laid"); }) != QString())
            return {};
        open(link + "/lib.xml");
        if (as_ordinary_user([&] { return turn_link(link, theirs) ? QString() : QStringLiteral("not turned"); }) != QString())
            return {};
        return link;
    }

    void open(const QString& path) {
        win = std::make_unique<XMLParamEditor>();
        win->_load_xml_path(path);
    }
    QTreeWidgetItem* row() { return win->tree_panel().guid_to_itemwidget().value("e1"); }

    // "Задать цвет…" with #10FF20; the boxes shown after the colour dialog.
    QList<ShownBox> recolour() {
        QList<ShownBox> boxes;
        drive_modals([&] { win->model_group()->_set_model_color(row()); },
                     [&](QWidget* modal) {
                         if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                             boxes.append({box->windowTitle(), box->text()});
                             box->done(QMessageBox::Ok);
                         } else if (auto* dialog = qobject_cast<ModelColorDialog*>(modal)) {
                             dialog->widgets().hex_edit->setText("10ff20");
                             dialog->widgets().buttons->button(QDialogButtonBox::Ok)->click();
                         }
                     });
        return boxes;
    }
    // "Изменить точку вставки…" by 1.5 on X, saved.
    QList<ShownBox> shift() {
        QPointer<ModelTransformDialog> dialog;
        QList<ShownBox> boxes = boxes_shown_by([&] { dialog = win->model_group()->_shift_model_origin(row()); });
        if (!dialog)
            return boxes;
        dialog->widgets().spins[0]->setValue(1.5);
        boxes += boxes_shown_by([&] { dialog->widgets().btns->button(QDialogButtonBox::Ok)->click(); });
        if (dialog)
            dialog->close();
        return boxes;
    }
    // "Повернуть/наклонить модель…" opened, and closed again unsaved.
    QList<ShownBox> rotate() {
        QPointer<ModelTransformDialog> dialog;
        const QList<ShownBox> boxes = boxes_shown_by([&] { dialog = win->model_group()->_rotate_model(row()); });
        if (dialog)
            dialog->close();
        return boxes;
    }
    QList<ShownBox> run_step(const QString& step) {
        return step == u"recolour" ? recolour() : step == u"transform" ? shift() : step == u"rotation" ? rotate() : load_model();
    }
    // "Загрузить модель…" of the 3DS picked, with its own insertion point.
    QList<ShownBox> load_model() {
        const QString picked = root + "/picked.3ds";
        if (!write_file(picked, PICKED))
            return {{"fixture", "picked not written"}};
        win->model_group()->set_open_model_prompt([picked](const QString&, const QString&) { return picked; });
        return boxes_shown_by([&] { win->model_group()->_replace_element_model(row(), false); });
    }
    // The step just done, kept past its undo.
    std::shared_ptr<ModelAssetCommand> last_step() {
        return std::static_pointer_cast<ModelAssetCommand>(win->workspace().undo_manager().undo_stack().last());
    }

private slots:
    void init() {
        tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(tmp->isValid());
        root = QFileInfo(tmp->path()).canonicalFilePath();
    }
    void cleanup() {
        win.reset();
        tmp.reset();
    }
    void cleanupTestCase() { _cleanup_model_temp_dir(); }

    // The recolour and the transform take the user's own model, and write it back recoloured or
    // moved; the other user's model is neither read into it nor touched.
    void a_turned_folder_link_gives_no_other_model_data() {
        QTest::addColumn<QString>("step");
        QTest::newRow("recolour") << "recolour";
        QTest::newRow("transform") << "transform";
    }
    void a_turned_folder_link_gives_no_other_model() {
        QFETCH(QString, step);
        const QString link = opened_through_a_turned_link();
        if (link.isEmpty())
            QSKIP("no other account can lay and turn a link here");
        QCOMPARE(QFileInfo(link).symLinkTarget(), root + "/theirs");
        const QList<ShownBox> boxes = step == u"recolour" ? recolour() : shift();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, step == u"recolour" ? QStringLiteral("Цвет модели изменён")
                                                      : QStringLiteral("Точка вставки изменена"));
        QCOMPARE(read_file(root + "/mine/Content/m.3ds"), step == u"recolour" ? recoloured(MINE) : shifted(MINE));
        QCOMPARE(read_file(root + "/theirs/Content/m.3ds"), THEIRS);
        QVERIFY(win->workspace().undo());
        QCOMPARE(read_file(root + "/mine/Content/m.3ds"), MINE);
    }

    // The library's folder renamed away and another library put under its name: a model loaded,
    // undone and redone works on the library as opened, and so does a recolour after; the one now
    // under the name is never read or written, and its save is refused in words of its own.
    void a_folder_renamed_and_replaced_keeps_the_steps_on_the_library_opened() {
        const QString lib = root + "/lib", away = root + "/lib.away";
        QVERIFY(write_library(lib, "Моя", MINE));
        open(lib + "/lib.xml");
        QVERIFY(QDir().rename(lib, away));
        QVERIFY(write_library(lib, "Другая", THEIRS));
        const QByteArray replacement = read_file(lib + "/lib.xml");

        QCOMPARE(load_model().value(0).title, QStringLiteral("Модель заменена"));
        QCOMPARE(read_file(away + "/Content/m.3ds"), PICKED);
        const std::shared_ptr<ModelAssetCommand> step = last_step();
        QCOMPARE(step->before_data(), std::optional<QByteArray>(MINE));
        QVERIFY2(win->workspace().undo(), qPrintable(step->last_error()));
        QCOMPARE(read_file(away + "/Content/m.3ds"), MINE);
        QVERIFY2(win->workspace().redo(), qPrintable(step->last_error()));
        QCOMPARE(read_file(away + "/Content/m.3ds"), PICKED);
        QCOMPARE(recolour().value(0).title, QStringLiteral("Цвет модели изменён"));
        QCOMPARE(read_file(away + "/Content/m.3ds"), recoloured(PICKED));
        QCOMPARE(read_file(lib + "/Content/m.3ds"), THEIRS);

        // The save's guard and the write itself name what happened: no link is on the way.
        win->workspace().bodies().first()->set("Caption", "Моя, правка");
        const SourceMeta& meta = *win->workspace().sources().first();
        const QString told = QStringLiteral("Не удалось сохранить библиотеку %1: папка библиотеки или её файл "
                                            "переименованы или заменены после открытия, под этим именем теперь другой "
                                            "файл. Ничего не записано.")
                                 .arg(lib + "/lib.xml");
        QCOMPARE(boxes_shown_by([&] { win->save_xml(); }),
                 (QList<ShownBox>{{SAVE_GUARD_TITLE, _save_guard_message(meta, told)}}));
        QCOMPARE(error_of([&] { _atomic_write_library_bytes(meta.path, "<Stg/>", SaveOrigin{meta._disk_signature}); }),
                 told);
        QCOMPARE(read_file(lib + "/lib.xml"), replacement);
        QCOMPARE(read_file(lib + "/Content/m.3ds"), THEIRS);
    }

    // A model step whose read of the model is refused below Content shows the one box every step
    // gives a failed read, with the held folder's own words naming the file: nothing is read again by
    // its path, where a link leads out of Content (as root, to another user's file that user alone
    // may read), and no step is made.
    void a_refused_model_read_shows_one_box_data() {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("link");   // laid below the library's folder: to the other user's file, or their folder
        QTest::addColumn<QString>("told");   // %1: the library's folder
        const QString out = QStringLiteral("Файл «%1/Content/%2» не прочитан: его путь выходит за пределы папки Content.");
        for (const QString step : {"recolour", "transform", "rotation", "load"}) {
            QTest::addRow("%s, a link under its name", qPrintable(step))
                << step << "Content/m.3ds" << QStringLiteral("Файл «%1/Content/m.3ds» не прочитан: под его именем стоит ссылка.");
            QTest::addRow("%s, a link on the way out of Content", qPrintable(step))
                << step << "Content/lw" << out.arg("%1", "lw/m.3ds");
            QTest::addRow("%s, Content a link", qPrintable(step)) << step << "Content" << out.arg("%1", "m.3ds");
        }
    }
    void a_refused_model_read_shows_one_box() {
        QFETCH(QString, step);
        QFETCH(QString, link);
        QFETCH(QString, told);
        const QString lib = root + "/lib", theirs = root + "/theirs";
        const bool on_the_way = link == u"Content/lw";
        QVERIFY(write_library(lib, "Моя", MINE, on_the_way ? "lw/m.3ds" : "m.3ds") && write_file(theirs + "/m.3ds", THEIRS));
        QVERIFY(set_mode(theirs + "/m.3ds", 0600) && give_to_ordinary_user(theirs));
        if (link == u"Content")
            QVERIFY(QDir(lib + "/Content").removeRecursively());
        else if (!on_the_way)
            QVERIFY(QFile::remove(lib + "/Content/m.3ds"));
        QVERIFY(QFile::link(link == u"Content/m.3ds" ? theirs + "/m.3ds" : theirs, lib + "/" + link));
        open(lib + "/lib.xml");
        QCOMPARE(run_step(step), (QList<ShownBox>{{QStringLiteral("Ошибка чтения"),
                                                   QStringLiteral("Не удалось прочитать модель:\n") + told.arg(lib)}}));
        QVERIFY(!win->workspace().undo_manager().can_undo());
        QCOMPARE(read_file(theirs + "/m.3ds"), THEIRS);
    }

    // A reference that itself names a file outside Content is read by its path; a file there that
    // may not be read is named in the read's refusal. Read by a user whom file modes hold back.
    void an_unreadable_absolute_reference_names_its_file() {
        const QString lib = root + "/lib", secret = root + "/elsewhere/secret.3ds";
        QVERIFY(write_library(lib, "Моя", MINE, secret) && write_file(secret, THEIRS));
        QVERIFY(set_mode(secret, 0200) && hand_to_ordinary_user(root));
        open(lib + "/lib.xml");
        const xml::ElementPtr elem = tree_row_element(row());
        const std::optional<QString> got =
            as_ordinary_user([&] { return error_of([&] { win->workspace().read_step_model(elem); }); });
        if (!got)
            QSKIP("no other user to read as");
        QCOMPARE(*got, QStringLiteral("Не удалось прочитать файл «%1»: нет доступа (%2)").arg(secret, system_error_text(EACCES)));
    }

    // A model loaded through the turned link, then the other user gives their file the step's
    // bytes: the undo's check looks at the user's own file. As the step left it, the user's model
    // comes back; written since by another program, it stays as written.
    void the_undo_checks_the_held_file_data() {
        QTest::addColumn<bool>("written_since");
        QTest::newRow("the held file as the step left it") << false;
        QTest::newRow("the held file written since") << true;
    }
    void the_undo_checks_the_held_file() {
        QFETCH(bool, written_since);
        const QString link = opened_through_a_turned_link();
        if (link.isEmpty())
            QSKIP("no other account can lay and turn a link here");
        QCOMPARE(load_model().value(0).title, QStringLiteral("Модель заменена"));
        QCOMPARE(read_file(root + "/mine/Content/m.3ds"), PICKED);
        const QString theirs = root + "/theirs/Content/m.3ds";
        QCOMPARE(as_ordinary_user([&] { return write_file(theirs, PICKED) ? QString() : QStringLiteral("not written"); }),
                 std::optional<QString>(QString()));
        if (written_since)
            QVERIFY(write_file(root + "/mine/Content/m.3ds", "newer"));

        const std::shared_ptr<ModelAssetCommand> step = last_step();
        QCOMPARE(win->workspace().undo(), !written_since);
        QCOMPARE(step->last_error(), written_since ? CHANGED_SINCE : QString());
        QCOMPARE(read_file(root + "/mine/Content/m.3ds"), written_since ? QByteArray("newer") : MINE);
        QCOMPARE(read_file(theirs), PICKED);
    }
};

QTEST_MAIN(ModelStepsHeldFolderTest)
#include "test_model_steps_held_folder.moc"
