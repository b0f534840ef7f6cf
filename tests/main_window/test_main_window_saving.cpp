// Ctrl+S on the real window with real library files: the three routes of a save, the guard's
// refusals, the deletion question with the history it clears, the summary of a set, the pending
// files left out of an archive, and the question when the window closes.
#include "app/error.h"
#include "app/roles.h"
#include "files/replacing_write.h"
#include "library/library_reader.h"
#include "library/save_baseline.h"
#include "library/zip_reader.h"
#include "main_window/element_tree_panel.h"
#include "main_window/main_elements_tree_widget.h"
#include "main_window/xml_param_editor.h"
#include "support/file_bytes.h"
#include "support/isolated_user_dirs.h"
#include "support/stdout_capture.h"
#include "support/synthetic_library.h"
#include "support/victim_folders.h"
#include "support/widgets/message_box_answers.h"
#include "support/widgets/modal_driver.h"
#include "support/workspace_access.h"
#include "undo/confirmable_deletions.h"
#include "undo/delete_elements_command.h"
#include "undo/rename_element_command.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidgetItemIterator>
#include <QtTest>

#include <memory>

using namespace kolmo;
using namespace kolmo::test;

namespace {

// Gives the file a fixed old modification time and leaves its bytes alone: ReadWrite does not
// truncate, and setFileTime needs an open file. ReadWrite would create a missing file, so the path
// must exist already. A failed QVERIFY leaves only this helper, and the calling test runs on.
void touch(const QString& path) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    // This moment lies in 2001, so it cannot equal the time of a fixture generated during the run,
    // however coarse the file system's clock is.
    QVERIFY(f.setFileTime(QDateTime::fromSecsSinceEpoch(1000000000), QFileDevice::FileModificationTime));
}

// The seed is the only thing that varies between fixtures. Expected texts depend on this shape:
// the guard's count of 34 elements and the folder captions "Папка 1" and "Папка 2" have to be
// revised if these numbers change.
SyntheticLibraryOptions small_library(quint32 seed) {
    SyntheticLibraryOptions o;
    o.elements = 30;
    o.parameters = 3;
    o.folders = 2;
    o.model_bytes = 16;
    o.seed = seed;
    return o;
}

// Opens through the window's own loading, as the user does; fails the test on any error box.
void load(const std::function<void()>& action, const QString& expected_box) {
    // The titles are joined and compared as one string, so a missing box, an extra box and a wrong
    // order all fail. An empty expectation means that no box may appear.
    const auto boxes = answer_boxes(action);
    QStringList t;
    for (const auto& b : boxes)
        t << b.title;
    QCOMPARE(t.join(u" | "), expected_box);
}

// The same libraries, but none of them opened alone: the state in which a save asks where to write.
void forget_opened_path(XMLParamEditor& win) {
    // Works on a copy of the set and swaps it back whole, so sources, bodies and baselines stay
    // and only the remembered path is emptied.
    LibrarySet set = test::access(win.workspace()).library_set();
    set.loaded_file_path.clear();
    test::access(win.workspace()).swap_library_set(std::move(set));
}

// Opening one library must end silently, so even an information box fails the test here.
void open_single(XMLParamEditor& win, const QString& path) {
    load([&] { win._load_xml_path(path); }, QString());
}

// The first library opened alone, the others added one by one.
void open_set(XMLParamEditor& win, const QStringList& paths) {
    // The tests index sources() and bodies() by the position in this list: paths[1] is expected at
    // index 1. Each added library must report itself with exactly one box.
    open_single(win, paths.first());
    for (qsizetype i = 1; i < paths.size(); ++i)
        load([&] { win._add_library_path(paths[i]); }, QStringLiteral("Библиотека добавлена"));
}

// Searches the whole subtree in document order, so a value set through it is found again at the
// same place after a reload. Returns null when there is no Property at all; edit() and
// value_on_disk() dereference the result, so they need a body that has one.
xml::ElementPtr first_property(const xml::ElementPtr& body) {
    const auto props = body->iter(u"Property");
    return props.isEmpty() ? nullptr : props.first();
}

// Changes the tree directly and puts no command on the undo stack. Unsaved changes seen after it
// are therefore found without any help from the undo history.
void edit(const xml::ElementPtr& body, const QString& value) { first_property(body)->set("Value", value); }

// The first parameter value as the file on disk holds it now.
QString value_on_disk(const QString& path) {
    // Reads the file afresh instead of asking the window, for folder libraries and archives alike.
    // A read error comes back as text, so the comparison in the test fails with the reason in its
    // output.
    const auto body = _extract_body(path);
    if (!body)
        return QStringLiteral("<unreadable: %1>").arg(body.error());
    return first_property(*body)->get(u"Value");
}

// Takes the Item children directly under Items, two in a fixture, and not the elements nested
// inside them. The body must have an Items node.
QList<xml::ElementPtr> top_folders(const xml::ElementPtr& body) { return body->find(u"Items")->findAll(u"Item"); }

// Deletes top-level folders of the library through the undo manager, as the tree does.
void delete_folders(XMLParamEditor& win, const xml::ElementPtr& body, const QList<xml::ElementPtr>& folders) {
    // All folders go into one command and so make one undo step: deleting both folders of a
    // library and then renaming one elsewhere leaves two entries on the stack, not three.
    QList<DeletionRecord> records;
    for (const auto& f : folders)
        records.append({f, body, body, QStringLiteral("folder"), f->get(u"Caption")});
    QVERIFY(win.workspace().execute_command(std::make_shared<DeleteElementsCommand>(&win.workspace(), records)));
}

// One comparison with the joined string checks the number, the order and the titles of the boxes.
// It also guards the later boxes[0], since a non-empty expected title fails first when no box was
// shown.
QString titles(const QList<SeenBox>& boxes) {
    QStringList t;
    for (const auto& b : boxes)
        t << b.title;
    return t.join(u" | ");
}

