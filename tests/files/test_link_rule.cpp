// Which links on the way to a file that is written may be followed: those nobody else can have laid
// or replaced. The rule on its own, then real chains with links another user laid from a child
// process that runs as that user.
#include "files/file_platform.h"
#include "files/link_rule.h"
#include "library/save_target.h"
#include "support/file_bytes.h"
#include "support/ordinary_user.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace kolmo;
using namespace kolmo::test;

namespace {

// Reads the entry with lstat, so a link would report its own bits and not those of what it points
// to. The mask drops the file type and keeps the permission, set-id and sticky bits. A failed call
// gives -1, which no real mode equals, so a comparison with 0600 fails if the file has vanished.
int mode_of(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// chmod sets the bits exactly, without the umask that mkdir and file creation go through, so 01777
// and 0775 arrive as written.
bool set_mode(const QString& path, int mode) { return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0; }

} // namespace

// Qt Test calls each _data slot first and then runs the slot of the same name once per row. The
// rule rows need no files and run for any user; the chain rows are skipped unless the test runs as
// root.
class TestLinkRule : public QObject {
    Q_OBJECT

private slots:
    void rule_data() {
        QTest::addColumn<bool>("link_ours");
        QTest::addColumn<bool>("folder_ours");
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("sticky");
        QTest::addColumn<QString>("refusal");  // empty: followed
        // The expected texts are compared whole. The two that blame a user end in the owner's
        // name, while the one for an open folder names nobody, since no single user is at fault
        // there.
        const QString other = QStringLiteral("/f/l — ссылка другого пользователя (eve)");
        const QString others_folder = QStringLiteral("/f/l — ссылка в папке другого пользователя (eve)");
        const QString open = QStringLiteral("/f/l — ссылка в папке, куда могут писать и другие пользователи");
        QTest::newRow("own link, own closed folder") << true << true << false << false << QString();
        // Differs from the next row only in the sticky bit: in a sticky folder others may add
        // entries but can't rename or remove this user's link, so being open to all does no harm.
        QTest::newRow("own link, shared sticky folder") << true << true << true << true << QString();
        QTest::newRow("own link, own folder open to others") << true << true << true << false << open;
        QTest::newRow("own link, another user's folder") << true << false << false << false << others_folder;
        // Sticky doesn't help here, because the owner of a sticky folder may still rename or
        // remove what others put in it.
        QTest::newRow("own link, another user's sticky folder") << true << false << true << true << others_folder;
        QTest::newRow("another user's link, own folder") << false << true << false << false << other;
        QTest::newRow("another user's link, shared sticky folder") << false << true << true << true << other;
        // Link and folder are both foreign, and the text for the link is expected: the link's
        // owner is judged ahead of the folder's.
        QTest::newRow("another user's link, their folder") << false << false << false << false << other;
    }
    void rule() {
        QFETCH(bool, link_ours);
        QFETCH(bool, folder_ours);
        QFETCH(bool, open);
        QFETCH(bool, sticky);
        QFETCH(QString, refusal);
        // The owner names follow the flags, so "eve" can turn up in a refusal only through an
        // entry that isn't ours.
        const LinkPlace place{QStringLiteral("/f/l"), EntryOwner{link_ours, link_ours ? "me" : "eve"},
                              EntryOwner{folder_ours, folder_ours ? "me" : "eve"}, open, sticky};
        // No refusal becomes an empty string here, which is how the rows spell a followed link.
        QCOMPARE(link_refusal(place).value_or(QString()), refusal);
    }

