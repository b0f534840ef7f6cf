// The import table (CSV and XLSX) and the copy's model files are read only through what the walk to
// them opened: where the walk stops, for whatever reason, its reason is the answer and the name is
// never opened again, since by then it may lead to another of the user's files. The failures name
// the file and why; a paste names the files its copy found but did not read. Another user's links
// are laid, and their folder swapped, by a child process that runs as that user.
#include "app/error.h"
#include "files/file_failure_text.h"
#include "library/clipboard_entry.h"
#include "library/copy_buffer.h"
#include "support/error_of.h"
#include "support/file_bytes.h"
#include "support/ordinary_user.h"
#include "support/race_rounds.h"
#include "support/scripted_paste_ui.h"
#include "support/workbook_writers.h"
#include "support/workspace_access.h"
#include "support/workspace_fixture.h"
#include "tables/import_csv.h"
#include "tables/xlsx_reader.h"
#include "workspace/element_paste.h"
#include "workspace/library_workspace.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kolmo;
using namespace kolmo::test;

namespace {

const QString SECRET = QStringLiteral("секрет пользователя");
const QString THEIRS = QStringLiteral("их строка");

bool set_mode(const QString& path, int mode) { return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0; }

QByteArray library_xml(const QString& model, const QString& guid = QStringLiteral("m")) {
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Stg><Body Caption=\"Lib\"><Items aType=\"0\">"
                          "<Item Guid=\"%2\" Caption=\"M\" Content=\"%1\"/></Items></Body></Stg>")
        .arg(model, guid)
        .toUtf8();
}

QString second_row(const tables::SheetTexts& rows) {
    return rows.size() > 1 && rows.row_size(1) > 0 ? rows.cell(1, 0).toString() : QString();
}

// What a table reader gives for path: "rows:<the cell below the first>", or the failure's text.
QString read_with(const QString& reader, const QString& path) {
    try {
        if (reader == u"csv")
            return QStringLiteral("rows:") + second_row(tables::read_import_csv(path));
        if (reader == u"xlsx")
            return QStringLiteral("rows:") + second_row(tables::read_xlsx_active_sheet_texts(path));
    } catch (const Error& e) {
        return e.message();
    }
    return QStringLiteral("no reader ") + reader;
}

// The copy of the library's one element: its model's bytes, "missing", or why it was not read.
QString copy_model(LibraryWorkspace& ws) {
    ClipboardEntryBuilder builder(ws.sources(), ws._xml_parent_by_id(), ws.pending_libx_files());
    const std::optional<ClipboardEntry> entry = builder._copy_single_item(ws.guid_to_element().value("m"), "item");
    if (!entry)
        return QStringLiteral("no entry");
    if (!entry->content_files.isEmpty())
        return QStringLiteral("model:") + QString::fromUtf8(entry->content_files.first().second);
    if (!entry->unread_content_files.isEmpty())
        return entry->unread_content_files.first().first + QStringLiteral(": ") + entry->unread_content_files.first().second;
    return QStringLiteral("missing");
}

// The file a reader of the kind reads, holding text.
bool write_source(const QString& reader, const QString& path, const QString& text) {
    if (reader == u"csv")
        return write_file(path, (QStringLiteral("Наименование;Модель\n") + text + QStringLiteral(";m.3ds\n")).toUtf8());
    if (reader == u"xlsx") {
        QDir().mkpath(QFileInfo(path).absolutePath());
        write_with(QStringLiteral("sheet"), path, text);
        return QFileInfo(path).isFile();
    }
    return write_file(path, text.toUtf8());
}

QString source_name(const QString& reader) {
    return reader == u"copy" ? QStringLiteral("Content/m.3ds") : QStringLiteral("t.") + reader;
}

void add_reader_rows() {
    QTest::addColumn<QString>("reader");
    QTest::newRow("CSV table") << "csv";
    QTest::newRow("XLSX table") << "xlsx";
    QTest::newRow("copy of a model") << "copy";
}

} // namespace

