// Saves that the file system refuses: a full disk, a file-size limit, a folder without write
// rights. Each says in Russian which library (or backup folder) and why, keeps the system's text as
// detail, and leaves the library and its folder as they were.
#include "app/error.h"
#include "files/file_failure_text.h"
#include "files/library_backups.h"
#include "library/library_archive_rewrite.h"
#include "library/safe_replace.h"
#include "support/archive_fixture.h"
#include "support/file_bytes.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>

#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace kolmo;
using kolmo::test::read_file;
using kolmo::test::write_file;

namespace {

// Hidden entries and subfolders are listed too, so a temporary file with a leading dot left beside
// a library shows up. Sorting by name keeps comparisons stable, and a folder that does not exist
// gives an empty list.
QStringList folder_listing(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// A library document of about `size` bytes that compresses poorly.
QByteArray library_of_size(qsizetype size) {
    // Hex doubles the length, so half of `size` is enough: 300000 asks for 150000 random bytes and
    // gets 300000 digits. Each digit carries four random bits, so packing cannot bring the text
    // much below half its length.
    QByteArray noise(size / 2, Qt::Uninitialized);
    // The count is in 32-bit words. The sizes used in this file are multiples of eight, so the
    // words cover the whole buffer.
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    return "<Stg><Body Caption=\"" + noise.toHex() + "\"/></Stg>";
}

// The ending of `target` picks the route: the archive rewrite for .libx, the plain atomic write
// for the rest. Only `Error` is turned into text; another exception type leaves the function and
// fails the run.
QString save_error(const QString& target, const QByteArray& xml) {
    try {
        if (target.endsWith(".libx")) {
            QList<SourceMetaPtr> sources;
            PendingArchiveFiles pending;
            QSet<quint64> new_ids;
            // No sources, pending files or new ids: the rewrite has nothing to store but the one
            // body below.
            LibrarySaveState state{sources, pending, new_ids};
            auto body = xml::Element::create("Body");
            // The document is not parsed here. All of it becomes the caption text of a fresh Body,
            // where it only adds bulk.
            body->set(QStringLiteral("Caption"), QString::fromLatin1(xml));
            _update_xml_in_libx(target, {body}, nullptr, {"Lib.xml", {}, {}}, state);
        } else {
            _atomic_write_library_bytes(target, xml);
        }
    } catch (const Error& e) {
        return e.message();
    }
    // Empty means the save went through. The tests compare with a full message, so an unexpected
    // success fails them.
    return QString();
}

// Child mode: saves `size` bytes over target with files limited to `limit` bytes, and prints the
// error (empty when the save went through).
int save_limited(qint64 limit, const QString& target, qsizetype size) {
    std::signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG instead of ending the process
    // The limit holds for the whole process, and lowering the hard value as well cannot be undone
    // without privileges. That is why this runs in a child and not in the test process. It applies
    // to regular files, so the pipe on stdout still carries the message.
    const rlimit lim{rlim_t(limit), rlim_t(limit)};
    // A code of its own, so that a limit that could not be set is not taken for a save without an
    // error.
    if (::setrlimit(RLIMIT_FSIZE, &lim) != 0)
        return 2;
    const QByteArray out = save_error(target, library_of_size(size)).toUtf8();
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return 0;
}

QString native(const QString& p) { return QDir::toNativeSeparators(p); }

// A small tmpfs, where the system lets this process mount one; unmounted with the object.
class SmallDisk {
public:
    // A refused mount is no error here: the object only remembers it, and the caller has to ask
    // `mounted()` before it relies on the small size. `where` must be an existing folder.
    explicit SmallDisk(const QString& where, int kib) : where_(where) {
        const QByteArray options = "size=" + QByteArray::number(kib) + "k";
        mounted_ = ::mount("tmpfs", QFile::encodeName(where).constData(), "tmpfs", 0, options.constData()) == 0;
    }
    // Unmounts only what the constructor mounted; after a refused mount there is nothing of ours
    // at that path.
    ~SmallDisk() {
        if (mounted_)
            ::umount(QFile::encodeName(where_).constData());
    }
    bool mounted() const { return mounted_; }

private:
    QString where_;
    bool mounted_ = false;
};

} // namespace

// The tests that save use the real file system and compare three things: the whole message, the
// library's bytes before and after, and the listing of its folder.
class TestSaveFailures : public QObject {
    Q_OBJECT
    QTemporaryDir data_;

private slots:
    // Backups go under the data home, so it is pointed at a throwaway folder before the first
    // test. The child process started by `size_limit` inherits the setting and uses the same
    // place.
    void initTestCase() { qputenv("XDG_DATA_HOME", data_.path().toUtf8()); }

