// The paste step's files in a real folder library, and the names and paths all its file work
// agrees on.
#include "app/error.h"
#include "files/model_file_read.h"
#include "support/error_of.h"
#include "support/file_bytes.h"
#include "support/hostile_files.h"
#include "support/paste_batch_fixture.h"
#include "support/small_tree_library.h"
#include "support/workspace_fixture.h"
#include "undo/paste_asset_writes.h"
#include "undo/paste_elements_command.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace kolmo;
using test::error_of;
using kolmo::test::by_guid;
using kolmo::test::read_file;
using kolmo::test::write_file;
using kolmo::xml::ElementPtr;

namespace {

// Every file and folder below root, with a digest of each file's bytes.
QStringList tree_of(const QString& root) {
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QString line = QDir(root).relativeFilePath(path);
        if (QFileInfo(path).isFile())
            line += " " + QCryptographicHash::hash(read_file(path), QCryptographicHash::Md5).toHex();
        else
            line += "/";
        out << line;
    }
    out.sort();
    return out;
}

// A folder library as a paste left it: Content holds the library's own m1.3ds and Shared/own.png,
// and the pasted p1.3ds, A/B/M.3ds, A/N.3ds and Shared/x.png; two elements are in the document.
struct PastedFolder {
    QTemporaryDir dir;
    QString xml = dir.filePath("Цель.xml");
    QString content = dir.filePath("Content");
    LibraryWorkspace workspace;
    SourceMetaPtr meta;
    test::HandPaste paste;
    std::shared_ptr<PasteElementsCommand> command;
    QStringList own;

    PastedFolder() {
        test::write_small_tree_library(xml);
        write_file(content + "/m1.3ds", "own model");
        write_file(content + "/Shared/own.png", "own picture");
        own = tree_of(content);
        const QList<QPair<QString, QByteArray>> files{
            {"Content/p1.3ds", "model p1"}, {"Content/A/B/M.3ds", "model M"}, {"Content/A/N.3ds", "model N"},
            {"Content/Shared/x.png", "picture x"}};
        for (const auto& [name, data] : files) {
            write_file(dir.filePath(name), data);
            paste.add_asset(name, data);
        }
        if (!test::load_library_file(workspace, xml))
            return;
        meta = workspace.sources().first();
        paste.paste_item(workspace, by_guid(meta->body, "f3"), test::pasted_element("p1", "p1"));
        paste.paste_item(workspace, meta->body, test::pasted_element("p2", "p2"));
        command = paste.command(workspace, *meta);
    }
    bool loaded() const { return meta != nullptr; }
    bool in_document() const { return by_guid(meta->body, "p1") && by_guid(meta->body, "p2"); }
    bool out_of_document() const { return !by_guid(meta->body, "p1") && !by_guid(meta->body, "p2"); }
};

} // namespace

