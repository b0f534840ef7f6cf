// A library opened through a chain of links that lies in another user's folder, saved while that
// user turns a link of the chain to another of the victim's libraries: the save writes only the file
// the library was opened from, or nothing.
#include "app/error.h"
#include "files/replacing_write.h"
#include "library/save_baseline.h"
#include "library/zip_reader.h"
#include "support/archive_fixture.h"
#include "support/error_of.h"
#include "support/file_bytes.h"
#include "support/ordinary_user.h"
#include "support/race_rounds.h"
#include "support/small_tree_library.h"
#include "support/victim_folders.h"
#include "support/workspace_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kolmo;
using namespace kolmo::test;

namespace {

QStringList entry_names(const QString& libx) {
    auto reader = zip::ZipReader::open(libx);
    QStringList names;
    if (reader)
        for (const auto& e : (*reader)->entries())
            names << e.name;
    return names;
}

// root/shared holds Lib.<ext> -> hop -> root/victim/A.<ext>, folder and links the victim's own (a
// chain a save may follow; links another user lays are refused before anything is written), the
// links turned by the test itself; root/victim (the victim's alone) holds A and B, each 0600.
struct Scene {
    QTemporaryDir temp;
    QString root, shared, victim, a, b, hop, link;
    bool archive = false;

    explicit Scene(bool libx) : archive(libx) {
        root = QFileInfo(temp.path()).canonicalFilePath();
        shared = root + "/shared";
        victim = root + "/victim";
        const QString ext = libx ? ".libx" : ".xml";
        a = victim + "/A" + ext;
        b = victim + "/B" + ext;
        hop = shared + "/hop";
        link = shared + "/Lib" + ext;
    }

    bool write(const QString& path, const QString& caption, const QByteArray& extra) {
        if (!archive)
            return write_small_tree_library(path, caption);
        write_fixture_archive(path, {fixture_entry("Lib.xml", small_tree_library_xml(caption)), fixture_entry("Extra/" + extra, extra)},
                              "c");
        return QFileInfo(path).isFile();
    }

    bool make() {
        return temp.isValid() && ::chmod(QFile::encodeName(root).constData(), 0755) == 0 && QDir().mkpath(shared) &&
               QDir().mkpath(victim) && ::chmod(QFile::encodeName(shared).constData(), 0755) == 0 &&
               write(a, "A", "a.bin") && write(b, "B", "b.bin") && QFile::link(a, hop) && QFile::link("hop", link) &&
               ::chmod(QFile::encodeName(a).constData(), 0600) == 0 && ::chmod(QFile::encodeName(b).constData(), 0600) == 0 &&
               give_to_ordinary_user(victim) && ::chmod(QFile::encodeName(victim).constData(), 0700) == 0 &&
               give_to_ordinary_user(shared);
    }
};

// The rows' names of the save's steps.
const QHash<QString, WriteStep>& write_steps() {
    static const QHash<QString, WriteStep> steps{
        {"created", WriteStep::TempCreated}, {"written", WriteStep::TempWritten}, {"validated", WriteStep::Validated},
        {"backed up", WriteStep::BackedUp},  {"flushed", WriteStep::TempFlushed}, {"mode taken", WriteStep::ModeTaken},
        {"renaming", WriteStep::Renaming}};
    return steps;
}

} // namespace

