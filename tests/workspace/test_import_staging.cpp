// The placeholder models an element import stages for an archive library: in the workspace's own
// model folder, gone once the save has written them or the library is closed.
#include "files/editor_temp_folder.h"
#include "library/zip_reader.h"
#include "support/file_bytes.h"
#include "support/synthetic_library.h"
#include "support/workspace_access.h"
#include "support/workspace_fixture.h"
#include "tables/import_file_transfer.h"
#include "tables/import_record.h"
#include "workspace/library_workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kolmo;
using namespace kolmo::test;

namespace {

// The files of the model folder, by name.
QStringList model_folder_files() { return QDir(_get_model_temp_dir()).entryList(QDir::Files | QDir::System); }

// Placeholders for the names, staged for that library as the import stages them.
PendingArchiveFiles import_placeholders(LibraryWorkspace& ws, const SourceMeta& meta, const QStringList& names) {
    // An empty source path with the flag set marks a placeholder, so no model file on disk is
    // needed for these names.
    QList<tables::FileToCopy> files;
    for (const QString& name : names)
        files.append({QString(), name, true});
    PendingArchiveFiles staged;
    // The callback hands the placeholder's bytes to the workspace, which puts them in its model
    // folder; the transfer fills staged with the resulting entries and returns the files it could
    // not take.
    const QList<tables::FileNotCopied> not_copied = tables::_copy_import_files(
        files, meta, staged, [&](const QByteArray& bytes) { return test::access(ws).stage_model_file(bytes); });
    // QVERIFY returns from a void function, so it cannot be used in a helper that returns a value;
    // qFatal ends the run instead.
    if (!not_copied.isEmpty())
        qFatal("placeholders not staged");
    // Until this call the entries exist only in the local list; registering them is what makes
    // them show up in pending_libx_files() and reach a later save.
    test::access(ws).stage_pending_files(staged);
    return staged;
}

// The archive's entries by name and whether each holds the placeholder's bytes.
QHash<QString, bool> placeholder_entries(const QString& libx, const QStringList& names) {
    // If the archive cannot be opened the hash stays empty, so comparing it with a non-empty
    // expectation fails the test rather than dereferencing a missing reader.
    QHash<QString, bool> out;
    auto reader = zip::ZipReader::open(libx);
    if (!reader)
        return out;
    for (const QString& name : names) {
        const qsizetype at = (*reader)->index_of(QStringLiteral("Content/") + name);
        // A missing entry has a negative index, and the short circuit records it as false without
        // trying to read it.
        out.insert(name, at >= 0 && (*reader)->read(at).value_or(QByteArray()) == tables::_create_stub_3ds());
    }
    return out;
}

// The expected result for placeholder_entries: {"b.3ds"} gives {"b.3ds": true}, so one missing or
// differing entry makes the two hashes unequal.
QHash<QString, bool> all_written(const QStringList& names) {
    QHash<QString, bool> out;
    for (const QString& name : names)
        out.insert(name, true);
    return out;
}

} // namespace

// The temporary folder is shared by the test functions and their rows, so library names are built
// from the row's value, as in "saved-first.libx", to keep one row's files apart from another's.
class TestImportStaging : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    QString library(const QString& name) {
        SyntheticLibraryOptions options;
        options.elements = 2;
        const QString libx = dir.filePath(name);
        if (!write_synthetic_libx(libx, options))
            qFatal("library not written");
        return libx;
    }

