/*
 * Saves small libraries over real files and checks what is left on disk after a success, a
 * refusal, an injected failure and a killed process. XML targets go through
 * _atomic_write_library_bytes, archives through a temporary file and _safe_replace_library_file;
 * save_library picks by suffix. A shared probe lets a test look into a save, or break it off, at a
 * chosen WriteStep. Backups go below XDG_DATA_HOME, which is pointed at a folder of the tests' own
 * before the first save. The same program also serves as the child process that is killed while
 * saving.
 */
#include "files/file_errors.h"
#include "files/file_failure_text.h"
#include "files/library_backups.h"
#include "files/replacing_write.h"
#include "library/library_validation.h"
#include "library/safe_replace.h"
#include "support/archive_fixture.h"
#include "support/error_of.h"
#include "support/file_bytes.h"
#include "support/held_open.h"
#include "support/link_fixture.h"
#include "support/ordinary_user.h"
#include "support/stdout_capture.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <optional>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kolmo;
using test::error_of;
using kolmo::test::read_file;
using kolmo::test::write_file;

namespace {

// Both contents have a Body, so both pass validation, and they have the same length, so only a
// comparison of the bytes can tell which one a file holds.
const QByteArray OLD = "<?xml version='1.0' encoding='utf-8'?>\r\n<Stg><Body Caption=\"old\" /></Stg>";
const QByteArray NEW = "<?xml version='1.0' encoding='utf-8'?>\r\n<Stg><Body Caption=\"new\" /></Stg>";

// Hidden entries are included because the temporary files begin with a dot; without that flag a
// leftover would go unnoticed. Links that lead nowhere are not listed, since Qt counts them as
// system entries.
QStringList folder_listing(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// stat follows links, so this is the status of the file at the end. The structure starts zeroed,
// so after a failed call the mode reads as 0 and a mode check fails.
struct stat status_of(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

// A group other than the user's own that the user may give a file, if there is one.
std::optional<gid_t> other_group() {
    // Root may give a file to any group, so a fixed one will do. An ordinary user may only choose
    // a group they belong to, which is why the process's own list is searched below.
    if (::geteuid() == 0)
        return gid_t(65534);
    gid_t groups[256];
    // On failure, or with more groups than fit, the result is -1; the loop then does not run and
    // the caller is told there is no second group.
    const int n = ::getgroups(256, groups);
    for (int i = 0; i < n; ++i)
        if (groups[i] != ::getegid())
            return groups[i];
    return std::nullopt;
}

// The library at target, of the target's kind: a folder library's XML, or an archive holding it.
void write_library(const QString& target, const QByteArray& xml) {
    // The suffix alone decides the kind, as in save_library, so a test can run the same steps for
    // both kinds by changing only the name.
    if (target.endsWith(".libx"))
        test::write_fixture_archive(target, {test::fixture_entry("Lib.xml", xml)}, "c");
    else
        write_file(target, xml);
}

// Saves xml over target the way its kind is saved: bytes through the temporary file, an archive
// as a finished candidate.
void save_library(const QString& target, const QByteArray& xml) {
    if (!target.endsWith(".libx")) {
        _atomic_write_library_bytes(target, xml);
        return;
    }
    // The returned write owns the temporary file and has to live until the replacement is done:
    // destroyed earlier, it would take the finished candidate with it.
    const auto write = _create_library_temp_file(target, ARCHIVE_TEMP_INFIX);
    test::write_fixture_archive(write->temp_path(), {test::fixture_entry("Lib.xml", xml)}, "c");
    _safe_replace_library_file(*write, target);
}

// Makes the folders real, mid/sub and view below dir and lays the links ("link=target", as
// test::lay_links takes them), %1 in either standing for name.
bool lay_links(const QDir& dir, const QString& name, const QStringList& links) {
    // The folders come first because a link can only be created in a folder that exists. The links
    // themselves may be laid before their targets, and some tests never create the target.
    for (const char* folder : {"real", "mid/sub", "view"})
        if (!QDir().mkpath(dir.filePath(folder)))
            return false;
    QStringList named;
    for (const QString& link : links)
        named << QString(link).replace("%1", name);
    return test::lay_links(dir, named);
}

// view/<name> leading to real/<name> through `count` links: view/<name>, then mid/c1, mid/c2, ….
QStringList long_chain(int count) {
    // For a count of 3 the result is view/%1 to mid/c1, mid/c1 to c2, and mid/c2 to real/%1. The
    // links inside mid are relative to mid, so they name only the next link.
    QStringList links{count == 1 ? "view/%1=../real/%1" : "view/%1=../mid/c1"};
    // arg() fills only the number of the link on the left; the %1 in '../real/%1' is added after
    // it and stays for lay_links to replace with the library's name.
    for (int i = 1; i < count; ++i)
        links << QStringLiteral("mid/c%1=").arg(i) + (i + 1 < count ? QStringLiteral("c%1").arg(i + 1) : QStringLiteral("../real/%1"));
    return links;
}

// Child mode: saves two valid contents in turn until it is killed.
int save_loop(const QString& target) {
    // The loop has no end of its own. Even passes write OLD and odd ones NEW, so the file changes
    // with every save and a mix of two versions would be visible.
    for (quint64 i = 0;; ++i)
        _atomic_write_library_bytes(target, (i % 2) ? NEW : OLD);
}

} // namespace

// Lets QTest keep a WriteStep in a data column and fetch it again. The macro has to stand outside
// every namespace and before the first use of the type in a column.
Q_DECLARE_METATYPE(kolmo::WriteStep)

class TestSafeReplace : public QObject {
    Q_OBJECT
    QTemporaryDir data_;

private slots:
    // Runs once before the first test, so no save can put a backup into the user's real data
    // folder. data_ is a member and therefore lives as long as the tests do.
    void initTestCase() { qputenv("XDG_DATA_HOME", data_.path().toUtf8()); }
    // Runs after every test, also one that failed half way. The probes capture local variables by
    // reference, so one left in place would be called with variables that are gone.
    void cleanup() { _set_replacing_write_probe(nullptr); }

    // With no file to back up, the returned path is empty and nothing is printed, and the folder
    // ends up with the library alone.
    void new_target_has_no_backup() {
        QTemporaryDir dir;
        const QString target = dir.filePath("Walls.xml");
        test::StdoutCapture out;
        QCOMPARE(_atomic_write_library_bytes(target, NEW), QString());
        QCOMPARE(out.finish(), QStringList());
        QCOMPARE(read_file(target), NEW);
        QCOMPARE(folder_listing(dir.path()), QStringList{"Walls.xml"});
    }

    void existing_target_is_backed_up_before_the_rename() {
        QTemporaryDir dir;
        const QString target = dir.filePath("Walls.xml");
        write_file(target, OLD);
        test::StdoutCapture out;
        QStringList lines_at_backup;
        QByteArray target_at_backup;
        // The probe runs inside the save. At BackedUp it records what has been printed and what
        // the target holds, which proves the order: the backup exists and is announced while the
        // old content is still in place.
        _set_replacing_write_probe([&](WriteStep s, const ReplacingWrite&) {
            if (s == WriteStep::BackedUp) {
                lines_at_backup = out.lines();
                target_at_backup = read_file(target);
            }
        });
        const QString backup = _atomic_write_library_bytes(target, NEW);
        const QStringList lines = out.finish();
        QVERIFY(!backup.isEmpty());
        QCOMPARE(read_file(backup), OLD);
        QCOMPARE(read_file(target), NEW);
        QCOMPARE(lines_at_backup, QStringList{QString::fromUtf8("[Save safety] Резервная копия: ") + backup});
        QCOMPARE(target_at_backup, OLD);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(folder_listing(dir.path()), QStringList{"Walls.xml"});
    }

    void empty_data_is_refused_before_anything() {
        QTemporaryDir dir;
        // The folder stays empty, so the refusal comes before the temporary file is created and
        // not during validation.
        QCOMPARE(error_of([&] { _atomic_write_library_bytes(dir.filePath("a.xml"), {}); }),
                 QString::fromUtf8("Отказ сохранения: подготовленные данные пусты"));
        QCOMPARE(folder_listing(dir.path()), QStringList());
    }

    void relative_target_resolves_against_current_folder() {
        QTemporaryDir dir;
        const QString before = QDir::currentPath();
        QDir::setCurrent(dir.path());
        _atomic_write_library_bytes("rel.xml", NEW);
        // Set back before the check, because a failing QCOMPARE leaves the test at once and the
        // later tests would run in a folder that has been removed.
        QDir::setCurrent(before);
        QCOMPARE(read_file(dir.filePath("rel.xml")), NEW);
    }

    void temp_file_is_named_beside_the_target() {
        QTemporaryDir dir;
        QStringList during;
        _set_replacing_write_probe([&](WriteStep s, const ReplacingWrite&) {
            // At this step the target does not exist yet, so the listing holds only the temporary
            // file.
            if (s == WriteStep::TempWritten)
                during = folder_listing(dir.path());
        });
        _atomic_write_library_bytes(dir.filePath("My lib.main.xml"), NEW);
        QCOMPARE(during.size(), 1);
        // The whole file name is kept, blanks and inner dots included, behind a leading dot. This
        // form matters beyond looks: the next save recognises leftovers by it.
        QVERIFY2(QRegularExpression("^\\.My lib\\.main\\.xml\\.kolmo_save_[^/]+\\.tmp$").match(during[0]).hasMatch(),
                 qPrintable(during[0]));
    }

    void refused_candidate_leaves_everything_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("no-body") << QByteArray("<Stg><Items/></Stg>") << QString::fromUtf8("В сохраняемом XML не найден узел <Body>");
        // An empty message means that only the presence of an error is checked, since the wording
        // belongs to the XML parser.
        QTest::newRow("not-xml") << QByteArray("<Stg><Body>") << QString();  // the parser's own text
    }
    void refused_candidate_leaves_everything() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString target = dir.filePath("Lib.xml");
        write_file(target, OLD);
        // The backup folder is compared before and after, since a candidate refused by validation
        // must not leave a backup behind. Listing a folder that does not exist simply gives an
        // empty list.
        const QStringList backups_before = folder_listing(_library_backup_directory(target));
        const QString err = error_of([&] { _atomic_write_library_bytes(target, bytes); });
        QVERIFY(!err.isEmpty());
        if (!message.isEmpty())
            QCOMPARE(err, message);
        QCOMPARE(read_file(target), OLD);
        QCOMPARE(folder_listing(dir.path()), QStringList{"Lib.xml"});
        QCOMPARE(folder_listing(_library_backup_directory(target)), backups_before);
    }