class TestLibrarySaveSwaps : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { _set_replacing_write_probe(nullptr); }

    // The link turned between the read and the baseline the window takes meanwhile (its body hashed
    // on a thread while the tree is built), right after the opening, and at each step of the save
    // after the target was resolved: before, the save refuses, comparing with the file that was
    // read; after, it goes on into the file it holds.
    void chain_turned_while_saving_data() {
        QTest::addColumn<bool>("libx");
        QTest::addColumn<QString>("at");
        const QStringList steps{"read", "opened", "created", "written", "validated", "backed up", "flushed",
                                "mode taken", "renaming"};
        for (const bool libx : {false, true})
            for (const QString& at : steps)
                QTest::addRow("%s, %s", libx ? "libx" : "xml", qPrintable(at)) << libx << at;
    }
    void chain_turned_while_saving() {
        QFETCH(bool, libx);
        QFETCH(QString, at);
#ifdef __SANITIZE_THREAD__
        if (runs_as_root())
            QSKIP("no threads in a forked child under ThreadSanitizer");
#endif
        Scene scene(libx);
        QVERIFY(scene.make());
        VictimFolders folders(scene.root);
        QVERIFY(folders.ok());
        LibraryWorkspace ws;
        if (at == u"read") {
            LibraryRead read = LibraryWorkspace::read_library(scene.link, LibraryWorkspace::Baseline::Later);
            QVERIFY(turn_link(scene.hop, scene.b));
            PendingSourceBaseline baseline(read.meta);
            ws.replace_libraries({{read.meta}, false, scene.link}, QStringLiteral("Загружена другая библиотека"));
            baseline.finish();
        } else {
            QVERIFY(load_library_file(ws, scene.link));
        }
        const SourceMetaPtr meta = ws.sources().first();
        ws.all_items().first()->set(QStringLiteral("Caption"), QStringLiteral("Новое"));
        const QByteArray a_before = read_file(scene.a), b_before = read_file(scene.b);

        const auto turn = [&] { QVERIFY(turn_link(scene.hop, scene.b)); };
        if (at == u"opened")
            turn();
        if (write_steps().contains(at))
            _set_replacing_write_probe([&, step = write_steps().value(at)](WriteStep s, const ReplacingWrite&) {
                if (s == step)
                    turn_link(scene.hop, scene.b);
            });
        const std::optional<QString> told = as_ordinary_user([&] { return error_of([&] { ws.save_library(meta); }); });
        QVERIFY(told);
        QCOMPARE(QFileInfo(scene.hop).symLinkTarget(), scene.b);
        QCOMPARE(read_file(scene.b), b_before);   // never opened, never written
        QCOMPARE(listing(scene.victim), (QStringList{QFileInfo(scene.a).fileName(), QFileInfo(scene.b).fileName()}));
        QCOMPARE(listing(scene.shared), (QStringList{QFileInfo(scene.link).fileName(), "hop"}));
        if (at == u"read" || at == u"opened") {
            QVERIFY2(told->contains(QStringLiteral("ссылка ведёт теперь к другому файлу")), qPrintable(*told));
            QVERIFY2(told->startsWith(QStringLiteral("Не удалось сохранить библиотеку ") + scene.link), qPrintable(*told));
            QCOMPARE(read_file(scene.a), a_before);
            return;
        }
        QVERIFY2(told->isEmpty(), qPrintable(*told));
        LibraryWorkspace reread;
        QVERIFY(load_library_file(reread, scene.a));
        QCOMPARE(reread.all_items().first()->get(u"Caption"), QStringLiteral("Новое"));
        if (libx)   // the entries were copied from the archive the library was opened from
            QCOMPARE(entry_names(scene.a), (QStringList{"Extra/a.bin", "Lib.xml"}));
        QCOMPARE(QFileInfo(scene.a).permissions() & 0x0FFF, QFileInfo(scene.b).permissions() & 0x0FFF);
    }

    // Another user's process turns the link to and fro while the victim saves again and again: each
    // save either goes into the opened library or is refused; the other library never changes and
    // nothing is left beside either.
    void chain_turned_to_and_fro_while_saving_data() {
        QTest::addColumn<bool>("libx");
        QTest::newRow("xml") << false;
        QTest::newRow("libx") << true;
    }
    void chain_turned_to_and_fro_while_saving() {
        QFETCH(bool, libx);
#ifdef __SANITIZE_THREAD__
        if (runs_as_root())
            QSKIP("no threads in a forked child under ThreadSanitizer");
#endif
        Scene scene(libx);
        QVERIFY(scene.make());
        VictimFolders folders(scene.root);
        QVERIFY(folders.ok());
        LibraryWorkspace ws;
        QVERIFY(load_library_file(ws, scene.link));
        const SourceMetaPtr meta = ws.sources().first();
        const QByteArray b_before = read_file(scene.b);

        const pid_t swapper = ::fork();
        if (swapper == 0) {
            ::alarm(60);
            for (int i = 0;; ++i)
                turn_link(scene.hop, i % 2 ? scene.a : scene.b);
        }
        QVERIFY(swapper > 0);
        const int rounds = race_rounds(60, 20);
        const std::optional<QString> told = as_ordinary_user([&] {
            int saved = 0, refused = 0;
            for (int i = 0; i < rounds; ++i) {
                ws.all_items().first()->set(QStringLiteral("Caption"), QStringLiteral("Правка %1").arg(i));
                const QString error = error_of([&] { ws.save_library(meta); });
                if (error.isEmpty())
                    ++saved;
                else if (error.contains(QStringLiteral("ссылка ведёт теперь к другому файлу")) ||
                         error.contains(QStringLiteral("подменили во время записи")) ||
                         error.contains(QStringLiteral("не найден")))
                    ++refused;
                else
                    return error;
            }
            return QStringLiteral("%1").arg(saved + refused);
        });
        ::kill(swapper, SIGKILL);
        ::waitpid(swapper, nullptr, 0);
        QCOMPARE(told, std::optional<QString>(QString::number(rounds)));
        QCOMPARE(read_file(scene.b), b_before);
        QCOMPARE(listing(scene.victim), (QStringList{QFileInfo(scene.a).fileName(), QFileInfo(scene.b).fileName()}));
        LibraryWorkspace reread;
        QVERIFY(load_library_file(reread, scene.a));   // whole, whichever version it is
        if (libx)
            QCOMPARE(entry_names(scene.a), (QStringList{"Extra/a.bin", "Lib.xml"}));
    }

    // A library saved in the other user's folder; its temporary file is swapped for a link to
    // another of the victim's libraries at each step: the save is refused, and neither library, nor
    // the other one's mode and group, changes.
    void temporary_file_swapped_for_a_link_data() {
        QTest::addColumn<bool>("libx");
        QTest::addColumn<QString>("at");
        const QStringList steps{"created", "written", "validated", "backed up", "flushed",
                                "mode taken", "renaming"};
        for (const bool libx : {false, true})
            for (const QString& at : steps)
                QTest::addRow("%s, %s", libx ? "libx" : "xml", qPrintable(at)) << libx << at;
    }
    void temporary_file_swapped_for_a_link() {
        QFETCH(bool, libx);
        QFETCH(QString, at);
#ifdef __SANITIZE_THREAD__
        if (runs_as_root())
            QSKIP("no threads in a forked child under ThreadSanitizer");
#endif
        Scene scene(libx);
        QVERIFY(scene.make());
        // The saved library itself lies in the other user's folder, readable by all.
        const QString saved = scene.shared + "/Shared" + QString(libx ? ".libx" : ".xml");
        QVERIFY(scene.write(saved, "S", "s.bin"));
        QVERIFY(give_to_ordinary_user(saved));
        QCOMPARE(::chmod(QFile::encodeName(saved).constData(), 0664), 0);
        VictimFolders folders(scene.root);
        QVERIFY(folders.ok());
        LibraryWorkspace ws;
        QVERIFY(load_library_file(ws, saved));
        const SourceMetaPtr meta = ws.sources().first();
        ws.all_items().first()->set(QStringLiteral("Caption"), QStringLiteral("Новое"));
        const QByteArray saved_before = read_file(saved), b_before = read_file(scene.b);
        struct stat b_stat_before {};
        QCOMPARE(::stat(QFile::encodeName(scene.b).constData(), &b_stat_before), 0);

        bool swapped = false;   // in the saving child
        const auto swap = [&](const QString& temp) {
            if (swapped)
                return;
            swapped = true;
            QFile::remove(temp);
            QFile::link(scene.b, temp);
        };
        if (write_steps().contains(at))
            _set_replacing_write_probe([&, step = write_steps().value(at)](WriteStep s, const ReplacingWrite& write) {
                if (s == step)
                    swap(write.temp_path());
            });
        const std::optional<QString> told = as_ordinary_user([&] { return error_of([&] { ws.save_library(meta); }); });
        QVERIFY(told);
        QVERIFY2(told->startsWith(QStringLiteral("Не удалось сохранить библиотеку ") + saved), qPrintable(*told));
        QVERIFY2(told->contains(QStringLiteral("подменили во время записи")), qPrintable(*told));
        QCOMPARE(read_file(saved), saved_before);
        QVERIFY(!QFileInfo(saved).isSymLink());
        QCOMPARE(read_file(scene.b), b_before);
        struct stat b_stat {};
        QCOMPARE(::stat(QFile::encodeName(scene.b).constData(), &b_stat), 0);
        QCOMPARE(b_stat.st_mode, b_stat_before.st_mode);
        QCOMPARE(b_stat.st_gid, b_stat_before.st_gid);
        QCOMPARE(b_stat.st_uid, b_stat_before.st_uid);
        // Only the link the other user laid stays: the victim's temporary file went with the swap.
        const QStringList left = listing(scene.shared);
        QCOMPARE(left.size(), 4);
        QVERIFY2(left.first().startsWith("." + QFileInfo(saved).fileName() + ".kolmo_"), qPrintable(left.first()));
        QCOMPARE(QFileInfo(scene.shared + "/" + left.first()).symLinkTarget(), scene.b);
        QCOMPARE(left.mid(1), (QStringList{QFileInfo(scene.link).fileName(), QFileInfo(saved).fileName(), "hop"}));
    }
};

QTEST_GUILESS_MAIN(TestLibrarySaveSwaps)
#include "test_library_save_swaps.moc"
