// Every folder on the way to a file that is written is judged: a link another user laid at a folder
// of the path, or at the last part of a link of the user's own, is refused by every writer, so the
// user's other files are never replaced and nothing of the user's lands in another user's folder.
// The other user's links are laid by a child process that runs as that user.
#include "app/error.h"
#include "files/file_errors.h"
#include "files/ownership.h"
#include "files/path_walk.h"
#include "library/safe_replace.h"
#include "library/save_baseline.h"
#include "library/save_guard.h"
#include "library/source_meta.h"
#include "library/xml_element.h"
#include "support/account_stand_in.h"
#include "support/archive_fixture.h"
#include "support/error_of.h"
#include "support/file_bytes.h"
#include "support/ordinary_user.h"
#include "tables/xlsx_writer.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace kolmo;
using namespace kolmo::test;

namespace {

const QByteArray LIBRARY = "<?xml version='1.0' encoding='utf-8'?>\r\n<Stg><Body Caption=\"new\" /></Stg>";

bool set_mode(const QString& path, int mode) { return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0; }

// What each writer of the user writes to path; the error it gives, empty on success.
QString write_with(const QString& writer, const QString& path) {
    return error_of([&] {
        if (writer == u"workbook") {
            tables::XlsxSheetWriter book(path, QStringLiteral("Лист1"));
            book.write_row({QStringLiteral("a")});
            book.save();
        } else if (writer == u"xml") {
            _atomic_write_library_bytes(path, LIBRARY);
        } else {
            const auto write = _create_library_temp_file(path, ARCHIVE_TEMP_INFIX);
            write_fixture_archive(write->temp_path(), {fixture_entry("Lib.xml", LIBRARY)}, "c");
            _safe_replace_library_file(*write, path);
        }
    });
}

QString name_for(const QString& writer) {
    return writer == u"workbook" ? QStringLiteral("r.xlsx") : writer == u"xml" ? QStringLiteral("new.xml")
                                                                                : QStringLiteral("new.libx");
}

// Lays link -> target as the other user; true when laid.
bool lay_as_other(const QString& target, const QString& link) {
    return as_ordinary_user([&] { return QFile::link(target, link) ? QString() : QStringLiteral("not laid"); }) ==
           std::optional<QString>(QString());
}

// A fixture on the disk: the user's folder B with a workbook and libraries of its own, another
// user's shared folder S (1777) and open folder O, and the user's folder V.
struct Shared {
    QTemporaryDir temp;
    QString root, b, s, o, v;
    bool make() {
        if (!temp.isValid())
            return false;
        root = QFileInfo(temp.path()).canonicalFilePath();
        b = root + "/B";
        s = root + "/S";
        o = root + "/O";
        v = root + "/V";
        return set_mode(root, 0755) && QDir().mkdir(b) && QDir().mkdir(s) && QDir().mkdir(o) && QDir().mkdir(v) &&
               write_file(b + "/r.xlsx", "the user's other workbook") && write_file(b + "/new.xml", "the user's library") &&
               write_file(b + "/new.libx", "the user's archive") && give_to_ordinary_user(s) && set_mode(s, 01777) &&
               give_to_ordinary_user(o) && set_mode(o, 0777);
    }
};

} // namespace

