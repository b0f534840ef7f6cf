// Opening one library, a folder of libraries and one more library through the window's commands,
// with their progress dialogs, messages, cancel, failures and what each keeps or replaces.
#include "library/library_reader.h"
#include "library/save_baseline.h"
#include "main_window/main_elements_tree_widget.h"
#include "main_window/element_tree_panel.h"
#include "main_window/xml_param_editor.h"
#include "support/isolated_user_dirs.h"
#include "support/widgets/modal_driver.h"
#include "support/widgets/scripted_answers.h"
#include "support/synthetic_library.h"
#include "support/workspace_access.h"
#include "support/zip_fixture.h"
#include "undo/rename_element_command.h"
#include "support/file_bytes.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QFile>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace kolmo;
using namespace kolmo::test;

namespace {

// Six elements is relied on elsewhere: one_library_replaces_the_set expects all_items() to hold 6
// after loading lib_a, so changing the default breaks that count. The seed is what tells the
// libraries of one test apart.
SyntheticLibraryOptions small(quint32 seed, int elements = 6) {
    SyntheticLibraryOptions o;
    o.elements = elements;
    o.parameters = 3;
    o.folders = 2;
    o.krvt_types = 2;
    o.model_bytes = 8;
    o.seed = seed;
    return o;
}

// How a progress dialog looked when the test first saw it.
struct SeenProgress {
    // Plain copies of the dialog's values, because the checks run after the command has ended and
    // must not depend on the dialog still existing.
    QString title;
    Qt::WindowModality modality = Qt::NonModal;
    int maximum = 0;
    bool cancel_shown = false;
    QString cancel_text;
};

// Runs while the Show event is being delivered. Qt shows a widget's children before it sends the
// widget its own show event, so isVisible() on the button already tells whether the user gets a
// cancel button. Without a visible button cancel_text stays null.
SeenProgress describe(QProgressDialog* p) {
    SeenProgress s{p->windowTitle(), p->windowModality(), p->maximum(), false, QString()};
    for (QPushButton* b : p->findChildren<QPushButton*>())
        if (b->isVisible()) {
            s.cancel_shown = true;
            s.cancel_text = b->text();
        }
    return s;
}

// Sees every progress dialog as it is shown; optionally presses its cancel button right after.
class ProgressWatch : public QObject {
public:
    // A filter on qApp sees events for the application's widgets, so the dialog needs no handle
    // given to the test. It works only during this object's lifetime, so the watch must be built
    // before the command starts.
    explicit ProgressWatch(bool cancel) : cancel_(cancel) { qApp->installEventFilter(this); }
    ~ProgressWatch() override { qApp->removeEventFilter(this); }
    QList<SeenProgress> seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* p = qobject_cast<QProgressDialog*>(watched)) {
                // One entry per Show event, so a list of size 1 means that one dialog was shown
                // once; a dialog hidden and shown again would add a second entry.
                seen.append(describe(p));
                // The zero timer fires when the event loop next runs, after the show is complete.
                // Passing p as the context drops the call if the dialog is destroyed first. The
                // slot is called directly, so this does not depend on the button being visible.
                if (cancel_)
                    QTimer::singleShot(0, p, &QProgressDialog::cancel);
            }
        // False lets the event go on to the dialog; true would swallow its Show event.
        return false;
    }

private:
    bool cancel_;
};

// Runs the command, answering boxes with their default button and the unsaved-work question with
// Discard; records the other boxes and the progress dialogs.
struct Run {
    QList<ShownBox> boxes;
    QList<SeenProgress> progress;
};
// The watch is installed before drive_modals starts the action and lives until the return, so
// dialogs shown at any point of the command are recorded. Modals that are not message boxes, such
// as a progress dialog, are left alone by the callback.
Run run(const std::function<void()>& action, bool cancel_progress = false) {
    Run r;
    ProgressWatch watch(cancel_progress);
    drive_modals(action, [&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            // button() gives null when the box has no such button, so offering Discard is what
            // marks the unsaved-work question. That box is not recorded: an empty boxes list does
            // not prove that nothing was asked. Tests that care about the question use
            // answer_modals instead.
            if (QAbstractButton* discard = box->button(QMessageBox::Discard)) {
                discard->click();
                return;
            }
            // Title and text are taken before done() closes the box.
            r.boxes.append({box->windowTitle(), box->text()});
            box->done(QMessageBox::Ok);
        }
    });
    r.progress = watch.seen;
    return r;
}

