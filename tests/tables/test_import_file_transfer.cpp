#include "app/error.h"
#include "files/file_failure_text.h"
#include "files/model_file_read.h"
#include "support/content_swap.h"
#include "support/file_bytes.h"
#include "support/hostile_files.h"
#include "support/ordinary_user.h"
#include "support/stdout_capture.h"
#include "tables/import_file_transfer.h"
#include "tables/import_files.h"
#include "tables/import_insertion.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/sysmacros.h>
#endif
#endif

using namespace kolmo;
using namespace kolmo::tables;
using namespace kolmo::test;

namespace {

#ifdef Q_OS_UNIX
bool symlink_to(const QString& target, const QString& link) {
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

// Lays the kind of entry in the Content folder under its planted name; the device node as root only.
bool plant(const QString& kind, const QDir& content) {
    const QString pump = content.filePath("pump.3ds");
    if (kind == u"dangling relative link")
        return symlink_to("../../outside/planted.3ds", pump);
    if (kind == u"dangling absolute link")
        return symlink_to(QDir::cleanPath(content.filePath("../../outside/planted.3ds")), pump);
    if (kind == u"link to a missing folder")
        return symlink_to("../../outside/missing/planted.3ds", pump);
    if (kind == u"numbered name a dangling link")
        return write_file(pump, "old") && symlink_to("../../outside/planted.3ds", content.filePath("pump_1.3ds"));
    if (kind == u"FIFO")
        return ::mkfifo(QFile::encodeName(pump).constData(), 0666) == 0;
    if (kind == u"link to a device")
        return symlink_to("/dev/zero", pump);
    if (kind == u"device node")
        return ::mknod(QFile::encodeName(pump).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0 &&
               ::chmod(QFile::encodeName(pump).constData(), 0666) == 0;
    if (kind == u"link to a folder outside")
        return symlink_to("../../outside", pump);
    if (kind == u"link loop")
        return symlink_to("pump.3ds", pump);
    if (kind == u"link to /dev/null")
        return symlink_to("/dev/null", pump);
    return false;
}
#endif

} // namespace

class TestImportFileTransfer : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString at(const QString& rel) const { return dir.filePath(rel); }

    // Stages as the workspace does, in the test's own folder.
    StageFile staging() const {
        return [this](const QByteArray& bytes) {
            QTemporaryFile file(at("staged_XXXXXX.3ds"));
            file.setAutoRemove(false);
            if (!file.open() || file.write(bytes) != bytes.size() || !file.flush())
                throw Error(QStringLiteral("not staged"));
            return file.fileName();
        };
    }

private slots:
    void stub_bytes() {
        QCOMPARE(_create_stub_3ds(), QByteArray::fromHex("4d4d0c0000003d3d06000000"));
    }

    void folder_library_copies_at_once() {
        QVERIFY(write_file(at("src/pump.3ds"), "model"));
        QVERIFY(write_file(at("src/manual.pdf"), "doc"));
        QFile::setPermissions(at("src/pump.3ds"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QDateTime old = QDateTime::fromSecsSinceEpoch(1'600'000'000);
        {
            QFile f(at("src/pump.3ds"));
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(old, QFileDevice::FileModificationTime));
        }
        SourceMeta meta;
        meta.path = at("lib/library.xml");
        PendingArchiveFiles pending;
        StdoutCapture out;
        _copy_import_files({{at("src/pump.3ds"), "pump.3ds"}, {at("src/manual.pdf"), "pump.3ds/manual.pdf"},
                            {QString(), "stub.3ds", true}, {at("src/vanished.3ds"), "v.3ds"},
                            {at("src/manual.pdf"), "../escape.pdf"}, {QString(), "/abs.3ds", true},
                            {at("src/manual.pdf"), "after.pdf"}},
                           meta, pending, staging());
        const QStringList lines = out.finish();
        QVERIFY(pending.isEmpty());
        QCOMPARE(read_file(at("lib/Content/pump.3ds")), QByteArray("model"));
        QCOMPARE(QFileInfo(at("lib/Content/pump.3ds")).lastModified(), old);
        QVERIFY(QFileInfo(at("lib/Content/pump.3ds")).permissions() & QFileDevice::ExeOwner);
        // The model's related folder cannot sit beside its model file in a folder: that entry fails alone.
        QVERIFY(std::any_of(lines.cbegin(), lines.cend(), [&](const QString& l) {
            return l.startsWith(QStringLiteral("[Import] Ошибка: ('%1', 'pump.3ds/manual.pdf') -> ").arg(at("src/manual.pdf")));
        }));
        QCOMPARE(read_file(at("lib/Content/stub.3ds")), _create_stub_3ds());
        QCOMPARE(read_file(at("lib/Content/after.pdf")), QByteArray("doc"));   // the loop goes on
        QVERIFY(!QFileInfo::exists(at("lib/escape.pdf")) && !QFileInfo::exists(at("escape.pdf")));
        QVERIFY(lines.contains(QStringLiteral("[Import] Скопирован: ") + at("lib/Content/pump.3ds")));
        QVERIFY(lines.contains(QStringLiteral("[Import] Создана болванка: ") + at("lib/Content/stub.3ds")));
        QVERIFY(lines.contains(QStringLiteral("[Import] Файл не найден: ") + at("src/vanished.3ds")));
        QVERIFY(lines.contains(QStringLiteral("[Import] Ошибка: ('%1', '../escape.pdf') -> Недопустимый путь в архиве: "
                                              "Content/../escape.pdf")
                                   .arg(at("src/manual.pdf"))));
        QVERIFY(lines.contains(
            QStringLiteral("[Import] Ошибка: (None, '/abs.3ds', 'stub') -> Недопустимый путь в архиве: Content//abs.3ds")));
    }

    // A documents folder cannot bear its model file's name in a folder library; that and every other
    // file left out reaches the final report with its reason, and no source is waited on.
    void files_not_copied_are_reported() {
        QVERIFY(write_file(at("src4/pump.3ds"), "model"));
        QVERIFY(write_file(at("src4/manual.pdf"), "doc"));
        const QString fifo = make_hostile_file(QStringLiteral("FIFO"), at("src4/pipe.3ds"));
        const QString big = make_hostile_file(QStringLiteral("oversized"), at("src4/big.3ds"));
        QVERIFY(!fifo.isEmpty() && !big.isEmpty());
        SourceMeta meta;
        meta.path = at("lib4/library.xml");
        PendingArchiveFiles pending;
        StdoutCapture quiet;
        const Watchdog watchdog("copying hostile import files");
        const QList<FileNotCopied> not_copied =
            _copy_import_files({{at("src4/pump.3ds"), "pump.3ds"}, {at("src4/manual.pdf"), "pump.3ds/manual.pdf"},
                                {fifo, "pipe.3ds"}, {big, "big.3ds"}, {QStringLiteral("/dev/zero"), "zero.3ds"},
                                {fifo, "doc.3ds/pipe.txt"}, {at("src4/gone.3ds"), "gone.3ds"}},
                               meta, pending, staging());
        QCOMPARE(not_copied,
                 (QList<FileNotCopied>{
                     {"pump.3ds/manual.pdf",
                      QStringLiteral("в папке Content уже есть файл «pump.3ds», папка с этим именем не может быть создана")},
                     {"pipe.3ds", QStringLiteral("это не файл: ") + fifo},
                     {"big.3ds", model_too_large_text(big)},
                     {"zero.3ds", QStringLiteral("это не файл: /dev/zero")},
                     {"doc.3ds/pipe.txt", QStringLiteral("это не файл: ") + fifo},
                     {"gone.3ds", QStringLiteral("файл не найден: ") + at("src4/gone.3ds") + " (" +
                                      system_error_text(ENOENT) + ")"}}));
        QCOMPARE(QDir(at("lib4/Content")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"pump.3ds"});
        QCOMPARE(import_report_text(2, false, 0, not_copied.mid(0, 2)),
                 QStringLiteral("Добавлено элементов: 2\n\nНе скопированы файлы: 2\n"
                                "• pump.3ds/manual.pdf — в папке Content уже есть файл «pump.3ds», папка с этим именем не "
                                "может быть создана\n• pipe.3ds — это не файл: ") + fifo);
        // A long list names the first twenty and counts the rest.
        QList<FileNotCopied> many;
        for (int i = 0; i < 23; ++i)
            many.append({QStringLiteral("d%1.pdf").arg(i), QStringLiteral("r")});
        const QString text = import_report_text(1, false, 0, many);
        QVERIFY(text.contains(QStringLiteral("Не скопированы файлы: 23\n• d0.pdf — r\n")));
        QVERIFY(text.contains(QStringLiteral("• d19.pdf — r\n… и ещё 3")) && !text.contains(QStringLiteral("d20.pdf")));
    }

    // A document the table names that is no file (gone, a FIFO, a device named by its absolute
    // path, a folder, a link to a FIFO) reaches the report with its reason, beside the document that
    // goes in; none is opened, and the element keeps only the document it has.
    void named_documents_that_are_no_files_are_reported_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("FIFO") << "FIFO";
        QTest::newRow("device by absolute path") << "device";
        QTest::newRow("folder") << "folder";
        QTest::newRow("link to FIFO") << "link to FIFO";
    }
    void named_documents_that_are_no_files_are_reported() {
        QFETCH(QString, kind);
        const QString table = at("named/" + kind);
        QVERIFY(write_file(table + "/Шкаф.3ds", "model"));
        QVERIFY(write_file(table + "/паспорт.pdf", "doc"));
        QString named = table + "/схема.pdf";
        if (kind == u"device")
            named = QStringLiteral("/dev/null");
        else if (kind != u"missing")
            QVERIFY(!make_hostile_file(kind, named).isEmpty());
        const QString cell = QStringLiteral("паспорт.pdf | ") + (kind == u"device" ? named : QStringLiteral("схема.pdf"));
        StdoutCapture quiet;
        const Watchdog watchdog("importing a document that is no file");

        const RowFiles files = lookup_row_files(table, QStringLiteral("Шкаф"), QStringLiteral("Шкаф.3ds"), cell, QString());
        ImportedElementData record;
        record.name = QStringLiteral("Шкаф");
        record.model = files.model;
        record.model_src = files.model_src;
        record.documents = files.documents;
        record.documents_left_out = files.documents_left_out;
        QList<ImportedElementData> records{record};
        const ImportFilePlan plan = plan_import(records, QStringLiteral("skip"), {});
        SourceMeta meta;
        meta.path = at("named-" + kind + ".libx");
        meta.is_libx = true;
        PendingArchiveFiles pending;
        const QList<FileNotCopied> not_copied = _copy_import_files(plan.files_to_copy, meta, pending, staging());

        const QString doc = QStringLiteral("Шкаф.3ds/") + QFileInfo(named).fileName();
        const QString reason = (kind == u"missing" ? QStringLiteral("файл не найден: ") : QStringLiteral("это не файл: ")) +
                               QDir::toNativeSeparators(named);
        QCOMPARE(not_copied, (QList<FileNotCopied>{{doc, reason}}));
        QCOMPARE(import_report_text(1, true, pending.size(), not_copied),
                 QStringLiteral("Добавлено элементов: 1\n\nФайлов для добавления в архив: 2\n⚠️ Сохраните библиотеку "
                                "(Ctrl+S), чтобы записать файлы моделей в архив.\n\nНе скопированы файлы: 1\n• ") +
                     doc + QStringLiteral(" — ") + reason);
        for (PendingArchiveFile& p : pending) {
            QVERIFY(p.noted);
            p.noted.reset();
        }
        QCOMPARE(pending, (PendingArchiveFiles{{table + "/Шкаф.3ds", "Content/Шкаф.3ds", meta.path},
                                               {table + "/паспорт.pdf", "Content/Шкаф.3ds/паспорт.pdf", meta.path}}));
        QCOMPARE(records[0].documents, (QList<QPair<QString, QString>>{{"паспорт.pdf", table + "/паспорт.pdf"}}));
    }

    // A link in the folder library's Content leads no imported file out of it: a Content folder that is
    // a link takes none, a folder in it that leads elsewhere none of its own.
    void links_out_of_content_take_no_file_data() {
        QTest::addColumn<QString>("link");   // below the library's folder: a link to a folder outside it
        QTest::newRow("Content itself") << "Content";
        QTest::newRow("a folder in Content") << "Content/docs";
    }
    void links_out_of_content_take_no_file() {
        QFETCH(QString, link);
        QTemporaryDir temp;
        const QDir root(temp.path());
        QVERIFY(write_file(root.filePath("src/manual.pdf"), "doc"));
        QVERIFY(QDir().mkpath(root.filePath("elsewhere")) && QDir().mkpath(root.filePath("lib/Content")));
        if (link == u"Content")
            QVERIFY(QDir().rmdir(root.filePath("lib/Content")));
        QVERIFY(QFile::link(root.filePath("elsewhere"), root.filePath("lib/" + link)));
        SourceMeta meta;
        meta.path = root.filePath("lib/library.xml");
        PendingArchiveFiles pending;
        StdoutCapture out;
        const QList<FileNotCopied> not_copied =
            _copy_import_files({{root.filePath("src/manual.pdf"), "docs/manual.pdf"}, {root.filePath("src/manual.pdf"), "top.pdf"}},
                               meta, pending, staging());
        out.finish();
        const bool whole = link == u"Content";
        QList<FileNotCopied> refused{{"docs/manual.pdf", "путь выходит за папку Content: docs/manual.pdf"}};
        if (whole)
            refused.append(FileNotCopied{"top.pdf", "путь выходит за папку Content: top.pdf"});
        QCOMPARE(not_copied, refused);
        QCOMPARE(QDir(root.filePath("elsewhere")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        QCOMPARE(QFileInfo::exists(root.filePath("lib/Content/top.pdf")), !whole);
    }

    // Whatever stands in a folder library's Content under a model's name (a link, a dangling one or
    // one into a folder that is missing, a FIFO, a device, a link loop) takes that name: the model
    // goes in under the next free name, and nothing is written through the entry, opened or waited
    // on, nor is its mode or time changed. Where the entry came only after the plan, the file is
    // refused with the Russian reason and the entry left as it is. Run as an ordinary user, to whom
    // the library belongs.
    void entries_of_any_kind_take_their_names_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("planted");   // the name the entry stands under
        QTest::addColumn<QString>("planned");   // the model's file name the import gives it
        QTest::newRow("dangling relative link") << "dangling relative link" << "pump.3ds" << "pump_1.3ds";
        QTest::newRow("dangling absolute link") << "dangling absolute link" << "pump.3ds" << "pump_1.3ds";
        QTest::newRow("link to a missing folder") << "link to a missing folder" << "pump.3ds" << "pump_1.3ds";
        QTest::newRow("numbered name a dangling link") << "numbered name a dangling link" << "pump_1.3ds" << "pump_2.3ds";
        QTest::newRow("FIFO") << "FIFO" << "pump.3ds" << "pump_1.3ds";
        QTest::newRow("link to a device") << "link to a device" << "pump.3ds" << "pump_1.3ds";
        QTest::newRow("device node") << "device node" << "pump.3ds" << "pump_1.3ds";
        QTest::newRow("link to a folder outside") << "link to a folder outside" << "pump.3ds" << "pump_1.3ds";
        QTest::newRow("link loop") << "link loop" << "pump.3ds" << "pump_1.3ds";
        QTest::newRow("link to /dev/null") << "link to /dev/null" << "pump.3ds" << "pump_1.3ds";
    }
    void entries_of_any_kind_take_their_names() {
#ifdef Q_OS_UNIX
        QFETCH(QString, kind);
        QFETCH(QString, planted);
        QFETCH(QString, planned);
        // A device node is made by root alone, and its import is run as root: the user it would harm.
        const bool node = kind == u"device node";
        if (node && !runs_as_root())
            QSKIP("only root makes a device node");
        QTemporaryDir temp;
        const QDir root(temp.path());
        const QDir content(root.filePath("lib/Content"));
        const QString source = root.filePath("src/pump.3ds");
        QVERIFY(write_file(source, "model"));
        QVERIFY(QDir().mkpath(content.path()) && QDir().mkpath(root.filePath("outside")));
        QVERIFY(plant(kind, content));
        QVERIFY(QFile::setPermissions(temp.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                       QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                                       QFileDevice::ExeOther));
        QVERIFY(node || give_to_ordinary_user(temp.path()));
        const QMap<QString, QString> before = tree_seen(root.path());
        // The system's devices by their modes only: others may touch them meanwhile.
        const auto devices = [] {
            return entry_seen("/dev/null").section(" time", 0, 0) + entry_seen("/dev/zero").section(" time", 0, 0);
        };
        const QString devices_before = devices();

        SourceMeta meta;
        meta.path = root.filePath("lib/library.xml");
        const auto import = [&] {
            if (!QFileInfo(content.path()).isDir())
                return QStringLiteral("unreachable");
            ImportedElementData record;
            record.name = QStringLiteral("Насос");
            record.model = QStringLiteral("pump.3ds");
            record.model_src = source;
            QList<ImportedElementData> records{record};
            PendingArchiveFiles pending;
            const ImportFilePlan plan = plan_import(records, QStringLiteral("skip"), existing_content_names(meta, pending));
            const QList<FileNotCopied> not_copied = _copy_import_files(plan.files_to_copy, meta, pending, staging());
            // The same model and a stub once more under the entry's own name, as if it had come after the plan.
            const QList<FileNotCopied> late =
                _copy_import_files({{source, planted}, {QString(), planted, true}}, meta, pending, staging());
            return records[0].model + u'\n' + import_report_text(plan.records.size(), false, 0, not_copied) + u'\n' +
                   import_report_text(0, false, 0, late);
        };
        const Watchdog watchdog("importing over an entry of any kind", 120);
        StdoutCapture quiet;
        const std::optional<QString> got = node ? std::optional<QString>(import()) : as_ordinary_user(import);
        quiet.finish();
        QVERIFY2(got, "the import as an ordinary user did not finish");
        if (*got == u"unreachable")
            QSKIP("the temporary folder lies where others may not pass");

        const QString taken = QDir::toNativeSeparators(content.filePath(planted)) +
                              QStringLiteral(": это имя в папке уже занято (Файл существует)");
        QCOMPARE(*got, planned + QStringLiteral("\nДобавлено элементов: 1\nДобавлено элементов: 0\n\n"
                                                "Не скопированы файлы: 2\n• ") +
                           planted + QStringLiteral(" — ") + taken + QStringLiteral("\n• ") + planted +
                           QStringLiteral(" — ") + taken);
        // The model and nothing else came: in Content, under its own name, with its source's mode and time.
        QMap<QString, QString> after = tree_seen(root.path());
        QCOMPARE(after.take("lib/Content/" + planned).section(" time", 0, 0), entry_seen(source).section(" time", 0, 0));
        QCOMPARE(QFileInfo(content.filePath(planned)).lastModified(), QFileInfo(source).lastModified());
        QCOMPARE(after, before);
        QCOMPARE(devices(), devices_before);
#else
        QSKIP("links, FIFOs and devices as POSIX has them");
#endif
    }

    void archive_library_queues() {
        QVERIFY(write_file(at("src3/pump.3ds"), "model"));
        SourceMeta meta;
        meta.path = at("lib3/library.libx");
        meta.is_libx = true;
        PendingArchiveFiles pending;
        StdoutCapture out;
        _copy_import_files({{at("src3/pump.3ds"), "pump.3ds"}, {QString(), "Насос.3ds", true},
                            {at("src3/pump.3ds"), "pump.3ds\\doc.txt"}, {at("src3/pump.3ds"), "..\\up"}},
                           meta, pending, staging());
        const QStringList lines = out.finish();
        QCOMPARE(pending.size(), 3);
        QVERIFY(pending[0].noted);   // the file the save may read, and no other
        QCOMPARE(pending[0], (PendingArchiveFile{at("src3/pump.3ds"), "Content/pump.3ds", meta.path, pending[0].noted}));
        QCOMPARE(pending[0].noted->size, 5);
        QCOMPARE(pending[1].archive_path, QStringLiteral("Content/Насос.3ds"));
        QVERIFY(pending[1].local_path.endsWith(QStringLiteral(".3ds")));
        QCOMPARE(read_file(pending[1].local_path), _create_stub_3ds());
        QCOMPARE(pending[2].archive_path, QStringLiteral("Content/pump.3ds/doc.txt"));
        QVERIFY(lines.contains(QStringLiteral("[Import] Добавлен в pending для libx: Content/pump.3ds")));
        QVERIFY(lines.contains(QStringLiteral("[Import] Создана болванка для libx: Content/Насос.3ds")));
        QVERIFY(!QFileInfo::exists(at("lib3")));   // nothing written beside the archive
        QFile::remove(pending[1].local_path);
    }
};

QTEST_GUILESS_MAIN(TestImportFileTransfer)
#include "test_import_file_transfer.moc"
