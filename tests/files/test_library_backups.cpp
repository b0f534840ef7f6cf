/*
 * Checks the backups made of a library file: where their folder lies and how it is named, what a
 * copy keeps of the original, which copies are dropped, and how the folder is opened. The per-user
 * data location is first moved into a temporary folder that the tests share, and the later steps
 * rely on that. Libraries are mostly written to a temporary folder of each test's own; as the
 * backup folder's name depends on the library's full path, their backups do not mix.
 */
#include "files/file_errors.h"
#include "files/file_platform.h"
#include "files/library_backups.h"
#include "files/service_folder.h"
#include "library/safe_replace.h"
#include "support/file_bytes.h"
#include "support/held_open.h"

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

using namespace kolmo;
using kolmo::test::read_file;
using kolmo::test::write_file;

namespace {

// Goes through UTF-16 so that a non-Latin path survives the conversion on each platform.
void set_mtime_seconds_ago(const QString& path, int seconds) {
    const auto p = std::filesystem::path(path.toStdU16String());
    std::filesystem::last_write_time(p, std::filesystem::file_time_type::clock::now() - std::chrono::seconds(seconds));
}

// The library is opened before the backup is made, so it must exist by then. The default of 8 is
// the number the retention test counts on.
QString backup_of(const QString& library, int keep = 8) {
    return _create_library_backup(library, test::held_open(library), keep);
}

// Lists plain files by name, foreign ones included, but no subfolders.
QStringList backups_of(const QString& library) {
    return QDir(_library_backup_directory(library)).entryList(QDir::Files, QDir::Name);
}

} // namespace

// Stands in for the desktop's file manager. QDesktopServices calls the handler by its name, so
// open must stay a slot taking one QUrl.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

class TestLibraryBackups : public QObject {
    Q_OBJECT
    QTemporaryDir data_;

private slots:
    void initTestCase() {
        // The service folder follows the per-user data location; keep it inside the test's folder.
        qputenv("XDG_DATA_HOME", data_.path().toUtf8());
        // A failure here ends the run before any test, which matters because
        // open_folder_creates_it deletes the whole backups root.
        QVERIFY(_local_app_data_root().startsWith(data_.path()));
    }

    void folder_naming() {
        const QString lib = QStringLiteral("/srv/Libs/My lib (new).libx");
        const QString dir = _library_backup_directory(lib);
        QCOMPARE(QFileInfo(dir).path(), QDir(_local_app_data_root()).filePath("LibraryBackups"));
        // The digest is taken from the normalized path, in lower case and with backslashes, and
        // cut to 16 hex digits, the first 8 bytes of the SHA-256.
        const QString expected_digest = QString::fromLatin1(
            QCryptographicHash::hash(QByteArray("\\srv\\libs\\my lib (new).libx"), QCryptographicHash::Sha256).toHex().left(16));
        QCOMPARE(QFileInfo(dir).fileName(), QStringLiteral("My_lib_(new).libx_") + expected_digest);
    }

    // Three spellings of one path must share the last 16 characters, the digest. The part before
    // it keeps the case as given, so the whole folder names may differ.
    void digest_ignores_case_and_slashes() {
        const QString a = _library_backup_directory(QStringLiteral("C:/LIBS/MY LIB (new).LIBX"));
        const QString b = _library_backup_directory(QStringLiteral("c:\\libs\\my lib (new).libx"));
        const QString c = _library_backup_directory(QStringLiteral("c:\\libs\\..\\libs\\.\\my lib (new).libx"));
        QCOMPARE(a.right(16), b.right(16));
        QCOMPARE(b.right(16), c.right(16));
        QVERIFY(QFileInfo(a).fileName().startsWith("MY_LIB_(new).LIBX_"));
        QVERIFY(QFileInfo(b).fileName().startsWith("my_lib_(new).libx_"));
        // The same file name in two folders gets two backup folders, thanks to the digest.
        QVERIFY(_library_backup_directory("/a/Lib.libx") != _library_backup_directory("/b/Lib.libx"));
        // "b/.." cancels out, then the case is lowered and the slashes turned.
        QCOMPARE(_normalized_library_path("/a/b/../C.libx"), QStringLiteral("\\a\\c.libx"));
    }