    // root/private.txt is root's, 0600; the link to it stands in a folder of the row's kind, laid by
    // the other user or by this one; then a second link of the user's own may lead to it.
    void chain_data() {
        // "theirs", "sticky" (root's, open to all), "open" (ours, 0777), "ours", "own group" (ours, 0775,
        // the user's private group), "shared group" (ours, 0775, another group)
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("laid_by_other");
        QTest::addColumn<bool>("behind_own_link");
        // Only the start of the cause is given, since the test matches it as a prefix; the owner's
        // name is checked apart from it.
        QTest::addColumn<QString>("refusal");  // what the cause says after the link's path; empty: followed
        QTest::newRow("another user's link in their folder") << "theirs" << true << false << "ссылка другого пользователя";
        // The first link is harmless and the second is not, so this row fails if only the link
        // that was passed in gets judged.
        QTest::newRow("another user's link behind one of ours") << "theirs" << true << true << "ссылка другого пользователя";
        QTest::newRow("own link in another user's folder") << "theirs" << false << false << "ссылка в папке другого пользователя";
        QTest::newRow("another user's link in a shared sticky folder") << "sticky" << true << false << "ссылка другого пользователя";
        QTest::newRow("own link in a shared sticky folder") << "sticky" << false << false << "";
        QTest::newRow("own link in an own folder open to all") << "open" << false << false << "ссылка в папке, куда могут писать";
        QTest::newRow("own link in an own folder") << "ours" << false << true << "";
        QTest::newRow("own link in an own folder open to the user's own group")
            << "own group" << false << false << "";
        QTest::newRow("own link in an own folder open to a shared group")
            << "shared group" << false << false << "ссылка в папке, куда могут писать";
    }
    void chain() {
        QFETCH(QString, folder);
        QFETCH(bool, laid_by_other);
        QFETCH(bool, behind_own_link);
        QFETCH(QString, refusal);
        if (!runs_as_root())
            QSKIP("another user's links are laid by a child that becomes that user, which only root can");
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        // The resolved path is needed twice: the path reached is compared with one built from it,
        // and a link above the temporary folder would otherwise join the chain under test.
        const QString root = QFileInfo(temp.path()).canonicalFilePath();
        // QTemporaryDir makes its folder 0700; the other user has to pass through it to lay a link
        // further down, but gets no right to write in it.
        QVERIFY(set_mode(root, 0755));
        const QString secret = root + "/private.txt";
        QVERIFY(write_file(secret, "root's own"));
        QVERIFY(set_mode(secret, 0600));
        const QString dir = root + "/" + folder;
        QVERIFY(QDir().mkdir(dir));
        // The group rows change only the group: uid_t(-1) tells chown to leave the owner as it is.
        // Both get 0775, so the group's identity alone decides between followed and refused.
        if (folder == u"theirs")
            QVERIFY(set_mode(dir, 0755) && give_to_ordinary_user(dir));
        else if (folder.endsWith(u" group"))
            QVERIFY(set_mode(dir, 0775) && ::chown(QFile::encodeName(dir).constData(), uid_t(-1),
                                                   folder == u"own group" ? ::getegid() : gid_t(65534)) == 0);
        else
            QVERIFY(set_mode(dir, folder == u"sticky" ? 01777 : folder == u"open" ? 0777 : 0755));
        const QString link = dir + "/r.xlsx";
        // The child reports an empty string once the link is laid. Comparing with a filled
        // optional also fails the row when no result came back at all.
        if (laid_by_other)
            QCOMPARE(as_ordinary_user([&] { return QFile::link(secret, link) ? QString() : QStringLiteral("not laid"); }),
                     std::optional<QString>(QString()));
        else
            QVERIFY(QFile::link(secret, link));
        // With behind_own_link the chain is own.xlsx, then r.xlsx in the row's folder, then
        // private.txt; otherwise it starts at r.xlsx.
        QString given = link;
        if (behind_own_link) {
            given = root + "/own.xlsx";
            QVERIFY(QFile::link(link, given));
        }

        const auto target = _replacing_write_target(given);
        if (refusal.isEmpty()) {
            QVERIFY2(target, qPrintable(target ? QString() : target.error()));
            // A followed chain has to end at the file itself and not at a link in between, or a
            // replacing write would put a file in the link's place.
            QCOMPARE(target->path(), secret);
            return;
        }
        QVERIFY2(!target, qPrintable(target ? target->path() : QString()));
        // The refusal must open with the link at fault, not the path given: for "theirs" behind an
        // own link the call gets root/own.xlsx and the text starts with root/theirs/r.xlsx.
        QVERIFY2(target.error().startsWith(link + QStringLiteral(" — ") + refusal), qPrintable(target.error()));
        // Another user's link is named with its owner.
        QCOMPARE(target.error().contains(QStringLiteral("(nobody)")), laid_by_other || folder == u"theirs");
        // Asking for the target must leave the file alone, refused or not, so both its mode and
        // its content are compared with what was set up.
        QCOMPARE(mode_of(secret), 0600);
        QCOMPARE(read_file(secret), QByteArray("root's own"));
    }
};

QTEST_GUILESS_MAIN(TestLinkRule)
#include "test_link_rule.moc"
