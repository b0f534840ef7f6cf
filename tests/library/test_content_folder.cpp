// The writes below a folder library's Content folder, walked from Content's own folder.
#include "app/error.h"
#include "files/path_walk.h"
#include "library/content_folder.h"
#include "support/error_of.h"
#include "support/file_bytes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace kolmo;
using test::error_of;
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
    // since; a folder under the file's name is no file, and a link there is refused.
    void a_file_is_read_where_it_is_written() {
#ifdef Q_OS_UNIX
        const QString lib = library();
        QVERIFY(write_file(lib + "/Content/m.3ds", "mine") && QDir().mkpath(lib + "/Content/folder.3ds"));
        QVERIFY(write_file(dir_.filePath("secret"), "secret") &&
                QFile::link(dir_.filePath("secret"), lib + "/Content/link.3ds"));
        const ContentFolder content(lib + "/Content", walked_folder(lib));
        QVERIFY(QDir().rename(lib, lib + ".away") && write_file(lib + "/Content/m.3ds", "theirs"));
        QCOMPARE(content.read_file(lib + "/Content/m.3ds"), std::optional<QByteArray>("mine"));
        QCOMPARE(content.read_file(lib + "/Content/none.3ds"), std::nullopt);
        QCOMPARE(content.read_file(lib + "/Content/folder.3ds"), std::nullopt);
        QCOMPARE(error_of([&] { content.read_file(lib + "/Content/link.3ds"); }),
                 QStringLiteral("Файл «%1/Content/link.3ds» не изменён: под его именем стоит не файл.").arg(lib));
        QCOMPARE(read_file(lib + "/Content/m.3ds"), QByteArray("theirs"));
#else
        QSKIP("links as POSIX has them");
#endif
    }

    // Where the walk finds a link or a file instead of a folder, nothing is written, made or removed,
    // and the text names the file; a link in Content to another folder of it, there when the write is
    // planned, is taken where it leads.
    void links_and_files_on_the_way_data() {
        QTest::addColumn<QStringList>("links");    // "name=target" below the library folder; "@" is the temporary folder
        QTest::addColumn<QString>("file");         // below Content
        QTest::addColumn<QString>("refusal");      // "%1" the file's path; empty: written
        const QString outside = QStringLiteral("Файл «%1» не изменён: его путь выходит за пределы папки Content.");
        const QString on_the_way = QStringLiteral("Файл «%1» не изменён: папка «%2» на его пути — ссылка или не папка.");
        QTest::newRow("Content a link") << QStringList{"Content=@/elsewhere"} << "a.3ds" << outside;
        QTest::newRow("a folder in it a link out") << QStringList{"Content/A=@/elsewhere"} << "A/a.3ds" << outside;
        QTest::newRow("a dangling link on the way")
            << QStringList{"Content/A=@/missing"} << "A/a.3ds" << on_the_way.arg("%1", "Content/A");
        QTest::newRow("a file on the way") << QStringList{"Content/A="} << "A/B/a.3ds" << on_the_way.arg("%1", "Content/A");
        QTest::newRow("a link to a folder of Content") << QStringList{"Content/A=Real"} << "A/a.3ds" << QString();
    }
    void links_and_files_on_the_way() {
#ifdef Q_OS_UNIX
        QFETCH(QStringList, links);
        QFETCH(QString, file);
        QFETCH(QString, refusal);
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
        QCOMPARE(error_of([&] { content.read_file(path); }), refusal.arg(path));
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