class TestReadsAfterAFailedWalk : public QObject {
    Q_OBJECT

private slots:
    // A name the walk cannot follow to a file while the system can: the user's own link to the
    // descriptor of a file removed since it was opened (/proc/self/fd/N leads to "<path> (deleted)").
    // A read by name would give the removed file's bytes. A table's reader tells where the walk
    // stopped; the copy takes the model for one without a file.
    void a_walk_that_stops_is_not_followed_by_a_read_by_name_data() { add_reader_rows(); }
    void a_walk_that_stops_is_not_followed_by_a_read_by_name() {
        QFETCH(QString, reader);
        if (!QFileInfo(QStringLiteral("/proc/self/fd")).isDir())
            QSKIP("the system shows no descriptors as links");
        QTemporaryDir temp;
        const QString root = QFileInfo(temp.path()).canonicalFilePath();
        const QString removed = root + "/removed." + reader;
        QVERIFY(write_source(reader, removed, SECRET));
        const int fd = ::open(QFile::encodeName(removed).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        const auto close_fd = qScopeGuard([fd] { ::close(fd); });
        const QByteArray bytes = read_file(removed);
        QVERIFY(QFile::remove(removed));
        const QString library = root + "/lib";
        const QString name = library + "/" + source_name(reader);
        QVERIFY(QDir().mkpath(QFileInfo(name).absolutePath()));
        QVERIFY(QFile::link(QStringLiteral("/proc/self/fd/%1").arg(fd), name));
        QCOMPARE(read_file(name), bytes);   // the name itself still reads

        const QString stopped = QStringLiteral("файл, на который указывает ссылка, не найден: %1 (deleted) (%2)")
                                    .arg(removed, system_error_text(ENOENT));
        if (reader == u"copy") {
            QVERIFY(write_file(library + "/lib.xml", library_xml("m.3ds")));
            LibraryWorkspace ws;
            QVERIFY(load_library_file(ws, library + "/lib.xml"));
            QCOMPARE(copy_model(ws), QStringLiteral("missing"));
        } else {
            QCOMPARE(read_with(reader, name), stopped);
        }
    }

    // A shared project folder, where another user makes its folder p come and go: their own
    // folder, nothing, a link of theirs to one of the user's private folders, nothing again. The
    // user reads the table (or copies the element of the library opened from p) again and again
    // meanwhile: each read gives their file or fails, never the user's private file.
    void a_folder_that_comes_and_goes_as_a_link_never_reads_the_users_files_data() { add_reader_rows(); }
    void a_folder_that_comes_and_goes_as_a_link_never_reads_the_users_files() {
        QFETCH(QString, reader);
        if (!runs_as_root())
            QSKIP("another user's folder is swapped by a child that becomes that user, which only root can");
        QTemporaryDir temp;
        const QString root = QFileInfo(temp.path()).canonicalFilePath();
        const QString shared = root + "/shared", own = root + "/own", p = shared + "/p", aside = shared + "/q";
        QVERIFY(set_mode(root, 0755) && QDir().mkdir(shared) && set_mode(shared, 01777));
        QVERIFY(write_source(reader, own + "/" + source_name(reader), SECRET) && write_file(own + "/lib.xml", library_xml("m.3ds")));
        QVERIFY(set_mode(own, 0700));
        QVERIFY(write_source(reader, p + "/" + source_name(reader), THEIRS) && write_file(p + "/lib.xml", library_xml("m.3ds")));
        QVERIFY(give_to_ordinary_user(p));
        LibraryWorkspace ws;
        if (reader == u"copy")
            QVERIFY(load_library_file(ws, p + "/lib.xml"));

        // The child only makes system calls: the names are encoded before the fork.
        const QByteArray at = QFile::encodeName(p), away = QFile::encodeName(aside), to = QFile::encodeName(own);
        const pid_t swapper = ::fork();
        if (swapper == 0) {
            ::alarm(60);
            if (::setgroups(0, nullptr) != 0 || ::setgid(ORDINARY_USER) != 0 || ::setuid(ORDINARY_USER) != 0)
                ::_exit(1);
            for (;;) {
                ::rename(at.constData(), away.constData());
                ::symlink(to.constData(), at.constData());
                ::unlink(at.constData());
                ::rename(away.constData(), at.constData());
            }
        }
        QVERIFY(swapper > 0);
        const auto stop = qScopeGuard([swapper] {
            ::kill(swapper, SIGKILL);
            ::waitpid(swapper, nullptr, 0);
        });
        const QString theirs = reader == u"copy" ? "model:" + THEIRS : "rows:" + THEIRS;
        const int rounds = race_rounds(300, 100);
        int secret = 0;
        QString other;   // a read that gave neither their file nor a failure
        for (int i = 0; i < rounds; ++i) {
            const QString got = reader == u"copy" ? copy_model(ws) : read_with(reader, p + "/" + source_name(reader));
            if (got.contains(SECRET))
                ++secret;
            else if (got != theirs && (got.startsWith(u"rows:") || got.startsWith(u"model:") || got.startsWith(u"no ")))
                other = got;
        }
        QCOMPARE(secret, 0);
        QCOMPARE(other, QString());
    }

    // Why a read or a write stopped, named where it stopped and with the system's own words: after
    // the user's link a folder that may not be entered is no missing file.
    void failures_are_told_with_their_cause_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("told");   // %1: the test's folder
        const QString missing = QStringLiteral("файл не найден: %1/none.csv (") + system_error_text(ENOENT) + ")";
        const QString closed = QStringLiteral("нет доступа: %1/closed/t.csv (") + system_error_text(EACCES) + ")";
        QTest::newRow("a table that is not there") << "missing" << missing;
        QTest::newRow("a folder chosen as the table") << "folder" << QStringLiteral("это не файл: %1/folder.csv");
        QTest::newRow("a table behind the user's link in a folder that may not be entered") << "closed" << closed;
        QTest::newRow("a workbook written there")
            << "closed workbook"
            << QStringLiteral("Не удалось создать книгу XLSX «%1/view/r.xlsx»: нет доступа: %1/closed/r.xlsx (") +
                   system_error_text(EACCES) + ")";
        QTest::newRow("a table behind another user's link")
            << "foreign" << QStringLiteral("%1/shared/d — ссылка другого пользователя (nobody)");
    }
    void failures_are_told_with_their_cause() {
        QFETCH(QString, what);
        QFETCH(QString, told);
        QTemporaryDir temp;
        const QString root = QFileInfo(temp.path()).canonicalFilePath();
        QVERIFY(set_mode(root, 0755) && QDir().mkdir(root + "/folder.csv"));
        QVERIFY(write_source("csv", root + "/closed/t.csv", THEIRS) && set_mode(root + "/closed", 0));
        const auto reopen = qScopeGuard([&] { set_mode(root + "/closed", 0700); });
        QVERIFY(QDir().mkdir(root + "/view") && QFile::link(root + "/closed", root + "/view/d"));
        std::optional<QString> got;
        if (what == u"missing" || what == u"folder") {
            got = read_with("csv", root + (what == u"missing" ? "/none.csv" : "/folder.csv"));
        } else if (what == u"closed") {
            got = as_ordinary_user([&] { return read_with("csv", root + "/view/d/t.csv"); });
        } else if (what == u"closed workbook") {
            QVERIFY(QFile::link(root + "/closed/r.xlsx", root + "/view/r.xlsx"));
            got = as_ordinary_user([&] { return error_of([&] { write_with("sheet", root + "/view/r.xlsx", THEIRS); }); });
        } else {
            if (!runs_as_root())
                QSKIP("another user's links are laid by a child that becomes that user, which only root can");
            QVERIFY(QDir().mkdir(root + "/shared") && set_mode(root + "/shared", 01777));
            QVERIFY(as_ordinary_user([&] { return QFile::link(root + "/view", root + "/shared/d") ? "" : "not laid"; }) ==
                    std::optional<QString>(QString()));
            got = read_with("xlsx", root + "/shared/d/r.xlsx");
        }
        QVERIFY(got);
        QCOMPARE(*got, told.arg(root));
    }