// The window's visible progress dialog at a step of the write, as the user sees it then.
struct ProgressSeen {
    // These defaults are what a test sees when no progress dialog is on screen; -1 cannot be
    // mistaken for a progress value.
    bool visible = false;
    QString title, label;
    int value = -1;
    bool cancel_button = false;
};

// Called from the write probe, that is, in the middle of save_xml(), because the dialog is gone
// once the save returns.
ProgressSeen progress_of(XMLParamEditor& win) {
    ProgressSeen seen;
    for (QProgressDialog* d : win.findChildren<QProgressDialog*>()) {
        // findChildren also returns dialogs that are hidden but not yet deleted, such as one that
        // closed itself on reaching its maximum. Without this test they would count as seen.
        if (!d->isVisible())
            continue;
        seen.visible = true;
        seen.title = d->windowTitle();
        seen.label = d->labelText();
        seen.value = d->value();
        // A button counts only when it is really shown and carries the Russian text, so a dialog
        // whose cancel button was removed or hidden reports false.
        for (QPushButton* b : d->findChildren<QPushButton*>())
            seen.cancel_button = seen.cancel_button || (b->isVisible() && b->text() == u"Отмена");
    }
    return seen;
}

// An archive that does not open gives an empty list. A check that a name is absent proves
// something only next to a check that another name is present.
QStringList archive_names(const QString& path) {
    QStringList names;
    if (auto r = zip::ZipReader::open(path))
        for (const auto& e : (*r)->entries())
            names << e.name;
    return names;
}

} // namespace

// Each test function gets a new temporary folder and builds its own window in it. The one thing
// shared across tests is the process-wide write probe, which cleanup() resets.
class MainWindowSavingTest : public QObject {
    Q_OBJECT

    IsolatedUserDirs dirs;
    // Held by pointer so that init() can replace it: the assignment destroys the previous
    // QTemporaryDir, which removes that test's folder with its files.
    std::unique_ptr<QTemporaryDir> tmp;

    // Only builds the path; nothing is created, so it also serves for files that must not exist.
    QString lib(const QString& name) const { return tmp->filePath(name); }

    // A folder library or an archive, by the name's extension, from the synthetic generator.
    QString make(const QString& name, quint32 seed) {
        // The comparison ignores case, so "Lib.LIBX" becomes an archive, while "A.xml" and
        // "Lib.XML" become folder libraries. A subfolder in the name has to exist beforehand.
        const QString path = lib(name);
        const bool ok = name.endsWith(u".libx", Qt::CaseInsensitive)
                            ? write_synthetic_libx(path, small_library(seed))
                            : write_synthetic_folder_library(path, small_library(seed));
        // QVERIFY returns without a value on failure and cannot be used in a function that returns
        // a string, so a broken fixture ends the run here.
        if (!ok)
            qFatal("fixture not written");
        return path;
    }

private slots:
    // Runs once before the first test, so the user folders are redirected before any window is
    // built.
    void initTestCase() { dirs.apply_to_current_process(); }
    void init() { tmp = std::make_unique<QTemporaryDir>(); }
    // The probes capture the window and other locals of a test by reference. One left in place
    // would be called by the next test's save with those locals gone. Qt Test runs this after a
    // failed test too.
    void cleanup() { _set_replacing_write_probe(nullptr); }