// A step on the undo stack that the loads must keep or clear.
void record_a_rename(XMLParamEditor& w) {
    // QVERIFY returns from this helper only. The failure is recorded, but the calling test goes on
    // to its next line.
    QVERIFY(!w.workspace().all_items().isEmpty());
    const xml::ElementPtr e = w.workspace().all_items().first();
    // Goes through execute_command so that can_undo() becomes true; setting the attribute
    // directly, as the unsaved-work tests do, records no step here.
    QVERIFY(w.workspace().execute_command(
        std::make_shared<RenameElementCommand>(&w.workspace(), e, e->get(u"Caption"), QStringLiteral("renamed"), "item")));
}

// Column 1 carries the library's file name, and the rows are returned in display order, so
// comparing the list checks order as well as content.
QStringList top_rows(const XMLParamEditor& w) {
    QStringList out;
    for (int i = 0; i < w.tree_panel().tree_elems()->topLevelItemCount(); ++i)
        out << w.tree_panel().tree_elems()->topLevelItem(i)->text(1);
    return out;
}

} // namespace

// Covers loading, folder loading and adding, with a new window in each test and library files
// shared between them. The files are written once in initTestCase and then treated as read-only: a
// test that saves has to work on its own copy, or later tests would read changed content.
class TestLibraryLoading : public QObject {
    Q_OBJECT

    IsolatedUserDirs dirs;
    QTemporaryDir tmp;
    QString lib_a, lib_b, folder_lib, broken, no_body_archive;

private slots:
    void initTestCase();
    void one_library_replaces_the_set();
    void failed_read_changes_nothing();
    void folder_load_skips_broken_files();
    void folder_without_libraries_or_with_only_broken_ones();
    void cancel_keeps_everything();
    void add_library_appends_and_keeps_history();
    void add_library_refuses_duplicates_data();
    void add_library_refuses_duplicates();
    void add_library_failure_changes_nothing();
    void replacing_unsaved_work_asks_first();
    void replacing_unsaved_work_can_save_it_first();
    void menu_commands_ask_for_a_path_and_cancel_cleanly();
};

void TestLibraryLoading::initTestCase() {
    // QtTest calls initTestCase before the test functions, so this takes effect before the first
    // window is built.
    dirs.apply_to_current_process();
    QVERIFY(tmp.isValid());
    lib_a = tmp.filePath("a.libx");
    lib_b = tmp.filePath("b.libx");
    // Placed in a subfolder for two uses: replacing_unsaved_work_asks_first loads that folder, and
    // the dot-dot spelling of the duplicate test passes through it.
    folder_lib = tmp.filePath("folderlib/c.xml");
    broken = tmp.filePath("broken.libx");
    no_body_archive = tmp.filePath("nobody.libx");
    QVERIFY(write_synthetic_libx(lib_a, small(1)));
    QVERIFY(write_synthetic_libx(lib_b, small(2)));
    QVERIFY(QDir().mkpath(tmp.filePath("folderlib")));
    QVERIFY(write_synthetic_folder_library(folder_lib, small(3)));
    // Two different failures are needed: this file cannot be opened as an archive at all, while
    // the next one opens but its XML has no Body.
    write_file(broken, "this is no archive");
    QVERIFY(write_zip(no_body_archive, {ascii_entry("x.xml", "<Stg/>")}, "OTHER"));
}

