// The placeholder models an element import stages for an archive library: in the workspace's own
// model folder, gone once the save has written them or the library is closed.
#include "library/zip_reader.h"
#include "models3d/model_temp_folder.h"
#include "support/file_bytes.h"
#include "support/synthetic_library.h"
#include "support/workspace_fixture.h"
#include "tables/import_file_transfer.h"
#include "tables/import_record.h"
#include "workspace/library_workspace.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kolmo;
using namespace kolmo::test;

class TestImportStaging : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    // Saves keep their backups here, never in the home folder.
    void initTestCase() { qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8()); }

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
        auto ws = std::make_unique<LibraryWorkspace>();
        QVERIFY(load_library_file(*ws, libx));
        const SourceMetaPtr meta = ws->sources().first();

        tables::ImportedElementData record;
        record.name = QStringLiteral("Насос");
        record.guid = QStringLiteral("pump");
        const LibraryWorkspace::ImportedElements imported = ws->add_imported_elements(
            {&record}, meta->body,
            {{QString(), QStringLiteral("Насос.3ds"), true, 0}, {source, QStringLiteral("pump.3ds"), false, 0}}, meta,
            nullptr);
        QCOMPARE(imported.added, 1);
        QVERIFY(imported.not_copied.isEmpty());
        const PendingArchiveFiles staged = ws->pending_libx_files();
        QCOMPARE(staged.size(), 2);
        const QString stub = staged[0].local_path;
        QCOMPARE(QFileInfo(stub).absolutePath(), _get_model_temp_dir());
        QCOMPARE(read_file(stub), tables::_create_stub_3ds());

        if (end == u"saved") {
            ws->save_library(meta);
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
};

QTEST_GUILESS_MAIN(TestImportStaging)
#include "test_import_staging.moc"
