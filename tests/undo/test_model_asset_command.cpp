/*
 * Checks the undoable replacement of a model file's bytes, for an entry inside a libx archive and
 * for a file on disk next to an XML library. Two builders make commands that hold the contents
 * before and after, where an absent optional means that the file does not exist. The recording
 * workspace keeps model files in a map keyed by path, and the tests read results from that map,
 * from its write count and from last_error(). A refused or failed step returns false with a reason
 * and leaves the file as it was. Commands run either directly or through an UndoManager when the
 * history matters too.
 */
#include "app/error.h"
#include "support/workspace_fixture.h"
#include "undo/model_asset_command.h"
#include "undo/undo_manager.h"

#include <QDir>
#include <QTest>

using namespace kolmo;
using kolmo::xml::Element;
using kolmo::xml::ElementPtr;

namespace {

// The same text is expected for a refused undo and a refused redo.
const QString CHANGED_SINCE = QStringLiteral(
    "Файл модели изменился после этой операции. Отмена остановлена, чтобы не затереть более новые данные.");

// Serves as path text only: no test here creates the folder. It is cleaned because the path tests
// append to it and expect the results to be recognised as inside or outside.
QString lib_dir() { return QDir::cleanPath(QDir::temp().filePath(QStringLiteral("kolmo-model-lib"))); }

ElementPtr element_with_guid(const QString& guid) {
    auto e = Element::create(QStringLiteral("Item"));
    e->set(QStringLiteral("Guid"), guid);
    return e;
}

// The default path has a backslash on purpose. The command turns it into "Content/m.3ds", and that
// form is the key the tests use in window.model_files.
std::shared_ptr<ModelAssetCommand> libx_command(test::RecordingWorkspace& window, std::optional<QByteArray> before,
                                                std::optional<QByteArray> after, QString archive_path = "Content\\m.3ds") {
    return std::make_shared<ModelAssetCommand>(
        &window, element_with_guid(QStringLiteral("g1")),
        ModelAssetCommandArgs{.library_path = lib_dir() + QStringLiteral("/lib.libx"),
                              .is_libx = true,
                              .archive_path = std::move(archive_path),
                              .disk_path = QString(),
                              .before_data = std::move(before),
                              .after_data = std::move(after),
                              .description = QStringLiteral("Покраска модели: m")});
}

// The XML variant has no element, no archive path and no description, and finds its file by
// disk_path alone. It expects "old" in the file before it runs.
std::shared_ptr<ModelAssetCommand> xml_command(test::RecordingWorkspace& window, const QString& disk_path) {
    return std::make_shared<ModelAssetCommand>(
        &window, nullptr,
        ModelAssetCommandArgs{.library_path = lib_dir() + QStringLiteral("/lib.xml"),
                              .is_libx = false,
                              .archive_path = QString(),
                              .disk_path = disk_path,
                              .before_data = QByteArray("old"),
                              .after_data = QByteArray("new"),
                              .description = QString()});
}

} // namespace

class TestModelAssetCommand : public QObject {
    Q_OBJECT
private slots:
    void construction() {
        test::RecordingWorkspace window;
        auto libx = libx_command(window, std::nullopt, QByteArray());
        QCOMPARE(libx->archive_path(), QStringLiteral("Content/m.3ds"));
        QCOMPARE(libx->element_guid(), QStringLiteral("g1"));
        QVERIFY(libx->disk_path().isEmpty());
        // An absent optional and an empty byte array must stay distinct, since one means that
        // there is no file and the other a file of zero bytes. Both add nothing to the memory
        // size.
        QVERIFY(!libx->before_data());
        QVERIFY(libx->after_data() && libx->after_data()->isEmpty());  // an empty file, not a missing one
        QCOMPARE(libx->get_memory_size(), 0);

        // Construction alone does not need a workspace, so null is passed. Relative paths are
        // resolved against the current folder and cleaned: "sub/../lib.xml" becomes lib.xml
        // directly in it.
        ModelAssetCommand relative(nullptr, element_with_guid(QStringLiteral(" g ")),
                                   {.library_path = QStringLiteral("sub/../lib.xml"),
                                    .is_libx = false,
                                    .archive_path = QString(),
                                    .disk_path = QStringLiteral("Content/./m.3ds"),
                                    .before_data = std::nullopt,
                                    .after_data = std::nullopt,
                                    .description = QString()});
        QCOMPARE(relative.library_path(), QDir::current().absoluteFilePath(QStringLiteral("lib.xml")));
        QCOMPARE(relative.disk_path(), QDir::current().absoluteFilePath(QStringLiteral("Content/m.3ds")));
        // The identifier is kept exactly as the element has it, spaces included.
        QCOMPARE(relative.element_guid(), QStringLiteral(" g "));
        // An empty description is replaced by a general one.
        QCOMPARE(relative.get_description(), QStringLiteral("Изменение модели"));
        QVERIFY(xml_command(window, QString())->element_guid().isEmpty());
    }

