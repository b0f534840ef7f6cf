// The remembered archive directories: reused while the file is unchanged, read again as soon as it
// changed on disk or a save of ours replaced it, and never handing out the entries of an older file.
#include "library/safe_replace.h"
#include "library/zip_directory_cache.h"
#include "support/archive_fixture.h"
#include "support/stdout_capture.h"
#include "support/verify_expected.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kolmo;
using namespace kolmo::test;

namespace {

const QByteArray LIBRARY_XML = "<?xml version='1.0' encoding='utf-8'?>\r\n<Stg><Body Caption=\"L\" /></Stg>";

// An archive of the library XML and one stored entry; names and data of equal length give archives
// of equal size, so only their contents tell them apart.
void write_archive(const QString& path, const QString& entry_name, const QByteArray& data) {
    write_fixture_archive(path, {fixture_entry(QStringLiteral("Lib.xml"), LIBRARY_XML, 0), fixture_entry(entry_name, data, 0)},
                          "c");
}

QStringList names_of(const zip::ZipReader& reader) {
    QStringList names;
    for (const zip::EntryInfo& e : reader.entries())
        names.append(e.name);
    return names;
}

QDateTime modified(const QString& path) {
    QFile f(path);
    return f.fileTime(QFileDevice::FileModificationTime);
}

void set_modified(const QString& path, const QDateTime& time) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(time, QFileDevice::FileModificationTime));
}

} // namespace

class TestZipDirectoryCache : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QTemporaryDir data_home;

