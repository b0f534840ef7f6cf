// The model folder in the shared temporary folder: made for this user alone, and the start-up
// clean-up of earlier runs' folders as another user of the machine would attack it, laying entries
// under the editor's prefix and swapping links in while the clean-up runs.
#include "app/error.h"
#include "files/editor_temp_folder.h"
#include "files/owned_folder_removal.h"
#include "files/ownership.h"
#include "tables/xlsx_writer.h"
#include "support/account_stand_in.h"
#include "support/file_bytes.h"
#include "support/ordinary_user.h"
#include "support/small_tree_library.h"
#include "support/workspace_fixture.h"
#include "support/zip_fixture.h"
#include "undo/model_asset_command.h"
#include "workspace/library_workspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>

#ifdef Q_OS_UNIX
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace kolmo;
using kolmo::test::read_file;
using kolmo::test::tree_contents;
using kolmo::test::write_file;

namespace {

using kolmo::test::ORDINARY_USER;
using kolmo::test::runs_as_root;

constexpr int KILLED = 3;

bool make_files(const QString& folder, const QStringList& names) {
    for (const QString& name : names)
        if (!write_file(folder + "/" + name, name.toUtf8()))
            return false;
    return true;
}


bool open_to_all(const QString& path) {
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                           QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                           QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
}

QString under_prefix(const QString& temp, const QString& tail) { return temp + "/" + _editor_temp_folder_prefix() + tail; }

// Runs the clean-up as another user, in a child that gives its rights up first; its exit status.
int clean_up_as_other_user(const QString& temp) {
#ifdef Q_OS_UNIX
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(ORDINARY_USER) != 0 || ::setuid(ORDINARY_USER) != 0)
            ::_exit(2);
        qputenv("TMPDIR", QFile::encodeName(temp));
        _remove_stale_editor_temp_folders();
        ::_exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
#else
    Q_UNUSED(temp);
    return -1;
#endif
}

} // namespace

class TestModelTempFolder : public QObject {
    Q_OBJECT

    QTemporaryDir home_;   // the user's own files, which no clean-up may touch
    int n_ = 0;

    QString users_folder() {
        const QString folder = home_.filePath("mine" + QString::number(++n_));
        make_files(folder, {"a.txt", "b.txt", "sub/c.txt"});
        return folder;
    }

private slots:
    void cleanup() {
        _set_owned_removal_probe({});
        _cleanup_model_temp_dir();
    }