    void undo_and_redo_through_the_manager() {
        test::RecordingWorkspace window;
        window.model_files.insert(QStringLiteral("Content/m.3ds"), QByteArray("before"));
        auto command = libx_command(window, QByteArray("before"), QByteArray("after!"));
        // Both contents count: "before" and "after!" have six bytes each.
        QCOMPARE(command->get_memory_size(), 12);
        UndoManager manager;
        QVERIFY(manager.execute_command(command));
        QCOMPARE(window.model_files.value(QStringLiteral("Content/m.3ds")), QByteArray("after!"));
        QVERIFY(manager.undo());
        QCOMPARE(window.model_files.value(QStringLiteral("Content/m.3ds")), QByteArray("before"));
        QVERIFY(manager.redo());
        // One write each for execute, undo and redo.
        QCOMPARE(window.model_writes, 3);
        QVERIFY(command->last_error().isEmpty());
        QCOMPARE(manager.journal().first().description, QStringLiteral("Покраска модели: m"));
    }

    // With no content before the operation, undo has to delete the entry; writing an empty file
    // would leave the key in the map. Only the seven bytes of "created" count as memory.
    void undo_of_a_created_file_removes_it() {
        test::RecordingWorkspace window;
        auto command = libx_command(window, std::nullopt, QByteArray("created"));
        QCOMPARE(command->get_memory_size(), 7);
        QVERIFY(command->execute());
        QVERIFY(window.model_files.contains(QStringLiteral("Content/m.3ds")));
        QVERIFY(command->undo());
        QVERIFY(!window.model_files.contains(QStringLiteral("Content/m.3ds")));
    }

    void a_file_changed_since_is_never_overwritten() {
        test::RecordingWorkspace window;
        window.model_files.insert(QStringLiteral("Content/m.3ds"), QByteArray("before"));
        auto command = libx_command(window, QByteArray("before"), QByteArray("after"));
        UndoManager manager;
        QVERIFY(manager.execute_command(command));
        // Replaces the content behind the command's back. Undo compares the file with the after
        // content first and must stop here, because going on would destroy the newer data.
        window.model_files.insert(QStringLiteral("Content/m.3ds"), QByteArray("someone else"));
        QVERIFY(!manager.undo());
        QCOMPARE(command->last_error(), CHANGED_SINCE);
        // A refused undo keeps the step on the stack, so it can be tried again once the file
        // matches, as the next lines do.
        QCOMPARE(manager.undo_stack().last(), CommandPtr(command));  // the step stays
        QCOMPARE(window.model_files.value(QStringLiteral("Content/m.3ds")), QByteArray("someone else"));

        window.model_files.insert(QStringLiteral("Content/m.3ds"), QByteArray("after"));
        QVERIFY(manager.undo());
        // A successful run clears the reason left by the refused one.
        QVERIFY(command->last_error().isEmpty());

        // A redo meeting the after content while before differs is refused as well.
        window.model_files.insert(QStringLiteral("Content/m.3ds"), QByteArray("after"));
        QVERIFY(!manager.redo());
        QCOMPARE(command->last_error(), CHANGED_SINCE);
    }

    // The message of an Error or of a standard exception becomes the reason unchanged. An empty
    // message, or a thrown value that is no exception class, gives a general text, so the reason
    // is filled in every case.
    void errors_become_reasons_data() {
        QTest::addColumn<int>("thrown");
        QTest::addColumn<QString>("reason");
        QTest::newRow("Russian error") << 0 << "LIBX был изменён, перемещён или заменён после загрузки. Отмена изменения модели остановлена.";
        QTest::newRow("empty message") << 1 << "Не удалось изменить файл модели.";
        QTest::newRow("not a std exception") << 2 << "Не удалось изменить файл модели.";
        QTest::newRow("system error") << 3 << "Permission denied";
    }
    void errors_become_reasons() {
        QFETCH(int, thrown);
        QFETCH(QString, reason);
        test::RecordingWorkspace window;
        // The workspace calls this hook during the model write, so the exception comes from inside
        // the command's own call. For case 0 the expected text is also the thrown one, which shows
        // that it passes through unaltered.
        window.model_hook = [&] {
            switch (thrown) {
            case 0: throw Error(reason);
            case 1: throw Error(QString());
            case 2: throw 42;
            default: throw std::runtime_error("Permission denied");
            }
        };
        auto command = libx_command(window, std::nullopt, QByteArray("x"));
        UndoManager manager;
        QVERIFY(!manager.execute_command(command));
        QCOMPARE(command->last_error(), reason);
        // A step that fails on its first run leaves no journal line, and the manager's executing
        // flag must be lowered again despite the exception.
        QVERIFY(manager.journal().isEmpty());
        QVERIFY(!manager.is_executing());
    }