class TestPathWalk : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { _set_account_lookup(std::nullopt); }

    // The walk itself on links of the user's own: followed at any part, ".." from the folder
    // reached, an absolute target from the root; a chain past 40 links breaks.
    void walk_data() {
        QTest::addColumn<QStringList>("links");   // "link=target", below the test's folder
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reached");     // empty: the walk breaks
        QTest::addColumn<int>("code");
        QTest::newRow("a link at a middle part") << QStringList{"a/m=../b"} << "a/m/f" << "b/f" << 0;
        QTest::newRow("\"..\" after a link goes up from where it led")
            << QStringList{"a/m=../b/deep"} << "a/m/../f" << "b/f" << 0;
        QTest::newRow("an absolute target") << QStringList{"a/m=@/b"} << "a/m/f" << "b/f" << 0;
        QTest::newRow("a chain at the last part") << QStringList{"a/f=../b/g", "b/g=h"} << "a/f" << "b/h" << 0;
        QTest::newRow("a missing folder") << QStringList{} << "a/none/f" << "" << ENOENT;
        QTest::newRow("a link that goes round") << QStringList{"a/m=n", "a/n=m"} << "a/m/f" << "" << ELOOP;
    }
    void walk() {
        QFETCH(QStringList, links);
        QFETCH(QString, path);
        QFETCH(QString, reached);
        QFETCH(int, code);
        QTemporaryDir temp;
        const QString root = QFileInfo(temp.path()).canonicalFilePath();
        QVERIFY(QDir().mkpath(root + "/a") && QDir().mkpath(root + "/b/deep") && write_file(root + "/b/h", "h"));
        for (const QString& link : links) {
            const QString at = link.section('=', 0, 0);
            const QString target = link.section('=', 1).replace("@", root);
            QVERIFY(QFile::link(target, root + "/" + at));
        }
        const auto walked = walk_to_entry(root + "/" + path);
        if (reached.isEmpty()) {
            QVERIFY(!walked);
            QCOMPARE(walked.error().code, code);
            return;
        }
        QVERIFY2(walked, qPrintable(walked ? QString() : walked.error().at));
        QCOMPARE(walked->path(), root + "/" + reached);
    }

    // In another user's shared folder S, that user's link S/d points at one of the user's folders or
    // at their own open folder O; every writer refuses S/d/<name>, naming the link and its owner, and
    // neither the user's file there nor O changes. The same through a link of the user's own that
    // leads to S/d/<name>.
    void another_users_link_on_the_way_data() {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("points_at");   // "B": the user's folder; "O": the other user's
        QTest::addColumn<bool>("behind_own_link");
        for (const char* writer : {"workbook", "xml", "libx"})
            for (const char* at : {"B", "O"}) {
                QTest::newRow(qPrintable(QStringLiteral("%1, to %2").arg(writer, at))) << writer << at << false;
                QTest::newRow(qPrintable(QStringLiteral("%1, to %2, behind the user's own link").arg(writer, at)))
                    << writer << at << true;
            }
    }
    void another_users_link_on_the_way() {
        QFETCH(QString, writer);
        QFETCH(QString, points_at);
        QFETCH(bool, behind_own_link);
        if (!runs_as_root())
            QSKIP("another user's links are laid by a child that becomes that user, which only root can");
        Shared shared;
        QVERIFY(shared.make());
        const QString name = name_for(writer);
        const QString link = shared.s + "/d";
        QVERIFY(lay_as_other(points_at == u"B" ? shared.b : shared.o, link));
        QString given = link + "/" + name;
        if (behind_own_link) {
            given = shared.v + "/out_" + name;
            QVERIFY(QFile::link(link + "/" + name, given));
        }
        const auto before = tree_contents(shared.b);
        const QString error = write_with(writer, given);
        QVERIFY2(error.contains(link + QStringLiteral(" — ссылка другого пользователя (nobody)")), qPrintable(error));
        QCOMPARE(tree_contents(shared.b), before);
        QCOMPARE(QDir(shared.o).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        if (behind_own_link)
            QVERIFY(QFileInfo(given).isSymLink());
    }

    // A link of the user's own in the user's own folder, at a folder of the path, is followed.
    void own_link_on_the_way_is_followed_data() {
        QTest::addColumn<QString>("writer");
        for (const char* writer : {"workbook", "xml", "libx"})
            QTest::newRow(writer) << writer;
    }
    void own_link_on_the_way_is_followed() {
        QFETCH(QString, writer);
        Shared shared;
        QVERIFY(shared.temp.isValid());
        const QString root = QFileInfo(shared.temp.path()).canonicalFilePath();
        QVERIFY(QDir().mkpath(root + "/B") && QDir().mkpath(root + "/V"));
        QVERIFY(QFile::link(root + "/B", root + "/V/d"));
        QCOMPARE(write_with(writer, root + "/V/d/" + name_for(writer)), QString());
        QVERIFY(QFileInfo(root + "/B/" + name_for(writer)).isFile());
        QVERIFY(QFileInfo(root + "/V/d").isSymLink());
    }

    // A folder of the user's, 0775, whose group is the user's own private group: a link the user laid
    // there is followed while no other account has that group as its primary group; where one has,
    // that account could have renamed the link in, and the export refuses it, the user's private
    // file left as it was.
    void private_group_with_another_account_data() {
        QTest::addColumn<bool>("another_account");
        QTest::newRow("no other account of the group") << false;
        QTest::newRow("another account has it as its primary group") << true;
    }
    void private_group_with_another_account() {
        QFETCH(bool, another_account);
        const quint32 group = quint32(::getegid());
        if (!is_users_private_group(group))
            QSKIP("the user's primary group is no private group here");
        QTemporaryDir temp;
        const QString root = QFileInfo(temp.path()).canonicalFilePath();
        const QString folder = root + "/F";
        QVERIFY(QDir().mkdir(folder) && set_mode(folder, 0775));
        QCOMPARE(::chown(QFile::encodeName(folder).constData(), uid_t(-1), gid_t(group)), 0);
        const QString secret = folder + "/secret.txt";
        QVERIFY(write_file(secret, "the user's own") && set_mode(secret, 0600));
        QVERIFY(QFile::link("secret.txt", folder + "/r.xlsx"));
        if (another_account)
            _set_account_lookup(kolmo::test::accounts_with_primary_group(group));
        const QString error = write_with(QStringLiteral("workbook"), folder + "/r.xlsx");
        if (!another_account) {
            QCOMPARE(error, QString());
            QVERIFY(read_file(secret).startsWith("PK"));
            return;
        }
        QVERIFY2(error.contains(QStringLiteral("ссылка в папке, куда могут писать и другие пользователи")), qPrintable(error));
        QCOMPARE(read_file(secret), QByteArray("the user's own"));
    }

    // Every link in a folder the group may write asks whether that group is the user's private one;
    // the account database is asked that once a run, however many walks on however many threads
    // ask, and once more only after the lookup is stood in for again.
    void private_group_asked_once_a_run() {
        struct Asked {
            std::atomic<int> user_name{0}, primary_group{0}, group{0}, accounts{0};
        } asked;
        const quint32 user = quint32(::geteuid());
        const quint32 gid = quint32(::getegid());
        AccountLookup counted;
        counted.user_name = [&](quint32 uid) -> std::optional<QString> {
            ++asked.user_name;
            return uid == user ? std::optional<QString>(QStringLiteral("walker")) : std::nullopt;
        };
        counted.primary_group = [&](quint32) -> std::optional<quint32> {
            ++asked.primary_group;
            return gid;
        };
        counted.group = [&](quint32) -> std::optional<AccountGroup> {
            ++asked.group;
            return AccountGroup{QStringLiteral("walker"), {}};
        };
        counted.accounts_of_primary_group = [&](quint32) {
            ++asked.accounts;
            return QList<quint32>{user};
        };
        QTemporaryDir temp;
        const QString root = QFileInfo(temp.path()).canonicalFilePath();
        const QString folder = root + "/F";
        QVERIFY(QDir().mkdir(folder) && write_file(folder + "/t", "t"));
        QCOMPARE(::chown(QFile::encodeName(folder).constData(), uid_t(-1), gid_t(gid)), 0);
        QVERIFY(set_mode(folder, 0775));
        constexpr int LINKS = 6;
        for (int i = 0; i < LINKS; ++i)
            QVERIFY(QFile::link("t", folder + "/l" + QString::number(i)));
        const auto expect_asked_once = [&] {
            QCOMPARE(asked.user_name.load(), 1);
            QCOMPARE(asked.primary_group.load(), 1);
            QCOMPARE(asked.group.load(), 1);
            QCOMPARE(asked.accounts.load(), 1);
        };

        _set_account_lookup(counted);
        for (int i = 0; i < LINKS; ++i) {
            const auto walked = walk_to_entry(folder + "/l" + QString::number(i));
            QVERIFY2(walked, qPrintable(walked ? QString() : walked.error().refusal));
            QCOMPARE(walked->path(), folder + "/t");
        }
        expect_asked_once();

        _set_account_lookup(counted);
        asked.user_name = asked.primary_group = asked.group = asked.accounts = 0;
        std::atomic<int> followed{0};
        std::vector<std::thread> walkers;
        for (int t = 0; t < 4; ++t)
            walkers.emplace_back([&, t] {
                for (int i = 0; i < LINKS; ++i)
                    if (walk_to_entry(folder + "/l" + QString::number((i + t) % LINKS)))
                        ++followed;
            });
        for (std::thread& walker : walkers)
            walker.join();
        QCOMPARE(followed.load(), 4 * LINKS);
        expect_asked_once();
    }

    // The save guard, where the chain now holds another user's link or a folder on the way turned,
    // names the link and its owner, or the other file, as the write would.
    void save_guard_names_what_turned_data() {
        QTest::addColumn<bool>("other_user");
        QTest::newRow("a folder on the way turned") << false;
        QTest::newRow("another user's link on the way") << true;
    }
    void save_guard_names_what_turned() {
        QFETCH(bool, other_user);
        if (other_user && !runs_as_root())
            QSKIP("another user's links are laid by a child that becomes that user, which only root can");
        Shared shared;
        QVERIFY(shared.make());
        const QString first = shared.root + "/L1";
        const QString second = shared.root + "/L2";
        QVERIFY(QDir().mkdir(first) && QDir().mkdir(second) && write_file(first + "/lib.xml", LIBRARY) &&
                write_file(second + "/lib.xml", LIBRARY + " "));
        const QString folder = other_user ? shared.s : shared.v;
        const QString link = folder + "/d";
        QVERIFY(other_user ? lay_as_other(first, link) : QFile::link(first, link));
        SourceMeta meta;
        meta.path = link + "/lib.xml";
        meta._disk_signature = _disk_signature(meta.path);
        QVERIFY(meta._disk_signature);
        // d now leads to the user's other library.
        if (other_user)
            QCOMPARE(as_ordinary_user([&] {
                         return QFile::remove(link) && QFile::link(second, link) ? QString() : QStringLiteral("not turned");
                     }),
                     std::optional<QString>(QString()));
        else
            QVERIFY(QFile::remove(link) && QFile::link(second, link));
        const auto body = xml::Element::create(QStringLiteral("Body"));
        const std::optional<QString> reason = _save_guard_reason(meta, body, false);
        QVERIFY(reason);
        if (other_user)
            QVERIFY2(reason->contains(link + QStringLiteral(" — ссылка другого пользователя (nobody)")), qPrintable(*reason));
        else
            QCOMPARE(*reason, _other_file_refusal_text(meta.path, second + "/lib.xml"));
    }
};

QTEST_GUILESS_MAIN(TestPathWalk)
#include "test_path_walk.moc"