    void safe_name_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("folder_prefix");
        // The space and the sign after it become a single underscore.
        QTest::newRow("numero") << QString::fromUtf8("Двери №5.libx") << QString::fromUtf8("Двери_5.libx_");
        // The hyphen is kept, so the spaces around it are two separate runs and give "_-_".
        QTest::newRow("dash") << QString::fromUtf8("a - b.xml") << QString::fromUtf8("a_-_b.xml_");
        QTest::newRow("punctuation-run") << QString::fromUtf8("x, &y!.xml") << QString::fromUtf8("x_y_.xml_");
        QTest::newRow("digits-any-script") << QString::fromUtf8("٣ lib.xml") << QString::fromUtf8("٣_lib.xml_");
    }
    void safe_name() {
        QFETCH(QString, file);
        QFETCH(QString, folder_prefix);
        QVERIFY2(QFileInfo(_library_backup_directory("/x/" + file)).fileName().startsWith(folder_prefix),
                 qPrintable(_library_backup_directory("/x/" + file)));
    }

    void backup_copies_bytes_and_time() {
        QTemporaryDir libs;
        const QString lib = libs.filePath("My lib.xml");
        write_file(lib, "<Stg/>");
        // An hour back, so that a copy stamped with the current time would fail the comparison
        // below.
        set_mtime_seconds_ago(lib, 3600);
        const QString backup = backup_of(lib);
        QVERIFY(!backup.isEmpty());
        QCOMPARE(QFileInfo(backup).path(), _library_backup_directory(lib));
        // Date, time and six more digits, then the library's name, which keeps its space here,
        // unlike in the folder's name.
        QVERIFY(QRegularExpression("^\\d{8}_\\d{6}_\\d{6}_My lib\\.xml$").match(QFileInfo(backup).fileName()).hasMatch());
        QFile f(backup);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("<Stg/>"));
        QCOMPARE(file_status(backup)->mtime_ns, file_status(lib)->mtime_ns);
    }

    void no_file_no_backup() {
        QTemporaryDir libs;
        const QString missing = libs.filePath("never saved.xml");
        // The first save has nothing to back up: the path returned is empty, and no backup folder
        // is created.
        QCOMPARE(_atomic_write_library_bytes(missing, "<Stg><Body/></Stg>"), QString());
        QVERIFY(!QFileInfo::exists(_library_backup_directory(missing)));
        QVERIFY_THROWS_EXCEPTION(OsError, test::held_open(libs.path()));  // a folder is no library file
    }

    void retention_keeps_newest_by_time() {
        QTemporaryDir libs;
        const QString lib = libs.filePath("Lib.libx");
        const QString folder = _library_backup_directory(lib);
        QVERIFY(QDir().mkpath(folder + "/sub"));
        write_file(folder + "/foreign.txt", "x");
        write_file(folder + "/old_lib.libx", "other case");  // ends with "lib.libx", not "Lib.libx"
        QStringList made;
        // Backups carry the library's time; the first is the newest by time, the second the oldest.
        const int ages[] = {10, 900, 800, 700, 600, 500, 400, 300, 200};
        // Nine backups against a limit of 8, so exactly one has to go. Dropping by order of making
        // would remove made[0]; by time it is made[1], 900 seconds old.
        for (int age : ages) {
            write_file(lib, QByteArray::number(age));
            set_mtime_seconds_ago(lib, age);
            made << QFileInfo(backup_of(lib)).fileName();
        }
        QStringList left = backups_of(lib);
        // Eight backups, and the two files that are not this library's backups, which neither
        // count towards the limit nor get removed.
        QCOMPARE(left.size(), 8 + 2);
        QVERIFY(!left.contains(made[1]));
        QVERIFY(left.contains(made[0]) && left.contains(made[8]));
        QVERIFY(left.contains("foreign.txt") && left.contains("old_lib.libx"));
        QVERIFY(QFileInfo(folder + "/sub").isDir());

        write_file(lib, "newest");
        set_mtime_seconds_ago(lib, 5);
        // Even with keep at 0 the backup just made stays, while the eight earlier ones go.
        const QString last = QFileInfo(backup_of(lib, 0)).fileName();
        left = backups_of(lib);
        left.removeAll("foreign.txt");
        left.removeAll("old_lib.libx");
        QCOMPARE(left, QStringList{last});
    }

    void open_folder_creates_it() {
        UrlCatcher catcher;
        // Catches the file URL, so no real file manager opens during the test.
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        // Removed first, so that the call has to create the folder itself.
        QDir(_library_backups_root()).removeRecursively();
        QVERIFY(_open_library_backups_folder().has_value());
        // The catcher is a local object, so the handler is taken off before it goes out of scope.
        QDesktopServices::unsetUrlHandler("file");
        QVERIFY(QFileInfo(_library_backups_root()).isDir());
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(_library_backups_root())});
    }
};

QTEST_MAIN(TestLibraryBackups)
#include "test_library_backups.moc"