private slots:
    // Saves keep their backups here, never in the home folder.
    void initTestCase() { qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8()); }

    // The first two values are matched by name in the test; "workspace closed" falls to the last
    // branch, which destroys the workspace without saving.
    void stubs_go_with_their_pending_files_data() {
        QTest::addColumn<QString>("end");
        QTest::newRow("saved") << "saved";
        QTest::newRow("disconnected") << "disconnected";
        QTest::newRow("workspace closed") << "workspace closed";
    }
    void stubs_go_with_their_pending_files() {
        QFETCH(QString, end);
        SyntheticLibraryOptions options;
        options.elements = 2;
        const QString libx = dir.filePath(end + ".libx");
        QVERIFY(write_synthetic_libx(libx, options));
        const QString source = dir.filePath(end + "-pump.3ds");
        QVERIFY(write_file(source, "model"));
        // Held by pointer so that one row can destroy the workspace in the middle of the test and
        // still look at the disk afterwards.
        auto ws = std::make_unique<LibraryWorkspace>();
        QVERIFY(load_library_file(*ws, libx));
        const SourceMetaPtr meta = ws->sources().first();

        tables::ImportedElementData record;
        record.name = QStringLiteral("Насос");
        record.guid = QStringLiteral("pump");
        // One element brings two files: a placeholder with no source, and a real model copied from
        // disk. The placeholder comes first, which is why staged[0] is taken as the stub below.
        const LibraryWorkspace::ImportedElements imported = ws->add_imported_elements(
            {&record}, meta->body,
            {{QString(), QStringLiteral("Насос.3ds"), true, 0}, {source, QStringLiteral("pump.3ds"), false, 0}}, meta,
            nullptr);
        QCOMPARE(imported.added, 1);
        QVERIFY(imported.not_copied.isEmpty());
        // A copy of the list, so the stub's path outlives both the save that empties the pending
        // files and the workspace itself.
        const PendingArchiveFiles staged = ws->pending_libx_files();
        QCOMPARE(staged.size(), 2);
        const QString stub = staged[0].local_path;
        QCOMPARE(QFileInfo(stub).absolutePath(), _get_model_temp_dir());
        QCOMPARE(read_file(stub), tables::_create_stub_3ds());

        if (end == u"saved") {
            ws->save_library(meta);
            // The archive is opened afresh after the save, so the check sees what reached the disk
            // and not the workspace's own state.
            auto reader = zip::ZipReader::open(libx);
            QVERIFY(reader);
            const qsizetype at = (*reader)->index_of(QStringLiteral("Content/Насос.3ds"));
            QVERIFY(at >= 0);
            QCOMPARE((*reader)->read(at).value_or(QByteArray()), tables::_create_stub_3ds());
        } else if (end == u"disconnected") {
            QVERIFY(ws->disconnect_library(meta->body));
        } else {
            ws.reset();
        }
        QVERIFY(!QFileInfo::exists(stub));
        QCOMPARE(read_file(source), QByteArray("model"));   // the import's own source is not the workspace's
    }

    // Every placeholder of the workspace is one staged file, whichever library and import it came
    // with: the save writes each entry from it, and it goes with the last pending file naming it.
    void one_placeholder_file_stands_for_every_entry_data() {
        QTest::addColumn<QString>("end");
        QTest::newRow("both saved, one after the other") << "saved";
        QTest::newRow("one library disconnected, the other saved") << "disconnected";
        QTest::newRow("another library loaded in their place") << "replaced";
    }
    void one_placeholder_file_stands_for_every_entry() {
        QFETCH(QString, end);
        const QString first_libx = library(end + "-first.libx");
        const QString second_libx = library(end + "-second.libx");
        // The model folder lies outside this test's temporary folder and may already hold files,
        // so later checks compare with this listing instead of expecting an empty folder.
        const QStringList before = model_folder_files();
        LibraryWorkspace ws;
        QVERIFY(load_library_file(ws, first_libx));
        ws.add_library(LibraryWorkspace::read_library(second_libx).meta);
        const SourceMetaPtr first = ws.source_for_path(first_libx);
        const SourceMetaPtr second = ws.source_for_path(second_libx);
        QVERIFY(first && second);

        const QStringList first_names = {"Насос.3ds", "Клапан.3ds", "Кран.3ds"};
        const QStringList second_names = {"Насос.3ds", "Фильтр.3ds"};
        // Two names now, two for the second library and the remaining one from a later import make
        // five pending entries. "Насос.3ds" is in both libraries, so the entry name alone does not
        // tell them apart.
        PendingArchiveFiles staged = import_placeholders(ws, *first, first_names.mid(0, 2));
        staged += import_placeholders(ws, *second, second_names);
        staged += import_placeholders(ws, *first, first_names.mid(2));   // a later import
        QCOMPARE(ws.pending_libx_files().size(), 5);
        const QString stub = staged.first().local_path;
        for (const PendingArchiveFile& p : staged)
            QCOMPARE(p.local_path, stub);
        // Five entries, but the folder has grown by a single file.
        QCOMPARE(model_folder_files().size(), before.size() + 1);
        QCOMPARE(QFileInfo(stub).absolutePath(), _get_model_temp_dir());
        QCOMPARE(read_file(stub), tables::_create_stub_3ds());

        if (end == u"saved") {
            ws.save_library(first);
            QCOMPARE(placeholder_entries(first_libx, first_names), all_written(first_names));
            QCOMPARE(ws.pending_libx_files().size(), 2);   // the other library's stay, with their file
            // The second save still has to read its two entries from this file, so the first save
            // must not take it away.
            QCOMPARE(read_file(stub), tables::_create_stub_3ds());
            ws.save_library(second);
            QCOMPARE(placeholder_entries(second_libx, second_names), all_written(second_names));
        } else if (end == u"disconnected") {
            QVERIFY(ws.disconnect_library(first->body));
            QCOMPARE(ws.pending_libx_files().size(), 2);
            QVERIFY(QFileInfo::exists(stub));
            ws.save_library(ws.source_for_path(second_libx));
            QCOMPARE(placeholder_entries(second_libx, second_names), all_written(second_names));
        } else {
            LibraryRead other = LibraryWorkspace::read_library(library(end + "-other.libx"));
            // Nothing is saved here: the pending entries of both libraries go with the libraries
            // they were staged for.
            ws.replace_libraries({{other.meta}, false, other.meta->path}, QStringLiteral("Загружена другая библиотека"));
        }
        QVERIFY(ws.pending_libx_files().isEmpty());
        QVERIFY(!QFileInfo::exists(stub));
        // Comparing names, not just the count, also catches a leftover that happens to take the
        // place of another file.
        QCOMPARE(model_folder_files(), before);

        // A placeholder staged after its file went is a file of its own again.
        const SourceMetaPtr open = ws.sources().first();
        // Which library is open depends on the row, so the first one left is used. The old path
        // was released above, and this staging must produce a readable file again.
        const QString again = import_placeholders(ws, *open, {"Новый.3ds"}).first().local_path;
        QCOMPARE(read_file(again), tables::_create_stub_3ds());
    }

    // A placeholder whose staged file was lost from the model folder is staged anew for the entries
    // after it, under a name of the folder's own: links laid at the next such names, dangling or
    // leading out, are passed over and left alone, and nothing is written through them.
    void a_lost_placeholder_is_staged_anew_past_links() {
        const QString libx = library("lost.libx");
        const QString outside = dir.filePath("outside.3ds");
        QVERIFY(write_file(outside, "users own"));
        auto ws = std::make_unique<LibraryWorkspace>();
        QVERIFY(load_library_file(*ws, libx));
        const SourceMetaPtr meta = ws->sources().first();
        const QString lost = import_placeholders(*ws, *meta, {"a.3ds"}).first().local_path;
        // The file is removed behind the workspace's back, while its entry is still pending.
        QVERIFY(QFile::remove(lost));
        // The test relies on staged names ending in a number. For a name ending in "x7.3ds" the
        // match is "7.3ds", the stem ends in "x", and the links take the numbers 8, 9 and 10.
        const QRegularExpressionMatch number = QRegularExpression("(\\d+)\\.3ds$").match(lost);
        QVERIFY(number.hasMatch());
        const QString stem = lost.chopped(number.capturedLength(0));
        QStringList links;
        for (int step = 1; step <= 3; ++step) {
            links.append(stem + QString::number(number.captured(1).toULongLong() + step) + ".3ds");
            // The first and third links lead to an existing file outside the folder, the second to
            // a file that does not exist. Creating a link fails if the name is taken, so this also
            // shows the names were free.
            QVERIFY(QFile::link(step == 2 ? dir.filePath("nothing.3ds") : outside, links.last()));
        }

        const QString again = import_placeholders(*ws, *meta, {"b.3ds"}).first().local_path;
        QVERIFY(again != lost && !links.contains(again));
        QCOMPARE(QFileInfo(again).absolutePath(), _get_model_temp_dir());
        QCOMPARE(read_file(again), tables::_create_stub_3ds());
        QCOMPARE(read_file(outside), QByteArray("users own"));
        // Writing through the dangling link would have created its target, so the target's absence
        // shows that link was not followed.
        QVERIFY(!QFileInfo::exists(dir.filePath("nothing.3ds")));
        ws->save_library(meta);
        QCOMPARE(placeholder_entries(libx, {"b.3ds"}), all_written({"b.3ds"}));
        QVERIFY(!QFileInfo::exists(again));
        // The workspace is destroyed before the links are checked, so its closing cleanup is
        // covered as well.
        ws.reset();
        for (const QString& link : links) {
            // isSymLink() looks at the link itself and so holds for the dangling one too, where
            // exists() would follow it and report false. The links lie outside the temporary
            // folder and must be removed by hand.
            QVERIFY(QFileInfo(link).isSymLink());
            QFile::remove(link);
        }
        QCOMPARE(read_file(outside), QByteArray("users own"));
    }
};

QTEST_GUILESS_MAIN(TestImportStaging)
#include "test_import_staging.moc"