void TestLibraryLoading::one_library_replaces_the_set() {
    XMLParamEditor w;
    // Adding needs a library to add to, so the action starts disabled and is enabled by the first
    // successful load, checked further down.
    QVERIFY(!w.menu_actions().add_library_action->isEnabled());
    const Run r = run([&] { w._load_xml_path(lib_a); });
    QVERIFY(r.boxes.isEmpty());
    QCOMPARE(r.progress.size(), 1);
    QCOMPARE(r.progress[0].title, QStringLiteral("В процессе"));
    QCOMPARE(r.progress[0].modality, Qt::WindowModal);
    QCOMPARE(r.progress[0].maximum, 100);
    QVERIFY(!r.progress[0].cancel_shown);   // nothing would look at it

    QCOMPARE(w.workspace().sources().size(), 1);
    QCOMPARE(w.workspace().bodies().size(), 1);
    // Compares the pointers: the source and the workspace must share one body, or edits made
    // through one would not be seen through the other.
    QCOMPARE(w.workspace().sources()[0]->body, w.workspace().bodies()[0]);
    // The load has to record the baseline itself. Without it, the check on the next line could not
    // tell a freshly read library from an edited one.
    QVERIFY(w.workspace().sources()[0]->_saved_body_signature);
    QVERIFY(!_source_has_unsaved_changes(*w.workspace().sources()[0]));
    // The named list stays unset while one library is loaded by itself; a folder load or an added
    // library fills it.
    QVERIFY(!w.workspace().bodies_with_names());
    QCOMPARE(w.workspace().loaded_file_path(), lib_a);
    QCOMPARE(top_rows(w), QStringList{"a.libx"});
    QVERIFY(!w.tree_panel().tree_elems()->topLevelItem(0)->isExpanded());
    QCOMPARE(w.workspace().all_items().size(), 6);
    QVERIFY(!w.workspace().params().item_props.isEmpty());
    QVERIFY(w.menu_actions().add_library_action->isEnabled());
    // A save of the archive keeps its own comment and entry name.
    QVERIFY(test::access(w.workspace()).archive_record(lib_a).zip_comment);
    QVERIFY(!test::access(w.workspace()).archive_record(lib_a).original_xml_name.isEmpty());

    // Loading again clears the history and the search; the library row keeps its expansion by name.
    record_a_rename(w);
    // Three kinds of view state are set before the reload: expansion, search text and filter. The
    // checks below expect the first to survive and the other two to be cleared.
    w.tree_panel().tree_elems()->topLevelItem(0)->setExpanded(true);
    w.tree_panel().search_le()->setText(QStringLiteral("zzz"));
    w.workspace().set_filter({{w.workspace().all_items().first()}});
    const xml::ElementPtr old_body = w.workspace().bodies()[0];
    run([&] { w._load_xml_path(lib_a); });
    // The same path was loaded twice, so a different pointer shows that the body was read again
    // and the old one was not reused.
    QVERIFY(w.workspace().bodies()[0] != old_body);
    QVERIFY(!w.workspace().undo_manager().can_undo());
    QVERIFY(w.workspace().undo_manager().journal().isEmpty());
    QVERIFY(w.tree_panel().search_le()->text().isEmpty());
    QVERIFY(w.workspace().filtered_elements().isEmpty());
    QVERIFY(!w.workspace().last_filter_conditions());
    QVERIFY(w.tree_panel().tree_elems()->topLevelItem(0)->isExpanded());
    // Expansion is carried over for the library row alone; the folder rows under it start
    // collapsed.
    QVERIFY(!w.tree_panel().tree_elems()->topLevelItem(0)->child(0)->isExpanded());
    // The search for "zzz" must not leave the new row hidden after the search box has been
    // emptied.
    QVERIFY(!w.tree_panel().tree_elems()->topLevelItem(0)->isHidden());
}

void TestLibraryLoading::failed_read_changes_nothing() {
    XMLParamEditor w;
    run([&] { w._load_xml_path(lib_a); });
    record_a_rename(w);
    // Held as a separate list, so it still shows the state before the failed loads. Equality later
    // means the same source objects in the same order.
    const QList<SourceMetaPtr> sources = w.workspace().sources();
    const std::optional<QByteArray> comment = test::access(w.workspace()).archive_record(lib_a).zip_comment;
    const FilenameCorrections corrections = test::access(w.workspace()).archive_record(lib_a).filename_corrections;
    // Kept for its address and never dereferenced after the loads. An unchanged address is the
    // sign that a failed read did not rebuild the tree.
    QTreeWidgetItem* row = w.tree_panel().tree_elems()->topLevelItem(0);

    // One archive that cannot be opened, one without a usable body and one path that does not
    // exist. Each must give exactly one message, and the state is checked after every round, so
    // damage from one failure is not hidden by the next.
    for (const QString& bad : {broken, no_body_archive, tmp.filePath("missing.libx")}) {
        const Run r = run([&] { w._load_xml_path(bad); });
        QCOMPARE(r.boxes.size(), 1);
        QCOMPARE(r.boxes[0].title, QStringLiteral("Ошибка загрузки"));
        QVERIFY(!r.boxes[0].text.isEmpty());
        QCOMPARE(w.workspace().sources(), sources);
        QCOMPARE(w.tree_panel().tree_elems()->topLevelItem(0), row);
        QVERIFY(w.workspace().undo_manager().can_undo());
        QCOMPARE(test::access(w.workspace()).archive_record(lib_a).zip_comment, comment);
        QCOMPARE(test::access(w.workspace()).archive_record(lib_a).filename_corrections, corrections);
    }
    // The loop asks just for a non-empty text; this pins the exact message for an archive without
    // a body.
    const Run r = run([&] { w._load_xml_path(no_body_archive); });
    QCOMPARE(r.boxes[0].text, QStringLiteral("В .libx не найден подходящий XML с <Body>"));
}

