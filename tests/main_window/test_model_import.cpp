// "Загрузить модель…" on the real window: the file picked behind the prompt replaces the element's
// model in a folder library and a .libx, each box as shown, the step undone, the temporary file gone.
#include "files/editor_temp_folder.h"
#include "main_window/element_tree_panel.h"
#include "main_window/main_elements_tree_widget.h"
#include "main_window/model_preview_panel.h"
#include "main_window/xml_param_editor.h"
#include "models3d/three_ds_writer.h"
#include "support/file_bytes.h"
#include "support/isolated_user_dirs.h"
#include "support/three_ds_builder.h"
#include "support/widgets/modal_driver.h"
#include "support/zip_fixture.h"
#include "undo/model_asset_command.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

using namespace kolmo;
using namespace kolmo::test;

namespace {

// Splices attributes into the still open tag of item e1 and adds the closing " />" itself. A
// caller may therefore pass more than attributes, as long as the text ends inside an open Item
// tag.
QByteArray library_xml(const QString& attributes) {
    return (QStringLiteral("<?xml version='1.0' encoding='utf-8'?>\r\n<Stg><Body Caption=\"L\"><Items aType=\"0\">"
                           "<Item Guid=\"f1\" Caption=\"Папка\"><Items aType=\"0\"><Item Guid=\"e1\" ") +
            attributes + QStringLiteral(" /></Items></Item></Items></Body></Stg>\r\n"))
        .toUtf8();
}

// The starting content of the model in these tests: a file still equal to it was left alone, or
// restored by an undo.
const QByteArray OLD_MODEL = three_ds::model_file(three_ds::triangle_object("old"));
// A flat triangle away from the origin, spanning x 10 to 12 and y 0 to 2, so its middle is (11, 1,
// 0) and centring has a visible effect.
const QByteArray TRIANGLE_STL = "solid t\nfacet normal 0 0 1\nouter loop\nvertex 10 0 0\nvertex 12 0 0\nvertex 10 2 0\n"
                                "endloop\nendfacet\nendsolid t\n";

// Names of the model files now in the editor's temporary folder. Tests take this list before a
// step and compare it afterwards, so files that were already there do no harm.
QStringList temporary_models() { return QDir(_get_model_temp_dir()).entryList({"kolmo_model_*.3ds"}, QDir::Files); }

} // namespace

// Qt Test runs the private slots in declaration order on one object, so the members carry over
// from test to test. A slot whose name ends in _data supplies the rows for the slot of the same
// name.
class ModelImportTest : public QObject {
    Q_OBJECT

    IsolatedUserDirs dirs;
    // Declared before win: members are destroyed in reverse order, so the window goes before the
    // folder its library lies in.
    QTemporaryDir tmp;
    std::unique_ptr<XMLParamEditor> win;
    // Incremented before use for each new folder, so tests and data rows sharing tmp do not meet
    // each other's files.
    int n = 0;
    // The prompt's answer, read when the prompt is called, so a test may set it after open(). An
    // empty string stands for a cancelled dialog.
    QString picked;
    QStringList prompts;

    // Makes a library of lib.xml alone and returns its folder. Content is not created here: tests
    // that need a model write it, and one puts a link in its place.
    QString folder_library(const QString& attributes) {
        const QString root = tmp.filePath(QString::number(++n));
        write_file(root + "/lib.xml", library_xml(attributes));
        return root;
    }
    // Starts a new window on the library and replaces the file dialog with a function that notes
    // the title and filter, then returns picked. Clearing prompts keeps calls from an earlier test
    // out of the comparison.
    void open(const QString& path) {
        win = std::make_unique<XMLParamEditor>();
        win->_load_xml_path(path);
        prompts.clear();
        win->model_group()->set_open_model_prompt([this](const QString& title, const QString& filter) {
            prompts << title << filter;
            return picked;
        });
    }
    // Writes the file to pick into a numbered folder of its own, so its name stays exactly as
    // given. The extension's letter case and the name shown in the success box depend on that.
    QString source(const QString& name, const QByteArray& data) {
        const QString path = tmp.filePath(QString::number(++n) + "/" + name);
        write_file(path, data);
        return path;
    }
    // Runs the import on the row with this guid and returns the boxes it showed, so one comparison
    // checks both their number and their wording.
    QList<ShownBox> replace(bool center, const QString& guid = "e1") {
        return boxes_shown_by([&] { win->model_group()->_replace_element_model(win->tree_panel().guid_to_itemwidget().value(guid), center); });
    }