    void missing_folder_fails_at_creation() {
        QTemporaryDir dir;
        // The missing folder is not created on the way: the save fails and the parent stays empty.
        const QString err = error_of([&] { _atomic_write_library_bytes(dir.filePath("nope/Lib.xml"), NEW); });
        QVERIFY(!err.isEmpty());
        QCOMPARE(folder_listing(dir.path()), QStringList());
    }

    void refused_candidate_goes_with_its_write() {
        QTemporaryDir dir;
        const QString target = dir.filePath("Lib.xml");
        write_file(target, OLD);
        {
            const auto write = _create_library_temp_file(target, SAVE_TEMP_INFIX);
            // Well-formed XML without a Body, so it is the validation that refuses it.
            write->temp().device().write("<Stg/>");
            QVERIFY(!error_of([&] { _safe_replace_library_file(*write, target); }).isEmpty());
            // A refusal does not delete the candidate by itself. The file is still there while the
            // write lives and goes when the block ends, which the listing below confirms.
            QVERIFY(QFileInfo::exists(write->temp_path()));
        }
        QCOMPARE(read_file(target), OLD);
        QCOMPARE(folder_listing(dir.path()), QStringList{"Lib.xml"});
    }

    void folder_at_the_name_is_refused_before_anything() {
        QTemporaryDir dir;
        const QString target = dir.filePath("Lib.xml");
        QVERIFY(QDir().mkpath(target + "/inside"));
        // The message joins the general text, the path in native form and the system's reason. The
        // listing that follows shows that no temporary file was made beside the folder.
        QCOMPARE(error_of([&] { _atomic_write_library_bytes(target, NEW); }),
                 QString::fromUtf8("Не удалось сохранить библиотеку ") + QDir::toNativeSeparators(target) +
                     QString::fromUtf8(": под этим именем — папка, а не файл (Это папка)"));
        QVERIFY(QFileInfo(target).isDir());
        QCOMPARE(folder_listing(dir.path()), QStringList{"Lib.xml"});
    }