    void folder_is_this_users_alone() {
        const QString folder = _get_model_temp_dir();
        const QFileInfo info(folder);
        QVERIFY(info.isDir() && !info.isSymLink());
        QCOMPARE(info.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                                QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        QCOMPARE(info.permissions() & others, QFileDevice::Permissions());
#ifdef Q_OS_UNIX
        QCOMPARE(info.ownerId(), uint(::geteuid()));
#endif
        // The exit hook removes it through the same care; what a link inside leads to stays.
        const QString mine = users_folder();
        const auto before = tree_contents(mine);
        QVERIFY(QFile::link(mine, folder + "/link"));
        QVERIFY(make_files(folder, {"1/a.3ds", "kolmo_model_x.3ds"}));
        _cleanup_model_temp_dir();
        QVERIFY(!QFileInfo::exists(folder));
        QCOMPARE(tree_contents(mine), before);
    }

    // Each row lays entries under the prefix; `gone` must be removed, `kept` must stay as they were,
    // and the user's own folder stays whole whatever the row links or swaps in.
    void clean_up_removes_only_own_folders_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("gone");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<bool>("needs_root");
        QTest::newRow("own stale folders") << "stale" << QStringList{"a", "b"} << QStringList{} << false;
        QTest::newRow("a link in a listed folder's place") << "link" << QStringList{"a"} << QStringList{"link"} << false;
        QTest::newRow("a link to one of the user's files") << "file link" << QStringList{} << QStringList{"link"} << false;
        QTest::newRow("a plain file") << "file" << QStringList{} << QStringList{"file"} << false;
        QTest::newRow("a link inside an own folder") << "inner link" << QStringList{"a"} << QStringList{} << false;
        QTest::newRow("a folder swapped for a link mid-removal") << "swap" << QStringList{"a"} << QStringList{} << false;
        QTest::newRow("a subfolder swapped for a link as it is reached")
            << "inner swap" << QStringList{"a"} << QStringList{} << false;
        QTest::newRow("a folder of another owner") << "theirs" << QStringList{"a"} << QStringList{"theirs"} << true;
        QTest::newRow("another owner's entry inside an own folder")
            << "their entry" << QStringList{} << QStringList{"mixed/theirs"} << true;
    }
    void clean_up_removes_only_own_folders() {
        QFETCH(QString, kind);
        QFETCH(QStringList, gone);
        QFETCH(QStringList, kept);
        QFETCH(bool, needs_root);
        if (needs_root && !runs_as_root())
            QSKIP("entries of another owner can be made only where the test runs as root");
        QTemporaryDir temp_dir(QDir::tempPath() + "/shared_XXXXXX");
        const QString temp = temp_dir.path();
        const QByteArray own_temp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp));
        const auto restore = qScopeGuard([&] { qputenv("TMPDIR", own_temp); });
        const QString mine = users_folder();
        const QString moved = home_.filePath("moved" + QString::number(n_));
        const auto at = [&](const QString& tail) { return under_prefix(temp, tail); };
        QVERIFY(make_files(at("a"), {"1/x.3ds", "2/y.3ds", "z.3ds"}));

        if (kind == "stale") {
            QVERIFY(make_files(at("b"), {"1/x.3ds"}));
        } else if (kind == "link") {
            QVERIFY(QFile::link(mine, at("link")));
        } else if (kind == "file link") {
            QVERIFY(QFile::link(mine + "/a.txt", at("link")));
        } else if (kind == "file") {
            QVERIFY(write_file(at("file"), "the user's"));
        } else if (kind == "inner link") {
            QVERIFY(QFile::link(mine, at("a") + "/1/link"));
        } else if (kind == "swap") {
            // Once the removal is inside "a", "b" becomes a link to the user's folder.
            QVERIFY(make_files(at("b"), {"1/x.3ds"}));
            _set_owned_removal_probe([&, done = false](const QString& path) mutable {
                if (done || !path.startsWith(at("a") + "/"))
                    return;
                done = QDir().rename(at("b"), moved) && QFile::link(mine, at("b"));
            });
        } else if (kind == "inner swap") {
            // Just before the removal looks at "a/1", it becomes a link to the user's folder.
            _set_owned_removal_probe([&](const QString& path) {
                if (path == at("a") + "/1" && QDir().rename(path, moved))
                    QFile::link(mine, path);
            });
        } else if (kind == "theirs" || kind == "their entry") {
#ifdef Q_OS_UNIX
            const QString theirs = kind == "theirs" ? at("theirs") : at("mixed") + "/theirs";
            QVERIFY(make_files(theirs, {"t.3ds", "deep/u.3ds"}));
            if (kind == "their entry")
                QVERIFY(make_files(at("mixed"), {"own.3ds"}));
            QVERIFY(kolmo::test::give_to_ordinary_user(theirs));
            QVERIFY(open_to_all(theirs));
#endif
        }
        QMap<QString, QMap<QString, QByteArray>> kept_before;
        for (const QString& name : kept)
            kept_before.insert(name, tree_contents(at(name)));
        const auto mine_before = tree_contents(mine);
        const auto moved_before = [&] { return QFileInfo::exists(moved) ? tree_contents(moved) : QMap<QString, QByteArray>{}; };

        _remove_stale_editor_temp_folders();

        for (const QString& name : gone)
            QVERIFY2(!QFileInfo::exists(at(name)) && !QFileInfo(at(name)).isSymLink(), qPrintable(name));
        for (const QString& name : kept) {
            QVERIFY2(QFileInfo::exists(at(name)) || QFileInfo(at(name)).isSymLink(), qPrintable(name));
            QCOMPARE(tree_contents(at(name)), kept_before.value(name));
        }
        QCOMPARE(tree_contents(mine), mine_before);
        if (kind == "swap") {
            QVERIFY(QFileInfo(at("b")).isSymLink());
            QCOMPARE(moved_before().keys(), (QStringList{"1", "1/x.3ds"}));
        }
        if (kind == "inner swap")
            QCOMPARE(moved_before().keys(), (QStringList{"x.3ds"}));
        if (kind == "their entry")
            QVERIFY(!QFileInfo::exists(at("mixed") + "/own.3ds"));
        if (kind == "file link")
            QCOMPARE(read_file(mine + "/a.txt"), QByteArray("a.txt"));
    }

    // Where others may write to the temporary folder and it has no sticky bit, any of them could
    // have renamed one of the user's own folders into the editor's name: neither the start-up
    // clean-up nor the exit hook removes anything there. Elsewhere both remove as before; a folder
    // open to the user's private group alone is the user's.
    void clean_up_only_where_others_cannot_rename_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("shared_group");
        QTest::addColumn<bool>("theirs");
        QTest::addColumn<bool>("removed");
        QTest::newRow("open to all, no sticky bit") << 0777 << false << false << false;
        QTest::newRow("open to a shared group, no sticky bit") << 0770 << true << false << false;
        QTest::newRow("another user's, closed to others") << 0755 << false << true << false;
        QTest::newRow("open to the user's private group") << 0770 << false << false << true;
        QTest::newRow("open to all with the sticky bit") << 01777 << false << false << true;
        QTest::newRow("the user's alone") << 0700 << false << false << true;
    }
    void clean_up_only_where_others_cannot_rename() {
#ifdef Q_OS_UNIX
        QFETCH(int, mode);
        QFETCH(bool, shared_group);
        QFETCH(bool, theirs);
        QFETCH(bool, removed);
        if ((shared_group || theirs) && !runs_as_root())
            QSKIP("a folder is given another group or owner only where the test runs as root");
        if (!shared_group && mode == 0770 && !is_users_private_group(quint32(::getegid())))
            QSKIP("the user's primary group is no private group here");
        QTemporaryDir temp_dir(QDir::tempPath() + "/shared_XXXXXX");
        const QString temp = temp_dir.path();
        const QByteArray own_temp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp));
        const auto restore = qScopeGuard([&] { qputenv("TMPDIR", own_temp); });
        const QString stale = under_prefix(temp, "a");
        QVERIFY(make_files(stale, {"1/x.3ds", "z.3ds"}));
        const QString current = _get_model_temp_dir();
        QCOMPARE(QFileInfo(current).absolutePath(), temp);
        QVERIFY(make_files(current, {"kolmo_model_x.3ds"}));
        const auto stale_before = tree_contents(stale);
        const auto current_before = tree_contents(current);
        QCOMPARE(::chmod(QFile::encodeName(temp).constData(), mode_t(mode)), 0);
        if (shared_group || theirs)
            QCOMPARE(::chown(QFile::encodeName(temp).constData(), theirs ? uid_t(ORDINARY_USER) : uid_t(-1),
                             gid_t(ORDINARY_USER)),
                     0);

        _remove_stale_editor_temp_folders();
        _cleanup_model_temp_dir();

        QCOMPARE(QFileInfo::exists(stale), !removed);
        QCOMPARE(QFileInfo::exists(current), !removed);
        if (!removed) {
            QCOMPARE(tree_contents(stale), stale_before);
            QCOMPARE(tree_contents(current), current_before);
        }
