// The commands of one library row on real files: renaming a library, saving one of several
// libraries (read back from disk, the neighbour untouched, its own pending files only), the
// refusals and failures of that save, and disconnecting a library.
#include "app/error.h"
#include "dialogs/tree_rows.h"
#include "files/library_backups.h"
#include "files/replacing_write.h"
#include "library/item_children.h"
#include "library/library_reader.h"
#include "library/save_baseline.h"
#include "library/zip_reader.h"
#include "main_window/element_tree_panel.h"
#include "main_window/filtered_elements_panel.h"
#include "main_window/main_elements_tree_widget.h"
#include "main_window/xml_param_editor.h"
#include "support/file_bytes.h"
#include "support/isolated_user_dirs.h"
#include "support/small_tree_library.h"
#include "support/synthetic_library.h"
#include "support/widgets/message_box_answers.h"
#include "support/widgets/scripted_answers.h"
#include "support/workspace_access.h"
#include "undo/delete_elements_command.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace kolmo;
using namespace kolmo::test;

namespace {

// Runs the commands of a single library row against real files and compares the window, the
// workspace and the bytes on disk before and after. make() writes a generated library, open()
// loads the paths in order into one window, and library_row(i) gives the row passed to the rename,
// save or disconnect command. Row, source and body share the index i, which the tests rely on
// throughout. Edits are made directly on the XML bodies, so they exist only in memory until a
// save, and the checks read the files back instead of asking the workspace. The different seeds
// tell the generated libraries apart.
SyntheticLibraryOptions small(quint32 seed) {
    SyntheticLibraryOptions o;
    o.elements = 30;
    o.parameters = 2;
    o.folders = 2;
    o.model_bytes = 16;
    o.seed = seed;
    return o;
}

// Joins all boxes into one string, such as "Успешно: Библиотека сохранена:\nB.xml", with " | "
// between boxes. One comparison thus covers the number, order, titles and texts, and an unexpected
// extra box shows up in the failure message.
QString box_texts(const QList<SeenBox>& boxes) {
    QStringList t;
    for (const SeenBox& b : boxes)
        t << b.title + QStringLiteral(": ") + b.text;
    return t.join(u" | ");
}

// The property the tests edit and later look up on disk. Null when the body has no Property, so
// callers need a library that has parameters.
xml::ElementPtr first_property(const xml::ElementPtr& body) { return body->iter(u"Property").value(0); }

// Parses the file anew, independently of the loaded body. The marker text keeps an unreadable file
// from looking like an empty value.
QString value_on_disk(const QString& path) {
    const auto body = _extract_body(path);
    return body ? first_property(*body)->get(u"Value") : QStringLiteral("<unreadable>");
}

// A snapshot taken from disk. names keeps the entry order, which data, being a hash, cannot.
struct Archive {
    QStringList names;
    QByteArray comment;
    QHash<QString, QByteArray> data;
};

// An archive that does not open gives an empty snapshot, and an entry that cannot be read gets
// empty data, so both show up as differences in the comparisons.
Archive read_archive(const QString& path) {
    Archive a;
    auto r = zip::ZipReader::open(path);
    if (!r)
        return a;
    a.comment = (*r)->comment();
    // Reads by index and not by name, so each position in names matches the entry at that place in
    // the archive.
    for (qsizetype i = 0; i < (*r)->entries().size(); ++i) {
        const QString name = (*r)->entries()[i].name;
        a.names << name;
        a.data.insert(name, (*r)->read(i).value_or(QByteArray()));
    }
    return a;
}

} // namespace

class LibraryCommandsTest : public QObject {
    Q_OBJECT

    IsolatedUserDirs dirs;
    // Declared before win, so it is destroyed after it: the files outlast the window that has them
    // loaded.
    std::unique_ptr<QTemporaryDir> tmp;
    std::unique_ptr<XMLParamEditor> win;