    void failed_backup_stops_the_replacement() {
        QTemporaryDir dir, blocked;
        // A plain file takes the name of the service folder, so the folder for backups cannot be
        // created and the backup step fails.
        write_file(blocked.filePath("libxEditorKolmo"), "a file where the service folder should be");
        const QByteArray saved = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", blocked.path().toUtf8());
        const QString target = dir.filePath("Lib.xml");
        write_file(target, OLD);
        const QString err = error_of([&] { _atomic_write_library_bytes(target, NEW); });
        // Restored before any check, because a failing check returns from the test and the tests
        // after it would go on using the blocked folder.
        qputenv("XDG_DATA_HOME", saved);
        QVERIFY(!err.isEmpty());
        QCOMPARE(read_file(target), OLD);
        QCOMPARE(folder_listing(dir.path()), QStringList{"Lib.xml"});
    }

    // A save keeps who may read and write the library: its permission bits and its group.
    void mode_and_group_are_kept_data() {
        // The rows differ in the group and other bits, for both kinds of library. 0604 gives
        // others more than the group, so exchanging the two or copying only the owner's bits would
        // be noticed.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("mode");
        QTest::newRow("xml 0644") << "Lib.xml" << 0644;
        QTest::newRow("xml 0660") << "Lib.xml" << 0660;
        QTest::newRow("xml 0600") << "Lib.xml" << 0600;
        QTest::newRow("libx 0664") << "Lib.libx" << 0664;
        QTest::newRow("libx 0604") << "Lib.libx" << 0604;
    }
    void mode_and_group_are_kept() {
        QFETCH(QString, name);
        QFETCH(int, mode);
        QTemporaryDir dir;
        const QString target = dir.filePath(name);
        write_library(target, OLD);
        // Set explicitly, because the mode the file was created with depends on the umask of
        // whoever runs the tests.
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), mode_t(mode)), 0);
        const std::optional<gid_t> group = other_group();
        if (group)
            QCOMPARE(::chown(QFile::encodeName(target).constData(), uid_t(-1), *group), 0);
        else
            qInfo("No second group to give the library; only its mode is checked");
        save_library(target, NEW);
        const struct stat st = status_of(target);
        // The mask drops the file type and keeps the special bits along with the permissions, so
        // an added setuid or sticky bit would fail the comparison as well.
        QCOMPARE(int(st.st_mode & 07777), mode);
        if (group)
            QCOMPARE(st.st_gid, *group);
    }

    void new_library_gets_the_usual_mode() {
        QTemporaryDir dir;
        const QString target = dir.filePath("New.xml");
        // With this umask a new file should get 0666 less 027, which is 0640. The umask belongs to
        // the whole process, so it is put back right after the save and before the check.
        const mode_t before = ::umask(027);
        _atomic_write_library_bytes(target, NEW);
        ::umask(before);
        QCOMPARE(int(status_of(target).st_mode & 07777), 0640);
    }

    // No owner write bit: the save is refused before anything is written, even for root, who
    // could rename over the file regardless.
    void write_protected_library_is_refused_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("xml") << "Lib.xml";
        QTest::newRow("libx") << "Lib.libx";
    }
    void write_protected_library_is_refused() {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString target = dir.filePath(name);
        write_library(target, OLD);
        // For an archive the bytes on disk are not OLD itself, so the file is read back to have
        // something to compare with.
        const QByteArray before = read_file(target);
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0444), 0);
        test::StdoutCapture out;
        QCOMPARE(error_of([&] { save_library(target, NEW); }),
                 QString::fromUtf8("Файл библиотеки защищён от записи: ") + QDir::toNativeSeparators(target));
        QCOMPARE(out.finish(), QStringList());
        QCOMPARE(read_file(target), before);
        QCOMPARE(int(status_of(target).st_mode & 07777), 0444);
        QCOMPARE(folder_listing(dir.path()), QStringList{name});
        // Each test has a fresh folder and so a backup folder of its own; that it does not exist
        // shows the refusal came before the backup step.
        QVERIFY(!QFileInfo::exists(_library_backup_directory(target)));
    }

    // A library opened through a link (or a chain of them) is saved into the file the links lead to:
    // that file is backed up and replaced from a temporary file in its own folder, and every link stays
    // as it was. Each relative target counts from the folder of its link as the system finds it, so a
    // ".." after a linked folder goes up from where that folder really is.
    void saving_through_a_link_writes_its_target_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("links");
        // In the alias row, view/%1 goes to alias/%1, and alias is really mid/sub. The next
        // target, ../../real/%1, leads to real only when counted from mid/sub; counted from alias
        // it would leave the test's folder. The last row uses exactly the number of links the
        // system still follows.
        const QList<std::pair<const char*, QStringList>> chains = {
            {"one link", {"view/%1=../real/%1"}},
            {"two links", {"view/%1=../mid/%1", "mid/%1=../real/%1"}},
            {"absolute and relative steps", {"view/%1=@/mid/%1", "mid/%1=sub/%1", "mid/sub/%1=../../real/%1"}},
            {"a relative step after a linked folder", {"alias=mid/sub", "view/%1=../alias/%1", "mid/sub/%1=../../real/%1"}},
            {"as many links as the system follows", long_chain(40)},
        };
        for (const char* name : {"Lib.libx", "Lib.xml"})
            for (const auto& [shape, links] : chains)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(name), QLatin1String(shape))))
                    << QString::fromLatin1(name) << links;
    }
    void saving_through_a_link_writes_its_target() {
        QFETCH(QString, name);
        QFETCH(QStringList, links);
        QTemporaryDir temp;
        const QDir dir(QFileInfo(temp.path()).canonicalFilePath());   // as a link's target is told
        const QString real = dir.filePath("real/" + name);
        const QString view = dir.filePath("view/" + name);
        // The links are laid first, which also creates the folder real; for a moment they lead
        // nowhere, until the library is written there.
        QVERIFY(lay_links(dir, name, links));
        write_library(real, OLD);
        const QByteArray old_bytes = read_file(real);
        const auto links_before = test::link_targets(dir);
        write_library(dir.filePath(name), NEW);   // what the saved file must hold
        // The saved file is compared byte for byte with a library built by the same helper, so the
        // comparison relies on the helper giving equal bytes for equal content.
        const QByteArray new_bytes = read_file(dir.filePath(name));

        QStringList real_at_backup;
        QStringList view_at_backup;
        _set_replacing_write_probe([&](WriteStep s, const ReplacingWrite&) {
            if (s == WriteStep::BackedUp) {
                real_at_backup = folder_listing(dir.filePath("real"));
                view_at_backup = folder_listing(dir.filePath("view"));
            }
        });
        test::StdoutCapture out;
        save_library(view, NEW);
        out.finish();
        QCOMPARE(read_file(real), new_bytes);
        QCOMPARE(test::link_targets(dir), links_before);
        QCOMPARE(real_at_backup.size(), 2);   // the library and the temporary file beside it
        // At the same moment the link's folder holds only the link, so the temporary file is made
        // where the rename takes place and not beside the link.
        QCOMPARE(view_at_backup, QStringList{name});
        QCOMPARE(folder_listing(dir.filePath("real")), QStringList{name});
        QCOMPARE(folder_listing(dir.filePath("view")), QStringList{name});
        const QStringList backups = folder_listing(_library_backup_directory(real));
        // There is exactly one backup and it is filed under the real path. None may exist under
        // the link's path, or one library would have two separate histories.
        QCOMPARE(backups.size(), 1);
        QCOMPARE(read_file(QDir(_library_backup_directory(real)).filePath(backups.first())), old_bytes);
        QVERIFY(!QFileInfo::exists(_library_backup_directory(view)));
    }

    // A chain that does not end at a file is refused by the save itself, whatever let it be opened:
    // nothing is written, neither the link nor any file changes, and the message names the step
    // where the chain stopped with the system's reason. The link is never replaced by a file.
    void saving_through_a_link_that_leads_nowhere_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<QStringList>("stopped_at");   // any of these, below the test's folder
        QTest::addColumn<int>("code");
        // The pattern keeps its %1 until the test fills in the library's name, like the links
        // themselves.
        const QString view = "view/%1";
        struct Row {
            const char* shape;
            QStringList links;
            QStringList stopped_at;
            int code;
        };
        // In the loops the step named depends on where following stops, so any link of the loop is
        // accepted. long_chain(41) has view/%1 and c1 to c40; after 40 links the walk stands at
        // mid/c40, still a link, and that is the step reported.
        const QList<Row> rows = {
            {"dangling link", {"view/%1=../real/missing-%1"}, {"real/missing-%1"}, ENOENT},
            {"link into a missing folder", {"view/%1=../nowhere/%1"}, {"nowhere/%1"}, ENOENT},
            {"chain ending in a dangling link", {"view/%1=@/mid/%1", "mid/%1=sub/%1", "mid/sub/%1=../../real/missing-%1"},
             {"real/missing-%1"}, ENOENT},
            {"link to itself", {"view/%1=%1"}, {view}, ELOOP},
            {"loop of two links", {"view/%1=../mid/%1", "mid/%1=../view/%1"}, {view, "mid/%1"}, ELOOP},
            {"one link more than the system follows", long_chain(41), {"mid/c40"}, ELOOP},
            {"a file on the way taken for a folder", {"view/%1=../real/%1/%1"}, {"real/%1/%1"}, ENOTDIR},
            {"target behind a folder that may not be searched", {"view/%1=../locked/%1"}, {"locked/%1"}, EACCES},
        };
        for (const char* name : {"Lib.libx", "Lib.xml"})
            for (const Row& row : rows)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(name), QLatin1String(row.shape))))
                    << QString::fromLatin1(name) << row.links << row.stopped_at << row.code;
    }
    void saving_through_a_link_that_leads_nowhere() {
        QFETCH(QString, name);
        QFETCH(QStringList, links);
        QFETCH(QStringList, stopped_at);
        QFETCH(int, code);
        QTemporaryDir temp;
        const QDir dir(QFileInfo(temp.path()).canonicalFilePath());
        // Root searches any folder: a closed one is tried as an ordinary user, who must reach the links.
        QVERIFY(QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFileDevice::ExeOther | QFileDevice::ReadOther));
        const QString real = dir.filePath("real/" + name);
        const QString locked = dir.filePath("locked");
        const QString view = dir.filePath("view/" + name);
        QVERIFY(lay_links(dir, name, links));
        // The real library exists in every row. The ENOTDIR row needs it, because there the path
        // goes on below a file, and the other rows use it to show that nothing was written.
        write_library(real, OLD);
        QVERIFY(QDir().mkpath(locked));
        write_library(locked + "/" + name, OLD);
        // Without the execute bit a folder cannot be searched, so looking up a name inside it
        // fails with EACCES although the owner may still read and write the folder.
        QCOMPARE(::chmod(QFile::encodeName(locked).constData(), 0600), 0);
        const QByteArray before = read_file(real);
        const auto links_before = test::link_targets(dir);
        const QStringList real_before = folder_listing(dir.filePath("real"));
        const QStringList mid_before = folder_listing(dir.filePath("mid"));

        // The error and everything printed are joined into one string. Since the expected text is
        // the message alone, an announced backup or any other line would fail the comparison too.
        const auto save = [&] {
            test::StdoutCapture out;
            const QString error = error_of([&] { save_library(view, NEW); });
            return QStringList(QStringList{error} + out.finish()).join('\n');
        };
        // Only the EACCES row needs the change of user. If the save could not be run that way, the
        // result is empty and the test fails at the QVERIFY below instead of passing unchecked.
        const std::optional<QString> told = code == EACCES ? test::as_ordinary_user(save) : save();
        // Opened again before the first check, so that the files inside can be read and the
        // temporary folder can be removed even when a check fails.
        QCOMPARE(::chmod(QFile::encodeName(locked).constData(), 0755), 0);
        QVERIFY(told);
        QStringList expected;
        // Every possible stopping step gives one full message, and the one received must be among
        // them. Each names the path the user opened first and then the step where the chain broke.
        for (const QString& at : stopped_at)
            expected << "Не удалось сохранить библиотеку " + view + ": " +
                            (code == EACCES ? "нет доступа: " : "файл, на который указывает ссылка, не найден: ") +
                            dir.filePath(QString(at).replace("%1", name)) + " (" + system_error_text(code) + ")";
        QVERIFY2(expected.contains(*told), qPrintable(*told));
        QCOMPARE(read_file(real), before);
        QCOMPARE(read_file(locked + "/" + name), before);
        QCOMPARE(folder_listing(locked), QStringList{name});
        QCOMPARE(folder_listing(dir.filePath("real")), real_before);
        QCOMPARE(folder_listing(dir.filePath("mid")), mid_before);
        QCOMPARE(QDir(dir.filePath("view")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{name});   // a link that leads nowhere counts as a system entry
        QCOMPARE(test::link_targets(dir), links_before);
        QVERIFY(!QFileInfo::exists(_library_backup_directory(real)));
        QVERIFY(!QFileInfo::exists(_library_backup_directory(view)));
    }

    // A link to a file the save may not replace is told with the usual texts and nothing is written.
    void saving_through_a_link_that_cannot_be_saved_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("target");   // "protected" or "closed folder"
        QTest::newRow("archive, write-protected target") << "Lib.libx" << "protected";
        QTest::newRow("folder library, target in a read-only folder") << "Lib.xml" << "closed folder";
    }
    void saving_through_a_link_that_cannot_be_saved() {
        QFETCH(QString, name);
        QFETCH(QString, target);
        // For root the mode of the folder would not stop the save, so there would be no refusal to
        // check.
        if (target == u"closed folder" && ::geteuid() == 0)
            QSKIP("root writes into a read-only folder regardless of its mode");
        QTemporaryDir temp;
        const QDir dir(QFileInfo(temp.path()).canonicalFilePath());   // as a link's target is told
        const QString real = dir.filePath("real/" + name);
        const QString view = dir.filePath("view/" + name);
        QVERIFY(lay_links(dir, name, {"view/%1=../real/%1"}));
        write_library(real, OLD);
        // The two cases block different steps: a file without write permission is refused for its
        // own mode, while a folder with 0555 lets the file be read but does not let a temporary
        // file be created beside it.
        if (target == u"protected")
            QCOMPARE(::chmod(QFile::encodeName(real).constData(), 0444), 0);
        if (target == u"closed folder")
            QCOMPARE(::chmod(QFile::encodeName(dir.filePath("real")).constData(), 0555), 0);
        const QByteArray before = read_file(real);
        const QStringList real_before = folder_listing(dir.filePath("real"));

        // Both messages name the real file and not the link, because that is the file whose
        // permissions have to be changed.
        const QString expected = target == u"protected"
                                     ? "Файл библиотеки защищён от записи: " + real
                                     : "Не удалось сохранить библиотеку " + real + ": нет прав на запись в папку " +
                                           dir.filePath("real") + " (" + system_error_text(EACCES) + ")";
        test::StdoutCapture out;
        // The checks wait until the folder's mode is set back on the next line; a failing check
        // would otherwise leave a folder whose contents cannot be deleted.
        const QString error = error_of([&] { save_library(view, NEW); });
        ::chmod(QFile::encodeName(dir.filePath("real")).constData(), 0755);
        QCOMPARE(error, expected);
        QCOMPARE(out.finish(), QStringList());
        QCOMPARE(read_file(real), before);
        QCOMPARE(folder_listing(dir.filePath("real")), real_before);
        QCOMPARE(folder_listing(dir.filePath("view")), QStringList{name});
        QVERIFY(QFileInfo(view).isSymLink());
        QVERIFY(!QFileInfo::exists(_library_backup_directory(real)));
        QVERIFY(!QFileInfo::exists(_library_backup_directory(view)));
    }

    // An interrupted save's temporary files go at the library's next save; nothing else does.
    void stale_temp_files_go_at_the_next_save_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("xml") << "Lib.xml";
        QTest::newRow("libx") << "Lib.libx";
    }
    void stale_temp_files_go_at_the_next_save() {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString target = dir.filePath(name);
        write_library(target, OLD);
        // One name for each way of saving. Both must go whichever kind is saved next, so an XML
        // library's save also clears a leftover with the archive infix.
        const QStringList stale{"." + name + ".kolmo_save_AbC123.tmp", "." + name + ".kolmo_archive_xYz789.tmp"};
        const QStringList kept{"." + name + ".kolmo_save_AbC123.tmp.keep",   // not our name
                               "." + name + ".kolmo_save_AbC12.tmp",         // not our random part
                               "." + name + "x.kolmo_save_AbC123.tmp",       // another library's
                               ".Other.xml.kolmo_archive_AbC123.tmp",
                               name + ".kolmo_save_AbC123.tmp",
                               "." + name + ".bak"};
        for (const QString& f : stale + kept)
            write_file(dir.filePath(f), QByteArray(1000, 't'));
        // 'Folder' and 'Linked' are six characters, as long as the random part of a real leftover,
        // so the name matches and only the entry's kind can spare it.
        const QString folder_like = "." + name + ".kolmo_save_Folder.tmp";
        QVERIFY(QDir(dir.path()).mkdir(folder_like));
        const QString linked = "." + name + ".kolmo_save_Linked.tmp";
        // The link leads to one of the files that must stay, so both the link and the file behind
        // it are checked.
        QVERIFY(QFile::link(dir.filePath(kept.last()), dir.filePath(linked)));
        save_library(target, NEW);
        // Sorted to match the order that folder_listing returns; the names were collected in
        // groups.
        QStringList expected = kept + QStringList{name, folder_like, linked};
        expected.sort();
        QCOMPARE(folder_listing(dir.path()), expected);
    }

    void archive_temp_file_is_created_exclusively() {
        QTemporaryDir dir;
        const QString target = dir.filePath("Lib.libx");
        // Two writes for the same target at once must not share a file, so each gets a name of its
        // own and an open device.
        auto a = _create_library_temp_file(target, ARCHIVE_TEMP_INFIX);
        auto b = _create_library_temp_file(target, ARCHIVE_TEMP_INFIX);
        QVERIFY(a->temp().device().isOpen() && b->temp().device().isOpen());
        QVERIFY(a->temp_path() != b->temp_path());
        QCOMPARE(QFileInfo(a->temp_path()).absolutePath(), QFileInfo(target).absolutePath());
        QVERIFY(QFileInfo(a->temp_path()).fileName().startsWith(".Lib.libx.kolmo_archive_"));
        QVERIFY(a->temp_path().endsWith(".tmp"));
        // The name is taken before reset(), since a is null afterwards and could no longer be
        // asked for it.
        const QString name = a->temp_path();
        a.reset();
        QVERIFY(!QFileInfo::exists(name));  // a write never committed takes its file with it
        QVERIFY(QFileInfo::exists(b->temp_path()));
    }

    // A failure right after any step leaves the old file or the new one, whole and valid.
    void failure_after_each_step_data() {
        QTest::addColumn<WriteStep>("step");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("written") << WriteStep::TempWritten << OLD;
        QTest::newRow("validated") << WriteStep::Validated << OLD;
        QTest::newRow("backed-up") << WriteStep::BackedUp << OLD;
        QTest::newRow("flushed") << WriteStep::TempFlushed << OLD;
        QTest::newRow("mode taken") << WriteStep::ModeTaken << OLD;
        // Once the rename is done the new content is in place, so a failure after it is still
        // reported as an error but the old file does not come back.
        QTest::newRow("renamed") << WriteStep::Renamed << NEW;
    }
    void failure_after_each_step() {
        QFETCH(WriteStep, step);
        QFETCH(QByteArray, expected);
        QTemporaryDir dir;
        const QString target = dir.filePath("Lib.xml");
        write_file(target, OLD);
        // The exception is thrown from inside the save right after the chosen step, so it takes
        // the same way out as a real system error and the cleanup is tested along with it.
        _set_replacing_write_probe([&](WriteStep s, const ReplacingWrite&) {
            if (s == step)
                throw OsError(QStringLiteral("injected"));
        });
        // A system failure of unknown kind still names the library, with the system's text after it.
        QCOMPARE(error_of([&] { _atomic_write_library_bytes(target, NEW); }),
                 QString::fromUtf8("Не удалось сохранить библиотеку ") + QDir::toNativeSeparators(target) +
                     QString::fromUtf8(": ошибка файловой системы (injected)"));
        _set_replacing_write_probe(nullptr);
        QCOMPARE(read_file(target), expected);
        // Throws when the file is not a valid library, which makes the test fail. The listing
        // after it shows that no step leaves a temporary file behind.
        _validate_library_candidate(test::held_open(target), target);
        QCOMPARE(folder_listing(dir.path()), QStringList{"Lib.xml"});
    }

    // The saving process killed at random moments: the library is always one whole version.
    void killed_saver_leaves_a_whole_library() {
        QTemporaryDir dir;
        const QString target = dir.filePath("Lib.xml");
        write_file(target, OLD);
        // The kill moments from a fixed seed, so every run tries the same spread.
        QRandomGenerator moments(15);
        for (int round = 0; round < 15; ++round) {
            QProcess child;
            // The child is this same program; main sees the argument and goes into save_loop
            // instead of running the tests.
            child.start(QCoreApplication::applicationFilePath(), {"--save-loop", target});
            QVERIFY(child.waitForStarted());
            // The wait is between 20 and 99 milliseconds, enough for the child to start and be
            // somewhere in its series of saves.
            QThread::msleep(20 + moments.bounded(80));
            // The process gets no chance to clean up: no destructor runs, so the temporary file of
            // the current save can stay in the folder.
            child.kill();
            // The file is read only after the child has ended; otherwise it could be replaced
            // between the comparison and the validation.
            child.waitForFinished();
            const QByteArray now = read_file(target);
            QVERIFY2(now == OLD || now == NEW, now.constData());
            _validate_library_candidate(test::held_open(target), target);
        }
        // What the killed saves left behind goes with the next one.
        _atomic_write_library_bytes(target, NEW);
        QCOMPARE(folder_listing(dir.path()), QStringList{"Lib.xml"});
    }
};

// A main of its own is needed because the child mode has to be recognised before QTest reads the
// arguments, which it would reject as unknown.
int main(int argc, char** argv) {
    if (argc == 3 && qstrcmp(argv[1], "--save-loop") == 0)
        return save_loop(QString::fromLocal8Bit(argv[2]));
    // Has to exist before the tests run, since the kill test asks it for the path of the program
    // to start.
    QCoreApplication app(argc, argv);
    TestSafeReplace t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_safe_replace.moc"