void TestLibraryLoading::folder_load_skips_broken_files() {
    QTemporaryDir folder;
    QVERIFY(write_synthetic_libx(folder.filePath("one.libx"), small(4)));
    // The suffixes .LIBX and .Xml check that files are matched without regard to case.
    QVERIFY(write_synthetic_libx(folder.filePath("TWO.LIBX"), small(5)));
    QVERIFY(write_synthetic_folder_library(folder.filePath("three.Xml"), small(6)));
    write_file(folder.filePath("bad.libx"), "garbage");
    write_file(folder.filePath("nobody.xml"), "<Stg/>");
    // Has a Body but the wrong suffix, so it must not even count as a candidate.
    write_file(folder.filePath("notes.stg"), "<Stg><Body/></Stg>");
    // A directory whose name ends in .xml, with a valid library inside. It must neither be taken
    // for a file nor be searched, which shows that the folder is not read recursively.
    QVERIFY(QDir(folder.path()).mkpath("sub.xml"));
    QVERIFY(write_synthetic_libx(folder.filePath("sub.xml/inner.libx"), small(7)));

    XMLParamEditor w;
    run([&] { w._load_xml_path(lib_a); });
    record_a_rename(w);
    const Run r = run([&] { w._load_folder_path(folder.path()); });
    QCOMPARE(r.boxes, (QList<ShownBox>{{"Загрузка завершена", "Успешно загружено 3 файлов из папки"}}));
    QCOMPARE(r.progress.size(), 1);
    // Five candidates: one.libx, TWO.LIBX, three.Xml, bad.libx and nobody.xml. The broken ones
    // count here although the message reports 3, because they are found out only on reading.
    // notes.stg and sub.xml are not counted.
    QCOMPARE(r.progress[0].maximum, 5 + 10);
    QVERIFY(r.progress[0].cancel_shown);
    QCOMPARE(r.progress[0].cancel_text, QStringLiteral("Отмена"));

    QCOMPARE(w.workspace().sources().size(), 3);
    QVERIFY(w.workspace().bodies_with_names());
    QStringList names;
    // Sources, bodies and named bodies are parallel lists: index i must mean the same library in
    // all three.
    for (qsizetype i = 0; i < w.workspace().bodies_with_names()->size(); ++i) {
        names << (*w.workspace().bodies_with_names())[i].second;
        QCOMPARE((*w.workspace().bodies_with_names())[i].first, w.workspace().bodies()[i]);
        QCOMPARE(w.workspace().sources()[i]->body, w.workspace().bodies()[i]);
    }
    // The test does not fix the load order, so it compares a sorted copy. The sort is
    // case-sensitive, which puts "TWO.LIBX" first: 'T' is 84 and 'o' is 111. The unsorted names
    // are then used to check that the tree follows the load order.
    QStringList sorted = names;
    sorted.sort();
    QCOMPARE(sorted, (QStringList{"TWO.LIBX", "one.libx", "three.Xml"}));
    QCOMPARE(top_rows(w), names);
    // Several libraries came from a folder, so no single path stands for the set; the path of
    // lib_a must not linger.
    QVERIFY(w.workspace().loaded_file_path().isEmpty());
    QVERIFY(!w.workspace().undo_manager().can_undo());
}