    // A "%1" marks the causes that name the folder. Code 0 stands for a code without a text of its
    // own and must give the general one.
    void causes_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("cause");
        QTest::newRow("full disk") << ENOSPC << "нет места на диске";
        QTest::newRow("quota") << EDQUOT << "нет места на диске";
        QTest::newRow("no rights") << EACCES << "нет прав на запись в папку %1";
        QTest::newRow("read-only disk") << EROFS << "диск доступен только для чтения";
        QTest::newRow("size limit") << EFBIG << "файл превысил допустимый размер";
        QTest::newRow("no folder") << ENOENT << "папка не найдена: %1";
        QTest::newRow("i/o") << EIO << "ошибка ввода-вывода";
        QTest::newRow("unknown") << 0 << "ошибка файловой системы";
    }
    void causes() {
        QFETCH(int, code);
        QFETCH(QString, cause);
        QTemporaryDir dir;
        const QString folder = native(dir.path());
        // `arg` is called only where there is a "%1" to fill; otherwise Qt would print a warning
        // for the missing marker.
        QCOMPARE(_file_failure_cause(code, dir.path()), cause.contains("%1") ? cause.arg(folder) : cause);
        const QString library = dir.filePath("Lib.xml");
        // Only the library's path is passed here, so the folder in the cause has to be worked out
        // from it.
        QCOMPARE(_save_failure_text(library, OsError("system text", code)),
                 "Не удалось сохранить библиотеку " + native(library) + ": " +
                     (cause.contains("%1") ? cause.arg(folder) : cause) + " (system text)");
    }

