// Model steps against real files: a folder library's file replaced in place, an archive library's
// change staged as its pending file, and every refusal that protects newer data.
#include "files/editor_temp_folder.h"
#include "library/save_baseline.h"
#include "support/file_bytes.h"
#include "support/small_tree_library.h"
#include "support/workspace_access.h"
#include "support/workspace_fixture.h"
#include "support/zip_fixture.h"
#include "undo/model_asset_command.h"
#include "workspace/library_workspace.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <thread>

using namespace kolmo;
using kolmo::test::read_file;
using kolmo::test::write_file;

namespace {

const QString CHANGED_SINCE =
    QStringLiteral("Файл модели изменился после этой операции. Отмена остановлена, чтобы не затереть более новые данные.");

xml::ElementPtr element(LibraryWorkspace& w, const QString& guid) { return w.guid_to_element().value(guid); }

std::shared_ptr<ModelAssetCommand> change(LibraryWorkspace& w, const xml::ElementPtr& elem,
                                          std::optional<QByteArray> after, const QString& reference = QString()) {
    const QString path = w._resolve_model_path(elem);
    std::optional<QByteArray> before;
    if (!path.isEmpty() && QFileInfo(path).isFile())
        before = read_file(path);
    return w._make_model_asset_command(elem, w._get_source_meta_for_elem(elem),
                                       reference.isNull() ? elem->get(u"Content") : reference, path, before,
                                       std::move(after), QStringLiteral("Покраска модели: x"));
}

QStringList staging_files(const QString& folder) {
    return QDir(folder).entryList({"*.kolmo_model_*"}, QDir::Files | QDir::Hidden);
}

} // namespace

class TestModelAssetState : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    QString folder_library() {
        const QString root = dir_.filePath(QString::number(++n_));
        write_file(root + "/lib.xml", test::small_tree_library_xml());
        write_file(root + "/Content/m1.3ds", "one");
        return root;
    }
    QString archive_library(const QString& name = "lib.libx") {
        const QString path = dir_.filePath(QString::number(++n_) + name);
        test::write_zip(path, {test::utf8_entry("lib.xml", test::small_tree_library_xml()),
                               test::utf8_entry("Content/m1.3ds", "one")});
        return path;
    }
    int n_ = 0;

