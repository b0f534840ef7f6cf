// The writes and reads below a folder library's Content folder, walked from Content's own folder.
#include "app/error.h"
#include "files/file_failure_text.h"
#include "files/path_walk.h"
#include "library/content_folder.h"
#include "support/error_of.h"
#include "support/file_bytes.h"
#include "support/ordinary_user.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/stat.h>
#endif

using namespace kolmo;
using test::as_ordinary_user;
using test::error_of;
using test::hand_to_ordinary_user;
using kolmo::test::read_file;
using kolmo::test::write_file;

namespace {

// Every entry below root, links shown with their targets and not entered, files with their bytes.
QStringList tree_of(const QString& root) {
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QString line = QDir(root).relativeFilePath(info.filePath());
        if (info.isSymLink())
            line += " -> " + info.symLinkTarget();
        else if (info.isDir())
            line += "/";
        else
            line += " " + QString::fromUtf8(read_file(info.filePath()));
        out << line;
    }
    out.sort();
    return out;
}

} // namespace

class TestContentFolder : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    int n_ = 0;

    // A fresh library folder with its Content folder not made yet.
    QString library() { return dir_.filePath(QString::number(++n_)); }

private slots:
    // A new file goes in with the folders it needs, never over anything at its name; it is removed
    // again, and so are the folders it leaves empty, up to Content (kept), while another file stays.
    void files_come_and_go_with_their_folders() {
        const QString lib = library();
        const ContentFolder content(lib + "/Content");
        content.create_file(lib + "/Content/A/B/x.3ds", "x");
        content.create_file(lib + "/Content/A/y.3ds", "y");
        QCOMPARE(tree_of(lib), (QStringList{"Content/", "Content/A/", "Content/A/B/", "Content/A/B/x.3ds x",
                                            "Content/A/y.3ds y"}));
        QVERIFY(content.holds_file(lib + "/Content/A/B/x.3ds"));
        QVERIFY(!content.holds_file(lib + "/Content/A/B"));
        QVERIFY(!content.holds_file(lib + "/Content/C/z.3ds"));
        QCOMPARE(error_of([&] { content.create_file(lib + "/Content/A/y.3ds", "other"); }),
                 lib + "/Content/A/y.3ds: это имя в папке уже занято (Файл существует)");
        QVERIFY(content.remove_file(lib + "/Content/A/B/x.3ds"));
        QVERIFY(!content.remove_file(lib + "/Content/A/B/x.3ds"));
        QVERIFY(!content.remove_file(lib + "/Content/C/x.3ds"));
        content.remove_empty_folders(lib + "/Content/A/B/x.3ds");
        QCOMPARE(tree_of(lib), (QStringList{"Content/", "Content/A/", "Content/A/y.3ds y"}));
        QVERIFY(content.remove_file(lib + "/Content/A/y.3ds"));
        content.remove_empty_folders(lib + "/Content/A/y.3ds");
        QCOMPARE(tree_of(lib), QStringList{"Content/"});
    }

    // A file written again keeps its mode; one not there is made; what is no file is not written,
    // nor removed.
    void a_file_is_replaced_whole() {
        const QString lib = library();
        const ContentFolder content(lib + "/Content");
        QVERIFY(write_file(lib + "/Content/m.3ds", "one"));
        QVERIFY(QFile::setPermissions(lib + "/Content/m.3ds", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                   QFileDevice::ReadGroup));
        content.write_file(lib + "/Content/m.3ds", "two");
        content.write_file(lib + "/Content/new/n.3ds", "new");
        QCOMPARE(tree_of(lib), (QStringList{"Content/", "Content/m.3ds two", "Content/new/", "Content/new/n.3ds new"}));
#ifdef Q_OS_UNIX
        struct stat st;
        QVERIFY(::stat(QFile::encodeName(lib + "/Content/m.3ds").constData(), &st) == 0);
        QCOMPARE(st.st_mode & 07777, 0640u);
#endif
        QVERIFY(QDir().mkpath(lib + "/Content/folder.3ds"));
        QCOMPARE(error_of([&] { content.write_file(lib + "/Content/folder.3ds", "x"); }),
                 QStringLiteral("Файл «%1/Content/folder.3ds» не изменён: под его именем стоит не файл.").arg(lib));
        QVERIFY(!content.remove_file(lib + "/Content/folder.3ds"));
        QVERIFY(QFileInfo(lib + "/Content/folder.3ds").isDir());
    }

    // A read goes the writes' way: from the library's folder held, whatever stands under its name
    // since; a folder under the file's name is no file.
    void a_file_is_read_where_it_is_written() {
#ifdef Q_OS_UNIX
        const QString lib = library();
        QVERIFY(write_file(lib + "/Content/m.3ds", "mine") && QDir().mkpath(lib + "/Content/folder.3ds"));
        const ContentFolder content(lib + "/Content", walked_folder(lib));
        QVERIFY(QDir().rename(lib, lib + ".away") && write_file(lib + "/Content/m.3ds", "theirs"));
        QCOMPARE(content.read_file(lib + "/Content/m.3ds"), std::optional<QByteArray>("mine"));
        QCOMPARE(content.read_file(lib + "/Content/none.3ds"), std::nullopt);
        QCOMPARE(content.read_file(lib + "/Content/folder.3ds"), std::nullopt);
        QCOMPARE(read_file(lib + "/Content/m.3ds"), QByteArray("theirs"));
#else
        QSKIP("a folder held open is renamed as POSIX allows");
#endif
    }

    // A read held back below Content is told as a read of the file, never as a write: a folder that
    // may not be searched is named, however deep below it the file lies, and a link under the
    // file's name is told as a link. Run by a user whom folder modes hold back.
    void a_read_held_back_names_what_held_it_data() {
        QTest::addColumn<QString>("closed");   // below Content, searchable by nobody; empty: none
        QTest::addColumn<QString>("file");     // below Content; "link.3ds" is a link to a file beside the library
        QTest::addColumn<QString>("told");     // %1: the Content folder
        const QString no_access = QStringLiteral("Не удалось прочитать файл «%1/%2»: нет доступа: %1/%3 (") +
                                  system_error_text(EACCES) + ")";
        QTest::newRow("one level down") << "closed" << "closed/m.3ds" << no_access.arg("%1", "closed/m.3ds", "closed");
        QTest::newRow("two levels down")
            << "closed" << "closed/deeper/m.3ds" << no_access.arg("%1", "closed/deeper/m.3ds", "closed");
        QTest::newRow("three levels down")
            << "closed" << "closed/a/b/m.3ds" << no_access.arg("%1", "closed/a/b/m.3ds", "closed");
        QTest::newRow("a closed folder on the way")
            << "a/closed" << "a/closed/b/m.3ds" << no_access.arg("%1", "a/closed/b/m.3ds", "a/closed");
        QTest::newRow("a link under its name")
            << QString() << "link.3ds" << QStringLiteral("Файл «%1/link.3ds» не прочитан: под его именем стоит ссылка.");
    }
    void a_read_held_back_names_what_held_it() {
#ifdef Q_OS_UNIX
        QFETCH(QString, closed);
        QFETCH(QString, file);
        QFETCH(QString, told);
        QTemporaryDir temp;
        const QString root = QFileInfo(temp.path()).canonicalFilePath(), lib = root + "/lib";
        QVERIFY(write_file(root + "/secret.3ds", "secret") && write_file(lib + "/Content/" + file, "model"));
        if (file == u"link.3ds")
            QVERIFY(QFile::remove(lib + "/Content/link.3ds") && QFile::link(root + "/secret.3ds", lib + "/Content/link.3ds"));
        QVERIFY(hand_to_ordinary_user(root));
        const QString held_back = closed.isEmpty() ? QString() : lib + "/Content/" + closed;
        QVERIFY(held_back.isEmpty() || QFile::setPermissions(held_back, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        const auto reopen = qScopeGuard([&] {
            if (!held_back.isEmpty())
                QFile::setPermissions(held_back, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        });
        const std::optional<QString> got = as_ordinary_user([&] {
            const ContentFolder content(lib + "/Content", walked_folder(lib));
            return error_of([&] { content.read_file(lib + "/Content/" + file); });
        });
        if (!got)
            QSKIP("no other user to read as");
        QCOMPARE(*got, told.arg(lib + "/Content"));
#else
        QSKIP("folder modes and links as POSIX has them");
#endif
    }

    // Where the walk finds a link or a file instead of a folder, nothing is written, made or removed,
    // and the text names the file; a link in Content to another folder of it, there when the write is
    // planned, is taken where it leads.
    void links_and_files_on_the_way_data() {
        QTest::addColumn<QStringList>("links");    // "name=target" below the library folder; "@" is the temporary folder
        QTest::addColumn<QString>("file");         // below Content
        QTest::addColumn<QString>("refusal");      // "%1" the file's path; empty: written
        QTest::addColumn<QString>("read_refusal");
        const QString outside = QStringLiteral("Файл «%1» не изменён: его путь выходит за пределы папки Content.");
        const QString on_the_way = QStringLiteral("Файл «%1» не изменён: папка «%2» на его пути — ссылка или не папка.");
        const QString read_outside = QStringLiteral("Файл «%1» не прочитан: его путь выходит за пределы папки Content.");
        const QString read_on_the_way =
            QStringLiteral("Файл «%1» не прочитан: папка «Content/A» на его пути — ссылка или не папка.");
        QTest::newRow("Content a link") << QStringList{"Content=@/elsewhere"} << "a.3ds" << outside << read_outside;
        QTest::newRow("a folder in it a link out")
            << QStringList{"Content/A=@/elsewhere"} << "A/a.3ds" << outside << read_outside;
        QTest::newRow("a dangling link on the way")
            << QStringList{"Content/A=@/missing"} << "A/a.3ds" << on_the_way.arg("%1", "Content/A") << read_on_the_way;
        QTest::newRow("a file on the way")
            << QStringList{"Content/A="} << "A/B/a.3ds" << on_the_way.arg("%1", "Content/A") << read_on_the_way;
        QTest::newRow("a link to a folder of Content") << QStringList{"Content/A=Real"} << "A/a.3ds" << QString() << QString();
    }
    void links_and_files_on_the_way() {
#ifdef Q_OS_UNIX
        QFETCH(QStringList, links);
        QFETCH(QString, file);
        QFETCH(QString, refusal);
        QFETCH(QString, read_refusal);
        const QString lib = library();
        QVERIFY(QDir().mkpath(dir_.filePath("elsewhere")) && QDir().mkpath(lib + "/Content/Real"));
        for (const QString& link : links) {
            const QString at = lib + "/" + link.section('=', 0, 0);
            const QString to = link.section('=', 1).replace('@', dir_.path());
            if (to.isEmpty())
                QVERIFY(write_file(at, "in the way"));
            else
                QVERIFY(QDir(at).removeRecursively() && QFile::link(to, at));
        }
        const QString path = lib + "/Content/" + file;
        const QStringList before = tree_of(lib), elsewhere = tree_of(dir_.filePath("elsewhere"));
        const ContentFolder content(lib + "/Content");
        QCOMPARE(error_of([&] { content.create_file(path, "new"); }), refusal.arg(path));
        if (refusal.isEmpty()) {
            QCOMPARE(read_file(lib + "/Content/Real/a.3ds"), QByteArray("new"));
            return;
        }
        QCOMPARE(error_of([&] { content.write_file(path, "new"); }), refusal.arg(path));
        QCOMPARE(error_of([&] { content.read_file(path); }), read_refusal.arg(path));
        QCOMPARE(tree_of(lib), before);
        QCOMPARE(tree_of(dir_.filePath("elsewhere")), elsewhere);
#else
        QSKIP("links as POSIX has them");
#endif
    }

    // The hook runs before each step of a write: the library's folder opened, each folder on the
    // way opened (made first where missing), the file created.
    void the_hook_runs_before_each_step() {
        const QString lib = library();
        const ContentFolder content(lib + "/Content");
        int steps = 0;
        _set_content_step_hook([&] { ++steps; });
        content.create_file(lib + "/Content/A/a.3ds", "a");
        const int first = steps;
        content.create_file(lib + "/Content/A/b.3ds", "b");
        _set_content_step_hook({});
        QCOMPARE(first, 4);
        QCOMPARE(steps - first, 4);
        QCOMPARE(tree_of(lib), (QStringList{"Content/", "Content/A/", "Content/A/a.3ds a", "Content/A/b.3ds b"}));
    }
};

QTEST_GUILESS_MAIN(TestContentFolder)
#include "test_content_folder.moc"