private slots:
    void initTestCase() { qputenv("XDG_DATA_HOME", data_home.path().toUtf8()); }

    void unchanged_file_shares_one_directory() {
        const QString path = dir.filePath(QStringLiteral("same.libx"));
        write_archive(path, QStringLiteral("Content/a.3ds"), "AAAA");
        auto first = zip::open_archive(path);
        KOLMO_VERIFY_OK(first);
        auto second = zip::open_archive(path);
        KOLMO_VERIFY_OK(second);
        QCOMPARE((*second)->directory(), (*first)->directory());
        const auto data = (*second)->read((*second)->index_of(QStringLiteral("Content/a.3ds")));
        KOLMO_VERIFY_OK(data);
        QCOMPARE(*data, QByteArray("AAAA"));
    }

    // Rewritten in place with the same size and its modification time put back: the entries and
    // the data read are the new file's.
    void file_changed_on_disk_is_read_again() {
        const QString path = dir.filePath(QStringLiteral("changed.libx"));
        write_archive(path, QStringLiteral("Content/a.3ds"), "AAAA");
        auto before = zip::open_archive(path);
        KOLMO_VERIFY_OK(before);
        const QDateTime time = modified(path);
        const qint64 size = QFileInfo(path).size();
        before->reset();

        write_archive(path, QStringLiteral("Content/b.3ds"), "BBBB");
        set_modified(path, time);
        QCOMPARE(QFileInfo(path).size(), size);
        auto after = zip::open_archive(path);
        KOLMO_VERIFY_OK(after);
        QCOMPARE(names_of(**after), (QStringList{QStringLiteral("Lib.xml"), QStringLiteral("Content/b.3ds")}));
        QCOMPARE((*after)->index_of(QStringLiteral("Content/a.3ds")), -1);
        const auto data = (*after)->read((*after)->index_of(QStringLiteral("Content/b.3ds")));
        KOLMO_VERIFY_OK(data);
        QCOMPARE(*data, QByteArray("BBBB"));
    }

    void file_replaced_by_a_save_is_read_again() {
        const QString path = dir.filePath(QStringLiteral("saved.libx"));
        write_archive(path, QStringLiteral("Content/a.3ds"), "AAAA");
        KOLMO_VERIFY_OK(zip::open_archive(path));
        const auto write = _create_library_temp_file(path, ARCHIVE_TEMP_INFIX);
        write_archive(write->temp_path(), QStringLiteral("Content/c.3ds"), "CCCC");
        {
            StdoutCapture quiet;
            _safe_replace_library_file(*write, path);
        }
        auto after = zip::open_archive(path);
        KOLMO_VERIFY_OK(after);
        QCOMPARE(names_of(**after), (QStringList{QStringLiteral("Lib.xml"), QStringLiteral("Content/c.3ds")}));
    }

    // What a save's validation read of the file that took the library's place is handed out while
    // the file stays as it is, and never once it changed; without a directory the old one goes.
    void remembered_directory_serves_the_unchanged_file_only() {
        const QString path = dir.filePath(QStringLiteral("remembered.libx"));
        write_archive(path, QStringLiteral("Content/a.3ds"), "AAAA");
        auto read = zip::ZipReader::open(path);
        KOLMO_VERIFY_OK(read);
        const std::shared_ptr<const zip::ZipDirectory> validated = (*read)->directory();
        read->reset();
        zip::remember_archive_directory(path, validated);
        auto reused = zip::open_archive(path);
        KOLMO_VERIFY_OK(reused);
        QCOMPARE((*reused)->directory(), validated);
        const auto data = (*reused)->read((*reused)->index_of(QStringLiteral("Content/a.3ds")));
        KOLMO_VERIFY_OK(data);
        QCOMPARE(*data, QByteArray("AAAA"));
        reused->reset();

        const QDateTime time = modified(path);
        write_archive(path, QStringLiteral("Content/b.3ds"), "BBBB");
        set_modified(path, time);
        auto after = zip::open_archive(path);
        KOLMO_VERIFY_OK(after);
        QVERIFY((*after)->directory() != validated);
        QCOMPARE(names_of(**after), (QStringList{QStringLiteral("Lib.xml"), QStringLiteral("Content/b.3ds")}));
        const std::shared_ptr<const zip::ZipDirectory> kept = (*after)->directory();
        after->reset();

        zip::remember_archive_directory(path, nullptr);
        auto again = zip::open_archive(path);
        KOLMO_VERIFY_OK(again);
        QVERIFY((*again)->directory() != kept);
    }

    void removed_or_damaged_file_is_an_error_again() {
        const QString path = dir.filePath(QStringLiteral("gone.libx"));
        write_archive(path, QStringLiteral("Content/a.3ds"), "AAAA");
        KOLMO_VERIFY_OK(zip::open_archive(path));
        QVERIFY(QFile::remove(path));
        QVERIFY(!zip::open_archive(path));
        QFile damaged(path);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write("not an archive at all");
        damaged.close();
        QVERIFY(!zip::open_archive(path));
    }

    // Values kept with a directory are built once and belong to that reading only.
    void memo_is_kept_with_its_directory() {
        const QString path = dir.filePath(QStringLiteral("memo.libx"));
        write_archive(path, QStringLiteral("Content/a.3ds"), "AAAA");
        int builds = 0;
        const auto count = [&](const QList<zip::EntryInfo>& entries) {
            ++builds;
            return entries.size();
        };
        auto first = zip::open_archive(path);
        KOLMO_VERIFY_OK(first);
        QCOMPARE((*first)->directory()->memo<qsizetype>(count), 2);
        auto again = zip::open_archive(path);
        KOLMO_VERIFY_OK(again);
        QCOMPARE((*again)->directory()->memo<qsizetype>(count), 2);
        QCOMPARE(builds, 1);

        write_fixture_archive(path, {fixture_entry(QStringLiteral("Lib.xml"), LIBRARY_XML)}, "c");
        zip::forget_archive_directory(path);
        auto changed = zip::open_archive(path);
        KOLMO_VERIFY_OK(changed);
        QCOMPARE((*changed)->directory()->memo<qsizetype>(count), 1);
        QCOMPARE(builds, 2);
    }
};

QTEST_GUILESS_MAIN(TestZipDirectoryCache)
#include "test_zip_directory_cache.moc"