    void xml_library_without_disk_path() {
        test::RecordingWorkspace window;
        auto command = xml_command(window, QString());
        QVERIFY(!command->execute());
        QCOMPARE(command->last_error(), QStringLiteral("Не определён путь файла модели."));
    }

    // An archive path has to start with the Content folder, in any letter case, and name something
    // below it, without "..", empty segments or a drive. A disk path has to lie below the
    // library's folder, but not necessarily in Content.
    void paths_stay_inside_the_library_data() {
        QTest::addColumn<bool>("libx");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("archive entry") << true << "Content/sub/m.3ds" << true;
        QTest::newRow("archive, other case") << true << "content\\m.3ds" << true;
        QTest::newRow("archive, up and out") << true << "Content/../m.3ds" << false;
        QTest::newRow("archive, outside Content") << true << "Other/m.3ds" << false;
        QTest::newRow("archive, leading slash") << true << "/Content/m.3ds" << false;
        QTest::newRow("archive, drive") << true << "C:/Content/m.3ds" << false;
        QTest::newRow("archive, drive inside") << true << "Content/C:/m.3ds" << false;
        QTest::newRow("archive, empty segment") << true << "Content//m.3ds" << false;
        QTest::newRow("archive, folder alone") << true << "Content" << false;
        QTest::newRow("archive, empty") << true << "" << false;
        QTest::newRow("disk file") << false << lib_dir() + "/Content/sub/m.3ds" << true;
        QTest::newRow("disk, other case") << false << lib_dir() + "/content/m.3ds" << true;
        // The two upward segments cancel Content and the library folder, so the cleaned path is
        // evil.3ds one level above the library. Looking only at how the raw text begins would let
        // it pass.
        QTest::newRow("disk, up and out") << false << lib_dir() + "/Content/../../evil.3ds" << false;
        QTest::newRow("disk, beside the library") << false << lib_dir() + "/m.3ds" << true;
        QTest::newRow("disk, the library folder") << false << lib_dir() << false;
        QTest::newRow("disk, absolute elsewhere") << false << QStringLiteral("/etc/m.3ds") << false;
        // This folder's name begins with the whole name of the library folder, so the comparison
        // must end at a path separator.
        QTest::newRow("disk, another Content") << false << lib_dir() + "-other/Content/m.3ds" << false;
        QTest::newRow("disk, a folder inside") << false << lib_dir() + "/Content" << true;
    }
    void paths_stay_inside_the_library() {
        QFETCH(bool, libx);
        QFETCH(QString, path);
        QFETCH(bool, allowed);
        test::RecordingWorkspace window;
        int calls = 0;
        // Counts how often the workspace is reached: once for an allowed path, and not at all for
        // a refused one.
        window.model_hook = [&] { ++calls; };
        auto command = libx ? libx_command(window, std::nullopt, QByteArray("x"), path) : xml_command(window, path);
        // The XML command expects "old" in the file, so an allowed path would otherwise fail the
        // content check. The key is the command's own normalised path, because the raw one may
        // differ. The libx command expects no file, which the empty map already gives.
        if (!libx)
            window.model_files.insert(command->disk_path(), QByteArray("old"));
        QCOMPARE(command->execute(), allowed);
        QCOMPARE(calls, allowed ? 1 : 0);
        QCOMPARE(command->last_error(), allowed ? QString() : MODEL_ASSET_OUTSIDE_CONTENT);
    }

    void release_ends_the_step() {
        test::RecordingWorkspace window;
        auto command = libx_command(window, QByteArray("a"), QByteArray("b"));
        // Release drops the element and both contents but keeps the texts and paths a history list
        // needs.
        command->release_cache();
        QCOMPARE(command->get_memory_size(), 0);
        QVERIFY(!command->element());
        QVERIFY(!command->before_data() && !command->after_data());
        // After release both contents are absent, which normally means a missing file. The step
        // must refuse to run rather than act on that, and the write count at the end confirms that
        // nothing was touched.
        QVERIFY(!command->execute());
        QCOMPARE(command->last_error(), MODEL_ASSET_RELEASED);
        QVERIFY(!command->undo());
        QCOMPARE(command->last_error(), MODEL_ASSET_RELEASED);
        QCOMPARE(command->get_description(), QStringLiteral("Покраска модели: m"));
        QCOMPARE(command->element_guid(), QStringLiteral("g1"));
        QCOMPARE(command->archive_path(), QStringLiteral("Content/m.3ds"));
        QCOMPARE(window.model_writes, 0);
    }
};

QTEST_GUILESS_MAIN(TestModelAssetCommand)
#include "test_model_asset_command.moc"
