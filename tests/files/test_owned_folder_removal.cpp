// The removal of a folder of the editor's own works from the folder held above it: whatever is put
// at that folder's name after it was held, a link or another folder, is not where the removal goes.
#include "files/held_folder.h"
#include "files/owned_folder_removal.h"
#include "files/path_walk.h"
#include "support/file_bytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace kolmo;
using kolmo::test::tree_contents;
using kolmo::test::write_file;

class TestOwnedFolderRemoval : public QObject {
    Q_OBJECT

private slots:
    void removes_from_the_held_parent_data() {
        QTest::addColumn<bool>("link");
        QTest::newRow("the parent's name now a link to another folder") << true;
        QTest::newRow("another folder moved to the parent's name") << false;
    }
    void removes_from_the_held_parent() {
        QFETCH(bool, link);
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        const QString root = QFileInfo(temp.path()).canonicalFilePath();
        QVERIFY(write_file(root + "/P/kolmo_x/a.txt", "a") && write_file(root + "/P/kolmo_x/d/b.txt", "b"));
        QVERIFY(write_file(root + "/Q/kolmo_x/keep.txt", "the user's other folder"));
        const HeldFolder held = walked_folder(root + "/P");
        QVERIFY(QDir().rename(root + "/P", root + "/P_moved"));
        const QString other = link ? root + "/Q" : root + "/P";
        if (link)
            QVERIFY(QFile::link(root + "/Q", root + "/P"));
        else
            QVERIFY(QDir().rename(root + "/Q", root + "/P"));
        const auto other_before = tree_contents(other);

        remove_owned_folder(held, QStringLiteral("kolmo_x"));

        QVERIFY(!QFileInfo::exists(root + "/P_moved/kolmo_x"));
        QVERIFY(QFileInfo(root + "/P_moved").isDir());
        QCOMPARE(tree_contents(other), other_before);
        QCOMPARE(link, QFileInfo(root + "/P").isSymLink());
    }
};

QTEST_GUILESS_MAIN(TestOwnedFolderRemoval)
#include "test_owned_folder_removal.moc"