private slots:
    void cleanupTestCase() { _cleanup_model_temp_dir(); }

    void folder_library_replaces_the_file_and_undoes() {
        const QString root = folder_library();
        LibraryWorkspace w;
        QVERIFY(test::load_library_file(w, root + "/lib.xml"));
        QSignalSpy applied(&w, &LibraryWorkspace::model_asset_applied);
        const auto elem = element(w, "e1");
        const auto command = change(w, elem, QByteArray("two"));
        QCOMPARE(command->disk_path(), root + "/Content/m1.3ds");
        QVERIFY(w.execute_command(command));
        QCOMPARE(read_file(root + "/Content/m1.3ds"), QByteArray("two"));
        QVERIFY(staging_files(root + "/Content").isEmpty());
        QCOMPARE(applied.size(), 1);
        QCOMPARE(applied[0][0].value<xml::ElementPtr>(), elem);
        QVERIFY(w.undo());
        QCOMPARE(read_file(root + "/Content/m1.3ds"), QByteArray("one"));
        QVERIFY(w.redo());
        QCOMPARE(read_file(root + "/Content/m1.3ds"), QByteArray("two"));
        // Another program writes the file: the undo leaves it as that program wrote it.
        QVERIFY(write_file(root + "/Content/m1.3ds", "theirs"));
        QVERIFY(!w.undo());
        QCOMPARE(command->last_error(), CHANGED_SINCE);
        QCOMPARE(read_file(root + "/Content/m1.3ds"), QByteArray("theirs"));
        QCOMPARE(applied.size(), 3);
    }

    // The library was opened through a folder that is a link; it turns to another library of the
    // user's before a later model step. The step writes into the folder the library was read in,
    // never the one its path leads to now: the other library's Content keeps its own file and gets
    // no new one.
    void a_turned_folder_leaves_the_other_library_alone_data() {
        QTest::addColumn<bool>("existing");
        QTest::newRow("a model replaced") << true;
        QTest::newRow("a model made") << false;
    }
    void a_turned_folder_leaves_the_other_library_alone() {
        QFETCH(bool, existing);
        const QString first = folder_library();
        const QString second = folder_library();
        QVERIFY(write_file(second + "/Content/own.3ds", "the other library's"));
        // The same bytes as the first one's: the step's look at what is there now passes.
        QVERIFY(write_file(second + "/Content/m1.3ds", "one"));
        if (!existing)
            QVERIFY(QFile::remove(first + "/Content/m1.3ds") && QFile::remove(second + "/Content/m1.3ds"));
        const QString d = dir_.filePath("d" + QString::number(++n_));
        QVERIFY(QFile::link(first, d));
        LibraryWorkspace w;
        QVERIFY(test::load_library_file(w, d + "/lib.xml"));
        const auto command = change(w, element(w, "e1"), QByteArray("two"));
        QVERIFY(QFile::remove(d) && QFile::link(second, d));
        const auto others_before = test::tree_contents(second);
        QVERIFY(w.execute_command(command));
        QCOMPARE(read_file(first + "/Content/m1.3ds"), QByteArray("two"));
        QCOMPARE(test::tree_contents(second), others_before);
    }

    void folder_library_creates_and_removes_a_missing_model() {
        const QString root = folder_library();
        LibraryWorkspace w;
        QVERIFY(test::load_library_file(w, root + "/lib.xml"));
        const auto elem = element(w, "e2");   // m2.3ds does not exist
        QVERIFY(QDir(root + "/Content").removeRecursively());
        const auto make = [&](const QString& reference) {
            return w._make_model_asset_command(elem, w._get_source_meta_for_elem(elem), reference, QString(),
                                               std::nullopt, QByteArray(), QString());
        };
        QCOMPARE(make("Sub/a.3ds")->disk_path(), root + "/Content/Sub/a.3ds");
        QCOMPARE(make("content\\b.3ds")->disk_path(), root + "/content/b.3ds");
        const auto command = make("Sub/a.3ds");
        QVERIFY(w.execute_command(command));   // the Content folder is made on the way
        QCOMPARE(read_file(root + "/Content/Sub/a.3ds"), QByteArray());
        QVERIFY(QFileInfo::exists(root + "/Content/Sub/a.3ds"));
        QVERIFY(w.undo());
        QVERIFY(!QFileInfo::exists(root + "/Content/Sub/a.3ds"));
        // An empty file is not "no file": a step expecting no file refuses it.
        QVERIFY(write_file(root + "/Content/Sub/a.3ds", QByteArray()));
        QVERIFY(!w.redo());
        QCOMPARE(command->last_error(), CHANGED_SINCE);
    }

    // A model step writes below the library's Content folder only: a model found beside the library
    // file, the library document itself, or a place a link inside Content leads out to is refused, and
    // nothing changes.
    void folder_library_writes_only_under_content_data() {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("target");   // the file the reference reaches, relative to the library folder
        QTest::newRow("beside the library") << "m1.3ds" << "m1.3ds";
        QTest::newRow("the library document") << "lib.xml" << "lib.xml";
        QTest::newRow("the document through Content") << "Content/../lib.xml" << "lib.xml";
        QTest::newRow("a link out of Content") << "out/m.3ds" << "../outside/m.3ds";
    }
    void folder_library_writes_only_under_content() {
        QFETCH(QString, reference);
        QFETCH(QString, target);
        const QString root = folder_library();
        QVERIFY(QFile::remove(root + "/Content/m1.3ds"));
        QVERIFY(write_file(root + "/m1.3ds", "beside"));
        QVERIFY(write_file(root + "/../outside/m.3ds", "outside"));
        QVERIFY(QFile::link(root + "/../outside", root + "/Content/out"));
        const QByteArray document = read_file(root + "/lib.xml");
        LibraryWorkspace w;
        QVERIFY(test::load_library_file(w, root + "/lib.xml"));
        const auto elem = element(w, "e1");
        elem->set(QStringLiteral("Content"), reference);
        QVERIFY(!w._resolve_model_path(elem).isEmpty());
        const QByteArray before = read_file(root + "/" + target);
        const auto command = change(w, elem, QByteArray("new"));
        QVERIFY(!w.execute_command(command));
        QCOMPARE(command->last_error(), QStringLiteral("Не определён путь файла модели."));
        QCOMPARE(read_file(root + "/" + target), before);
        QCOMPARE(read_file(root + "/lib.xml"), document);
        QVERIFY(!w.undo_manager().can_undo());
        QVERIFY(staging_files(root).isEmpty() && staging_files(root + "/Content").isEmpty());
    }

    // A model step makes the file the element's reference names, or nothing: an absolute reference to
    // a file not there yet is not turned into a chain of folders under Content that the element would
    // never find.
    void absolute_references_name_their_file_data() {
        QTest::addColumn<bool>("libx");
        QTest::addColumn<QString>("where");   // "outside" the library, or "inside" its Content folder
        QTest::addColumn<bool>("exists");
        QTest::newRow("outside, missing") << false << "outside" << false;
        QTest::newRow("outside, there") << false << "outside" << true;
        QTest::newRow("inside Content, missing") << false << "inside" << false;
        QTest::newRow("archive, missing") << true << "outside" << false;
    }
    void absolute_references_name_their_file() {
        QFETCH(bool, libx);
        QFETCH(QString, where);
        QFETCH(bool, exists);
        const QString library = libx ? archive_library() : folder_library() + "/lib.xml";
        const QString root = QFileInfo(library).absolutePath();
        const QString target = where == u"inside" ? root + "/Content/new/made.3ds" : dir_.filePath(QString::number(n_) + "-elsewhere/made.3ds");
        if (exists)
            QVERIFY(write_file(target, "theirs"));
        LibraryWorkspace w;
        QVERIFY(test::load_library_file(w, library));
        const auto elem = element(w, "e1");
        elem->set(QStringLiteral("Content"), target);
        const auto command = change(w, elem, QByteArray("made"));
        const bool allowed = where == u"inside";
        QCOMPARE(w.execute_command(command), allowed);
        if (allowed) {
            QCOMPARE(read_file(target), QByteArray("made"));
            QCOMPARE(w._resolve_model_path(elem), target);
            return;
        }
        QCOMPARE(command->last_error(), MODEL_ASSET_OUTSIDE_CONTENT);
        QCOMPARE(QFileInfo::exists(target), exists);
        if (exists)
            QCOMPARE(read_file(target), QByteArray("theirs"));
        QVERIFY(!QFileInfo::exists(root + "/Content" + target));
        QVERIFY(w.pending_libx_files().isEmpty());
        QVERIFY(!w.undo_manager().can_undo());
    }

    // A Content folder that is itself a link leads wherever it points: models are read through it,
    // but a model step never writes through it, neither over a model nor a new one.
    void a_linked_content_folder_is_read_but_not_written_data() {
        QTest::addColumn<QString>("guid");
        QTest::newRow("a model there") << "e1";
        QTest::newRow("a model not there yet") << "e2";
    }
    void a_linked_content_folder_is_read_but_not_written() {
        QFETCH(QString, guid);
        const QString root = dir_.filePath(QString::number(++n_));
        QVERIFY(write_file(root + "/lib.xml", test::small_tree_library_xml()));
        const QString elsewhere = dir_.filePath(QString::number(n_) + "-elsewhere");
        QVERIFY(write_file(elsewhere + "/m1.3ds", "one"));
        QVERIFY(QFile::link(elsewhere, root + "/Content"));
        LibraryWorkspace w;
        QVERIFY(test::load_library_file(w, root + "/lib.xml"));
        const auto elem = element(w, guid);
        if (guid == u"e1")
            QCOMPARE(read_file(w._resolve_model_path(elem)), QByteArray("one"));
        const auto command = change(w, elem, QByteArray("new"));
        QVERIFY(!w.execute_command(command));
        QCOMPARE(command->last_error(), MODEL_ASSET_OUTSIDE_CONTENT);
        QCOMPARE(QDir(elsewhere).entryList(QDir::Files | QDir::Hidden), QStringList{"m1.3ds"});
        QCOMPARE(read_file(elsewhere + "/m1.3ds"), QByteArray("one"));
        QVERIFY(!w.undo_manager().can_undo());
    }

    void folder_library_failure_leaves_the_target_and_no_staging_file() {
        const QString root = folder_library();
        LibraryWorkspace w;
        QVERIFY(test::load_library_file(w, root + "/lib.xml"));
        const auto elem = element(w, "e3");   // m3.3ds: a folder stands there
        QVERIFY(QDir().mkpath(root + "/Content/m3.3ds/inner"));
        const auto command = w._make_model_asset_command(elem, w._get_source_meta_for_elem(elem), "m3.3ds", QString(),
                                                         std::nullopt, QByteArray("x"), QString());
        QSignalSpy applied(&w, &LibraryWorkspace::model_asset_applied);
        QVERIFY(!w.execute_command(command));
        QVERIFY(!command->last_error().isEmpty());
        QVERIFY(QFileInfo(root + "/Content/m3.3ds/inner").isDir());
        QVERIFY(staging_files(root + "/Content").isEmpty());
        QVERIFY(applied.isEmpty());
        QVERIFY(!w.undo_manager().can_undo());
    }

    void equal_states_touch_nothing() {
        const QString root = folder_library();
        LibraryWorkspace w;
        QVERIFY(test::load_library_file(w, root + "/lib.xml"));
        QSignalSpy applied(&w, &LibraryWorkspace::model_asset_applied);
        const auto before = file_status_of(root + "/Content/m1.3ds");
        QVERIFY(w.execute_command(change(w, element(w, "e1"), QByteArray("one"))));
        QCOMPARE(file_status_of(root + "/Content/m1.3ds"), before);
        QVERIFY(applied.isEmpty());
    }

    void archive_library_stages_one_pending_file_per_model() {
        const QString libx = archive_library();
        LibraryWorkspace w;
        QVERIFY(test::load_library_file(w, libx));
        QSignalSpy applied(&w, &LibraryWorkspace::model_asset_applied);
        // Another library's entry and the user's own queued file for the same model.
        const QString own = dir_.filePath("users_own.3ds");
        QVERIFY(write_file(own, "imported"));
        test::access(w).stage_pending_files({{own, "Content\\M1.3DS", libx}, {own, "Content/m1.3ds", dir_.filePath("other.libx")}});
        const auto elem = element(w, "e1");
        const auto command = change(w, elem, QByteArray("two"));
        QCOMPARE(command->before_data(), std::optional<QByteArray>("imported"));
        QVERIFY(w.execute_command(command));
        QCOMPARE(w.pending_libx_files().size(), 2);
        const PendingArchiveFile first = w.pending_libx_files().last();
        QCOMPARE(first.archive_path, QStringLiteral("Content/m1.3ds"));
        QVERIFY(first.local_path.endsWith(".3ds"));
        QCOMPARE(QFileInfo(first.local_path).absolutePath(), _get_model_temp_dir());
        QCOMPARE(read_file(first.local_path), QByteArray("two"));
        QCOMPARE(read_file(own), QByteArray("imported"));   // superseded, never deleted
        QCOMPARE(w.pending_libx_files().first().library_path, dir_.filePath("other.libx"));
        QCOMPARE(read_file(w._resolve_model_path(elem)), QByteArray("two"));
        // Undo stages the earlier content anew and drops the first staging file.
        QVERIFY(w.undo());
        QCOMPARE(w.pending_libx_files().size(), 2);
        const PendingArchiveFile second = w.pending_libx_files().last();
        QVERIFY(second.local_path != first.local_path);
        QCOMPARE(read_file(second.local_path), QByteArray("imported"));
        QVERIFY(!QFileInfo::exists(first.local_path));
        QCOMPARE(applied.size(), 2);
        QFile::remove(second.local_path);
        // Its staging file gone: the redo cannot know the current state.
        QVERIFY(!w.redo());
        QCOMPARE(command->last_error(), QStringLiteral("Временный файл изменения модели был потерян."));
    }

    // A staged model file lives as long as a pending file names it: the history keeps each step's
    // bytes, so a step undone after the save stages them anew.
    void staged_file_goes_once_nothing_needs_it_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("the save takes it") << "save";
        QTest::newRow("its library is disconnected") << "disconnect";
        QTest::newRow("another library is loaded in its place") << "replace";
        QTest::newRow("the workspace ends") << "end";
    }
    void staged_file_goes_once_nothing_needs_it() {
        QFETCH(QString, way);
        const QString libx = archive_library();
        std::optional<LibraryWorkspace> w(std::in_place);
        QVERIFY(test::load_library_file(*w, libx));
        QVERIFY(w->execute_command(change(*w, element(*w, "e1"), QByteArray("two"))));
        const QString staged = w->pending_libx_files().last().local_path;
        QVERIFY(QFileInfo(staged).fileName().startsWith("kolmo_model_"));
        QCOMPARE(QFileInfo(staged).absolutePath(), _get_model_temp_dir());
        if (way == "save") {
            w->save_library(w->sources().first());
            QVERIFY(w->pending_libx_files().isEmpty());
            QVERIFY(!QFileInfo::exists(staged));
            QCOMPARE(read_file(w->_resolve_model_path(element(*w, "e1"))), QByteArray("two"));
            QVERIFY(w->undo());
            const QString again = w->pending_libx_files().last().local_path;
            QCOMPARE(read_file(again), QByteArray("one"));
            w.reset();
            QVERIFY(!QFileInfo::exists(again));
        } else if (way == "disconnect") {
            QVERIFY(w->disconnect_library(w->bodies().first()));
            QVERIFY(!QFileInfo::exists(staged));
        } else if (way == "replace") {
            LibraryRead other = LibraryWorkspace::read_library(archive_library());
            w->replace_libraries({{other.meta}, false, other.meta->path}, QStringLiteral("Загружена другая библиотека"));
            QVERIFY(!QFileInfo::exists(staged));
        } else {
            w.reset();
            QVERIFY(!QFileInfo::exists(staged));
        }
    }

    void archive_library_records_an_absent_model() {
        const QString libx = archive_library();
        LibraryWorkspace w;
        QVERIFY(test::load_library_file(w, libx));
        const auto elem = element(w, "e2");   // m2.3ds is not in the archive
        const auto command = change(w, elem, QByteArray("new"));
        QVERIFY(!command->before_data());
        QVERIFY(w.execute_command(command));
        QVERIFY(w.undo());
        QCOMPARE(w.pending_libx_files().size(), 1);
        QCOMPARE(w.pending_libx_files().first().local_path, QString());
        QVERIFY(!test::access(w)._read_model_asset_command_state(*command));
        QCOMPARE(w._resolve_model_path(elem), QString());
    }

    // An archive whose document is stored below Content: a model step never stages over it.
    void archive_library_document_is_never_a_model() {
        const QString libx = dir_.filePath(QString::number(++n_) + "inner.libx");
        QVERIFY(test::write_zip(libx, {test::utf8_entry("Content/lib.xml", test::small_tree_library_xml())}));
        LibraryWorkspace w;
        QVERIFY(test::load_library_file(w, libx));
        const auto elem = element(w, "e1");
        const auto command = change(w, elem, QByteArray("new"), QStringLiteral("lib.xml"));
        QVERIFY(!w.execute_command(command));
        QCOMPARE(command->last_error(), QStringLiteral("Не определён путь файла модели."));
        QVERIFY(w.pending_libx_files().isEmpty());
    }

    void archive_library_changed_on_disk_is_refused() {
        const QString libx = archive_library();
        LibraryWorkspace w;
        QVERIFY(test::load_library_file(w, libx));
        const auto elem = element(w, "e1");
        const auto command = change(w, elem, QByteArray("two"));
        // Another program rewrites the library; its model entry is unchanged.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        QVERIFY(test::write_zip(libx, {test::utf8_entry("lib.xml", test::small_tree_library_xml()),
                                       test::utf8_entry("Content/m1.3ds", "one"), test::utf8_entry("x", "y")}));
        QVERIFY(!w.execute_command(command));
        QCOMPARE(command->last_error(),
                 QStringLiteral("LIBX был изменён, перемещён или заменён после загрузки. Отмена изменения модели остановлена."));
        QVERIFY(w.pending_libx_files().isEmpty());
        // A library no longer loaded is not compared.
        LibraryWorkspace other;
        const auto orphan = other._make_model_asset_command(elem, w._get_source_meta_for_elem(elem), "m1.3ds",
                                                           QString(), std::nullopt, QByteArray("z"), QString());
        QVERIFY(other.execute_command(orphan));
        QCOMPARE(other.pending_libx_files().size(), 1);
    }

private:
    static std::optional<DiskSignature> file_status_of(const QString& path) { return _disk_signature(path); }
};

QTEST_GUILESS_MAIN(TestModelAssetState)
#include "test_model_asset_state.moc"