    // The extension picks the format: "B.libx" becomes an archive, any other name a folder
    // library.
    QString make(const QString& name, quint32 seed) {
        const QString path = tmp->filePath(name);
        // The folder has to exist before the library is written, which matters when the name
        // contains a subfolder.
        QDir().mkpath(QFileInfo(path).absolutePath());
        const bool ok = name.endsWith(u".libx") ? write_synthetic_libx(path, small(seed))
                                                : write_synthetic_folder_library(path, small(seed));
        // QVERIFY returns without a value on failure and does not fit a function that returns a
        // string, so a broken fixture ends the run here.
        if (!ok)
            qFatal("fixture not written");
        return path;
    }

    // Loads the first path as the main library and adds the others to it, one by one. The order of
    // paths becomes the order of sources, so open({a, b}) makes b index 1.
    void open(const QStringList& paths) {
        win = std::make_unique<XMLParamEditor>();
        answer_boxes([&] { win->_load_xml_path(paths.first()); });
        for (qsizetype i = 1; i < paths.size(); ++i)
            answer_boxes([&] { win->_add_library_path(paths[i]); });
        // A library that was refused would shift the indexes used by the tests, so the count is
        // checked at once.
        QCOMPARE(win->workspace().sources().size(), paths.size());
    }

    // Looked up again for each use and not stored, because a rebuild of the tree replaces the row
    // items.
    QTreeWidgetItem* library_row(int i) { return win->tree_panel().tree_elems()->topLevelItem(i); }

private slots:
    void initTestCase() { dirs.apply_to_current_process(); }
    void init() { tmp = std::make_unique<QTemporaryDir>(); }
    // Runs after a failed test as well, so neither the probe nor the window reaches the next test.
    void cleanup() {
        // The probe is set through a free function and outlives the test; left in place, it would
        // make the saves of later tests throw.
        _set_replacing_write_probe(nullptr);
        win.reset();
    }

    // ---- rename

    void rename_data() {
        QTest::addColumn<QString>("stored");    // Body Caption in the file ("" = none)
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QList<ScriptedAnswer>>("answers");
        QTest::addColumn<QString>("caption");   // afterwards; "<none>" = attribute absent
        QTest::addColumn<QString>("row_text");  // column 0 afterwards
        // Only the outer spaces go; the double space inside the name is kept.
        QTest::newRow("new name, trimmed") << "Трубы" << "Трубы" << QList{ScriptedAnswer::typed("  Новые  трубы ")}
                                           << "Новые  трубы" << "Новые  трубы";
        QTest::newRow("no caption: created") << "" << "" << QList{ScriptedAnswer::typed("Имя")} << "Имя" << "Имя";
        // The offered text is the trimmed name. Typing it back unchanged counts as no change, so
        // the stored padding is not rewritten.
        QTest::newRow("padded name kept as is") << "  Трубы " << "Трубы" << QList{ScriptedAnswer::typed("Трубы")}
                                                << "  Трубы " << "📄 Трубы (lib.xml)";
        // A name of spaces alone is empty after trimming and is treated like a cancel.
        QTest::newRow("blank") << "Трубы" << "Трубы" << QList{ScriptedAnswer::typed("   ")} << "Трубы"
                               << "📄 Трубы (lib.xml)";
        QTest::newRow("cancel") << "Трубы" << "Трубы" << QList{ScriptedAnswer::cancel()} << "Трубы"
                                << "📄 Трубы (lib.xml)";
    }

