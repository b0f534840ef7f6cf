// The element import on a shared machine: sources in a folder another user owns, the editor's own
// temporary folder in a place another user owns or may swap, staged placeholders lost to a cleaner,
// a write killed part-way or failing for room. Another user's links and folders are made by a child
// that runs as an ordinary user.
#include "app/error.h"
#include "files/editor_temp_folder.h"
#include "files/new_file_write.h"
#include "library/zip_reader.h"
#include "support/file_bytes.h"
#include "support/ordinary_user.h"
#include "support/synthetic_library.h"
#include "support/workspace_access.h"
#include "support/workspace_fixture.h"
#include "tables/import_file_transfer.h"
#include "tables/import_record.h"
#include "tables/xlsx_writer.h"
#include "workspace/library_workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace kolmo;
using namespace kolmo::test;

namespace {

const QByteArray SECRET = "the user's private model";

bool chmod_to(const QString& path, int mode) { return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0; }

// The archive's entries below Content, by name, with their bytes.
QMap<QString, QByteArray> content_entries(const QString& libx) {
    QMap<QString, QByteArray> out;
    auto reader = zip::ZipReader::open(libx);
    if (!reader)
        return out;
    for (qsizetype i = 0; i < (*reader)->entries().size(); ++i) {
        const QString name = (*reader)->entries()[i].name;
        if (name.startsWith(QStringLiteral("Content/")))
            out.insert(name, (*reader)->read(i).value_or(QByteArray("<unreadable>")));
    }
    return out;
}

// The records and their planned files, one model per row ("pumpN.3ds" from folder), as the import
// plans them; documents of a row go in a folder named as its model.
struct Rows {
    QList<tables::ImportedElementData> records;
    QList<tables::FileToCopy> files;
    QList<const tables::ImportedElementData*> pointers() const {
        QList<const tables::ImportedElementData*> out;
        for (const auto& r : records)
            out.append(&r);
        return out;
    }
};

Rows rows(int count, const QString& folder, bool placeholders = false, const QString& document = QString()) {
    Rows out;
    for (int i = 1; i <= count; ++i) {
        tables::ImportedElementData record;
        record.name = QStringLiteral("Насос %1").arg(i);
        record.guid = QStringLiteral("pump-%1").arg(i);
        out.records.append(record);
        const QString model = QStringLiteral("pump%1.3ds").arg(i);
        out.files.append({placeholders ? QString() : folder + "/" + model, model, placeholders, i - 1});
        if (!document.isEmpty())
            out.files.append({folder + "/" + document, model + "/" + document, false, i - 1});
    }
    return out;
}

LibraryWorkspace::ImportedElements import_rows(LibraryWorkspace& ws, const Rows& r) {
    const SourceMetaPtr meta = ws.sources().first();
    return ws.add_imported_elements(r.pointers(), meta->body, r.files, meta, nullptr);
}

QStringList reasons(const QList<tables::FileNotCopied>& not_copied) {
    QStringList out;
    for (const auto& n : not_copied)
        out.append(n.name + ": " + n.reason);
    return out;
}

} // namespace

class TestImportForeignFiles : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    int n_ = 0;

    // A new folder of the test's own below dir, others let through.
    QString folder(const QString& name) {
        const QString path = dir.filePath(name + QString::number(++n_));
        QDir().mkpath(path);
        return path;
    }

    QString library(bool archive) {
        SyntheticLibraryOptions options;
        options.elements = 2;
        const QString base = folder("lib");
        if (archive) {
            const QString libx = base + "/lib.libx";
            if (!write_synthetic_libx(libx, options))
                qFatal("library not written");
            return libx;
        }
        const QString xml = base + "/lib.xml";
        if (!write_synthetic_folder_library(xml, options))
            qFatal("library not written");
        return xml;
    }

