// "Загрузка" → "Добавить элементы из CSV/XLSX..." on the real window with real libraries: the
// refusals, the import into a folder library and into a .libx up to the save that writes the files.
#include "app/error.h"
#include "dialogs/element_import/import_elements_dialog.h"
#include "library/zip_reader.h"
#include "main_window/element_tree_panel.h"
#include "main_window/xml_param_editor.h"
#include "support/file_bytes.h"
#include "support/index_comparison.h"
#include "support/isolated_user_dirs.h"
#include "support/stdout_capture.h"
#include "support/synthetic_library.h"
#include "support/widgets/message_box_answers.h"
#include "support/widgets/modal_driver.h"
#include "workspace/library_workspace.h"

#include <QDir>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <utility>

using namespace kolmo;
using namespace kolmo::test;

namespace {

// Drives the import command through its real dialog and checks what reaches the workspace, the
// tree panel and the disk. The tests load small generated libraries from a fresh temporary folder
// into a new XMLParamEditor, and run_import then fills the dialog from a CSV table and hands back
// the message boxes that were shown. With a folder library the model files land in Content at
// once; with a .libx they wait in pending_libx_files() until save_xml() writes them. Expected
// counts rest on the three rows of table() and on totals taken after the load, so changing a
// fixture row affects several tests.
SyntheticLibraryOptions small_library() {
    SyntheticLibraryOptions o;
    o.elements = 12;
    o.parameters = 3;
    o.folders = 2;
    o.model_bytes = 16;
    return o;
}

// Reads the archive as it stands on disk, so queued files do not appear here until a save has
// written them. An archive that cannot be opened gives an empty list.
QStringList entry_names(const QString& libx) {
    QStringList names;
    if (auto r = zip::ZipReader::open(libx))
        for (const auto& e : (*r)->entries())
            names << e.name;
    return names;
}

// Takes the first match in iter order, so a caption looked up here has to be unique in the
// library. Null means no match, which is the expected result for an unticked row.
xml::ElementPtr find_caption(const xml::ElementPtr& root, const QString& caption) {
    for (const auto& e : root->iter(u"Item"))
        if (e->get(u"Caption") == caption)
            return e;
    return nullptr;
}

} // namespace

// The window is a local of each test and the files lie under tmp, so no library state passes from
// one test to the next.
class TestImportElementsCommand : public QObject {
    Q_OBJECT
    IsolatedUserDirs dirs;
    // Replaced by init() before each test. That deletes the previous folder with its libraries;
    // the window that had them loaded is already destroyed by then.
    std::unique_ptr<QTemporaryDir> tmp;
    QString at(const QString& rel) const { return tmp->filePath(rel); }

    QString table() {
        const QString csv = at(QStringLiteral("table/t.csv"));
        // Кран has a model file beside the table and a two-level folder path; Отвод names no model
        // but has a document under table/Новая/Отвод; Пустой has only a name. run_import unticks
        // from the end, so Пустой has to stay the last row.
        if (!write_file(csv, "Имя;Модель;Путь;Ед. изм.;Г|DN[[DN]]\nКран;kran.3ds;Новая/Вложенная;мм;50\n"
                             "Отвод;;Новая;м;65\nПустой;;;;\n") ||
            !write_file(at(QStringLiteral("table/kran.3ds")), "3ds bytes") ||
            !write_file(at(QStringLiteral("table/Новая/Отвод/паспорт.pdf")), "pdf"))
            qFatal("fixture not written");
        return csv;
    }

