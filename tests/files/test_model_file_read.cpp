// Model and document files are named by the library, so every read of one is bounded: only regular
// files, never a wait, nothing over the size bound, whether on disk or packed in an archive.
#include "app/error.h"
#include "files/file_failure_text.h"
#include "files/file_platform.h"
#include "library/model_entry_read.h"
#include "library/zip_reader.h"
#include "support/file_bytes.h"
#include "support/hostile_files.h"
#include "support/ordinary_user.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

using namespace kolmo;
using namespace kolmo::test;

// The slots share one temporary folder that lives as long as the test object, so they must not
// reuse each other's paths; fresh() sees to that.
class TestModelFileRead : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    int n = 0;
    // Puts each name in a numbered subfolder of its own, such as 1/m.3ds and then 2/link.3ds. It
    // only builds the path and creates nothing, which is why the "missing" row can use it as it
    // is.
    QString fresh(const QString& name) { return dir.filePath(QString::number(++n) + QLatin1Char('/') + name); }

private slots:
    void hostile_paths_are_refused_data() {
        add_hostile_file_rows();
        // Has to come after the helper call, which sets up the "kind" column this row fills.
        QTest::newRow("missing") << QStringLiteral("missing");
    }
    void hostile_paths_are_refused() {
        QFETCH(QString, kind);
        const QString path = kind == u"missing" ? fresh(QStringLiteral("m.3ds")) : make_hostile_file(kind, fresh("m.3ds"));
        QVERIFY(!path.isEmpty());
        // Stays in scope to the end of the slot, so it covers the throwing read at the bottom as
        // well as this one.
        const Watchdog watchdog("reading a hostile model file");
        const auto read = read_model_file(path);
        QVERIFY(!read);
        QCOMPARE(read.error().too_large, hostile_is_oversized(kind));
        // Exactly one of three texts fits a kind: over the bound, not there, or there but no
        // regular file. Each ends with the path that was asked for.
        QCOMPARE(read.error().text, hostile_is_oversized(kind) ? QStringLiteral("Файл модели слишком велик: ") + path
                                                               : kind == u"missing" ? QStringLiteral("Файл не найден: ") + path
                                                                                    : QStringLiteral("Это не файл: ") + path);
        // The same refusal through the other entry point, which throws an Error where
        // read_model_file returns one.
        QVERIFY_THROWS_EXCEPTION(Error, model_file_bytes(path));
    }

    void regular_files_and_links_to_them_are_read() {
        const QString path = fresh(QStringLiteral("m.3ds"));
        QVERIFY(write_file(path, "model"));
        const QString link = fresh(QStringLiteral("link.3ds"));
        // QFile::link doesn't create folders, so the link's numbered subfolder is made first.
        QVERIFY(QDir().mkpath(QFileInfo(link).path()) && QFile::link(path, link));
        QCOMPARE(read_model_file(path).value(), QByteArray("model"));
        QCOMPARE(read_model_file(link).value(), QByteArray("model"));
        QCOMPARE(model_file_bytes(link), QByteArray("model"));
        QVERIFY(write_file(path, QByteArray()));
        QCOMPARE(read_model_file(path).value(), QByteArray());   // an empty file is a file
    }

    void the_bound_is_inclusive() {
        const QString path = fresh(QStringLiteral("edge.bin"));
        QVERIFY(write_file(path, QByteArray(1000, 'x')));
        // 1000 bytes pass a limit of 1000 and are refused at 999, so the check is "more than the
        // limit", not "at least".
        QCOMPARE(read_regular_file(path, 1000).value().size(), 1000);
        QCOMPARE(read_regular_file(path, 999).error(), RegularReadRefusal::TooLarge);
    }

    // A file that may not be read is named with the cause and the system's text. Read by a user whom
    // file modes hold back.
    void an_unreadable_file_gives_the_reason() {
        // A folder apart from the shared one, because it is handed over to another user and the
        // other slots still need theirs.
        QTemporaryDir own;
        const QString path = QFileInfo(own.path()).canonicalFilePath() + "/locked.3ds";
        QVERIFY(write_file(path, "model"));
        // Write permission alone leaves even the owner unable to read. The mode is set before the
        // hand-over, while the file still belongs to the user running the test.
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner) && hand_to_ordinary_user(own.path()));
        // The outcome comes back as one string, so success and the size flag are folded into it:
        // "read" or a trailing "; too large" would both break the comparison below.
        const std::optional<QString> got = as_ordinary_user([&] {
            const auto read = read_model_file(path);
            return read ? QStringLiteral("read") : read.error().text + (read.error().too_large ? "; too large" : "");
        });
        if (!got)
            QSKIP("no other user to read as");
        // The system's wording is looked up for EACCES and not spelled out, as it differs between
        // platforms and locales.
        QCOMPARE(*got, QStringLiteral("Не удалось прочитать файл «%1»: нет доступа (%2)").arg(path, system_error_text(EACCES)));
    }

    // Each entry's packed bytes are small; what the directory says and what inflating gives differ.
    void archive_entries_are_bounded_data() {
        QTest::addColumn<quint64>("inflated");
        QTest::addColumn<quint64>("declared");
        QTest::addColumn<bool>("too_large");
        const quint64 bound = quint64(MODEL_FILE_SIZE_LIMIT);
        // The unpacking stops at the size the directory gives, so a lying header ends as damage.
        QTest::newRow("says small, inflates past the bound") << bound + 1 << quint64(1000) << false;
        // The cast comes before the shift because 3 << 30 is 3221225472, too big for a 32-bit int.
        // Only 1000 bytes are really packed, so the declared size alone must bring the refusal.
        QTest::newRow("says huge") << quint64(1000) << (quint64(3) << 30) << true;
        QTest::newRow("says one past the bound") << quint64(1000) << bound + 1 << true;
        // Both sizes are well under the bound, so the mismatch between them is the only ground for
        // refusal.
        QTest::newRow("says small, inflates a little more") << quint64(5000) << quint64(1000) << false;
        QTest::newRow("honest") << quint64(5000) << quint64(5000) << false;
    }
    void archive_entries_are_bounded() {
        QFETCH(quint64, inflated);
        QFETCH(quint64, declared);
        QFETCH(bool, too_large);
        const QString libx = fresh(QStringLiteral("bomb.libx"));
        QVERIFY(QDir().mkpath(QFileInfo(libx).path()));
        // The entry holds nothing but zero bytes, which deflate to very little, so even the row
        // past the bound makes a small archive.
        QVERIFY(write_archive_with_zero_entry(libx, "<Stg/>", QStringLiteral("Content/m.3ds"), inflated, declared));
        auto reader = zip::ZipReader::open(libx);
        QVERIFY(reader);
        const Watchdog watchdog("unpacking a hostile entry");
        const auto read = read_model_entry(**reader, 1);
        // Only the "honest" row has equal sizes; it shows that the checks let a truthful entry
        // through whole, all 5000 zero bytes.
        if (inflated == declared) {
            QCOMPARE(read.value(), QByteArray(qsizetype(inflated), '\0'));
            return;
        }
        QVERIFY(!read);
        QCOMPARE(read.error().too_large, too_large);
        // An oversized entry is named as the archive's path followed by the name inside it. For
        // damage only a part of the text is matched.
        if (too_large)
            QCOMPARE(read.error().text, QStringLiteral("Файл модели слишком велик: ") + libx + QStringLiteral("/Content/m.3ds"));
        else
            QVERIFY2(read.error().text.contains(QStringLiteral("не совпадает")), qPrintable(read.error().text));
    }
};

QTEST_GUILESS_MAIN(TestModelFileRead)
#include "test_model_file_read.moc"