    // A copy from a library whose model another user replaced by a link to a private library's model:
    // the model is not read, and the paste names it with the link and its owner, as a save does,
    // instead of counting it among the references without a file.
    void a_paste_names_the_model_its_copy_did_not_read() {
        if (!runs_as_root())
            QSKIP("another user's links are laid by a child that becomes that user, which only root can");
        QTemporaryDir temp;
        const QString root = QFileInfo(temp.path()).canonicalFilePath();
        QVERIFY(set_mode(root, 0755));
        QVERIFY(write_source("copy", root + "/private/m.3ds", SECRET) && set_mode(root + "/private", 0700));
        QVERIFY(write_file(root + "/src/lib.xml", library_xml("m.3ds")) && QDir().mkpath(root + "/src/Content"));
        QVERIFY(give_to_ordinary_user(root + "/src/Content"));
        const QString link = root + "/src/Content/m.3ds";
        QVERIFY(as_ordinary_user([&] { return QFile::link(root + "/private/m.3ds", link) ? "" : "not laid"; }) ==
                std::optional<QString>(QString()));
        QVERIFY(write_file(root + "/tgt/tgt.xml", library_xml("other.3ds", "t")));
        LibraryWorkspace ws;
        const SourceMetaPtr source = LibraryWorkspace::read_library(root + "/src/lib.xml").meta;
        const SourceMetaPtr target = LibraryWorkspace::read_library(root + "/tgt/tgt.xml").meta;
        ws.replace_libraries({{source, target}, true, {}}, QStringLiteral("Загружена другая библиотека"));
        ClipboardEntryBuilder builder(ws.sources(), ws._xml_parent_by_id(), ws.pending_libx_files());
        CopyBufferMerge merge;
        for (const xml::ElementPtr& item : source->body->iter(u"Item"))
            merge.add(*builder._copy_single_item(item, "item"));
        const CopyBuffer buffer = merge.take();
        QVERIFY(buffer.all_content_files.isEmpty());

        ScriptedUi ui;
        ui.guid_answer = true;
        QCOMPARE(_paste_into(ws, buffer, target->body, ui.ui(ws)).end, PasteEnd::Done);
        QCOMPARE(ui.boxes().filter("info:").value(0),
                 "info:Готово|Вставлено: M\nНе скопированы файлы: 1\n• m.3ds: " + link +
                     " — ссылка другого пользователя (nobody)");
        QVERIFY(!QFileInfo::exists(root + "/tgt/Content/m.3ds"));
    }
};

QTEST_GUILESS_MAIN(TestReadsAfterAFailedWalk)
#include "test_reads_after_a_failed_walk.moc"