    // Runs the command; the import dialog loads the table, unticks `untick` rows and is accepted.
    QList<SeenBox> run_import(XMLParamEditor& win, const QString& csv, int untick = 0) {
        // Held for its lifetime only: it covers the whole run, and its content is not read.
        StdoutCapture out;
        return answer_boxes([&] {
            // Two handlers are nested because the command opens two kinds of modal window: the
            // inner one works the import dialog, the outer one answers and records the message
            // boxes.
            drive_modals([&] { win._show_import_elements_dialog(); }, [&](QWidget* w) {
                // The cast gives null for a modal widget of another kind, which is then left
                // alone.
                auto* d = qobject_cast<ImportElementsDialog*>(w);
                if (!d)
                    return;
                // Stands in for picking the file by hand: the source folder becomes the table's
                // own folder, where kran.3ds and the documents lie.
                d->mutable_state()._source_dir = QFileInfo(csv).path();
                d->_load_file(csv);
                // Counts back from the last row: with three rows, untick = 1 clears index 2
                // (Пустой) and untick = 3 clears 2, 1 and 0. A value above the row count would
                // give a negative index.
                for (int i = 0; i < untick; ++i)
                    d->mutable_state()._parsed_elements[d->state()._parsed_elements.size() - 1 - i].checked = false;
                // The ticks were changed in the state directly, without any widget, so the
                // structure tree has to be brought up to date by hand before the import.
                d->_update_structure_tree();
                // click() goes through the button's own handler and does nothing on a disabled
                // button, so the test takes the same path as a user.
                d->widgets().import_btn->click();
            });
        });
    }

private slots:
    // Runs once before the first test, and so before any window is created that could read the
    // user's folders.
    void initTestCase() { dirs.apply_to_current_process(); }
    void init() { tmp = std::make_unique<QTemporaryDir>(); }