    void nothing_loaded_only_warns() {
        XMLParamEditor win;
        // An arbitrary id that belongs to no loaded library. It must still be there afterwards,
        // which shows that the early exit does not run the cleanup of a successful save.
        win.history_delete_bodies_pending() = {42};
        const auto boxes = answer_boxes([&] { win.save_xml(); });
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, QStringLiteral("Внимание"));
        QCOMPARE(boxes[0].text, QStringLiteral("Нет данных для сохранения"));
        QCOMPARE(boxes[0].icon, QMessageBox::Warning);
        QCOMPARE(win.history_delete_bodies_pending(), QSet<quint64>{42});
    }

    void set_saved_back_to_each_file_twice() {
        const QString a = make("A.xml", 1), b = make("B.libx", 2);
        // C lies in a subfolder so that it arrives through the separate adding step; the checks
        // below find it as the third source, after the two from the folder.
        QDir().mkpath(lib("sub"));
        const QString c = make("sub/C.xml", 3);
        XMLParamEditor win;
        // A folder, then one more library added to it.
        load([&] { win._load_folder_path(tmp->path()); }, QStringLiteral("Загрузка завершена"));
        load([&] { win._add_library_path(c); }, QStringLiteral("Библиотека добавлена"));
        QCOMPARE(win.workspace().sources().size(), 3);
        QCOMPARE(win.workspace().sources()[2]->path, c);
        // The order in which the folder load returns A and B is not assumed. If sources()[0] is A,
        // then ia = 0 and ib = 1; otherwise ia = 1 and ib = 0, and the next check confirms that
        // the other one is B.
        const int ia = win.workspace().sources()[0]->path == a ? 0 : 1, ib = 1 - ia;
        QCOMPARE(win.workspace().sources()[ib]->path, b);
        edit(win.workspace().bodies()[ia], "первое");
        edit(win.workspace().bodies()[ib], "второе");
        // Marks the body of C as a new element without changing its content, so the save has a
        // mark to clear. The call goes through the UndoContext base, the interface that commands
        // use.
        static_cast<UndoContext&>(win.workspace())._mark_new_elem_ids({win.workspace().bodies()[2]->id()}, true);
        QVERIFY(win._has_unsaved_library_changes());

        QList<ProgressSeen> progress;
        // The probe fires inside each library's write, which lets the test record one progress
        // snapshot per library while the dialog is live.
        _set_replacing_write_probe([&](WriteStep s, const ReplacingWrite&) {
            if (s == WriteStep::Validated)
                progress.append(progress_of(win));
        });
        // Aborts the whole run when a path is asked for, which is clearer than a test that goes on
        // with an empty answer. The return type is spelled out because the body has no return
        // statement.
        win.set_save_path_prompt([](const QString&, const QString&) -> QString {
            qFatal("a save of the loaded set asks for no path");
        });
        auto boxes = answer_boxes([&] { win.save_xml(); });
        QCOMPARE(titles(boxes), QStringLiteral("Сохранение завершено"));
        // C counts as well, although none of its values was edited: this route writes the whole
        // set, not only the changed libraries.
        QCOMPARE(boxes[0].text, QStringLiteral("Успешно сохранено: 3"));
        QCOMPARE(boxes[0].icon, QMessageBox::Information);
        QCOMPARE(value_on_disk(a), QStringLiteral("первое"));
        QCOMPARE(value_on_disk(b), QStringLiteral("второе"));
        QVERIFY(!win._has_unsaved_library_changes());
        QVERIFY(win.workspace()._new_elem_ids().isEmpty());

        // One label per library; the last value closes the dialog before that library is written.
        QCOMPARE(progress.size(), 3);
        QCOMPARE(progress[0].title, QStringLiteral("В процессе"));
        // The percentage includes the library being written and drops the fraction: the first of
        // three gives 100 / 3 = 33, the second 200 / 3 = 66.
        QCOMPARE(progress[0].label, QStringLiteral("Сохранение: %1… 33%").arg(win.workspace().sources()[0]->filename));
        QVERIFY(progress[0].cancel_button);
        QCOMPARE(progress[1].label, QStringLiteral("Сохранение: %1… 66%").arg(win.workspace().sources()[1]->filename));
        QVERIFY(!progress[2].visible);

        // The first save left fresh baselines and disk signatures: the next one is not refused.
        edit(win.workspace().bodies()[2], "третье");
        boxes = answer_boxes([&] { win.save_xml(); });
        QCOMPARE(titles(boxes), QStringLiteral("Сохранение завершено"));
        QCOMPARE(boxes[0].text, QStringLiteral("Успешно сохранено: 3"));
        QCOMPARE(value_on_disk(c), QStringLiteral("третье"));
        QVERIFY(!win._has_unsaved_library_changes());
    }

    void new_element_marks_go_after_a_save_of_folder_libraries() {
        const QString a = make("A.xml", 22), b = make("B.xml", 23);
        XMLParamEditor win;
        open_set(win, {a, b});
        const xml::ElementPtr pasted = win.workspace().bodies()[1]->iter(u"Item").last();
        // The id is marked directly, as if the element had been pasted. It belongs to the second
        // library, so the mark has to go although the first library is the one opened first.
        static_cast<UndoContext&>(win.workspace())._mark_new_elem_ids({pasted->id()}, true);
        // The mark was set behind the tree's back, so the rows have to be rebuilt before one of
        // them can show it.
        win._refresh_tree_and_collect(false);
        // Walks the rows of the tree at all depths. A row without this role gives an invalid
        // QVariant, whose toBool() is false, so it adds 0.
        auto marked_rows = [&] {
            int n = 0;
            for (QTreeWidgetItemIterator it(win.tree_panel().tree_elems()); *it; ++it)
                n += (*it)->data(0, NEW_ELEMENT_ROLE).toBool();
            return n;
        };
        QCOMPARE(marked_rows(), 1);
        QTreeWidgetItem* first_library = win.tree_panel().tree_elems()->topLevelItem(0);
        // Both settings are made before the save so that the rebuild has something to restore: one
        // collapsed library and a current row that is not the first.
        first_library->setExpanded(false);
        win.tree_panel().tree_elems()->setCurrentItem(win.tree_panel().tree_elems()->topLevelItem(1));

        const auto boxes = answer_boxes([&] { win.save_xml(); });
        QCOMPARE(titles(boxes), QStringLiteral("Сохранение завершено"));
        QVERIFY(win.workspace()._new_elem_ids().isEmpty());
        QCOMPARE(marked_rows(), 0);
        // Rebuilt with its state: the collapsed library stays collapsed, the current row stays.
        QVERIFY(!win.tree_panel().tree_elems()->topLevelItem(0)->isExpanded());
        // The rows are fetched again on both sides, since pointers taken before the save may
        // belong to items deleted by the rebuild.
        QCOMPARE(win.tree_panel().tree_elems()->currentItem(), win.tree_panel().tree_elems()->topLevelItem(1));
    }

    void single_archive_saved_in_place_with_its_pending_files() {
        // The upper-case extension also checks that the archive route is chosen regardless of
        // case.
        const QString path = make("Lib.LIBX", 4);
        XMLParamEditor win;
        open_single(win, path);
        const QString added = lib("added.3ds");
        write_file(added, "new model");
        // This file exists and could be written, but it is queued for a different library, so it
        // must stay in the queue and out of this archive.
        const PendingArchiveFile other{added, "Content/other.3ds", lib("Other.libx")};
        // Three cases at once: a readable file for this archive, a file for it that was never
        // created, and one for another library. The first is written, the second is reported by
        // name, the third stays queued.
        test::access(win.workspace()).stage_pending_files({
            {added, "Content/added.3ds", path},
            {lib("gone.3ds"), "Content/gone.3ds", path},
            other,
        });
        edit(win.workspace().bodies()[0], "в архиве");
        // An element takes the new model, so the archive keeps it on every later rewrite.
        for (const auto& item : win.workspace().bodies()[0]->iter(u"Item"))
            if (item->hasAttribute(u"Content")) {
                item->set("Content", "added.3ds");
                break;
            }
        win.set_save_path_prompt([](const QString&, const QString&) -> QString {
            qFatal("the opened archive is saved without a dialog");
        });
        QList<ProgressSeen> progress;
        _set_replacing_write_probe([&](WriteStep s, const ReplacingWrite&) {
            if (s == WriteStep::Validated)
                progress.append(progress_of(win));
        });

        // The second round saves with none of this archive's files left in the queue. The message
        // must then lack the paragraph about missing files, and the archive is read only after
        // both rounds, so the added model must have survived a rewrite.
        for (int round = 1; round <= 2; ++round) {
            const auto boxes = answer_boxes([&] { win.save_xml(); });
            QCOMPARE(titles(boxes), QStringLiteral("Успех"));
            QString expected = QStringLiteral("Сохранено в ") + path;
            if (round == 1)
                expected += QStringLiteral("\n\nНе записаны в архив, элементы сохранены без модели "
                                           "(файл не найден или не читается): 1\n\n• Content/gone.3ds");
            QCOMPARE(boxes[0].text, expected);
            QCOMPARE(value_on_disk(path), QStringLiteral("в архиве"));
            // Checked in both rounds, because the baseline has to be renewed by each save and not
            // just by the first.
            QVERIFY(!_source_has_unsaved_changes(*win.workspace().sources()[0]));
            // Only this archive's own pending files leave the queue.
            QCOMPARE(win.workspace().pending_libx_files(), PendingArchiveFiles{other});
        }
        const QStringList names = archive_names(path);
        QVERIFY(names.contains("Content/added.3ds"));
        QVERIFY(!names.contains("Content/other.3ds"));
        // One snapshot per round: a single library is validated once in each save.
        QCOMPARE(progress.size(), 2);
        QCOMPARE(progress[0].title, QStringLiteral("В процессе"));
        QCOMPARE(progress[0].label, QStringLiteral("Запись в библиотеку…"));
        QCOMPARE(progress[0].value, 60);
        // Unlike the route for a set, which stops between libraries, the single-file route offers
        // no cancel button.
        QVERIFY(!progress[0].cancel_button);
    }

    void single_xml_saved_in_place() {
        // As with the archive, the upper-case extension must not send the save to another route or
        // to the path dialog.
        const QString path = make("Lib.XML", 5);
        XMLParamEditor win;
        open_single(win, path);
        edit(win.workspace().bodies()[0], "в файле");
        QList<ProgressSeen> progress;
        _set_replacing_write_probe([&](WriteStep s, const ReplacingWrite&) {
            if (s == WriteStep::Validated)
                progress.append(progress_of(win));
        });
        const auto boxes = answer_boxes([&] { win.save_xml(); });
        QCOMPARE(titles(boxes), QStringLiteral("Успех"));
        QCOMPARE(boxes[0].text, QStringLiteral("Сохранено в ") + path);
        QCOMPARE(value_on_disk(path), QStringLiteral("в файле"));
        QVERIFY(!win._has_unsaved_library_changes());
        // The write passes validation once, and the dialog is still visible then, at 80 with the
        // label for a plain file.
        QCOMPARE(progress.size(), 1);
        QCOMPARE(progress[0].label, QStringLiteral("Запись файла…"));
        QCOMPARE(progress[0].value, 80);
        QVERIFY(!progress[0].cancel_button);
    }

    // The library opened through a link of the user's own, which is turned to another library of
    // theirs right after a save: the next save compares with the file it wrote, and refuses to put
    // the library into the other one.
    void link_turned_after_a_save_data() {
        // The same steps run for a folder library and for an archive; the extension is applied to
        // both real files and to the link.
        QTest::addColumn<QString>("ext");
        QTest::newRow("xml") << ".xml";
        QTest::newRow("libx") << ".libx";
    }
    void link_turned_after_a_save() {
        QFETCH(QString, ext);
        const QString a = make("A" + ext, 11), b = make("B" + ext, 12), link = lib("Lib" + ext);
        // QFile::link(a, link) creates the second name pointing to the first. The window is then
        // given only the link's path, so A is reached through it.
        QVERIFY(QFile::link(a, link));
        XMLParamEditor win;
        open_single(win, link);
        edit(win.workspace().bodies()[0], "первое");
        // Becomes true only when the old link was removed and the new one created, and keeps later
        // writes from turning the link again. The check after the save proves that the switch took
        // place.
        bool turned = false;
        _set_replacing_write_probe([&](WriteStep s, const ReplacingWrite&) {
            // At this step A already holds the new content, but save_xml() has not returned yet.
            // Whatever the save records about its file afterwards is recorded while the link
            // already leads to B.
            if (s == WriteStep::Renamed && !turned)
                turned = QFile::remove(link) && QFile::link(b, link);
        });
        QCOMPARE(titles(answer_boxes([&] { win.save_xml(); })), QStringLiteral("Успех"));
        QVERIFY(turned);
        QCOMPARE(value_on_disk(a), QStringLiteral("первое"));
        // Taken after the link was turned and before the second save, so any byte that save puts
        // into B would show.
        const QByteArray b_before = read_file(b);

        edit(win.workspace().bodies()[0], "второе");
        const auto boxes = answer_boxes([&] { win.save_xml(); });
        // The guard sees another file than the one written, before anything is written.
        QCOMPARE(titles(boxes), QStringLiteral("Опасное сохранение остановлено"));
        // The whole box text is printed on failure, as a plain QVERIFY would only say that the
        // condition was false.
        QVERIFY2(boxes[0].text.contains(QStringLiteral("ссылка ведёт теперь к другому файлу")), qPrintable(boxes[0].text));
        QCOMPARE(read_file(b), b_before);
        QCOMPARE(value_on_disk(a), QStringLiteral("первое"));
    }

    void save_dialog_route_data() {
        QTest::addColumn<QString>("answer");   // file name in the temporary folder; empty: cancelled
        QTest::addColumn<QString>("box");      // title of the only box; empty: none
        QTest::addColumn<bool>("created");
        QTest::newRow("cancelled") << "" << "" << false;
        QTest::newRow("xml name") << "new.xml" << "Успех" << true;
        QTest::newRow("name without extension goes to the XML save") << "plain" << "Успех" << true;
        // The mixed case shows that the extension is recognised as an archive in any spelling.
        // Here the library being saved is a folder library; the save ends in an error box and
        // leaves no new file behind.
        QTest::newRow("new archive name") << "new.LiBx" << "Ошибка сохранения" << false;
    }

    // Each row opens one library, drops its remembered path so that the save has to ask, and
    // answers the question with the row's name.
    void save_dialog_route() {
        QFETCH(QString, answer);
        QFETCH(QString, box);
        QFETCH(bool, created);
        const QString source = make("Source.xml", 6);
        const QByteArray before = read_file(source);
        XMLParamEditor win;
        open_single(win, source);
        forget_opened_path(win);
        edit(win.workspace().bodies()[0], "новое место");

        QStringList asked;
        win.set_save_path_prompt([&](const QString& caption, const QString& filter) {
            asked << caption + QStringLiteral(" / ") + filter;
            // A null string is what the prompt returns for a cancelled dialog. The answer is not
            // prefixed with the folder then, as that would look like a chosen path.
            return answer.isEmpty() ? QString() : lib(answer);
        });
        const auto boxes = answer_boxes([&] { win.save_xml(); });
        // Comparing the whole list also proves that the question came exactly once. The archive
        // filter stands first in it.
        QCOMPARE(asked, QStringList{QStringLiteral("Сохранить / LIBX files (*.libx);;XML files (*.xml)")});
        QCOMPARE(titles(boxes), box);
        if (!answer.isEmpty()) {
            // Also checks the failing row: after the error box no file of that name may be left.
            // For "plain" the file must exist under exactly that name, with no extension added.
            QCOMPARE(QFileInfo::exists(lib(answer)), created);
            if (created) {
                QCOMPARE(boxes[0].text, QStringLiteral("Сохранено в ") + lib(answer));
                QCOMPARE(value_on_disk(lib(answer)), QStringLiteral("новое место"));
            }
        }
        // The loaded library's own file and baseline stay as they were.
        QCOMPARE(read_file(source), before);
        // Writing to a new place does not count as saving the source, so the source is still
        // reported as changed against its old baseline.
        QVERIFY(_source_has_unsaved_changes(*win.workspace().sources()[0]));
    }

    void real_save_dialog_cancelled_changes_nothing() {
        XMLParamEditor win;
        open_single(win, make("Source.xml", 7));
        forget_opened_path(win);
        const QByteArray before = read_file(win.workspace().sources()[0]->path);
        QString title;
        QStringList filters;
        // No prompt replacement is set here, so the window's own QFileDialog appears, and the
        // callback has to close it from within the modal loop.
        drive_modals([&] { win.save_xml(); }, [&](QWidget* modal) {
            if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                title = dialog->windowTitle();
                filters = dialog->nameFilters();
                dialog->reject();
            } else if (auto* other = qobject_cast<QDialog*>(modal)) {
                // An unexpected dialog is dismissed too, or the modal loop would never end. The
                // title then stays empty and the comparison below fails.
                other->reject();
            }
        });
        QCOMPARE(title, QStringLiteral("Сохранить"));
        // Qt splits the filter string at ";;", so the single string seen by the replaced prompt
        // appears here as two entries.
        QCOMPARE(filters, QStringList({"LIBX files (*.libx)", "XML files (*.xml)"}));
        QCOMPARE(read_file(win.workspace().sources()[0]->path), before);
    }

    void guard_refusal_writes_nothing_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        // The reasons are matched word for word inside the box text, so a change of wording in the
        // guard has to be repeated here.
        QTest::newRow("vanished") << "vanished"
                                  << "Исходный файл больше не найден по пути, с которого он был загружен. Возможно, файл "
                                     "вручную переименовали, переместили или удалили во время работы программы.";
        QTest::newRow("changed on disk") << "touched"
                                         << "Файл на диске был изменён или заменён после его загрузки. Возможно, его "
                                            "сохранил другой экземпляр программы.";
        // Opened through the link chain B_link.libx → hop → B.libx, hop turned to another archive since:
        // the write's own refusal, naming the library and the other file.
        QTest::newRow("link turned") << "link turned"
                                     << "Не удалось сохранить библиотеку <library>: ссылка ведёт теперь к другому файлу "
                                        "(<other>), а не к тому, из которого библиотека была открыта. Ничего не записано.";
        QTest::newRow("no body") << "no body" << "В памяти отсутствует корректный узел <Body>.";
        QTest::newRow("emptied") << "emptied"
                                 << "В загруженной версии было элементов: 34, а перед сохранением стало 0 без "
                                    "подтверждённой операции удаления.";
        // Differs from the row before by a single remaining element: 34 to 1 has its own message,
        // separate from 34 to 0.
        QTest::newRow("collapsed") << "collapsed"
                                   << "Количество элементов подозрительно уменьшилось с 34 до 1 без подтверждённой "
                                      "операции удаления.";
        // The fault sets a caption of two spaces, not an empty one, so a name made of blanks has
        // to count as lost.
        QTest::newRow("name lost") << "caption" << "Исчезло название библиотеки.";
    }

    void guard_refusal_writes_nothing() {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        const QString a = make("A.xml", 8), c = make("C.xml", 10);
        QString b = make("B.libx", 9);
        // Built from the same seed as B, so what this row tests is the link leading to another
        // file, not to a visibly different library.
        const QString other = make("B_other.libx", 9);
        if (fault == u"link turned") {
            // The second link has the relative target "hop", resolved in its own folder, which
            // gives a chain of two links. From here on b is the link's path, because messages name
            // the path that was opened.
            QVERIFY(QFile::link(b, lib("hop")) && QFile::link("hop", lib("B_link.libx")));
            b = lib("B_link.libx");
        }
        XMLParamEditor win;
        // The faulty library sits in the middle. A passes the guard before B is reached, so an
        // unchanged A proves that the checks of the whole set come before the first write.
        open_set(win, {a, b, c});
        // Every library is edited, so a write to any of them would change its bytes and be caught
        // below.
        for (const auto& body : win.workspace().bodies())
            edit(body, "не сохранять");
        // Kept before the faults are applied, since one of them takes the body away from the
        // source.
        const xml::ElementPtr body_b = win.workspace().bodies()[1];
        if (fault == u"link turned")
            QVERIFY(turn_link(lib("hop"), other));
        else if (fault == u"vanished")
            QVERIFY(QFile::remove(b));
        else if (fault == u"touched")
            touch(b);
        else if (fault == u"no body")
            win.workspace().sources()[1]->body = nullptr;
        else if (fault == u"emptied")
            body_b->find(u"Items")->clearChildren();
        else if (fault == u"collapsed") {
            // Clearing alone would repeat the emptied case; one bare Item brings the count to 1,
            // which leads to the other refusal.
            body_b->find(u"Items")->clearChildren();
            body_b->find(u"Items")->sub("Item");
        } else
            body_b->set("Caption", "  ");
        // Read after the fault is in place, so the comparison covers only what the save itself
        // does. For the vanished file it is the later check of existence that shows it was not
        // created again.
        const QByteArray before_a = read_file(a), before_b = read_file(b), before_c = read_file(c);
        // When b is a link, reading it now gives the other archive, so the original B.libx is
        // watched separately.
        const QByteArray before_opened = read_file(lib("B.libx")), before_other = read_file(other);
        // The rows are defined before the temporary folder of the test exists, so they carry
        // placeholders. Reasons without them pass through unchanged.
        reason.replace(QStringLiteral("<library>"), b).replace(QStringLiteral("<other>"), other);

        // Capturing starts after loading, so the lines come from the save alone, and it ends
        // before the first check that could leave the function.
        StdoutCapture out;
        const auto boxes = answer_boxes([&] { win.save_xml(); });
        const QStringList lines = out.finish();
        QCOMPARE(titles(boxes), QStringLiteral("Опасное сохранение остановлено"));
        QCOMPARE(boxes[0].icon, QMessageBox::Critical);
        const QString message = QStringLiteral("Сохранение остановлено защитой данных.\n\nФайл: ") + b +
                                QStringLiteral("\nПричина: ") + reason +
                                QStringLiteral("\n\nОригинальный файл не изменён. Перезагрузите библиотеку или "
                                               "восстановите состояние через историю изменений.");
        QCOMPARE(boxes[0].text, message);
        // section(u'\n', 0, 0) is the text before the first line break, so only the message's
        // opening sentence is required in the log after the prefix.
        QVERIFY(lines.join(u'\n').contains(QStringLiteral("[Save safety] ") + message.section(u'\n', 0, 0)));
        // Nothing written, not even the library that passed before.
        QCOMPARE(read_file(a), before_a);
        QCOMPARE(read_file(b), before_b);
        QCOMPARE(read_file(c), before_c);
        QCOMPARE(read_file(lib("B.libx")), before_opened);
        QCOMPARE(read_file(other), before_other);
        // Nothing may recreate the missing file: b exists in each row except "vanished".
        QCOMPARE(QFileInfo::exists(b), fault != u"vanished");
        QVERIFY(win._has_unsaved_library_changes());
    }

    void deletion_question_and_history_clear_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("written");
        QTest::newRow("No") << "No" << false;
        QTest::newRow("Yes") << "Yes" << true;
        // The answer does two jobs: it starts with "Yes", which presses that button, and contains
        // "B changed", which makes the test alter B on disk.
        QTest::newRow("Yes, then the guard refuses another library") << "Yes, B changed" << false;
    }

    void deletion_question_and_history_clear() {
        QFETCH(QString, answer);
        QFETCH(bool, written);
        const QString a = make("A.xml", 11), b = make("B.xml", 12);
        XMLParamEditor win;
        open_set(win, {a, b});
        const xml::ElementPtr body_a = win.workspace().bodies()[0], body_b = win.workspace().bodies()[1];
        // Every folder of A goes: without the confirmation the guard would refuse an emptied library.
        delete_folders(win, body_a, top_folders(body_a));
        const xml::ElementPtr folder_b = top_folders(body_b).first();
        // A second command, in the other library, shows how far the clearing reaches. It also puts
        // the deletion below another entry on the undo stack.
        QVERIFY(win.workspace().execute_command(std::make_shared<RenameElementCommand>(
            &win.workspace(), folder_b, folder_b->get(u"Caption"), QStringLiteral("Переименована"), QStringLiteral("folder"))));
        // Done after loading, so the file no longer matches what the window remembers of it, and
        // the guard refuses B although the deletions in A were confirmed.
        if (answer.contains(u"B changed"))
            touch(b);
        const QByteArray before_a = read_file(a);

        // Only the deletion question gets a chosen answer. NoButton leaves any other box to its
        // default button, so the summary or the refusal closes by itself.
        const auto boxes = answer_boxes([&] { win.save_xml(); }, [&](const SeenBox& box) {
            if (box.title == DELETION_QUESTION_TITLE)
                return answer.startsWith(u"Yes") ? QMessageBox::Yes : QMessageBox::No;
            return QMessageBox::NoButton;
        });
        QVERIFY(!boxes.isEmpty());
        QCOMPARE(boxes[0].title, QStringLiteral("Внимание: есть удалённые элементы"));
        QCOMPARE(boxes[0].text, _deletion_question_text({"Папка 1", "Папка 2"}));
        QCOMPARE(boxes[0].icon, QMessageBox::Warning);
        QCOMPARE(boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
        // The default is No, so pressing Enter by reflex does not confirm the loss of elements.
        QCOMPARE(boxes[0].default_button, QMessageBox::No);

        QCOMPARE(read_file(a) != before_a, written);
        if (written) {
            QCOMPARE(titles(boxes), QStringLiteral("Внимание: есть удалённые элементы | Сохранение завершено"));
            QVERIFY(top_folders(*_extract_body(a)).isEmpty());
            // The whole reversible cache goes, the other library's rename included; the journal stays.
            QVERIFY(!win.workspace().undo_manager().can_undo() && !win.workspace().undo_manager().can_redo());
            const auto& journal = win.workspace().undo_manager().journal();
            // Two commands and one entry for the clearing itself: index 0 is the deletion, 1 the
            // rename, 2 the clearing.
            QCOMPARE(journal.size(), 3);
            QCOMPARE(journal[0].state, QStringLiteral("Недоступно"));
            QCOMPARE(journal[1].state, QStringLiteral("Недоступно"));
            QCOMPARE(journal[0].reason, HISTORY_REASON_SAVED_DELETIONS);
            QCOMPARE(journal[2].description, HISTORY_REASON_SAVED_DELETIONS);
            QCOMPARE(journal[2].state, QStringLiteral("Кэш очищен"));
            QVERIFY(win.history_delete_bodies_pending().isEmpty());
        } else {
            // Covers both "No" and the refusal after "Yes": a confirmation alone must not cost the
            // history, only a save that was really written.
            QCOMPARE(win.workspace().undo_manager().undo_stack().size(), 2);
            // Undo still brings the folders back.
            QVERIFY(win.workspace().undo() && win.workspace().undo());
            QCOMPARE(top_folders(body_a).size(), 2);
        }
    }

    void purge_scope_data() {
        QTest::addColumn<QString>("confirmed");   // libraries in the confirmed-deletion set
        QTest::addColumn<QString>("saved");       // the list given to the purge; "none": no list
        QTest::addColumn<bool>("cleared");
        // Nothing was confirmed, so the purge leaves the history alone although a library was
        // written.
        QTest::newRow("nothing confirmed") << "" << "A" << false;
        QTest::newRow("written library had none") << "B" << "A" << false;
        // An empty list means that no library was written, which differs from "none", where the
        // purge is called without a list and clears.
        QTest::newRow("nothing written") << "A" << "" << false;
        // One written library with a confirmed deletion is enough to clear everything, the
        // confirmation of the unwritten B included.
        QTest::newRow("one of two confirmed libraries written") << "AB" << "A" << true;
        QTest::newRow("no list") << "B" << "none" << true;
    }

    void purge_scope() {
        QFETCH(QString, confirmed);
        QFETCH(QString, saved);
        QFETCH(bool, cleared);
        XMLParamEditor win;
        open_set(win, {make("A.xml", 24), make("B.xml", 25)});
        // Puts one real entry on the undo stack, so that can_undo() can tell a cleared history
        // from an untouched one.
        delete_folders(win, win.workspace().bodies()[1], {top_folders(win.workspace().bodies()[1]).first()});
        auto pick = [&](const QString& which) {
            QList<xml::ElementPtr> out;
            if (which.contains(u'A'))
                out << win.workspace().bodies()[0];
            if (which.contains(u'B'))
                out << win.workspace().bodies()[1];
            return out;
        };
        // The confirmations are entered directly, without the question and without a save, so the
        // purge is tested by itself.
        for (const auto& body : pick(confirmed))
            win.history_delete_bodies_pending().insert(body->id());
        if (saved == u"none")
            win._purge_delete_history_after_successful_save();
        else
            win._purge_delete_history_after_successful_save(pick(saved));
        QCOMPARE(win.workspace().undo_manager().can_undo(), !cleared);
        // The set is empty afterwards either because the purge ran or because nothing was in it.
        // In the remaining rows the confirmations must survive for a later save.
        QCOMPARE(win.history_delete_bodies_pending().isEmpty(), cleared || confirmed.isEmpty());
    }

    void no_question_without_applied_deletions() {
        const QString a = make("A.xml", 13), b = make("B.xml", 14);
        XMLParamEditor win;
        open_set(win, {a, b});
        // The deletion is made in A alone, so asking about B next must bring no question and let
        // the save go on.
        delete_folders(win, win.workspace().bodies()[0], {top_folders(win.workspace().bodies()[0]).first()});
        // Only the library filter's own deletions count.
        QVERIFY(answer_boxes([&] { QVERIFY(win._check_deletions_before_save(win.workspace().bodies()[1])); }).isEmpty());
        QVERIFY(win.workspace().undo());
        // An undone deletion is on the redo stack and asks nothing.
        const auto boxes = answer_boxes([&] { win.save_xml(); });
        QCOMPARE(titles(boxes), QStringLiteral("Сохранение завершено"));
        // Without a confirmed deletion the save does not clear the history, so the undone deletion
        // can still be applied again.
        QVERIFY(win.workspace().undo_manager().can_redo());
    }

    void failures_in_a_set_are_summarised_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        QTest::newRow("write fails") << "write" << "сбой записи";
        QTest::newRow("library without body") << "body" << "Не найден body";
    }

    // Runs the saving loop directly instead of save_xml(), whose guard would stop a library
    // without a body before the loop began.
    void failures_in_a_set_are_summarised() {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        const QString a = make("A.xml", 15), b = make("B.libx", 16), c = make("C.xml", 17);
        XMLParamEditor win;
        open_set(win, {a, b, c});
        for (const auto& body : win.workspace().bodies())
            edit(body, "набор");
        const QByteArray before_b = read_file(b);
        int validated = 0;
        if (failure == u"write")
            _set_replacing_write_probe([&](WriteStep s, const ReplacingWrite&) {
                // Libraries are written in the order they were opened, so the second validation
                // belongs to B. Throwing there ends that library's write just before it would
                // replace the file.
                if (s == WriteStep::Validated && ++validated == 2)
                    throw Error(QStringLiteral("сбой записи"));
            });
        else
            win.workspace().sources()[1]->body = nullptr;  // past the guard: the run itself meets it

        const auto boxes = answer_boxes([&] { win._save_all_back_to_sources(); });
        QCOMPARE(titles(boxes), QStringLiteral("Сохранение завершено"));
        QCOMPARE(boxes[0].icon, QMessageBox::Information);
        // A failure costs only its own library: the loop goes on to C, and the summary counts 2
        // written and 1 failed with the path and the error text.
        QCOMPARE(boxes[0].text, QStringLiteral("Успешно сохранено: 2\nОшибок: 1\n\n• ") + b + QStringLiteral(": ") + message);
        QCOMPARE(read_file(b), before_b);
        QCOMPARE(value_on_disk(a), QStringLiteral("набор"));
        QCOMPARE(value_on_disk(c), QStringLiteral("набор"));
        QVERIFY(!_source_has_unsaved_changes(*win.workspace().sources()[0]));
        QVERIFY(!_source_has_unsaved_changes(*win.workspace().sources()[2]));
        // Only in this row does B still have a body to compare with its baseline; the failed write
        // must not have renewed that baseline.
        if (failure == u"write")
            QVERIFY(_source_has_unsaved_changes(*win.workspace().sources()[1]));
    }

    void cancel_names_the_libraries_not_written() {
        const QString a = make("A.xml", 18), b = make("B.libx", 19), c = make("C.xml", 20);
        XMLParamEditor win;
        open_set(win, {a, b, c});
        for (const auto& body : win.workspace().bodies())
            edit(body, "отмена");
        const QByteArray before_b = read_file(b), before_c = read_file(c);
        // "Отмена" pressed while the first library is being written.
        _set_replacing_write_probe([&](WriteStep s, const ReplacingWrite&) {
            // Cancelling takes effect between libraries: A is already being written and is
            // completed, while B and C are never started. The summary therefore reads 1 saved and
            // 2 not saved.
            if (s == WriteStep::Validated)
                for (QProgressDialog* d : win.findChildren<QProgressDialog*>())
                    if (d->isVisible())
                        d->cancel();
        });
        const auto boxes = answer_boxes([&] { win.save_xml(); });
        QCOMPARE(titles(boxes), QStringLiteral("Сохранение завершено"));
        QCOMPARE(boxes[0].text, QStringLiteral("Успешно сохранено: 1\n\nСохранение отменено, не сохранено: 2\n\n• ") + b +
                                    QStringLiteral("\n• ") + c);
        // The library in hand when the button was pressed is whole on disk, with its new value.
        QCOMPARE(value_on_disk(a), QStringLiteral("отмена"));
        QCOMPARE(read_file(b), before_b);
        QCOMPARE(read_file(c), before_c);
        QVERIFY(win._has_unsaved_library_changes());
    }

    void close_guard_data() {
        QTest::addColumn<QString>("state");    // "clean", "edited", "pending only", "refused"
        QTest::addColumn<QString>("answer");   // Save, Discard, Cancel; "Enter" takes the default
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("boxes");
        // The columns below expect this title first, and a second one where the answer leads to a
        // save, joined the same way as titles() does.
        const QString ask = QStringLiteral("Есть несохранённые изменения");
        QTest::newRow("nothing unsaved") << "clean" << "" << true << false << "";
        QTest::newRow("Cancel") << "edited" << "Cancel" << false << false << ask;
        QTest::newRow("Discard") << "edited" << "Discard" << true << false << ask;
        QTest::newRow("Save") << "edited" << "Save" << true << true << ask + " | Успех";
        // "Enter" matches none of the named answers, so the box is left to its default button,
        // which has to behave like Save.
        QTest::newRow("Enter saves") << "edited" << "Enter" << true << true << ask + " | Успех";
        QTest::newRow("only pending files wait") << "pending only" << "Cancel" << false << false << ask;
        QTest::newRow("save refused keeps the window")
            << "refused" << "Save" << false << false << ask + " | Опасное сохранение остановлено";
    }

    // Each row puts the window in one state, closes it, and checks the question, the result of
    // close() and the bytes on disk.
    void close_guard() {
        QFETCH(QString, state);
        QFETCH(QString, answer);
        QFETCH(bool, closed);
        QFETCH(bool, written);
        QFETCH(QString, boxes);
        const QString path = make("Lib.libx", 21);
        XMLParamEditor win;
        open_single(win, path);
        if (state == u"edited" || state == u"refused")
            edit(win.workspace().bodies()[0], "при закрытии");
        // Applied after loading, so the save started from the closing question runs into the
        // guard. The window must stay open, or the edits would be lost.
        if (state == u"refused")
            touch(path);
        // The queued file is never created and no element is changed, so the entry in the queue is
        // the only thing that can raise the question.
        if (state == u"pending only")
            test::access(win.workspace()).stage_pending_files({{lib("x.3ds"), "Content/x.3ds", path}});
        // Read after the time stamp was changed and before the close, so a difference can come
        // only from a save.
        const QByteArray before = read_file(path);

        bool result = false;
        // QWidget::close() returns false when the close event was refused, which is how a kept
        // window shows in the result.
        const auto seen = answer_boxes([&] { result = win.close(); }, [&](const SeenBox& box) {
            // The boxes that follow a save have no answer in the row and fall to their default
            // button.
            if (box.title != u"Есть несохранённые изменения")
                return QMessageBox::NoButton;
            if (answer == u"Save")
                return QMessageBox::Save;
            if (answer == u"Discard")
                return QMessageBox::Discard;
            if (answer == u"Cancel")
                return QMessageBox::Cancel;
            return QMessageBox::NoButton;
        });
        QCOMPARE(titles(seen), boxes);
        if (!seen.isEmpty()) {
            QCOMPARE(seen[0].text, QStringLiteral("В открытых библиотеках есть несохранённые изменения.\n\n"
                                                  "Сохранить их перед закрытием программы?"));
            QCOMPARE(seen[0].buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
            QCOMPARE(seen[0].default_button, QMessageBox::Save);
        }
        QCOMPARE(result, closed);
        QCOMPARE(read_file(path) != before, written);
        if (state == u"refused") {
            // Closing again asks again, and Discard then closes.
            const auto again = answer_boxes([&] { result = win.close(); },
                                            [](const SeenBox&) { return QMessageBox::Discard; });
            QCOMPARE(titles(again), QStringLiteral("Есть несохранённые изменения"));
            QVERIFY(result);
            // Discard closes the window without another attempt to save, so the refused edits
            // never reach the file.
            QCOMPARE(read_file(path), before);
        }
    }
};

// Creates the QApplication that the widgets need and runs the private slots as tests. The class is
// defined in this source file, so the moc output has to be included after it.
QTEST_MAIN(MainWindowSavingTest)
#include "test_main_window_saving.moc"
