// Where the application icon is taken from.
#include "shell/app_icon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

using namespace kolmo;

// Checks the icon search on small files under a temporary folder, then loads the icon that lies
// beside the built editor binary.
class AppIconTest : public QObject {
    Q_OBJECT

private slots:
    void icon_path_data() {
        QTest::addColumn<QString>("in_base");     // "file", "folder", "link" or "" (nothing)
        QTest::addColumn<bool>("in_parent");
        QTest::addColumn<QString>("expected");    // "base" or "parent"
        QTest::newRow("in the program folder") << QStringLiteral("file") << true << QStringLiteral("base");
        QTest::newRow("only in the parent") << QString() << true << QStringLiteral("parent");
        // Existence alone must not decide: a directory at base/123.ico is passed over and the
        // parent's file is chosen.
        QTest::newRow("a folder named like the icon") << QStringLiteral("folder") << true << QStringLiteral("parent");
        QTest::newRow("a link to an icon") << QStringLiteral("link") << true << QStringLiteral("base");
        // With no icon in either place the program folder's path still comes back, so a returned
        // path need not exist.
        QTest::newRow("nowhere") << QString() << false << QStringLiteral("base");
        QTest::newRow("only a folder, nothing in the parent") << QStringLiteral("folder") << false << QStringLiteral("base");
    }
    void icon_path() {
        QFETCH(QString, in_base);
        QFETCH(bool, in_parent);
        QFETCH(QString, expected);
        QTemporaryDir root;
        const QString parent = root.filePath(QStringLiteral("app"));
        const QString base = parent + QStringLiteral("/bin");
        QVERIFY(QDir().mkpath(base));
        const QString base_icon = base + QStringLiteral("/123.ico");
        const QString parent_icon = parent + QStringLiteral("/123.ico");
        auto make_file = [](const QString& path) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("icon");
        };
        if (in_parent)
            make_file(parent_icon);
        if (in_base == u"file")
            make_file(base_icon);
        if (in_base == u"folder")
            QVERIFY(QDir().mkpath(base_icon));
        if (in_base == u"link") {
            // The target has another name and lies outside both searched folders, so the search
            // can reach it through the link alone.
            make_file(root.filePath(QStringLiteral("real.ico")));
            QVERIFY(QFile::link(root.filePath(QStringLiteral("real.ico")), base_icon));
        }

        // The list holds both paths whether or not they exist, program folder first.
        QCOMPARE(icon_candidates(base), QStringList({base_icon, parent_icon}));
        QCOMPARE(choose_icon_path(base), expected == u"base" ? base_icon : parent_icon);
    }

    // The build puts the program's own icon beside it, where start-up finds it, in every size a
    // window, the task bar and the About box ask for.
    void the_program_ships_its_icon() {
        const QString folder = QFileInfo(QStringLiteral(KOLMO_EDITOR_BINARY)).absolutePath();
        const QString path = choose_icon_path(folder);
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("123.ico"));
        // The name check above would pass for a missing file too, since the fallback path ends in
        // 123.ico as well.
        QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
        const QIcon icon(path);
        for (int size : {16, 32, 48, 256}) {
            const QImage image = icon.pixmap(size, size).toImage();
            // QIcon may return a smaller pixmap than asked when it holds nothing that large;
            // equality rules this out.
            QCOMPARE(image.size(), QSize(size, size));
            QVERIFY(qAlpha(image.pixel(size / 2, size / 2)) == 255);   // drawn, not blank
        }
    }
};

// Pixmaps need a GUI application object, which QTEST_MAIN creates before the tests run.
QTEST_MAIN(AppIconTest)
#include "test_app_icon.moc"
