// Start-up behaviour of the real editor binary: single instance, stale locks, the console line,
// settings left alone, failure exit.
#include "support/editor_process.h"
#include "support/isolated_user_dirs.h"
#include "support/file_bytes.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <QtTest>

using namespace kolmo::test;

namespace {

// Long enough for a second instance to have given up on the lock (it waits 100 ms).
constexpr int SETTLE_MS = 1500;

// Passes when stdout holds exactly one non-empty line, in either the success or the failure form,
// so the check does not depend on whether the 3D dependencies load on this machine.
void verify_one_probe_line(const QByteArray& out) {
    const QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    static const QRegularExpression form(
        QStringLiteral("^\\[3D Viewer\\] (Зависимости загружены успешно|Ошибка загрузки зависимостей: .+)$"));
    QVERIFY2(form.match(lines.first()).hasMatch(), qPrintable(lines.first()));
}

} // namespace

// Runs the editor as a separate process in user folders made anew for each test or row, so neither
// locks nor settings pass from one to the next.
class StartupProcessTest : public QObject {
    Q_OBJECT

private slots:
    void normal_start_prints_one_line_and_writes_nothing_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::newRow("no settings") << QByteArray();
        QTest::newRow("odd and foreign values")
            << QByteArray("[appearance]\ntheme=LIGHT\n3d_background=\nshow_3d_panel=maybe\n"
                          "[General]\nnot an ini line\nfoo=@Variant(\\0\\0\\0\\x7f)\n");
    }
    void normal_start_prints_one_line_and_writes_nothing() {
        QFETCH(QByteArray, settings);
        IsolatedUserDirs dirs;
        if (!settings.isNull())
            write_file(dirs.settings_file(), settings);
        // Without a file both time stamps are invalid and compare equal; with one, an unchanged
        // time also rules out a rewrite with the same bytes.
        const QDateTime settings_time = QFileInfo(dirs.settings_file()).lastModified();

        EditorProcess editor(dirs.process_environment());
        QVERIFY(editor.wait_until_lock_owner(dirs.lock_file()));
        // The pause after the lock is taken leaves time for a late settings write or a second
        // output line to show up.
        QThread::msleep(SETTLE_MS);
        QVERIFY2(editor.running(), editor.stderr_text().constData());
        editor.kill_now();

        verify_one_probe_line(editor.stdout_text());
        QCOMPARE(QFileInfo::exists(dirs.settings_file()), !settings.isNull());
        QCOMPARE(read_file(dirs.settings_file()), settings.isNull() ? QByteArray() : settings);
        QCOMPARE(QFileInfo(dirs.settings_file()).lastModified(), settings_time);
    }

    void second_start_is_refused_while_first_runs() {
        IsolatedUserDirs dirs;
        EditorProcess first(dirs.process_environment());
        QVERIFY(first.wait_until_lock_owner(dirs.lock_file()));

        EditorProcess second(dirs.process_environment());
        // The second instance never owns the lock, so its output line is the sign that it has
        // started.
        QVERIFY(second.wait_for_stdout_line());
        QThread::msleep(SETTLE_MS);
        // The refused instance waits in its warning box; the lock stays with the first one.
        QVERIFY(second.running());
        QCOMPARE(lock_owner(dirs.lock_file()), first.pid());
        second.kill_now();

        // The lock is checked again after the second process is gone, since its end must not take
        // the first one's lock along.
        QVERIFY(first.running());
        QCOMPARE(lock_owner(dirs.lock_file()), first.pid());
        QVERIFY(!QFileInfo::exists(dirs.settings_file()));
        verify_one_probe_line(second.stdout_text());
    }

    void lock_left_behind_data() {
        QTest::addColumn<QString>("lock");
        QTest::addColumn<bool>("taken_over");
        QTest::newRow("owner crashed") << QStringLiteral("crashed") << true;
        QTest::newRow("unreadable, older than the stale time") << QStringLiteral("garbage-old") << true;
        QTest::newRow("empty, older than the stale time") << QStringLiteral("empty-old") << true;
        // An unreadable lock names no owner to check, so its age decides: a fresh one is
        // respected, an old one is taken over.
        QTest::newRow("unreadable, fresh") << QStringLiteral("garbage-fresh") << false;
    }
    void lock_left_behind() {
        QFETCH(QString, lock);
        QFETCH(bool, taken_over);
        IsolatedUserDirs dirs;
        if (lock == u"crashed") {
            EditorProcess crashed(dirs.process_environment());
            QVERIFY(crashed.wait_until_lock_owner(dirs.lock_file()));
            // A killed process cannot remove its lock file, which leaves a genuine lock whose
            // owner is dead.
            crashed.kill_now();
            QVERIFY(QFileInfo::exists(dirs.lock_file()));
        } else {
            write_file(dirs.lock_file(), lock.startsWith(u"garbage") ? QByteArray("\x01\xff not a lock\n") : QByteArray());
            if (lock.endsWith(u"old")) {
                QFile f(dirs.lock_file());
                // ReadWrite keeps the contents; WriteOnly alone would truncate the file and turn
                // the garbage case into the empty one.
                QVERIFY(f.open(QIODevice::ReadWrite));
                QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
            }
        }

        EditorProcess editor(dirs.process_environment());
        if (taken_over) {
            QVERIFY(editor.wait_until_lock_owner(dirs.lock_file()));
        } else {
            QVERIFY(editor.wait_for_stdout_line());
            QThread::msleep(SETTLE_MS);
            QVERIFY(editor.running());
            QVERIFY(lock_owner(dirs.lock_file()) != editor.pid());
        }
    }

    void service_folder_that_cannot_be_created_ends_with_report() {
        IsolatedUserDirs dirs;
        // A plain file where the data folder should be makes creating a folder beneath it fail,
        // whatever rights the user has.
        const QString not_a_folder = dirs.path(QStringLiteral("plain-file"));
        write_file(not_a_folder, "x");
        QProcessEnvironment env = dirs.process_environment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), not_a_folder);

        EditorProcess editor(env);
        QVERIFY(editor.wait_for_exit());
        // Exit code 1 means a reported failure only if the process ended by itself, so a crash is
        // ruled out first.
        QCOMPARE(editor.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(editor.process().exitCode(), 1);
        const QString err = QString::fromUtf8(editor.stderr_text());
        QVERIFY2(err.contains(QStringLiteral("Не удалось создать папку служебных данных")), qPrintable(err));
        QVERIFY(!QFileInfo::exists(dirs.settings_file()));
    }
};

// The test process shows no window itself, so a core application is enough; the editor brings its
// own.
QTEST_GUILESS_MAIN(StartupProcessTest)
#include "test_startup_process.moc"