    void refusals() {
        XMLParamEditor win;
        QList<SeenBox> boxes = answer_boxes([&] { win._show_import_elements_dialog(); });
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, QStringLiteral("Внимание"));
        QCOMPARE(boxes[0].text, QStringLiteral("Сначала загрузите библиотеку, в которую будут добавлены элементы."));
        QVERIFY(QDir().mkpath(at("a")) && QDir().mkpath(at("b")));
        QVERIFY(write_synthetic_folder_library(at("a/a.xml"), small_library()));
        QVERIFY(write_synthetic_folder_library(at("b/b.xml"), small_library()));
        // The first library is loaded and the second added to it; loading both the same way would
        // not set up the two-library state that the next refusal needs.
        answer_boxes([&] { win._load_xml_path(at("a/a.xml")); });
        answer_boxes([&] { win._add_library_path(at("b/b.xml")); });
        boxes = answer_boxes([&] { win._show_import_elements_dialog(); });
        // value(0) yields a default box when none was shown, so a missing refusal fails the
        // comparison instead of indexing past the end.
        QCOMPARE(boxes.value(0).text, QStringLiteral("Импорт элементов доступен только при одной загруженной библиотеке.\n\n"
                                                     "Закройте лишние библиотеки и повторите попытку."));
        // The menu entry is there and enabled.
        bool found = false;
        // Two libraries are still loaded here, so this also shows that the entry stays enabled
        // while the command refuses: the refusal comes from the command, not from a greyed-out
        // menu.
        for (QAction* menu : win.menuBar()->actions())
            if (menu->text() == QStringLiteral("Загрузка"))
                for (QAction* a : menu->menu()->actions())
                    found |= a->text() == QStringLiteral("Добавить элементы из CSV/XLSX...") && a->isEnabled();
        QVERIFY(found);
    }

    void folder_library_gets_elements_and_files() {
        QVERIFY(QDir().mkpath(at("lib")));
        QVERIFY(write_synthetic_folder_library(at("lib/lib.xml"), small_library()));
        XMLParamEditor win;
        answer_boxes([&] { win._load_xml_path(at("lib/lib.xml")); });
        const qsizetype before = win.workspace().all_items().size();
        // Created after the load, so the load's own signals are not part of the count.
        QSignalSpy structure(&win.workspace(), &LibraryWorkspace::structure_changed);
        const QList<SeenBox> boxes = run_import(win, table(), 1);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, QStringLiteral("Готово"));
        // The documents folder would bear the stub model's name: the report says so.
        QCOMPARE(boxes[0].text, QStringLiteral("Добавлено элементов: 2\n\nНе скопированы файлы: 1\n• Отвод.3ds/паспорт.pdf — в "
                                               "папке Content уже есть файл «Отвод.3ds», папка с этим именем не может быть "
                                               "создана"));
        // Only the two elements count; the folders Новая and Вложенная made for their paths do not
        // add to all_items().
        QCOMPARE(win.workspace().all_items().size(), before + 2);
        const xml::ElementPtr body = win.workspace().sources().first()->body;
        const xml::ElementPtr kran = find_caption(body, QStringLiteral("Кран"));
        QVERIFY(kran);
        // The unit мм from the table is stored as the code 2, not as text.
        QCOMPARE(kran->get(u"Measure"), QStringLiteral("2"));
        // Two steps up, because an Item sits in an Items container and that container belongs to
        // the folder Item.
        QCOMPARE(kran->parent()->parent()->get(u"Caption"), QStringLiteral("Вложенная"));
        QVERIFY(!find_caption(body, QStringLiteral("Пустой")));   // unticked
        QCOMPARE(read_file(at("lib/Content/kran.3ds")), QByteArray("3ds bytes"));
        QCOMPARE(read_file(at("lib/Content/Отвод.3ds")).size(), 12);   // the stub
        // One index build over every element, the new ones included, and the rows follow it.
        QCOMPARE(structure.count(), 1);
        QVERIFY(win.workspace().params().item_props.contains(kran->get(u"Guid")));
        QCOMPARE(index_difference_from_a_build(win.workspace()), QString());
        QVERIFY(win.tree_panel().guid_to_itemwidget().contains(kran->get(u"Guid")));
        // The files were copied straight into Content, so a folder library leaves nothing queued
        // for a later save.
        QVERIFY(win.workspace().pending_libx_files().isEmpty());
    }

    void libx_queues_until_saved_and_second_import_takes_new_names() {
        const QString libx = at("lib.libx");
        QVERIFY(write_synthetic_libx(libx, small_library()));
        XMLParamEditor win;
        answer_boxes([&] { win._load_xml_path(libx); });
        const QString csv = table();
        QList<SeenBox> boxes = run_import(win, csv);
        // Four files for three rows: kran.3ds, a stub each for Отвод and Пустой, and паспорт.pdf.
        QCOMPARE(boxes.value(0).text,
                 QStringLiteral("Добавлено элементов: 3\n\nФайлов для добавления в архив: 4\n⚠️ Сохраните библиотеку "
                                "(Ctrl+S), чтобы записать файлы моделей в архив."));
        // A second import before the save: the queued names count as taken.
        const QString second = at(QStringLiteral("table/second.csv"));
        // Names the same source file as the first table. At this point kran.3ds is only queued, so
        // looking in the archive alone would not reveal the clash.
        QVERIFY(write_file(second, "Имя;Модель\nКран 2;kran.3ds\n"));
        boxes = run_import(win, second);
        const xml::ElementPtr body = win.workspace().sources().first()->body;
        QStringList models;
        for (const auto& e : body->iter(u"Item"))
            if (e->get(u"Caption").startsWith(QStringLiteral("Кран")))
                models << e->get(u"ModelFileName");
        // The first import keeps its name and the second gets the suffix _1, so the two elements
        // do not share one archive entry.
        QCOMPARE(models, (QStringList{"kran.3ds", "kran_1.3ds"}));
        // Must be checked before save_xml(): the import by itself leaves the archive untouched.
        QVERIFY(!entry_names(libx).contains(QStringLiteral("Content/kran.3ds")));
        answer_boxes([&] { win.save_xml(); });
        const QStringList names = entry_names(libx);
        QVERIFY(names.contains(QStringLiteral("Content/kran.3ds")));
        QVERIFY(names.contains(QStringLiteral("Content/kran_1.3ds")));
        // In an archive an entry Отвод.3ds and entries below Отвод.3ds/ can stand side by side. On
        // disk a file and a folder cannot share a name, which is why the folder library reports
        // this document as not copied.
        QVERIFY(names.contains(QStringLiteral("Content/Отвод.3ds/паспорт.pdf")));
        QVERIFY(win.workspace().pending_libx_files().isEmpty());
    }

    // 100 placeholders imported into a .libx, their staged file taken by a cleaner of the temporary
    // folder, 10 more rows imported, then the save: every placeholder is written, and the save is a
    // whole one.
    void placeholders_lost_before_a_later_import_are_all_saved() {
        const QString libx = at("lib.libx");
        QVERIFY(write_synthetic_libx(libx, small_library()));
        XMLParamEditor win;
        answer_boxes([&] { win._load_xml_path(libx); });
        // Builds a table of count rows with an empty model column, numbered from first: (101, 10)
        // gives Заглушка 101 to Заглушка 110. The two calls must not overlap, or the final check
        // by name would meet duplicates.
        const auto rows = [&](const QString& name, int first, int count) {
            QByteArray csv = "Имя;Модель\n";
            for (int i = first; i < first + count; ++i)
                csv += QStringLiteral("Заглушка %1;\n").arg(i).toUtf8();
            const QString path = at("table/" + name);
            if (!write_file(path, csv))
                qFatal("table not written");
            return path;
        };
        run_import(win, rows("first.csv", 1, 100));
        QCOMPARE(win.workspace().pending_libx_files().size(), 100);
        // The file is removed between the two imports, so the second one starts with queue entries
        // whose local file no longer exists.
        QVERIFY(QFile::remove(win.workspace().pending_libx_files().first().local_path));
        run_import(win, rows("second.csv", 101, 10));

        const QList<SeenBox> boxes = answer_boxes([&] { win.save_xml(); });
        QCOMPARE(boxes.value(0).title, QStringLiteral("Успех"));
        // The whole text is compared, so any added note about skipped files would fail here.
        QCOMPARE(boxes.value(0).text, QStringLiteral("Сохранено в ") + libx);
        auto reader = zip::ZipReader::open(libx);
        QVERIFY(reader);
        int written = 0;
        for (int i = 1; i <= 110; ++i) {
            const qsizetype index = (*reader)->index_of(QStringLiteral("Content/Заглушка %1.3ds").arg(i));
            // Adds one for each entry that exists and holds 12 bytes, the size of a stub. The
            // index is tested first because a missing name gives a negative one, and a failed read
            // counts as empty.
            written += index >= 0 && (*reader)->read(index).value_or(QByteArray()).size() == 12;
        }
        QCOMPARE(written, 110);
    }

    void rejected_or_empty_changes_nothing() {
        QVERIFY(QDir().mkpath(at("lib")));
        QVERIFY(write_synthetic_folder_library(at("lib/lib.xml"), small_library()));
        XMLParamEditor win;
        answer_boxes([&] { win._load_xml_path(at("lib/lib.xml")); });
        const qsizetype before = win.workspace().all_items().size();
        const QString csv = table();
        // All three rows are unticked and the button is still clicked: neither a report nor a
        // warning follows.
        QList<SeenBox> boxes = run_import(win, csv, 3);   // nothing ticked
        QVERIFY(boxes.isEmpty());
        boxes = answer_boxes([&] {
            drive_modals([&] { win._show_import_elements_dialog(); }, [&](QWidget* w) {
                if (auto* d = qobject_cast<ImportElementsDialog*>(w))
                    d->reject();
            });
        });
        QVERIFY(boxes.isEmpty());
        QCOMPARE(win.workspace().all_items().size(), before);
    }

    // A view that throws once over the import's closing rebuild: the failure is shown, and the
    // tree and both indexes hold the imported elements all the same.
    void a_view_failing_over_the_closing_rebuild() {
        QVERIFY(QDir().mkpath(at("lib")));
        QVERIFY(write_synthetic_folder_library(at("lib/lib.xml"), small_library()));
        XMLParamEditor win;
        answer_boxes([&] { win._load_xml_path(at("lib/lib.xml")); });
        const qsizetype before = win.workspace().all_items().size();
        bool thrown = false;
        // Connected after the load, so the load's signal cannot use up the single throw.
        connect(&win.workspace(), &LibraryWorkspace::structure_changed, this, [&] {
            // exchange returns the old value: false on the first signal, which throws, and true
            // from then on, so a repeated rebuild gets through.
            if (!std::exchange(thrown, true))
                throw Error(QStringLiteral("вид сломан"));
        });
        const QList<SeenBox> boxes = run_import(win, table(), 1);
        QVERIFY(thrown);
        // The error box takes the place of the report; the two are not shown together.
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, QStringLiteral("Ошибка"));
        QCOMPARE(boxes[0].text, QStringLiteral("вид сломан"));
        // The failure comes after the elements are in the library, so they are kept and not rolled
        // back.
        QCOMPARE(win.workspace().all_items().size(), before + 2);
        QCOMPARE(index_difference_from_a_build(win.workspace()), QString());
        const xml::ElementPtr kran = find_caption(win.workspace().sources().first()->body, QStringLiteral("Кран"));
        QVERIFY(kran);
        QVERIFY(win.workspace().params().item_props.find(kran->get(u"Guid")));
        QVERIFY(win.tree_panel().guid_to_itemwidget().contains(kran->get(u"Guid")));
    }
};

// Supplies main() with the application object that the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestImportElementsCommand)
#include "test_import_elements_command.moc"