    QTemporaryDir temp_;   // the system temporary folder of this test alone

private slots:
    // On Unix Qt takes the temporary folder from TMPDIR. It is set before the first test opens a
    // window, so that temporary files land in this folder and other programs cannot disturb the
    // before and after lists.
    void initTestCase() { qputenv("TMPDIR", QFile::encodeName(temp_.path())); }
    void cleanupTestCase() { _cleanup_model_temp_dir(); }

    // Follows one import through conversion, centring, undo and redo. The extension is in
    // capitals, and the reference has a backslash although the model lies at Content/sub/m.3ds.
    void stl_replaces_a_folder_library_model_centred() {
        const QString root = folder_library("Caption=\"Шкаф\" Content=\"sub\\m.3ds\"");
        write_file(root + "/Content/sub/m.3ds", OLD_MODEL);
        open(root + "/lib.xml");
        picked = source("Part.STL", TRIANGLE_STL);
        const QStringList before = temporary_models();
        QCOMPARE(replace(true), (QList<ShownBox>{{"Модель заменена", QString::fromUtf8("Модель элемента «Шкаф» успешно "
                                                                                       "заменена.\n\nФайл: Part.STL\n")}}));
        QCOMPARE(prompts, (QStringList{QString::fromUtf8("Выберите новую модель для «Шкаф»"),
                                       QString::fromUtf8("Модели 3D (*.3ds *.stl *.obj);;3DS модели (*.3ds);;STL модели "
                                                         "(*.stl);;OBJ модели (*.obj);;Все файлы (*)")}));
        // Taking the middle (11, 1, 0) from the STL corners gives these: (10, 0, 0) becomes (-1,
        // -1, 0), (12, 0, 0) becomes (1, -1, 0) and (10, 2, 0) becomes (-1, 1, 0).
        QCOMPARE(read_file(root + "/Content/sub/m.3ds"),
                 _minimal_3ds_bytes({{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}}, {{0, 1, 2}}, false));
        QCOMPARE(temporary_models(), before);
        QCOMPARE(win->workspace().undo_manager().undo_stack().last()->get_description(), QString::fromUtf8("Замена модели: Шкаф"));
        QVERIFY(win->workspace().undo());
        QCOMPARE(read_file(root + "/Content/sub/m.3ds"), OLD_MODEL);
        QVERIFY(win->workspace().redo());
        // Redo has to bring the replacement back; its length is enough here, since the content was
        // compared in full after the import.
        QCOMPARE(read_file(root + "/Content/sub/m.3ds").size(), 94);
    }