private slots:
    void initTestCase() {
        qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
        QVERIFY(chmod_to(dir.path(), 0711));
    }
    void cleanup() {
        _set_new_file_probe({});
        _cleanup_model_temp_dir();
    }

    // A table in a team folder another user owns: that user replaces pump1.3ds by a link to the
    // user's private file, before the import or between the import and an archive's save. The file
    // is never read into the library; the import's report (or the save's) names the link and whose
    // it is.
    void a_link_of_another_user_reads_nothing_data() {
        QTest::addColumn<bool>("archive");
        QTest::addColumn<bool>("after_import");
        QTest::newRow("folder library, before the import") << false << false;
        QTest::newRow("archive library, before the import") << true << false;
        QTest::newRow("archive library, between the import and the save") << true << true;
    }
    void a_link_of_another_user_reads_nothing() {
        QFETCH(bool, archive);
        QFETCH(bool, after_import);
        if (!runs_as_root())
            QSKIP("another user's folder can be made only where the test runs as root");
        const QString secret = folder("private") + "/secret.3ds";
        QVERIFY(write_file(secret, SECRET));
        QVERIFY(chmod_to(secret, 0600));
        const QString team = folder("team");
        QVERIFY(write_file(team + "/pump1.3ds", "their model") && write_file(team + "/pump2.3ds", "second"));
        QVERIFY(give_to_ordinary_user(team) && chmod_to(team, 0755));
        const auto swap = [&] {
            return as_ordinary_user([&] {
                return QFile::remove(team + "/pump1.3ds") && QFile::link(secret, team + "/pump1.3ds") ? "ok" : "no";
            });
        };
        const QString lib = library(archive);
        LibraryWorkspace ws;
        QVERIFY(load_library_file(ws, lib));
        if (!after_import)
            QCOMPARE(swap(), std::optional<QString>("ok"));

        const LibraryWorkspace::ImportedElements imported = import_rows(ws, rows(2, team));
        QCOMPARE(imported.added, 2);
        ArchiveRewriteReport saved;
        if (after_import) {
            QVERIFY(imported.not_copied.isEmpty());
            QCOMPARE(swap(), std::optional<QString>("ok"));
            saved = ws.save_library(ws.sources().first());
            QCOMPARE(saved.unwritten_pending, QStringList{"Content/pump1.3ds"});
        } else {
            QCOMPARE(reasons(imported.not_copied),
                     QStringList{"pump1.3ds: " + team + "/pump1.3ds — ссылка другого пользователя (nobody)"});
            if (archive)
                ws.save_library(ws.sources().first());
        }
        QMap<QString, QByteArray> expected;
        if (archive) {
            expected.insert("Content/pump2.3ds", "second");
            QMap<QString, QByteArray> entries = content_entries(lib);
            for (auto it = entries.begin(); it != entries.end();)
                it = it.key().startsWith("Content/pump") ? std::next(it) : entries.erase(it);
            QCOMPARE(entries, expected);
        } else {
            expected.insert("pump2.3ds", "second");
            const QMap<QString, QByteArray> content = tree_contents(QFileInfo(lib).absolutePath() + "/Content");
            QCOMPARE(content.value("pump1.3ds", "<absent>"), QByteArray("<absent>"));
            QCOMPARE(content.value("pump2.3ds"), QByteArray("second"));
        }
        QCOMPARE(read_file(secret), SECRET);
    }

    // The system temporary folder owned by another user, or open to others without the sticky bit:
    // the editor keeps nothing of its own there. The import says why and stages nothing, so nothing
    // the other user lays under the editor's names reaches the archive.
    void a_temporary_folder_others_control_is_refused_data() {
        QTest::addColumn<bool>("foreign");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("why");
        QTest::newRow("owned by another user") << true << 01777 << "принадлежит другому пользователю (nobody)";
        QTest::newRow("open to all without the sticky bit") << false << 0777 << "бит sticky у неё не установлен";
    }
    void a_temporary_folder_others_control_is_refused() {
        QFETCH(bool, foreign);
        QFETCH(int, mode);
        QFETCH(QString, why);
        if (foreign && !runs_as_root())
            QSKIP("another user's folder can be made only where the test runs as root");
        const QString lib = library(true);
        LibraryWorkspace ws;
        QVERIFY(load_library_file(ws, lib));
        const QString temp = folder("tmp");
        QVERIFY(!foreign || give_to_ordinary_user(temp));
        QVERIFY(chmod_to(temp, mode));
        const QByteArray own_temp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp));
        const auto restore = qScopeGuard([&] { qputenv("TMPDIR", own_temp); });
        _cleanup_model_temp_dir();

        const LibraryWorkspace::ImportedElements imported = import_rows(ws, rows(2, QString(), true));
        QCOMPARE(imported.not_copied.size(), 2);
        for (const tables::FileNotCopied& n : imported.not_copied)
            QVERIFY2(n.reason.contains("«" + temp + "»") && n.reason.contains(why), qPrintable(n.reason));
        QVERIFY(ws.pending_libx_files().isEmpty());
        // An export, which assembles its workbook there, names the folder refused too.
        QString export_error;
        try {
            tables::XlsxSheetWriter writer(folder("books") + "/book.xlsx", QStringLiteral("Лист"));
        } catch (const Error& e) {
            export_error = e.message();
        }
        QVERIFY2(export_error.contains("«" + temp + "»") && export_error.contains(why), qPrintable(export_error));
        QVERIFY(tree_contents(temp).isEmpty());
    }

    // The editor's own folder renamed away and another put under its name, holding a file under the
    // staged placeholder's name: the save reads the editor's placeholder bytes, never that file.
    void a_folder_put_in_place_of_the_editors_own_is_not_read() {
        const QString lib = library(true);
        LibraryWorkspace ws;
        QVERIFY(load_library_file(ws, lib));
        const Rows r = rows(3, QString(), true);
        QVERIFY(import_rows(ws, r).not_copied.isEmpty());
        const QString staged = ws.pending_libx_files().first().local_path;
        const QString own = QFileInfo(staged).absolutePath();
        QVERIFY(QDir().rename(own, own + ".away"));
        QVERIFY(write_file(staged, SECRET));

        const ArchiveRewriteReport saved = ws.save_library(ws.sources().first());
        QVERIFY(saved.unwritten_pending.isEmpty());
        const QMap<QString, QByteArray> entries = content_entries(lib);
        for (int i = 1; i <= 3; ++i)
            QCOMPARE(entries.value(QStringLiteral("Content/pump%1.3ds").arg(i)), tables::_create_stub_3ds());
        QCOMPARE(read_file(staged), SECRET);
        QDir(own + ".away").removeRecursively();
        QDir(own).removeRecursively();
    }

    // 100 placeholders staged as one file, that file removed (a cleaner of the temporary folder), then
    // the save: every placeholder is written. A source of the user's that went is named in the save's
    // result instead.
    void a_lost_placeholder_is_made_again_at_the_save() {
        const QString lib = library(true);
        const QString sources = folder("sources");
        LibraryWorkspace ws;
        QVERIFY(load_library_file(ws, lib));
        Rows r = rows(100, QString(), true);
        QVERIFY(write_file(sources + "/gone.3ds", "gone"));
        r.records.append(r.records.first());
        r.records.last().guid = "gone";
        r.files.append({sources + "/gone.3ds", "gone.3ds", false, 100});
        QVERIFY(import_rows(ws, r).not_copied.isEmpty());
        QVERIFY(QFile::remove(ws.pending_libx_files().first().local_path));
        QVERIFY(QFile::remove(sources + "/gone.3ds"));

        const ArchiveRewriteReport saved = ws.save_library(ws.sources().first());
        QCOMPARE(saved.unwritten_pending, QStringList{"Content/gone.3ds"});
        const QMap<QString, QByteArray> entries = content_entries(lib);
        int placeholders = 0;
        for (int i = 1; i <= 100; ++i)
            placeholders += entries.value(QStringLiteral("Content/pump%1.3ds").arg(i)) == tables::_create_stub_3ds();
        QCOMPARE(placeholders, 100);
        QVERIFY(!entries.contains("Content/gone.3ds"));
    }

    // An import into a folder library killed as a model's bytes are written: nothing stands under the
    // model's name, and the next import of that row takes the name itself and clears what was left.
    void a_killed_write_leaves_nothing_under_the_name() {
#ifdef __SANITIZE_THREAD__
        QSKIP("no threads in a forked child under ThreadSanitizer");
#endif
#ifdef Q_OS_UNIX
        const QString lib = library(false);
        const QString sources = folder("sources");
        QVERIFY(write_file(sources + "/pump1.3ds", QByteArray(100000, 'm')));
        const QString content = QFileInfo(lib).absolutePath() + "/Content";
        const pid_t child = ::fork();
        if (child == 0) {
            LibraryWorkspace ws;
            if (!load_library_file(ws, lib))
                ::_exit(2);
            _set_new_file_probe([](const QString&) { ::_exit(3); });
            import_rows(ws, rows(1, sources));
            ::_exit(4);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 3);
        QCOMPARE(tree_contents(content).value("pump1.3ds", "<absent>"), QByteArray("<absent>"));

        LibraryWorkspace ws;
        QVERIFY(load_library_file(ws, lib));
        QVERIFY(import_rows(ws, rows(1, sources)).not_copied.isEmpty());
        const QMap<QString, QByteArray> after = tree_contents(content);
        QCOMPARE(after.value("pump1.3ds"), QByteArray(100000, 'm'));
        for (const QString& name : after.keys())
            QVERIFY2(!name.endsWith(".tmp") && !name.startsWith("pump1_"), qPrintable(name));
#else
        QSKIP("a child is forked where the system can");
#endif
    }

    // An import whose model cannot be written (no room for it) makes no documents' folder under the
    // model's name; the documents are reported with it.
    void a_model_not_written_takes_its_documents_along() {
#ifdef __SANITIZE_THREAD__
        QSKIP("no threads in a forked child under ThreadSanitizer");
#endif
#ifdef Q_OS_UNIX
        const QString lib = library(false);
        const QString sources = folder("sources");
        QVERIFY(write_file(sources + "/pump1.3ds", QByteArray(100000, 'm')));
        QVERIFY(write_file(sources + "/doc.pdf", "doc"));
        const QString content = QFileInfo(lib).absolutePath() + "/Content";
        const QString report = folder("report") + "/reasons";
        const pid_t child = ::fork();
        if (child == 0) {
            LibraryWorkspace ws;
            if (!load_library_file(ws, lib))
                ::_exit(2);
            // The disk as good as full: no file past a few kilobytes.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit small{8192, 8192};
            if (::setrlimit(RLIMIT_FSIZE, &small) != 0)
                ::_exit(2);
            const QStringList why = reasons(import_rows(ws, rows(1, sources, false, "doc.pdf")).not_copied);
            write_file(report, why.join('\n').toUtf8());
            ::_exit(0);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        const QStringList why = QString::fromUtf8(read_file(report)).split('\n');
        QCOMPARE(why.size(), 2);
        QVERIFY2(why[0].startsWith("pump1.3ds: "), qPrintable(why[0]));
        QCOMPARE(why[1], QString("pump1.3ds/doc.pdf: модель «pump1.3ds» не записана, её документы тоже"));
        const QMap<QString, QByteArray> after = tree_contents(content);
        for (const QString& name : after.keys())
            QVERIFY2(!name.startsWith("pump1") && !name.endsWith(".tmp"), qPrintable(name));
#else
        QSKIP("a child is forked where the system can");
#endif
    }
};

QTEST_GUILESS_MAIN(TestImportForeignFiles)
#include "test_import_foreign_files.moc"
