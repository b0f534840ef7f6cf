// Writes under a name at which a link stands that someone else laid: the workbook writers and a
// library's save refuse without writing anything, the file the link leads to untouched. And a write
// whose temporary name was swapped between the last look and the rename tells what stands at the
// name now and where the old file went.
#include "app/error.h"
#include "files/replacing_write.h"
#include "library/safe_replace.h"
#include "support/error_of.h"
#include "support/file_bytes.h"
#include "support/ordinary_user.h"
#include "support/small_tree_library.h"
#include "support/workbook_writers.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace kolmo;
using namespace kolmo::test;

namespace {

// Writes with the named workbook writer, or saves a small library ("library").
void write_named(const QString& writer, const QString& path) {
    if (writer == u"library")
        _atomic_write_library_bytes(path, small_tree_library_xml(QStringLiteral("Новая")));
    else
        write_with(writer, path, QStringLiteral("текст"));
}

int mode_of(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace

class TestForeignLinkWrites : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { _set_replacing_write_probe(nullptr); }

    // In a folder the other user owns, that user has put a link to the user's private file under
    // the name the user writes.
    void another_users_link_at_the_name_data() {
        QTest::addColumn<QString>("writer");
        for (const char* writer : {"sheet", "change log", "grouped report", "template", "library"})
            QTest::newRow(writer) << QString::fromLatin1(writer);
    }
    void another_users_link_at_the_name() {
        QFETCH(QString, writer);
        if (!runs_as_root())
            QSKIP("the other user's link is laid by a child that becomes that user, which only root can");
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        const QString root = QFileInfo(temp.path()).canonicalFilePath();
        const QString theirs = root + "/theirs", mine = root + "/mine", secret = mine + "/private.txt";
        QVERIFY(::chmod(QFile::encodeName(root).constData(), 0755) == 0 && QDir().mkdir(theirs) && QDir().mkdir(mine));
        QVERIFY(::chmod(QFile::encodeName(theirs).constData(), 0755) == 0 && give_to_ordinary_user(theirs));
        QVERIFY(write_file(secret, "private notes") && ::chmod(QFile::encodeName(secret).constData(), 0600) == 0);
        const QString name = theirs + (writer == u"library" ? "/r.xml" : "/r.xlsx");
        QCOMPARE(as_ordinary_user([&] { return QFile::link(secret, name) ? QString() : QStringLiteral("not laid"); }),
                 std::optional<QString>(QString()));

        const QString told = error_of([&] { write_named(writer, name); });
        QVERIFY2(told.contains(name + QStringLiteral(" — ссылка другого пользователя (")), qPrintable(told));
        QCOMPARE(read_file(secret), QByteArray("private notes"));
        QCOMPARE(mode_of(secret), 0600);
        QCOMPARE(listing(mine), QStringList{"private.txt"});
        QCOMPARE(listing(theirs), QStringList{QFileInfo(name).fileName()});
        QCOMPARE(QFileInfo(name).symLinkTarget(), secret);
    }

    // Someone puts a link to the private file under the temporary name after both names were
    // checked, so that the rename takes it in place of the old file: the refusal says so, and where
    // the old file is now.
    void swapped_between_the_look_and_the_rename_data() {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("old_file");
        QTest::newRow("workbook") << "sheet" << "; прежней книги под этим именем больше нет";
        QTest::newRow("library") << "library" << "; прежняя библиотека — в резервной копии ";
    }
    void swapped_between_the_look_and_the_rename() {
        QFETCH(QString, writer);
        QFETCH(QString, old_file);
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        const QString root = QFileInfo(temp.path()).canonicalFilePath();
        const QString secret = root + "/private.txt";
        QVERIFY(write_file(secret, "private notes"));
        const QString name = root + (writer == u"library" ? "/r.xml" : "/r.xlsx");
        if (writer == u"library")
            QVERIFY(write_small_tree_library(name, QStringLiteral("Прежняя")));
        else
            write_with(writer, name, QStringLiteral("прежняя"));
        const QByteArray old_bytes = read_file(name);
        _set_replacing_write_probe([&](WriteStep step, const ReplacingWrite& write) {
            if (step == WriteStep::Checked)
                QVERIFY(QFile::remove(write.temp_path()) && QFile::link(secret, write.temp_path()));
        });

        const QString told = error_of([&] { write_named(writer, name); });
        QVERIFY2(told.contains(QStringLiteral("под именем «%1» теперь стоит не записанный файл").arg(name)), qPrintable(told));
        QVERIFY2(!told.contains(QStringLiteral("ничего не заменено")), qPrintable(told));
        const qsizetype at = told.indexOf(old_file);
        QVERIFY2(at > 0, qPrintable(told));
        if (writer == u"library")
            QCOMPARE(read_file(told.mid(at + old_file.size())), old_bytes);
        QCOMPARE(read_file(secret), QByteArray("private notes"));
        QCOMPARE(QFileInfo(name).symLinkTarget(), secret);
    }
};

QTEST_GUILESS_MAIN(TestForeignLinkWrites)
#include "test_foreign_link_writes.moc"
