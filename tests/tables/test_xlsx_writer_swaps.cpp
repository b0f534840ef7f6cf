// Workbooks written into another user's folder while that user swaps the writer's temporary file
// for a link to a private file of the victim's: the private file never changes, and the workbook is
// written whole or refused.
#include "app/error.h"
#include "files/replacing_write.h"
#include "support/error_of.h"
#include "support/file_bytes.h"
#include "support/item_builder.h"
#include "support/ordinary_user.h"
#include "support/race_rounds.h"
#include "support/victim_folders.h"
#include "support/workbook_writers.h"
#include "support/xlsx_fixture.h"
#include "tables/change_log_workbook.h"
#include "tables/export_progress.h"
#include "tables/group_report_workbook.h"
#include "tables/param_template.h"
#include "tables/xlsx_writer.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kolmo;
using namespace kolmo::tables;
using namespace kolmo::test;

namespace {

// root/shared is the other user's, open to all; root/victim/private.txt the victim's, 0600.
struct Scene {
    QTemporaryDir temp;
    QString root, shared, victim, secret, book;
    const QByteArray secret_bytes = "the victim's own notes";

    bool make() {
        root = QFileInfo(temp.path()).canonicalFilePath();
        shared = root + "/shared";
        victim = root + "/victim";
        secret = victim + "/private.txt";
        book = shared + "/r.xlsx";
        return temp.isValid() && ::chmod(QFile::encodeName(root).constData(), 0755) == 0 && QDir().mkpath(shared) &&
               QDir().mkpath(victim) && ::chmod(QFile::encodeName(shared).constData(), 0777) == 0 &&
               write_file(secret, secret_bytes) && ::chmod(QFile::encodeName(secret).constData(), 0600) == 0 &&
               give_to_ordinary_user(victim) && ::chmod(QFile::encodeName(victim).constData(), 0700) == 0;
    }

    // Nothing of the writer's private work folders stays in the temporary folder.
    QStringList work_folders_left() const {
        QStringList left;
        QDirIterator it(root + "/victim-tmp", {"kolmo_xlsx_*"}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            left << it.next();
        return left;
    }
};

} // namespace

class TestXlsxWriterSwaps : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { _set_replacing_write_probe(nullptr); }

    void temporary_file_swapped_for_a_link_data() {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<WriteStep>("step");
        const QList<std::pair<const char*, WriteStep>> steps{{"created", WriteStep::TempCreated},
                                                             {"flushed", WriteStep::TempFlushed},
                                                             {"mode taken", WriteStep::ModeTaken},
                                                             {"renaming", WriteStep::Renaming}};
        for (const char* writer : {"sheet", "change log", "grouped report", "template"})
            for (const auto& [name, step] : steps)
                QTest::addRow("%s, %s", writer, name) << QString::fromLatin1(writer) << step;
    }
    void temporary_file_swapped_for_a_link() {
        QFETCH(QString, writer);
        QFETCH(WriteStep, step);
        Scene scene;
        QVERIFY(scene.make());
        VictimFolders folders(scene.root);
        QVERIFY(folders.ok());
        struct stat before {};
        QCOMPARE(::stat(QFile::encodeName(scene.secret).constData(), &before), 0);
        _set_replacing_write_probe([&](WriteStep s, const ReplacingWrite& write) {
            if (s != step)
                return;
            QFile::remove(write.temp_path());
            QFile::link(scene.secret, write.temp_path());
        });
        const std::optional<QString> told =
            as_ordinary_user([&] { return error_of([&] { write_with(writer, scene.book, QStringLiteral("текст")); }); });
        QVERIFY(told);
        QVERIFY2(told->startsWith(QStringLiteral("Не удалось записать книгу XLSX «%1»: ").arg(scene.book)), qPrintable(*told));
        QVERIFY2(told->contains(QStringLiteral("подменили во время записи")), qPrintable(*told));
        QCOMPARE(read_file(scene.secret), scene.secret_bytes);
        struct stat after {};
        QCOMPARE(::stat(QFile::encodeName(scene.secret).constData(), &after), 0);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_gid, before.st_gid);
        // The other user's link stays where they laid it; no workbook was made.
        const QStringList left = listing(scene.shared);
        QCOMPARE(left.size(), 1);
        QVERIFY2(left.first().startsWith(".r.xlsx.kolmo_xlsx_"), qPrintable(left.first()));
        QCOMPARE(QFileInfo(scene.shared + "/" + left.first()).symLinkTarget(), scene.secret);
        QCOMPARE(scene.work_folders_left(), QStringList());
    }

    // A process of the other user's swaps every temporary file it sees for a link while the victim
    // exports again and again: each export is whole or refused, the private file stays as it was.
    void temporary_files_swapped_by_another_process() {
        Scene scene;
        QVERIFY(scene.make());
        VictimFolders folders(scene.root);
        QVERIFY(folders.ok());
        const pid_t swapper = ::fork();
        if (swapper == 0) {
            ::alarm(60);
            for (;;)
                for (const QString& name : QDir(scene.shared).entryList({".r.xlsx.kolmo_xlsx_*"}, QDir::Files | QDir::Hidden))
                    if (QFile::remove(scene.shared + "/" + name))
                        QFile::link(scene.secret, scene.shared + "/" + name);
        }
        QVERIFY(swapper > 0);
        const int rounds = race_rounds(40, 15);
        const std::optional<QString> told = as_ordinary_user([&] {
            int done = 0;
            for (int i = 0; i < rounds; ++i) {
                const QString text = QStringLiteral("выгрузка %1").arg(i);
                const QString error = error_of([&] { write_with(QStringLiteral("sheet"), scene.book, text); });
                // Refused as a swap during the write, or at the very rename (the name then holds the
                // link swapped in, told as such, which the next exports refuse to follow).
                if (!error.isEmpty() && !error.contains(QStringLiteral("подменили во время записи")) &&
                    !error.contains(QStringLiteral("подменили в миг замены")) &&
                    !error.contains(QStringLiteral("ссылка в папке, куда могут писать и другие пользователи")))
                    return error;
                if (error.isEmpty() && !QString::fromUtf8(xlsx_part(scene.book, QStringLiteral("xl/worksheets/sheet1.xml"))).contains(text))
                    return QStringLiteral("the workbook does not hold the export");
                ++done;
            }
            return QString::number(done);
        });
        ::kill(swapper, SIGKILL);
        ::waitpid(swapper, nullptr, 0);
        QVERIFY2(told == QString::number(rounds), qPrintable(told.value_or(QStringLiteral("no answer from the export"))));
        QCOMPARE(read_file(scene.secret), scene.secret_bytes);
        QCOMPARE(scene.work_folders_left(), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestXlsxWriterSwaps)
#include "test_xlsx_writer_swaps.moc"