#else
        QSKIP("the temporary folder's mode is looked at where the system has one");
#endif
    }

    // The clean-up run by a user who is not root, where the folders are laid by others: another
    // owner's folder under the prefix stays even when anyone may write to it.
    void clean_up_as_a_user_who_is_not_root() {
        if (!runs_as_root())
            QSKIP("a second user can be stood in for only where the test runs as root");
#ifdef Q_OS_UNIX
        QTemporaryDir temp_dir(QDir::tempPath() + "/shared_XXXXXX");
        const QString temp = temp_dir.path();
        QVERIFY(::chmod(QFile::encodeName(temp).constData(), 01777) == 0);   // sticky, as /tmp
        const auto at = [&](const QString& tail) { return under_prefix(temp, tail); };
        // The user's own: a stale folder, and a folder behind a link under the prefix.
        const QString users = temp + "/users_files";
        QVERIFY(make_files(users, {"a.txt", "sub/b.txt"}));
        QVERIFY(make_files(at("stale"), {"1/x.3ds", "y.3ds"}));
        QVERIFY(QFile::link(users, at("link")));
        QVERIFY(kolmo::test::give_to_ordinary_user(users) && kolmo::test::give_to_ordinary_user(at("stale")) &&
                kolmo::test::give_to_ordinary_user(at("link")));
        // Root's folder, open to all.
        QVERIFY(make_files(at("roots"), {"r.3ds", "deep/s.3ds"}));
        QVERIFY(open_to_all(at("roots")) && open_to_all(at("roots") + "/deep"));
        const auto users_before = tree_contents(users);
        const auto roots_before = tree_contents(at("roots"));

        QCOMPARE(clean_up_as_other_user(temp), 0);

        QVERIFY(!QFileInfo::exists(at("stale")));
        QVERIFY(QFileInfo(at("link")).isSymLink());
        QCOMPARE(tree_contents(users), users_before);
        QCOMPARE(tree_contents(at("roots")), roots_before);
#endif
    }

    // A temporary folder of the user's, 0775, whose group is the user's private group: the editor keeps
    // its folder there as in one closed to others, unless another account has that group as its
    // primary group.
    void made_where_only_the_users_private_group_may_write_data() {
        QTest::addColumn<bool>("another_account");
        QTest::newRow("the group is the user's alone") << false;
        QTest::newRow("another account has it as its primary group") << true;
    }
    void made_where_only_the_users_private_group_may_write() {
#ifdef Q_OS_UNIX
        QFETCH(bool, another_account);
        const quint32 group = quint32(::getegid());
        if (!is_users_private_group(group))
            QSKIP("the user's primary group is no private group here");
        QTemporaryDir temp_dir(QDir::tempPath() + "/grouped_XXXXXX");
        const QString temp = temp_dir.path();
        QCOMPARE(::chmod(QFile::encodeName(temp).constData(), 0775), 0);
        const QByteArray own_temp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp));
        const auto restore = qScopeGuard([&] {
            qputenv("TMPDIR", own_temp);
            _set_account_lookup(std::nullopt);
        });
        if (another_account)
            _set_account_lookup(kolmo::test::accounts_with_primary_group(group));
        std::optional<QString> folder;
        QString error;
        try {
            folder = _get_model_temp_dir();
        } catch (const Error& e) {
            error = e.message();
        }
        if (!another_account) {
            QVERIFY2(folder, qPrintable(error));
            QCOMPARE(QFileInfo(*folder).absolutePath(), temp);
        } else {
            QVERIFY(!folder);
            QVERIFY2(error.contains(QStringLiteral("могут писать другие пользователи")), qPrintable(error));
        }