void TestLibraryLoading::folder_without_libraries_or_with_only_broken_ones() {
    XMLParamEditor w;
    run([&] { w._load_xml_path(lib_a); });
    record_a_rename(w);
    const QList<SourceMetaPtr> sources = w.workspace().sources();

    QTemporaryDir empty;
    write_file(empty.filePath("readme.txt"), "x");
    // A directory with a library suffix is not a library, so this folder counts as having none.
    QVERIFY(QDir(empty.path()).mkpath("folder.libx"));
    Run r = run([&] { w._load_folder_path(empty.path()); });
    QCOMPARE(r.boxes, (QList<ShownBox>{{"Ничего не найдено", "В папке нет библиотек"}}));
    // With no candidates the command ends before any progress dialog is shown.
    QVERIFY(r.progress.isEmpty());

    QTemporaryDir bad;
    write_file(bad.filePath("a.libx"), "garbage");
    write_file(bad.filePath("b.xml"), "<Stg/>");
    // Here there are two candidates and neither can be read. The message differs from the empty
    // folder's, and the loaded set must stay because there is nothing to replace it with.
    r = run([&] { w._load_folder_path(bad.path()); });
    QCOMPARE(r.boxes, (QList<ShownBox>{{"Ошибка загрузки", "Не удалось загрузить ни одного файла из папки"}}));
    QCOMPARE(w.workspace().sources(), sources);
    QVERIFY(w.workspace().undo_manager().can_undo());
    QCOMPARE(w.workspace().loaded_file_path(), lib_a);
}

void TestLibraryLoading::cancel_keeps_everything() {
    QTemporaryDir folder;
    for (int i = 0; i < 3; ++i)
        QVERIFY(write_synthetic_libx(folder.filePath(QStringLiteral("lib%1.libx").arg(i)), small(10 + i)));
    XMLParamEditor w;
    run([&] { w._load_xml_path(lib_a); });
    record_a_rename(w);
    const QList<SourceMetaPtr> sources = w.workspace().sources();
    const std::optional<QByteArray> comment = test::access(w.workspace()).archive_record(lib_a).zip_comment;
    // The cancel arrives through the event loop, so the load has to process events while it works.
    // If it did not, the three valid libraries would load, a completion box would appear and the
    // set would be replaced.
    const Run r = run([&] { w._load_folder_path(folder.path()); }, true);
    // Cancelling is silent: neither a success nor an error message follows.
    QVERIFY(r.boxes.isEmpty());
    QCOMPARE(w.workspace().sources(), sources);
    QVERIFY(!w.workspace().bodies_with_names());
    QCOMPARE(w.workspace().loaded_file_path(), lib_a);
    QCOMPARE(top_rows(w), QStringList{"a.libx"});
    QVERIFY(w.workspace().undo_manager().can_undo());
    QCOMPARE(test::access(w.workspace()).archive_record(lib_a).zip_comment, comment);
}

void TestLibraryLoading::add_library_appends_and_keeps_history() {
    XMLParamEditor w;
    run([&] { w._load_xml_path(lib_a); });
    record_a_rename(w);
    w.tree_panel().tree_elems()->topLevelItem(0)->setExpanded(true);
    const Run r = run([&] { w._add_library_path(lib_b); });
    QCOMPARE(r.boxes, (QList<ShownBox>{{"Библиотека добавлена", "Добавлена: b.libx\nВсего загружено библиотек: 2"}}));
    QCOMPARE(r.progress.size(), 1);
    QVERIFY(!r.progress[0].cancel_shown);
    QCOMPARE(w.workspace().sources().size(), 2);
    QCOMPARE(w.workspace().bodies().size(), 2);
    QVERIFY(w.workspace().bodies_with_names());
    QCOMPARE(w.workspace().bodies_with_names()->size(), 2);
    // Adding the second library also gives the first its named entry, so the list covers both and
    // not just the new one.
    QCOMPARE((*w.workspace().bodies_with_names())[0], (BodyWithName{w.workspace().bodies()[0], "a.libx"}));
    QCOMPARE((*w.workspace().bodies_with_names())[1], (BodyWithName{w.workspace().bodies()[1], "b.libx"}));
    // The loaded path stays that of the first library; adding does not move it.
    QCOMPARE(w.workspace().loaded_file_path(), lib_a);
    QCOMPARE(top_rows(w), (QStringList{"a.libx", "b.libx"}));
    // Adding keeps the expansion of existing rows, and the new row starts collapsed.
    QVERIFY(w.tree_panel().tree_elems()->topLevelItem(0)->isExpanded());
    QVERIFY(!w.tree_panel().tree_elems()->topLevelItem(1)->isExpanded());
    QVERIFY(w.workspace().undo_manager().can_undo());
    // Not just can_undo(): the step recorded before the addition must still be carried out on the
    // first library's element.
    QVERIFY(w.workspace().undo());

    // A folder library added beside them.
    const Run r2 = run([&] { w._add_library_path(folder_lib); });
    QCOMPARE(r2.boxes.last().text, QStringLiteral("Добавлена: c.xml\nВсего загружено библиотек: 3"));
    QCOMPARE(top_rows(w), (QStringList{"a.libx", "b.libx", "c.xml"}));
}