class TestPasteFolderAssets : public QObject {
    Q_OBJECT
private slots:
    void asset_names_normalise_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("normalised");
        QTest::newRow("backslashes") << "\\Content\\Models\\a.3ds" << "Content/Models/a.3ds";
        QTest::newRow("doubled, dot, trailing") << "//Content/./sub//x.png/" << "Content/sub/x.png";
        QTest::newRow("letter case kept") << "CONTENT/A.3DS" << "CONTENT/A.3DS";
        QTest::newRow("three dots") << "Content/.../x.3ds" << "Content/.../x.3ds";
        QTest::newRow("dots and space") << "Content/.. /x.3ds" << "Content/.. /x.3ds";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("slashes only") << "///" << "";
        QTest::newRow("dots only") << "./." << "";
        QTest::newRow("climbing") << "Content/../x.3ds" << "";
    }
    void asset_names_normalise() {
        QFETCH(QString, name);
        QFETCH(QString, normalised);
        QString got;
        const QString error = error_of([&] { got = PasteElementsCommand::_normalise_asset_name(name); });
        QCOMPARE(got, normalised);
        QCOMPARE(error, normalised.isEmpty() ? PASTE_BAD_ASSET_NAME : QString());
    }

    void disk_paths_stay_in_content_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");   // below the library's folder; empty: refused
        QTest::newRow("with Content") << "Content/a.3ds" << "Content/a.3ds";
        QTest::newRow("lower-case Content") << "content/a.3ds" << "Content/a.3ds";
        QTest::newRow("without Content") << "a.3ds" << "Content/a.3ds";
        QTest::newRow("Content twice") << "Content/Content/a.3ds" << "Content/Content/a.3ds";
        QTest::newRow("existing folder in other case") << "Content/models/b.3ds" << "Content/Models/b.3ds";
        QTest::newRow("a drive") << "Content/C:/x.3ds" << "";
    }
    void disk_paths_stay_in_content() {
        QFETCH(QString, name);
        QFETCH(QString, path);
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath("Content/Models")));
        LibraryWorkspace workspace;
        PasteElementsCommand command(&workspace, {}, {}, {}, {}, dir.filePath("lib.xml"), false, {}, "");
        QString got;
        const QString error = error_of([&] { got = command._disk_asset_path(name); });
        QCOMPARE(error, path.isEmpty() ? PASTE_ASSET_OUTSIDE_CONTENT : QString());
        QCOMPARE(got, path.isEmpty() ? QString() : dir.filePath(path));
    }

    // Links in the library's Content take the files where they lead: a Content folder that is a link
    // may lead anywhere and is refused wherever it points, a folder in it only where it leads out of
    // Content. The paste's first write, its redo and its undo all keep to that, and a refused file is
    // written nowhere.
    void links_in_content_data() {
        QTest::addColumn<QString>("content_link");   // where Content leads, below the temporary folder; "": a real folder
        QTest::addColumn<QString>("sub_link");       // where Content/Sub leads; "": no such folder yet
        QTest::addColumn<bool>("allowed");
        QTest::newRow("plain folders") << "" << "" << true;
        QTest::newRow("Content a link out of the library") << "elsewhere" << "" << false;
        QTest::newRow("Content a link to a folder of the library") << "lib/Real" << "" << false;
        QTest::newRow("a folder in Content a link out") << "" << "elsewhere" << false;
        QTest::newRow("a folder in Content a link within it") << "" << "lib/Content/Other" << true;
    }
    void links_in_content() {
        QFETCH(QString, content_link);
        QFETCH(QString, sub_link);
        QFETCH(bool, allowed);
        QTemporaryDir dir;
        const QString content = dir.filePath("lib/Content");
        QVERIFY(QDir().mkpath(dir.filePath("elsewhere")) && QDir().mkpath(dir.filePath("lib/Real")));
        if (content_link.isEmpty())
            QVERIFY(QDir().mkpath(content + "/Other"));
        else
            QVERIFY(QFile::link(dir.filePath(content_link), content));
        if (!sub_link.isEmpty())
            QVERIFY(QFile::link(dir.filePath(sub_link), content + "/Sub"));
        const QString xml = dir.filePath("lib/lib.xml");
        const QList<PasteAsset> assets{{"Content/Sub/a.3ds", "model a"}};
        const QStringList before = tree_of(dir.path());
        const QString refusal = allowed ? QString() : PASTE_ASSET_OUTSIDE_CONTENT;
        LibraryWorkspace workspace;
        PasteElementsCommand files(&workspace, {}, {}, {}, assets, xml, false, {}, "");
        QCOMPARE(error_of([&] { files._disk_asset_path(assets[0].name); }), refusal);
        QCOMPARE(_paste_folder_refusal(xml, assets).value_or(QString()), refusal);

        QCOMPARE(files._set_assets_present(true), allowed);
        if (!allowed) {
            QCOMPARE(_write_paste_assets_to_folder(xml, assets).first_failure, refusal);
            QCOMPARE(tree_of(dir.path()), before);
            return;
        }
        QCOMPARE(read_file(content + "/Sub/a.3ds"), QByteArray("model a"));
        if (!sub_link.isEmpty())
            QCOMPARE(read_file(content + "/Other/a.3ds"), QByteArray("model a"));
        QVERIFY(files._set_assets_present(false));
        QVERIFY(!QFileInfo::exists(content + "/Sub/a.3ds"));
        QCOMPARE(_write_paste_assets_to_folder(xml, assets).written.size(), 1);
        QCOMPARE(read_file(content + "/Sub/a.3ds"), QByteArray("model a"));
    }

    // Undo removes the pasted files and the folders they leave empty, deepest first, never the
    // Content folder; redo writes them back; cycles give the same tree each time.
    void undo_and_redo_cycle_the_files() {
        PastedFolder lib;
        QVERIFY(lib.loaded());
        const QStringList pasted = tree_of(lib.content);
        for (int cycle = 0; cycle < 3; ++cycle) {
            QVERIFY(lib.command->undo());
            QVERIFY(lib.out_of_document());
            QCOMPARE(tree_of(lib.content), lib.own);
            QVERIFY(lib.command->execute());
            QVERIFY(lib.in_document());
            QCOMPARE(tree_of(lib.content), pasted);
        }
    }

    void the_content_folder_stays_when_emptied() {
        QTemporaryDir dir;
        test::write_small_tree_library(dir.filePath("lib.xml"));
        write_file(dir.filePath("Content/only.3ds"), "only");
        LibraryWorkspace workspace;
        PasteElementsCommand files(&workspace, {}, {}, {}, {{"Content/only.3ds", "only"}}, dir.filePath("lib.xml"),
                                   false, {}, "");
        QVERIFY(files.undo());
        QVERIFY(QFileInfo(dir.filePath("Content")).isDir());
        QVERIFY(QDir(dir.filePath("Content")).isEmpty());
    }

    // A file the user deleted is no obstacle; one the user changed stops the undo; one the user
    // made where a pasted file was stops the redo.
    void the_safety_rule_holds_both_ways() {
        PastedFolder lib;
        QVERIFY(lib.loaded());
        write_file(lib.content + "/A/N.3ds", "model n");
        const QStringList changed = tree_of(lib.content);
        QVERIFY(!lib.command->undo());
        QCOMPARE(lib.command->last_error(), PASTE_FILE_CHANGED);
        QVERIFY(lib.in_document());
        QCOMPARE(tree_of(lib.content), changed);

        QFile::remove(lib.content + "/A/N.3ds");
        QVERIFY(lib.command->undo());
        QCOMPARE(tree_of(lib.content), lib.own);

        write_file(lib.content + "/A/B/M.3ds", "the user's own M");
        const QStringList users = tree_of(lib.content);
        QVERIFY(!lib.command->execute());
        QCOMPARE(lib.command->last_error(), PASTE_FILES_NOT_RESTORED);
        QVERIFY(lib.out_of_document());
        QCOMPARE(tree_of(lib.content), users);
        // The pasted bytes themselves are no conflict.
        write_file(lib.content + "/A/B/M.3ds", "model M");
        QVERIFY(lib.command->execute());
        QVERIFY(lib.in_document());
    }

    void a_failed_write_takes_back_what_was_written_data() {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<bool>("folder");
        QTest::newRow("a folder where a file should be") << "A/N.3ds" << true;
        QTest::newRow("a file where a folder should be") << "Shared" << false;
    }
    void a_failed_write_takes_back_what_was_written() {
        QFETCH(QString, obstacle);
        QFETCH(bool, folder);
        PastedFolder lib;
        QVERIFY(lib.loaded());
        QVERIFY(lib.command->undo());
        QDir(lib.content + "/Shared").removeRecursively();
        if (folder)
            QVERIFY(QDir().mkpath(lib.content + "/" + obstacle));
        else
            write_file(lib.content + "/" + obstacle, "in the way");
        QVERIFY(!lib.command->execute());
        QCOMPARE(lib.command->last_error(), PASTE_FILES_NOT_RESTORED);
        QVERIFY(lib.out_of_document());
        for (const char* pasted : {"p1.3ds", "A/B/M.3ds", "A/N.3ds", "Shared/x.png"})
            QVERIFY(!QFileInfo(lib.content + "/" + pasted).isFile());
    }

    // A name refused part-way through the removals: every file removed so far comes back.
    void a_failed_removal_writes_the_files_back() {
        PastedFolder lib;
        QVERIFY(lib.loaded());
        const QStringList pasted = tree_of(lib.content);
        QList<PasteAsset> assets = lib.paste.assets;
        assets.insert(2, {"Content/C:/x.3ds", "x"});
        PasteElementsCommand files(&lib.workspace, {}, {}, {}, assets, lib.xml, false, {}, "");
        QVERIFY(!files._set_disk_assets(false));
        QCOMPARE(tree_of(lib.content), pasted);
        QVERIFY(!files.undo());
        QCOMPARE(files.last_error(), PASTE_FILE_CHANGED);
    }

    // What the target's Content holds under a pasted name is compared before anything is written: a
    // FIFO, device or folder is no file there and is never waited on; a file over the bound is refused.
    void hostile_target_files_data() { test::add_hostile_file_rows(); }
    void hostile_target_files() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString target = dir.filePath("Content/a.3ds");
        const QString made = test::make_hostile_file(kind, target);
        QVERIFY(!made.isEmpty());
        if (kind == u"device")   // a pasted name stays inside the library: the device is reached by a link
            QVERIFY(QDir().mkpath(dir.filePath("Content")) && QFile::link(made, target));
        LibraryWorkspace workspace;
        PasteElementsCommand files(&workspace, {}, {}, {}, {{"Content/a.3ds", "a"}}, dir.filePath("lib.xml"), false, {}, "");
        const test::Watchdog watchdog("a paste comparing a hostile file");
        const bool oversized = test::hostile_is_oversized(kind);
        QCOMPARE(error_of([&] { files._current_asset_data(); }), oversized ? model_too_large_text(target) : QString());
        QCOMPARE(files._assets_are_safe(), !oversized);
    }

    // The whole library folder deleted: every file counts as absent, so undo goes on.
    void a_deleted_library_folder_holds_nothing_to_keep() {
        LibraryWorkspace workspace;
        QString xml;
        {
            QTemporaryDir gone;
            xml = gone.filePath("lib.xml");
        }
        PasteElementsCommand files(&workspace, {}, {}, {}, {{"Content/a.3ds", "a"}}, xml, false, {}, "");
        QVERIFY(files._assets_are_safe());
        QVERIFY(files.undo());
    }
};

QTEST_GUILESS_MAIN(TestPasteFolderAssets)
#include "test_paste_folder_assets.moc"