    void rename() {
        QFETCH(QString, stored);
        QFETCH(QString, offered);
        QFETCH(QList<ScriptedAnswer>, answers);
        QFETCH(QString, caption);
        QFETCH(QString, row_text);
        const QString path = tmp->filePath("lib.xml");
        QVERIFY(write_small_tree_library(path, stored));
        const QByteArray on_disk = read_file(path);
        open({path});
        // Collapsed first, so that the check at the end can tell a row changed in place from one
        // that was expanded again.
        win->tree_panel().tree_elems()->collapseAll();
        QSignalSpy structure(&win->workspace(), &LibraryWorkspace::structure_changed);
        QSignalSpy renamed(&win->workspace(), &LibraryWorkspace::library_renamed);
        const auto seen = answer_modals([&] { win->_rename_library(library_row(0)); }, answers);
        // One window only: a rename, a blank name and a cancel all finish without a message box.
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].title, QStringLiteral("Изменить имя библиотеки"));
        QCOMPARE(seen[0].text, QStringLiteral("Новое имя:"));
        QCOMPARE(seen[0].offered, offered);
        const xml::ElementPtr body = win->workspace().bodies()[0];
        QCOMPARE(body->hasAttribute(u"Caption") ? body->get(u"Caption") : QStringLiteral("<none>"), caption);
        if (stored.isEmpty() && caption == u"<none>")
            QVERIFY(!body->hasAttribute(u"Caption"));
        // A new name is told to the library's row alone, which shows it bare; no rebuild.
        QCOMPARE(renamed.count(), caption == stored ? 0 : 1);
        QCOMPARE(structure.count(), 0);
        // After a rename column 0 shows the bare name; in the unchanged cases it keeps the icon
        // and the file name.
        QCOMPARE(library_row(0)->text(0), row_text);
        QVERIFY(!library_row(0)->isExpanded());
        // Renaming changes the body in memory only; the file waits for a save.
        QCOMPARE(read_file(path), on_disk);
        // A rename does not enter the undo history, so Undo cannot take it back.
        QCOMPARE(win->workspace().undo_manager().undo_stack().size(), qsizetype(0));
    }

    void rename_refuses_characters_xml_cannot_hold() {
        const QString path = tmp->filePath("lib.xml");
        QVERIFY(write_small_tree_library(path));
        open({path});
        // U+0001 is a control character that XML 1.0 does not allow even as an escaped reference,
        // so the name has to be refused before it reaches the body.
        const auto seen = answer_modals([&] { win->_rename_library(library_row(0)); },
                                        {ScriptedAnswer::typed(QStringLiteral("Трубы") + QChar(0x1) + "x")});
        // The input dialog comes first, then the refusal; the name is not asked for again.
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen[1].kind, QStringLiteral("box"));
        QCOMPARE(seen[1].text, QStringLiteral("Имя библиотеки содержит недопустимый символ (код U+0001).\n"
                                              "Такое имя нельзя сохранить в файл библиотеки."));
        QCOMPARE(win->workspace().bodies()[0]->get(u"Caption"), QStringLiteral("Трубы"));
    }

    // Both files are called lib.xml, so the file name cannot tell the rows apart and the command
    // has to use the body that belongs to the row.
    void rename_of_same_named_libraries_takes_the_rows_body() {
        QDir().mkpath(tmp->filePath("a"));
        QDir().mkpath(tmp->filePath("b"));
        QVERIFY(write_small_tree_library(tmp->filePath("a/lib.xml"), "Первая"));
        QVERIFY(write_small_tree_library(tmp->filePath("b/lib.xml"), "Вторая"));
        open({tmp->filePath("a/lib.xml"), tmp->filePath("b/lib.xml")});
        answer_modals([&] { win->_rename_library(library_row(1)); }, {ScriptedAnswer::typed("Новая")});
        QCOMPARE(win->workspace().bodies()[0]->get(u"Caption"), QStringLiteral("Первая"));
        QCOMPARE(win->workspace().bodies()[1]->get(u"Caption"), QStringLiteral("Новая"));
        // A full refresh builds the label anew, which brings back the icon and the file name that
        // the rename left out.
        win->_refresh_tree_and_collect(true);
        QCOMPARE(library_row(1)->text(0), QStringLiteral("📄 Новая (lib.xml)"));
    }

    // ---- single save

    void single_save_writes_that_library_only() {
        const QString a = make("A.libx", 1), b = make("B.xml", 2);
        open({a, b});
        // Both libraries get an unsaved edit, so a save that wrote too much would change A's bytes
        // or its unsaved state.
        first_property(win->workspace().bodies()[0])->set("Value", "архив");
        first_property(win->workspace().bodies()[1])->set("Value", "папка");
        const QByteArray archive_before = read_file(a);
        const auto boxes = answer_boxes([&] { win->_save_single_library(library_row(1)); });
        QCOMPARE(box_texts(boxes), QStringLiteral("Успешно: Библиотека сохранена:\nB.xml"));

        const QByteArray written = read_file(b);
        QVERIFY(written.startsWith("<?xml version='1.0' encoding='utf-8'?>\r\n<Stg>"));
        QVERIFY(!written.contains("\r\r"));
        // Equal counts mean that each line feed follows a carriage return; with the check above,
        // no line end is bare or doubled.
        QCOMPARE(written.count('\n'), written.count("\r\n"));
        QCOMPARE(value_on_disk(b), QStringLiteral("папка"));
        QVERIFY(written.contains("<StgContext"));
        // Saving over the existing file leaves exactly one backup.
        QCOMPARE(QDir(_library_backup_directory(b)).entryList(QDir::Files).size(), 1);
        QCOMPARE(read_file(a), archive_before);
        // The unsaved state belongs to each source: B's baseline moves with the save, A's edit
        // still counts as unsaved.
        QVERIFY(!_source_has_unsaved_changes(*win->workspace().sources()[1]));
        QVERIFY(_source_has_unsaved_changes(*win->workspace().sources()[0]));
    }

    // The progress dialog as the user sees it each time events run: opened, building the
    // document, writing it by the library's kind, written; closed before the success box.
    void single_save_shows_its_stages_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("write_label");
        QTest::newRow("folder library") << "B.xml" << QStringLiteral("Запись файла…");
        QTest::newRow("archive") << "B.libx" << QStringLiteral("Запись в библиотеку…");
    }
    void single_save_shows_its_stages() {
        QFETCH(QString, file);
        QFETCH(QString, write_label);
        open({make("A.xml", 1), make(file, 2)});
        // The save's own dialog, from the moment it exists (it shows on the first pass of events)
        // until it closes.
        const QList<QProgressDialog*> earlier = win->findChildren<QProgressDialog*>();
        QStringList seen;
        bool shown = false;
        QTimer watch;
        // With a zero interval the timer fires whenever events are processed, which lets it sample
        // the dialog while the save call is still running.
        watch.setInterval(0);
        connect(&watch, &QTimer::timeout, this, [&] {
            QString now;
            for (QProgressDialog* d : win->findChildren<QProgressDialog*>()) {
                if (earlier.contains(d))
                    continue;
                // Remembers that the dialog was seen once. Without it, the time before the first
                // show would be taken for "closed".
                shown = shown || d->isVisible();
                now = shown && !d->isVisible()
                          ? QStringLiteral("closed")
                          : QStringLiteral("%1 %2 %3").arg(d->windowTitle(), d->labelText()).arg(d->value());
            }
            // Keeps a state only when it differs from the last one, so the result does not depend
            // on how often the timer fires. On an empty list value(-1) gives an empty string, so
            // the first state is kept.
            if (!now.isEmpty() && seen.value(seen.size() - 1) != now)
                seen << now;
        });
        watch.start();
        const auto boxes = answer_boxes([&] { win->_save_single_library(library_row(1)); });
        watch.stop();
        QCOMPARE(box_texts(boxes), QStringLiteral("Успешно: Библиотека сохранена:\n") + file);
        // Five states in order: 0, 30, 60 and 100 percent, then closed. The label of the last two
        // percentages depends on the library's kind.
        QCOMPARE(seen, (QStringList{"В процессе Сохранение: " + file + "… 0% 0", "В процессе Сборка библиотеки… 30",
                                    "В процессе " + write_label + " 60", "В процессе " + write_label + " 100", "closed"}));
    }

    void single_archive_save_takes_its_own_pending_files_only() {
        const QString a = make("A.libx", 1), b = make("B.libx", 2);
        open({a, b});
        const Archive before = read_archive(b);
        const QString own = tmp->filePath("own.bin"), other = tmp->filePath("other.bin");
        write_file(own, "own data");
        write_file(other, "other data");
        // Each record holds the local file, the entry name and the path of the library it belongs
        // to. That path decides which records a save takes.
        test::access(win->workspace()).stage_pending_files({{other, "Content/other.bin", a}, {own, "Content/own.bin", b}});
        // Marks an element of A as new, although B is the library being saved.
        static_cast<UndoContext&>(win->workspace())._mark_new_elem_ids({win->workspace().bodies()[0]->iter(u"Item").first()->id()}, true);
        first_property(win->workspace().bodies()[1])->set("Value", "новое");
        const QByteArray a_before = read_file(a);

        const auto boxes = answer_boxes([&] { win->_save_single_library(library_row(1)); });
        QCOMPARE(box_texts(boxes), QStringLiteral("Успешно: Библиотека сохранена:\nB.libx"));
        const Archive after = read_archive(b);
        // The old entries in their order, then the new document, then the library's own pending file.
        QStringList expected_names = before.names;
        // The document is moved to the end of the list because the save writes it after the copied
        // entries and not in its old place.
        expected_names.removeOne("Library.xml");
        expected_names << "Library.xml" << "Content/own.bin";
        QCOMPARE(after.names, expected_names);
        // The "?" keeps a source that has no stored comment from matching an archive whose comment
        // is empty.
        QCOMPARE(after.comment, win->workspace().sources()[1]->zip_comment.value_or("?"));
        QCOMPARE(after.data.value("Content/own.bin"), QByteArray("own data"));
        QCOMPARE(value_on_disk(b), QStringLiteral("новое"));
        // A's record is still queued, ready for A's own save.
        QCOMPARE(win->workspace().pending_libx_files(), (PendingArchiveFiles{{other, "Content/other.bin", a}}));
        QCOMPARE(read_file(a), a_before);
        // The set of new elements is cleared as a whole by the save, the mark on A's element
        // included.
        QVERIFY(win->workspace()._new_elem_ids().isEmpty());
    }

    void single_save_refusals_change_nothing() {
        const QString a = make("A.xml", 1), b = make("B.xml", 2);
        open({a, b});
        first_property(win->workspace().bodies()[0])->set("Value", "x");
        const QByteArray before = read_file(a);

        // Column 1 holds the file name by which the command finds the source; a name that no
        // source has leads to the first refusal.
        library_row(0)->setText(1, "missing.xml");
        QCOMPARE(box_texts(answer_boxes([&] { win->_save_single_library(library_row(0)); })),
                 QStringLiteral("Ошибка: Не найден источник для библиотеки: missing.xml"));
        library_row(0)->setText(1, "A.xml");

        const QString path = win->workspace().sources()[0]->path;
        // The source is found this time but has no path to write to. The path is put back
        // afterwards, so the next refusal has a single cause.
        win->workspace().sources()[0]->path.clear();
        QCOMPARE(box_texts(answer_boxes([&] { win->_save_single_library(library_row(0)); })),
                 QStringLiteral("Ошибка: Путь к файлу не найден"));
        win->workspace().sources()[0]->path = path;

        // Another program rewrote the file after it was loaded.
        QFile f(a);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Only the modification time changes, and the file must be open for that. The bytes stay
        // the same, so the guard reacts to the time and the comparison with before still holds.
        QVERIFY(f.setFileTime(QDateTime::fromSecsSinceEpoch(1000000000), QFileDevice::FileModificationTime));
        f.close();
        const auto guard = answer_boxes([&] { win->_save_single_library(library_row(0)); });
        QCOMPARE(guard.size(), 1);
        QCOMPARE(guard[0].title, QStringLiteral("Опасное сохранение остановлено"));
        QVERIFY(guard[0].text.contains(
            u"Причина: Файл на диске был изменён или заменён после его загрузки. Возможно, его сохранил другой экземпляр программы."));
        QCOMPARE(read_file(a), before);
        // A refused save does not move the baseline, so the edit still counts as unsaved.
        QVERIFY(_source_has_unsaved_changes(*win->workspace().sources()[0]));
    }

    void failed_write_leaves_file_and_unsaved_state() {
        const QString a = make("A.xml", 1), b = make("B.xml", 2);
        open({a, b});
        first_property(win->workspace().bodies()[0])->set("Value", "x");
        const QByteArray before = read_file(a);
        // Throws once the new content has been validated, which simulates a late failure: the work
        // is done, but the library file must still hold its old bytes.
        _set_replacing_write_probe([](WriteStep s, const ReplacingWrite&) {
            if (s == WriteStep::Validated)
                throw Error(QStringLiteral("диск полон"));
        });
        const auto boxes = answer_boxes([&] { win->_save_single_library(library_row(0)); });
        QCOMPARE(box_texts(boxes), QStringLiteral("Ошибка: Не удалось сохранить:\nдиск полон"));
        QCOMPARE(boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(read_file(a), before);
        // Hidden files are listed too, so a leftover temporary file with a hidden name would be
        // found.
        QCOMPARE(QDir(tmp->path()).entryList({"*.tmp"}, QDir::Files | QDir::Hidden).size(), 0);
        QVERIFY(_source_has_unsaved_changes(*win->workspace().sources()[0]));
    }

    void deletion_question_concerns_this_library_only() {
        const QString a = make("A.xml", 1), b = make("B.xml", 2);
        open({a, b});
        const xml::ElementPtr folder = win->workspace().bodies()[1]->find(u"Items")->findAll(u"Item").first();
        const QString caption = folder->get(u"Caption");
        // Deletes through the command and not on the body directly, because the question before a
        // save is about deletions in the undo history.
        QVERIFY(win->workspace().execute_command(std::make_shared<DeleteElementsCommand>(
            &win->workspace(), QList<DeletionRecord>{{folder, win->workspace().bodies()[1], win->workspace().bodies()[1], "folder", caption}})));

        // A's save does not ask, and keeps B's deletion undoable.
        QCOMPARE(box_texts(answer_boxes([&] { win->_save_single_library(library_row(0)); })),
                 QStringLiteral("Успешно: Библиотека сохранена:\nA.xml"));
        // A's save leaves the shared history alone, since the deletion in it belongs to B.
        QCOMPARE(win->workspace().undo_manager().undo_stack().size(), qsizetype(1));

        // B's save asks; No changes nothing.
        const QByteArray before = read_file(b);
        // Answers No to each box. A single box follows, so declining ends the save without an
        // error or a success message.
        auto boxes = answer_boxes([&] { win->_save_single_library(library_row(1)); },
                                  [](const SeenBox&) { return QMessageBox::No; });
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, QStringLiteral("Внимание: есть удалённые элементы"));
        QVERIFY(boxes[0].text.contains(QStringLiteral("\n• ") + caption));
        QCOMPARE(read_file(b), before);
        QCOMPARE(win->workspace().undo_manager().undo_stack().size(), qsizetype(1));

        // Yes writes it and empties the history.
        boxes = answer_boxes([&] { win->_save_single_library(library_row(1)); },
                             [](const SeenBox& box) {
                                 // Yes goes to the deletion warning alone; the success box that
                                 // follows has a different title.
                                 return box.title.startsWith(u"Внимание") ? QMessageBox::Yes : QMessageBox::NoButton;
                             });
        QCOMPARE(boxes.last().text, QStringLiteral("Библиотека сохранена:\nB.xml"));
        // Once the deletion is written, the history is emptied and the step can no longer be
        // undone.
        QVERIFY(win->workspace().undo_manager().undo_stack().isEmpty());
        // Searches the raw bytes, so the caption must be gone from the whole file and not only
        // from its old place.
        QVERIFY(!read_file(b).contains(caption.toUtf8()));
    }

    // ---- disconnect

    void disconnect_answered_no_changes_nothing() {
        const QString a = make("A.xml", 1), b = make("B.xml", 2);
        open({a, b});
        first_property(win->workspace().bodies()[0])->set("Value", "x");
        // Sets a filter of one element, so that a disconnect which did part of its work before the
        // answer would be noticed.
        answer_boxes([&] { win->tree_panel()._filter_selected_items({win->tree_panel().guid_to_itemwidget().value(win->workspace().all_items().first()->get(u"Guid"))}); });
        const auto boxes = answer_boxes([&] { win->_disconnect_library(library_row(0)); });
        QCOMPARE(boxes.size(), 1);
        // No is the default button, so pressing Enter by reflex does not throw away unsaved
        // changes.
        QCOMPARE(boxes[0].default_button, QMessageBox::No);
        QCOMPARE(win->workspace().sources().size(), 2);
        QCOMPARE(win->workspace().filtered_elements().size(), 1);
        QCOMPARE(win->tree_panel().tree_elems()->topLevelItemCount(), 2);
    }

    void disconnect_one_of_three() {
        // A has no caption, which lets the label check further down cover the fallback name.
        QVERIFY(write_small_tree_library(tmp->filePath("A.xml"), ""));
        const QString a = tmp->filePath("A.xml"), b = make("B.libx", 2), c = make("C.xml", 3);
        open({a, b, c});
        // The shared pointer keeps B's body alive after the disconnect, so its caption can still
        // be read for the expected texts.
        const xml::ElementPtr gone = win->workspace().bodies()[1];
        const xml::ElementPtr kept_elem = win->workspace().bodies()[0]->iter(u"Item").first();
        test::access(win->workspace()).stage_pending_files({{tmp->filePath("x.bin"), "Content/x.bin", b}});
        // Marks one element of B and one of A; only the first may lose its mark.
        static_cast<UndoContext&>(win->workspace())._mark_new_elem_ids({gone->iter(u"Item").first()->id(), kept_elem->id()}, true);
        // The filter holds an element of A, which stays loaded, yet the disconnect is expected to
        // clear the filter as a whole.
        win->workspace().set_filter({{kept_elem}});
        win->tree_panel().search_le()->setText(QStringLiteral("Папка"));
        QSignalSpy structure(&win->workspace(), &LibraryWorkspace::structure_changed);
        // The deletion is made in C, not in B, to show that the undo history goes even when it
        // concerns a library that remains.
        QVERIFY(win->workspace().execute_command(std::make_shared<DeleteElementsCommand>(
            &win->workspace(), QList<DeletionRecord>{{win->workspace().bodies()[2]->iter(u"Item").first(), win->workspace().bodies()[2],
                                             win->workspace().bodies()[2], "folder", "x"}})));

        const auto boxes = answer_boxes([&] { win->_disconnect_library(library_row(1)); },
                                        [](const SeenBox& box) {
                                            return box.title == u"Отключить библиотеку" ? QMessageBox::Yes
                                                                                        : QMessageBox::NoButton;
                                        });
        // Two boxes: the question and the report. Unsaved changes in B are mentioned in the
        // question and do not bring up one of their own.
        QCOMPARE(boxes.size(), 2);
        const QString name = _library_caption_from_body(gone) + QStringLiteral(" (B.libx)");
        QCOMPARE(boxes[0].text, QStringLiteral("Отключить библиотеку «") + name +
                                    QStringLiteral("»?\n\nБиблиотека будет выгружена из рабочего пространства.\n"
                                                   "Все несохранённые изменения в ней будут потеряны.\n"
                                                   "Элементы, ранее скопированные из неё, останутся в буфере."));
        QCOMPARE(box_texts({boxes[1]}), QStringLiteral("Библиотека отключена: Библиотека «") + name +
                                            QStringLiteral("» отключена.\nОсталось загружено: 2"));
        QCOMPARE(win->workspace().sources().size(), 2);
        QVERIFY(!win->workspace().bodies().contains(gone));
        QCOMPARE(win->workspace().bodies_with_names()->size(), 2);
        QCOMPARE(win->tree_panel().tree_elems()->topLevelItemCount(), 2);
        // Without a caption the row shows Папка A in its place, followed by the file name.
        QCOMPARE(win->tree_panel().tree_elems()->topLevelItem(0)->text(0), QStringLiteral("📄 Папка A (A.xml)"));
        QVERIFY(win->workspace().pending_libx_files().isEmpty());
        // B's mark is removed and A's is kept, unlike a save, which clears the set.
        QCOMPARE(win->workspace()._new_elem_ids(), QSet<quint64>{kept_elem->id()});
        // Both the undo stack and the journal are emptied, so no later undo can touch the library
        // that was removed.
        QVERIFY(win->workspace().undo_manager().undo_stack().isEmpty());
        QVERIFY(win->workspace().undo_manager().journal().isEmpty());
        QVERIFY(win->workspace().filtered_elements().isEmpty());
        QCOMPARE(win->filtered_group().title(), QStringLiteral("Отфильтрованные элементы (0)"));
        // The lookup by Guid still has entries, those of the two libraries that remain.
        QVERIFY(!win->workspace().guid_to_element().isEmpty());
        QVERIFY(win->menu_actions().add_library_action->isEnabled());
        // The deletion's rebuild, then the disconnect's one; the search starts over.
        QCOMPARE(structure.count(), 2);
        QVERIFY(win->tree_panel().search_le()->text().isEmpty());
        QVERIFY(!win->tree_panel().tree_search_active());
    }

    void disconnect_the_only_library() {
        const QString path = tmp->filePath("lib.xml");
        QVERIFY(write_small_tree_library(path));
        const QByteArray on_disk = read_file(path);
        open({path});
        const auto boxes = answer_boxes([&] { win->_disconnect_library(library_row(0)); },
                                        [](const SeenBox& box) {
                                            return box.title == u"Отключить библиотеку" ? QMessageBox::Yes
                                                                                        : QMessageBox::NoButton;
                                        });
        // With nothing left the report has its own ending instead of the number of libraries still
        // loaded.
        QCOMPARE(boxes.last().text,
                 QStringLiteral("Библиотека «Трубы (lib.xml)» отключена.\nВсе библиотеки выгружены."));
        QVERIFY(win->workspace().sources().isEmpty());
        QVERIFY(win->workspace().bodies().isEmpty());
        // No library gives a null value here and not an empty list, so callers have to test it
        // before use.
        QVERIFY(!win->workspace().bodies_with_names());
        QVERIFY(win->workspace().loaded_file_path().isEmpty());
        QCOMPARE(win->tree_panel().tree_elems()->topLevelItemCount(), 0);
        QVERIFY(win->workspace().all_items().isEmpty());
        // Adding needs a library that is already loaded, so the action is switched off with the
        // last one.
        QVERIFY(!win->menu_actions().add_library_action->isEnabled());
        // Disconnecting only unloads the library; the file keeps its bytes.
        QCOMPARE(read_file(path), on_disk);
    }
};

// Supplies main() with the application object for the widgets; the moc include below belongs to
// the Q_OBJECT class defined in this .cpp.
QTEST_MAIN(LibraryCommandsTest)
#include "test_library_commands.moc"