void TestLibraryLoading::add_library_refuses_duplicates_data() {
    // QtTest pairs this function with add_library_refuses_duplicates by its _data suffix and runs
    // that test once per row.
    QTest::addColumn<QString>("spelling");
    // The empty spelling stands for lib_a itself. The others are put between the folder and the
    // file name: with the folder /tmp/t, the dot-dot row gives /tmp/t/folderlib/../a.libx.
    QTest::newRow("as loaded") << QString();
    QTest::newRow("doubled separators") << QStringLiteral("//");
    QTest::newRow("dot segment") << QStringLiteral("/./");
    QTest::newRow("dot-dot segment") << QStringLiteral("/folderlib/../");
    QTest::newRow("backslashes") << QStringLiteral("\\");
}

void TestLibraryLoading::add_library_refuses_duplicates() {
    QFETCH(QString, spelling);
    XMLParamEditor w;
    run([&] { w._load_xml_path(lib_a); });
    const QString path = spelling.isEmpty() ? lib_a : tmp.path() + spelling + QStringLiteral("a.libx");
    const Run r = run([&] { w._add_library_path(path); });
    QCOMPARE(r.boxes, (QList<ShownBox>{{"Уже загружена", "Библиотека уже загружена:\na.libx"}}));
    // The duplicate is refused before reading starts, so no progress dialog appears.
    QVERIFY(r.progress.isEmpty());
    QCOMPARE(w.workspace().sources().size(), 1);
    QVERIFY(!w.workspace().bodies_with_names());
}

void TestLibraryLoading::add_library_failure_changes_nothing() {
    XMLParamEditor w;
    // Without a library the command does nothing at all.
    QVERIFY(run([&] { w._add_library_path(lib_b); }).boxes.isEmpty());
    // The method guards itself here and does not lean on the disabled menu action, since the test
    // calls it directly.
    QVERIFY(w.workspace().sources().isEmpty());

    run([&] { w._load_xml_path(lib_a); });
    record_a_rename(w);
    const Run r = run([&] { w._add_library_path(no_body_archive); });
    QCOMPARE(r.boxes, (QList<ShownBox>{{"Ошибка загрузки", "В .libx не найден подходящий XML с <Body>"}}));
    QCOMPARE(w.workspace().sources().size(), 1);
    QVERIFY(!w.workspace().bodies_with_names());
    QVERIFY(w.workspace().undo_manager().can_undo());
}

void TestLibraryLoading::replacing_unsaved_work_asks_first() {
    XMLParamEditor w;
    run([&] { w._load_xml_path(lib_a); });
    w.workspace().bodies()[0]->set(QStringLiteral("Caption"), QStringLiteral("changed"));
    const QList<SourceMetaPtr> sources = w.workspace().sources();
    // One staged file belongs to lib_a and one to lib_b, which is not loaded yet. That lets the
    // later check tell dropping the replaced library's files from dropping all of them.
    test::access(w.workspace()).stage_pending_files({{"/tmp/m.3ds", "Content/m.3ds", lib_a}, {"/tmp/n.3ds", "Content/n.3ds", lib_b}});

    // The close guard's choice, Save the default; Cancel keeps everything.
    const ScriptedAnswer cancel = ScriptedAnswer::press(QMessageBox::Cancel);
    // answer_modals is used because run() would press Discard by itself and leave no record of the
    // question.
    QList<SeenModal> seen = answer_modals([&] { w._load_xml_path(lib_b); }, {cancel});
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].title, QStringLiteral("Есть несохранённые изменения"));
    QVERIFY(seen[0].text.startsWith(QStringLiteral("В открытых библиотеках есть несохранённые изменения.")));
    QCOMPARE(seen[0].buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    QCOMPARE(seen[0].default_button, QMessageBox::Save);
    QCOMPARE(w.workspace().sources(), sources);
    // A folder load replaces the set too, so it must ask the same question, and Cancel must stop
    // it as well.
    seen = answer_modals([&] { w._load_folder_path(tmp.filePath("folderlib")); }, {cancel});
    QCOMPARE(seen.size(), 1);
    QCOMPARE(w.workspace().sources(), sources);

    // Discarding loads, and the replaced library's staged files go with it.
    seen = answer_modals([&] { w._load_xml_path(lib_b); }, {ScriptedAnswer::press(QMessageBox::Discard)});
    QCOMPARE(seen.size(), 1);
    QCOMPARE(w.workspace().loaded_file_path(), lib_b);
    // The entry for lib_a went with its library; the one for lib_b stays, since lib_b is the
    // library now open.
    QCOMPARE(w.workspace().pending_libx_files(), (PendingArchiveFiles{{"/tmp/n.3ds", "Content/n.3ds", lib_b}}));

    // Adding never asks.
    w.workspace().bodies()[0]->set(QStringLiteral("Caption"), QStringLiteral("changed again"));
    // No answers are scripted. The one modal seen is the success message, so the changed caption
    // raised no question: adding replaces nothing.
    seen = answer_modals([&] { w._add_library_path(lib_a); }, {});
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].title, QStringLiteral("Библиотека добавлена"));
}