    // The library's own write over a file-size limit, and the backup copy over it.
    void size_limit_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("old_size");
        QTest::addColumn<int>("new_size");
        QTest::addColumn<bool>("at_backup");
        // Against the child's limit of 65536 bytes the new document of 300000 is too big, even
        // packed to about half. In the backup row it is the old library that is too big, while the
        // new 1000 bytes would fit, so only the backup copy can fail.
        QTest::newRow("xml") << "Lib.xml" << 0 << 300000 << false;
        QTest::newRow("libx") << "Lib.libx" << 0 << 300000 << false;
        QTest::newRow("backup") << "Lib.xml" << 300000 << 1000 << true;
    }
    void size_limit() {
        QFETCH(QString, name);
        QFETCH(int, old_size);
        QFETCH(int, new_size);
        QFETCH(bool, at_backup);
        QTemporaryDir dir;
        const QString target = dir.filePath(name);
        if (name.endsWith(".libx"))
            test::write_fixture_archive(target, {test::fixture_entry("Lib.xml", "<Stg><Body/></Stg>")}, "c");
        else
            write_file(target, old_size ? library_of_size(old_size) : QByteArray("<Stg><Body/></Stg>"));
        const QByteArray before = read_file(target);

        QProcess child;
        // Starts this same executable again; `main` recognises the five arguments and goes to
        // `save_limited` instead of the tests.
        child.start(QCoreApplication::applicationFilePath(),
                    {"--save-limited", "65536", target, QString::number(new_size)});
        QVERIFY(child.waitForFinished(60000));
        // Checked before the output is read, since code 2 means the limit was never set.
        QCOMPARE(child.exitCode(), 0);
        const QString error = QString::fromUtf8(child.readAllStandardOutput());
        const QString detail = " (Файл слишком велик)";
        const QString backups = _library_backup_directory(target);
        if (at_backup)
            QCOMPARE(error, "Не удалось создать резервную копию библиотеки " + native(target) + " в папке " +
                                native(backups) + ": файл превысил допустимый размер" + detail);
        else
            QCOMPARE(error, "Не удалось сохранить библиотеку " + native(target) + ": файл превысил допустимый размер" +
                                detail);
        QCOMPARE(read_file(target), before);
        QCOMPARE(folder_listing(dir.path()), QStringList{name});
        // A backup folder that was never created passes as well, because its listing is empty.
        QCOMPARE(folder_listing(backups), QStringList());  // no part copy left
    }

    // A really full disk, for the library and for the backup folder.
    void full_disk_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("backups_on_it");
        QTest::newRow("xml") << "Lib.xml" << false;
        QTest::newRow("libx") << "Lib.libx" << false;
        QTest::newRow("backup folder") << "Lib.xml" << true;
    }
    void full_disk() {
        QFETCH(QString, name);
        QFETCH(bool, backups_on_it);
        // `disk` is declared after `mount_point`, so it is destroyed first: the tmpfs is unmounted
        // before the temporary folder under it is removed.
        QTemporaryDir dir, mount_point;
        SmallDisk disk(mount_point.path(), 256);
        if (!disk.mounted())
            QSKIP("A tmpfs cannot be mounted here; the size-limit test covers the write failures");
        // One side at a time is on the small disk. When the backups are there, the library stays
        // on the ordinary one, so its own write has room.
        const QString folder = backups_on_it ? dir.path() : mount_point.path();
        const QString target = QDir(folder).filePath(name);
        const QByteArray saved_data_home = qgetenv("XDG_DATA_HOME");
        if (backups_on_it) {
            qputenv("XDG_DATA_HOME", QFile::encodeName(mount_point.path()));
            write_file(mount_point.filePath("filler"), QByteArray(250 * 1024, 'f'));  // leaves too little room
            write_file(target, library_of_size(100000));
        } else if (name.endsWith(".libx")) {
            test::write_fixture_archive(target, {test::fixture_entry("Lib.xml", "<Stg><Body/></Stg>")}, "c");
        } else {
            write_file(target, "<Stg><Body/></Stg>");
        }
        const QByteArray before = read_file(target);
        // 600000 hex digits pack to about 300000 bytes at best, still over the 262144 of the disk,
        // so the archive row fails as well as the plain one. For the backup row 1000 bytes are
        // enough, since the old 100000-byte library is what does not fit.
        const QString error = save_error(target, library_of_size(backups_on_it ? 1000 : 600000));
        // Asked while the data home still points at the small disk, because the folder follows
        // that variable.
        const QString backups = _library_backup_directory(target);
        // Restored before the comparisons: a failing QCOMPARE returns at once and would leave the
        // later tests with the wrong data home.
        qputenv("XDG_DATA_HOME", saved_data_home);
        const QString detail = " (На устройстве не осталось свободного места)";
        if (backups_on_it)
            QCOMPARE(error, "Не удалось создать резервную копию библиотеки " + native(target) + " в папке " +
                                native(backups) + ": нет места на диске" + detail);
        else
            QCOMPARE(error, "Не удалось сохранить библиотеку " + native(target) + ": нет места на диске" + detail);
        QCOMPARE(read_file(target), before);
        QCOMPARE(folder_listing(folder), QStringList{name});
        if (backups_on_it)
            QCOMPARE(folder_listing(backups), QStringList());
    }

    void folder_without_write_rights() {
        if (::geteuid() == 0)
            QSKIP("Run as root, which writes into any folder whatever its permission bits");
        QTemporaryDir dir;
        const QString target = dir.filePath("Lib.xml");
        write_file(target, "<Stg><Body/></Stg>");
        // The folder can still be read and entered, but no entry in it can be created, renamed or
        // removed. The library file keeps its own rights.
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        const QString error = save_error(target, "<Stg><Body Caption=\"new\"/></Stg>");
        // The rights come back before the checks, so that the temporary folder can be removed even
        // when one of them fails.
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QCOMPARE(error, "Не удалось сохранить библиотеку " + native(target) + ": нет прав на запись в папку " +
                            native(dir.path()) + " (Отказано в доступе)");
        QCOMPARE(folder_listing(dir.path()), QStringList{"Lib.xml"});
        QCOMPARE(read_file(target), QByteArray("<Stg><Body/></Stg>"));
    }
};

int main(int argc, char** argv) {
    // Handled before any Qt application or test object exists, so the child writes nothing but the
    // error text to stdout. The usual test main macro has no place for such a branch.
    if (argc == 5 && qstrcmp(argv[1], "--save-limited") == 0)
        return save_limited(QByteArray(argv[2]).toLongLong(), QString::fromLocal8Bit(argv[3]),
                            QByteArray(argv[4]).toLongLong());
    QCoreApplication app(argc, argv);
    TestSaveFailures t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_save_failures.moc"