    void a_3ds_is_taken_as_it_is_into_an_archive() {
        const QString libx = tmp.filePath("lib.libx");
        // The parsed reference is new.3ds wrapped in quotes and spaces, which must be stripped to
        // reach Content/new.3ds. The archive holds just old.3ds, so the reference points at no
        // entry. With no Caption given, the box falls back to «Без названия».
        QVERIFY(write_zip(libx, {utf8_entry("lib.xml", library_xml("ModelFileName=\" &quot;new.3ds&quot; \"")),
                                 utf8_entry("Content/old.3ds", OLD_MODEL)}));
        open(libx);
        // Off the origin on purpose: with centring off, the stored bytes must equal these, and a
        // model moved by mistake would differ.
        const QByteArray bytes = three_ds::model_file(three_ds::mesh_object("n", {{5, 5, 5}, {6, 5, 5}, {5, 6, 5}}, {{0, 1, 2}}));
        picked = source("New.3DS", bytes);
        const QList<ShownBox> boxes = replace(false);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, QString::fromUtf8("Модель элемента «Без названия» успешно заменена.\n\nФайл: New.3DS\n"
                                                  "⚠️ Сохраните библиотеку (Ctrl+S) для записи в архив."));
        // The model named no file before: it is stored under the reference, waiting for the save.
        const PendingArchiveFiles& pending = win->workspace().pending_libx_files();
        QCOMPARE(pending.size(), 1);
        QCOMPARE(pending[0].archive_path, QStringLiteral("Content/new.3ds"));
        QCOMPARE(read_file(pending[0].local_path), bytes);
        QCOMPARE(read_file(picked), bytes);   // the picked file is only read
        QVERIFY(win->workspace().undo());
        // Undo does not simply empty the list: its last entry is one with an empty local path.
        QCOMPARE(win->workspace().pending_libx_files().last().local_path, QString());
    }

    // Each row makes the import stop at a different point, and its last column holds the boxes
    // expected there; the test body then checks that the library is as it was.
    void stops_before_the_step_change_nothing_data() {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("center");
        QTest::addColumn<QList<ShownBox>>("expected");
        const QString ok = "Caption=\"A\" Content=\"m.3ds\"";
        // The text closes e1 and opens a second item x, which takes the " />" added by
        // library_xml. So e1 has a Content child element but no Content attribute, and the child
        // must not count as a reference.
        QTest::newRow("no reference") << "Caption=\"A\"><Content>m.3ds</Content></Item><Item Guid=\"x\"" << "a.stl" << TRIANGLE_STL << false
                                      << QList<ShownBox>{{"Внимание", "У элемента не указана модель (атрибуты Content / ModelFileName пусты)."}};
        QTest::newRow("empty STL") << ok << "a.stl" << QByteArray("solid x\nendsolid x\n") << false
                                   << QList<ShownBox>{{"Ошибка конвертации", "Не удалось конвертировать STL в 3DS:\nSTL файл не содержит геометрии"}};
        // One vertex and no face is still no geometry. The mixed-case extension must be recognised
        // as OBJ for this message to appear.
        QTest::newRow("empty OBJ") << ok << "a.Obj" << QByteArray("v 1 2 3\n") << true
                                   << QList<ShownBox>{{"Ошибка конвертации", "Не удалось конвертировать OBJ в 3DS:\nOBJ файл не содержит геометрии (вершин или граней)"}};
        // An unknown extension skips conversion, so the bytes reach centring as they are and fail
        // there. With centring off this row would not test that failure.
        QTest::newRow("nothing to centre") << ok << "a.bin" << QByteArray("not a model") << true
                                           << QList<ShownBox>{{"Ошибка центрирования", "Не удалось центрировать модель:\n3DS файл не содержит вершин"}};
        QTest::newRow("cancelled") << ok << QString() << QByteArray() << false << QList<ShownBox>{};
    }
    void stops_before_the_step_change_nothing() {
        QFETCH(QString, attributes);
        QFETCH(QString, file);
        QFETCH(QByteArray, data);
        QFETCH(bool, center);
        QFETCH(QList<ShownBox>, expected);
        const QString root = folder_library(attributes);
        write_file(root + "/Content/m.3ds", OLD_MODEL);
        open(root + "/lib.xml");
        // The cancelled row has no file name, so nothing is written and the prompt returns an
        // empty path.
        picked = file.isEmpty() ? QString() : source(file, data);
        const QStringList before = temporary_models();
        QCOMPARE(replace(center), expected);
        QCOMPARE(read_file(root + "/Content/m.3ds"), OLD_MODEL);
        // A stopped import must not leave an undo step that would do nothing.
        QVERIFY(!win->workspace().undo_manager().can_undo());
        QCOMPARE(temporary_models(), before);
    }

    // A model the element could not find afterwards is never reported as replaced: an absolute
    // reference to a file not there yet, in either kind of library; and a folder library whose
    // Content folder is a link to elsewhere, where the model there is not even read.
    void writes_the_element_would_not_find_are_refused_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("absolute, folder library") << "absolute";
        QTest::newRow("absolute, archive") << "absolute archive";
        QTest::newRow("linked Content") << "linked";
    }
    void writes_the_element_would_not_find_are_refused() {
        QFETCH(QString, kind);
        const QString elsewhere = tmp.filePath(QString::number(++n) + "-elsewhere");
        // This file is not created in any row. For the absolute rows it is the model's reference,
        // and its absence at the end proves that nothing was written outside the library.
        const QString absolute = elsewhere + "/made.3ds";
        const QString attributes = "Caption=\"A\" Content=\"" + (kind == u"linked" ? QStringLiteral("m.3ds") : absolute) + "\"";
        QString root;
        if (kind == u"absolute archive") {
            root = tmp.filePath(QString::number(++n));
            QVERIFY(QDir().mkpath(root));
            QVERIFY(write_zip(root + "/lib.libx", {utf8_entry("lib.xml", library_xml(attributes))}));
            open(root + "/lib.libx");
        } else {
            root = folder_library(attributes);
            if (kind == u"linked") {
                // The model behind the link exists, so the refusal comes from where it lies and
                // not from a missing file. The link can take the name Content because
                // folder_library left it free.
                QVERIFY(write_file(elsewhere + "/m.3ds", OLD_MODEL));
                QVERIFY(QFile::link(elsewhere, root + "/Content"));
            }
            open(root + "/lib.xml");
        }
        picked = source("a.3ds", three_ds::model_file(three_ds::triangle_object("new")));
        const QString not_read = QStringLiteral("Не удалось прочитать модель:\nФайл «%1/Content/m.3ds» не прочитан: его "
                                                "путь выходит за пределы папки Content.")
                                     .arg(root);
        // The linked row fails while the current model is being read, the absolute rows when the
        // target is checked, hence the different titles and texts.
        const QList<ShownBox> told = kind == u"linked" ? QList<ShownBox>{{"Ошибка чтения", not_read}}
                                                       : QList<ShownBox>{{"Ошибка", MODEL_ASSET_OUTSIDE_CONTENT}};
        QCOMPARE(replace(false), told);
        QVERIFY(!win->workspace().undo_manager().can_undo());
        QVERIFY(win->workspace().pending_libx_files().isEmpty());
        QVERIFY(!QFileInfo::exists(absolute));
        // An absolute path must not be glued below Content either: root /t/5 and reference
        // /t/4-elsewhere/made.3ds would give /t/5/Content/t/4-elsewhere/made.3ds.
        QVERIFY(!QFileInfo::exists(root + "/Content" + absolute));
        if (kind == u"linked")
            QCOMPARE(read_file(elsewhere + "/m.3ds"), OLD_MODEL);
    }

    void model_submenu_entries() {
        const QString root = folder_library("Content=\"m.3ds\"");
        open(root + "/lib.xml");
        QStringList entries;
        // Stands in for showing the menu: it notes the submenu's entries, with "---" for a
        // separator, and returns null as if nothing was chosen. If the submenu were absent,
        // entries would stay empty and the comparison would fail.
        win->set_tree_context_menu_exec([&](QMenu& menu, const QPoint&) -> QAction* {
            for (QAction* a : menu.actions())
                if (a->menu() && a->text() == QString::fromUtf8("Изменить модель"))
                    for (QAction* sub : a->menu()->actions())
                        entries << (sub->isSeparator() ? QStringLiteral("---") : sub->text());
            return nullptr;
        });
        QTreeWidgetItem* element = win->tree_panel().guid_to_itemwidget().value("e1");
        // Scrolling to the item also expands its parent folders. A row in a collapsed folder has
        // an empty rectangle, and the click position below would miss it.
        win->tree_panel().tree_elems()->scrollToItem(element);
        win->_on_main_tree_context_menu(win->tree_panel().tree_elems()->visualItemRect(element).center());
        QCOMPARE(entries, (QStringList{"Загрузить модель с исходной точкой вставки",
                                       "Загрузить модель и центрировать точку вставки", "---", "Изменить точку вставки…",
                                       "Повернуть/наклонить модель…", "Задать цвет…"}));
    }

    void folder_rows_do_nothing() {
        const QString root = folder_library("Content=\"m.3ds\"");
        open(root + "/lib.xml");
        // A valid file is ready, so an import that wrongly went ahead would show boxes. The empty
        // prompts list proves that it stopped before asking.
        picked = source("a.stl", TRIANGLE_STL);
        QVERIFY(replace(false, "f1").isEmpty());
        QVERIFY(boxes_shown_by([&] { win->model_group()->_replace_element_model(win->tree_panel().tree_elems()->topLevelItem(0), false); }).isEmpty());
        QVERIFY(prompts.isEmpty());
    }

    void a_refused_step_shows_its_reason_and_leaves_no_temporary_file() {
        const QString root = folder_library("Caption=\"A\" Content=\"m.3ds\"");
        write_file(root + "/Content/m.3ds", OLD_MODEL);
        open(root + "/lib.xml");
        picked = source("a.stl", TRIANGLE_STL);
        const QStringList before = temporary_models();
        // Another program changes the model while the file dialog is open.
        win->model_group()->set_open_model_prompt([&](const QString&, const QString&) {
            write_file(root + "/Content/m.3ds", "theirs");
            return picked;
        });
        QCOMPARE(replace(true), (QList<ShownBox>{{"Ошибка", "Файл модели изменился после этой операции. Отмена остановлена, "
                                                            "чтобы не затереть более новые данные."}}));
        // The other program's bytes stay, although the converted and centred model was ready to be
        // written.
        QCOMPARE(read_file(root + "/Content/m.3ds"), QByteArray("theirs"));
        QCOMPARE(temporary_models(), before);
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the .moc file must be included after it or
// linking fails.
QTEST_MAIN(ModelImportTest)
#include "test_model_import.moc"