void TestLibraryLoading::replacing_unsaved_work_can_save_it_first() {
    // Save writes into the loaded file, so the test works on a copy and leaves the shared lib_a as
    // it was.
    const QString copy = tmp.filePath("save-first.libx");
    // QFile::copy refuses to overwrite an existing file. The result of remove is not checked
    // because the file is normally absent.
    QFile::remove(copy);
    QVERIFY(QFile::copy(lib_a, copy));
    XMLParamEditor w;
    run([&] { w._load_xml_path(copy); });
    // Set directly on the body, with no undo step, so the question must not depend on the history.
    // If it were not asked, nothing would be saved and the caption check at the end would fail.
    w.workspace().bodies()[0]->set(QStringLiteral("Caption"), QStringLiteral("saved before the load"));

    answer_modals([&] { w._load_xml_path(lib_b); }, {ScriptedAnswer::press(QMessageBox::Save)});
    QCOMPARE(w.workspace().loaded_file_path(), lib_b);
    // Read from the file on disk, because the window now holds lib_b and can no longer show what
    // was saved.
    auto reread = _extract_body(copy);
    QVERIFY(reread);
    QCOMPARE((*reread)->get(u"Caption"), QStringLiteral("saved before the load"));
}

void TestLibraryLoading::menu_commands_ask_for_a_path_and_cancel_cleanly() {
    XMLParamEditor w;
    // A library must be open first, or the add action would be disabled and the isEnabled() check
    // below would fail.
    run([&] { w._load_xml_path(lib_a); });
    const QList<SourceMetaPtr> sources = w.workspace().sources();
    QMenu* file_menu = nullptr;
    for (QAction* a : w.menuBar()->actions())
        if (a->text() == u"Файл")
            file_menu = a->menu();
    QVERIFY(file_menu);
    // Each pair is the menu caption and the title of the file dialog it opens. Both are matched
    // exactly, so a change of wording in the window has to be made here too.
    const QList<std::pair<QString, QString>> commands{
        {"Загрузить библиотеку...", "Выберите XML или LIBX"},
        {"Загрузить папку с библиотеками...", "Выберите папку с библиотеками формата libx"},
        {"Добавить библиотеку...", "Добавить библиотеку"}};
    for (const auto& [caption, title] : commands) {
        QAction* action = nullptr;
        for (QAction* a : file_menu->actions())
            if (a->text() == caption)
                action = a;
        QVERIFY(action && action->isEnabled());
        QStringList titles;
        // Built anew for each command, so its list starts empty and a progress dialog is blamed on
        // the right command.
        ProgressWatch watch(false);
        drive_modals([&] { action->trigger(); }, [&](QWidget* modal) {
            if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                titles << dialog->windowTitle();
                dialog->reject();
            }
        });
        // Comparing the whole list checks that exactly one file dialog appeared, as well as its
        // title.
        QCOMPARE(titles, QStringList{title});
        QVERIFY(watch.seen.isEmpty());
        QCOMPARE(w.workspace().sources(), sources);
    }
}

// Supplies main() and creates the application object before the test object, which the widgets and
// the qApp event filter need. The moc include after it is required because the Q_OBJECT class is
// defined in a .cpp file.
QTEST_MAIN(TestLibraryLoading)
#include "test_library_loading.moc"