#else
        QSKIP("folder groups are looked at where the system has them");
#endif
    }

    // The editor's folder given another owner, or opened to its group, after it was made: every use
    // judges it again through its held descriptor, and the workbook writers write nothing into it.
    void judged_again_at_each_use_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("opened to its group") << "0750";
        QTest::newRow("given another owner") << "owner";
    }
    void judged_again_at_each_use() {
#ifdef Q_OS_UNIX
        QFETCH(QString, change);
        if (change == u"owner" && !runs_as_root())
            QSKIP("a folder is given another owner only where the test runs as root");
        const QString folder = _get_model_temp_dir();
        const QByteArray name = QFile::encodeName(folder);
        QCOMPARE(change == u"owner" ? ::chown(name.constData(), uid_t(ORDINARY_USER), gid_t(-1))
                                    : ::chmod(name.constData(), 0750),
                 0);
        const auto restore = qScopeGuard([&] {
            ::chown(name.constData(), ::geteuid(), gid_t(-1));
            ::chmod(name.constData(), 0700);
        });
        const auto before = tree_contents(folder);
        const QString book = home_.filePath("book" + QString::number(++n_) + ".xlsx");
        QString error;
        try {
            tables::XlsxSheetWriter writer(book, QStringLiteral("Лист1"));
            writer.write_row({QStringLiteral("a")});
            writer.save();
        } catch (const Error& e) {
            error = e.message();
        }
        QVERIFY2(error.contains(QStringLiteral("доступна не только этому пользователю")), qPrintable(error));
        QVERIFY(!QFileInfo::exists(book));
        QCOMPARE(tree_contents(folder), before);
        QVERIFY(!_holds_editor_temp_file(folder + "/anything"));
#else
        QSKIP("folder owners and modes are looked at where the system has them");
#endif
    }

    // A run that was killed leaves its folder with the model files it staged for an archive; the
    // next start removes them with it.
    void killed_runs_staged_files_go_at_the_next_start() {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KOLMO_TEST_STAGE_AND_DIE", home_.filePath("killed.libx"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), KILLED);
        const QString staged = QString::fromUtf8(child.readAllStandardOutput()).trimmed().split('\n').last();
        QVERIFY2(QFileInfo(staged).fileName().startsWith("kolmo_model_"), qPrintable(staged));
        QCOMPARE(read_file(staged), QByteArray("staged"));
        const QString folder = QFileInfo(staged).absolutePath();
        QVERIFY(QFileInfo(folder).fileName().startsWith(_editor_temp_folder_prefix()));

        _remove_stale_editor_temp_folders();
        QVERIFY(!QFileInfo::exists(staged));
        QVERIFY(!QFileInfo::exists(folder));
    }
};

// A run that stages a model for an archive library, says where, and ends as a killed run does:
// no exit hook, no destructor.
int stage_and_die(const QString& libx) {
    test::write_zip(libx, {test::utf8_entry("lib.xml", test::small_tree_library_xml()),
                           test::utf8_entry("Content/m1.3ds", "one")});
    LibraryWorkspace w;
    if (!test::load_library_file(w, libx))
        return 1;
    const xml::ElementPtr elem = w.guid_to_element().value("e1");
    const auto command = w._make_model_asset_command(elem, w._get_source_meta_for_elem(elem), "m1.3ds",
                                                     w._resolve_model_path(elem), QByteArray("one"),
                                                     QByteArray("staged"), QString());
    if (!w.execute_command(command) || w.pending_libx_files().isEmpty())
        return 1;
    std::printf("%s\n", w.pending_libx_files().last().local_path.toUtf8().constData());
    std::fflush(stdout);
    std::_Exit(KILLED);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("KOLMO_TEST_STAGE_AND_DIE"))
        return stage_and_die(qEnvironmentVariable("KOLMO_TEST_STAGE_AND_DIE"));
    TestModelTempFolder tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "test_model_temp_folder.moc"
