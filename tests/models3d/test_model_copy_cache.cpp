// The extracted-model copies stay within their bound: the oldest copy goes first, the one the preview
// shows never; and the folders a killed run left behind are removed at the next start.
#include "files/editor_temp_folder.h"
#include "models3d/model_copy_cache.h"
#include "models3d/model_extraction.h"
#include "support/file_bytes.h"
#include "support/zip_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace kolmo;
using kolmo::test::read_file;
using kolmo::test::write_file;

namespace {

// Which of the named copies are still on disk, in the order given.
QStringList present(const QHash<QString, QString>& copies, const QStringList& names) {
    QStringList out;
    for (const QString& name : names)
        if (QFileInfo::exists(copies.value(name)))
            out.append(name);
    return out;
}

// A file of `size` bytes that takes no room on disk, or the empty text when the file system cannot
// make one.
QString sparse_file(const QString& path, qint64 size) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.resize(size) ? path : QString();
}

} // namespace

class TestModelCopyCache : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void cleanup() {
        _set_shown_model_copy(QString());
        _cleanup_model_temp_dir();
    }

    // Each step extracts one model of 400 bytes (e of 1500) within a bound of 1000 bytes; the shown
    // copy is set before the step.
    void the_oldest_copy_goes_first_never_the_shown_one_data() {
        QTest::addColumn<QStringList>("steps");   // "x" extracts x, "show x" shows it, "drop x" invalidates it
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("within the bound") << QStringList{"a", "b"} << QStringList{"a", "b"};
        QTest::newRow("the oldest goes") << QStringList{"a", "b", "c"} << QStringList{"b", "c"};
        QTest::newRow("the shown one stays") << QStringList{"a", "b", "show a", "c"} << QStringList{"a", "c"};
        QTest::newRow("a dropped copy comes back") << QStringList{"a", "b", "c", "a"} << QStringList{"a", "c"};
        QTest::newRow("a reused copy keeps its age") << QStringList{"a", "b", "a", "c"} << QStringList{"b", "c"};
        QTest::newRow("an invalidated copy no longer counts") << QStringList{"a", "b", "drop b", "c"}
                                                              << QStringList{"a", "c"};
        QTest::newRow("one larger than the bound") << QStringList{"a", "b", "show b", "e"} << QStringList{"b", "e"};
    }
    void the_oldest_copy_goes_first_never_the_shown_one() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, kept);
        constexpr qint64 bound = 1000;
        const QString libx = dir.filePath(QString::fromUtf8(QTest::currentDataTag()) + ".libx");
        const QStringList names{"a", "b", "c", "e"};
        QList<test::ZipFixtureEntry> entries;
        for (const QString& name : names)
            entries.append(test::utf8_entry("Content/" + name + ".3ds", QByteArray(name == u"e" ? 1500 : 400, name[0].toLatin1())));
        QVERIFY(test::write_zip(libx, entries));
        QHash<QString, QString> copies;
        for (const QString& step : steps) {
            const QString name = step.section(' ', -1);
            if (step.startsWith("show ")) {
                _set_shown_model_copy(copies.value(name));
            } else if (step.startsWith("drop ")) {
                _invalidate_model_asset_cache(libx, "Content/" + name + ".3ds");
            } else {
                copies.insert(name, _extract_model_from_libx(libx, "Content/" + name + ".3ds", {}, bound).path);
                QCOMPARE(read_file(copies.value(name)), QByteArray(name == u"e" ? 1500 : 400, name[0].toLatin1()));
            }
        }
        QCOMPARE(present(copies, names), kept);
    }

    // With the real bound, over copies too large to write for a test: a walk over nine models of
    // 250 MiB keeps what fits in 1 GiB, and the shown one besides.
    void nine_large_models_stay_within_the_bound() {
        const QString folder = _get_model_temp_dir();
        constexpr qint64 size = qint64(250) << 20;
        QStringList copies;
        for (int i = 0; i < 9; ++i) {
            _make_room_for_model_copy(folder, size, MODEL_CACHE_SIZE_LIMIT);
            const QString copy = sparse_file(folder + "/" + QString::number(i) + "/m.3ds", size);
            if (copy.isEmpty())
                QSKIP("The temporary folder's file system cannot make a sparse file of 250 MiB");
            _note_model_copy(folder, copy, size);
            copies.append(copy);
            if (i == 1)
                _set_shown_model_copy(copy);
        }
        qint64 total = 0;
        QStringList left;
        for (const QString& copy : copies)
            if (QFileInfo::exists(copy)) {
                total += QFileInfo(copy).size();
                left.append(copy.section('/', -2, -2));
            }
        QVERIFY(total <= MODEL_CACHE_SIZE_LIMIT);
        QCOMPARE(left, (QStringList{"1", "6", "7", "8"}));
    }

    // Only this editor's own folders of earlier runs go: not the current one, not those of another
    // service folder, not a link under the name, nor anything else in the temporary folder.
    void folders_of_earlier_runs_are_removed() {
        const QString current = _get_model_temp_dir();
        QVERIFY(write_file(current + "/1/a.3ds", "shown"));
        const QString temp = QDir::tempPath();
        const QString stale = temp + "/" + _editor_temp_folder_prefix() + "killed";
        if (sparse_file(stale + "/1/big.3ds", qint64(2) << 30).isEmpty())
            QSKIP("The temporary folder's file system cannot make a sparse file of 2 GiB");
        const QString other_home = temp + "/kolmo_models_00000000_other";
        QVERIFY(write_file(other_home + "/1/a.3ds", "theirs"));
        const QString unrelated = temp + "/kolmo_unrelated";
        QVERIFY(write_file(unrelated + "/a.3ds", "theirs"));
        const QString target = dir.filePath("linked-target");
        QVERIFY(write_file(target + "/keep.3ds", "keep"));
        const QString link = temp + "/" + _editor_temp_folder_prefix() + "link";
        QVERIFY(QFile::link(target, link));

        _remove_stale_editor_temp_folders();
        QVERIFY(!QFileInfo::exists(stale));
        QCOMPARE(read_file(current + "/1/a.3ds"), QByteArray("shown"));
        QCOMPARE(read_file(other_home + "/1/a.3ds"), QByteArray("theirs"));
        QCOMPARE(read_file(unrelated + "/a.3ds"), QByteArray("theirs"));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(read_file(target + "/keep.3ds"), QByteArray("keep"));
        QFile::remove(link);
        QDir(other_home).removeRecursively();
        QDir(unrelated).removeRecursively();
    }
};

QTEST_GUILESS_MAIN(TestModelCopyCache)
#include "test_model_copy_cache.moc"
