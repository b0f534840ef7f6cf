#include "library/library_path_resolver.h"

#include <QtTest>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace kolmo;

class TestLibraryPathResolver : public QObject {
    Q_OBJECT
    QTemporaryDir outer_;
    QString root_;

    void touch(const QString& relative) {
        const QString path = root_ + QLatin1Char('/') + relative;
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

private slots:
    void initTestCase() {
        QVERIFY(outer_.isValid());
        root_ = outer_.path() + QStringLiteral("/Библиотека");
        touch(QStringLiteral("Content/Модели/Болт.3ds"));
        touch(QStringLiteral("Content/Модели/Болт/текстура.png"));
        touch(QStringLiteral("Content/gaika.3DS"));
        // Names whose folding crosses between ASCII and the rest, and two spellings of one name.
        touch(QStringLiteral("Content/strasse.3ds"));
        touch(QString::fromUtf8("Content/\u212Aey.3ds"));   // Kelvin sign, folds to "k"
        touch(QStringLiteral("Content/dup.3DS"));
        touch(QStringLiteral("Content/Dup.3ds"));
        // Outside the library: a reference must never reach it.
        QFile outside(outer_.path() + QStringLiteral("/secret.3ds"));
        QVERIFY(outside.open(QIODevice::WriteOnly));
    }

    // Existing files are found whatever the slashes and letter case; the result is spelled as on disk.
    void finds_existing_data() {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("found");  // relative to the root, empty: nothing
        QTest::newRow("exact") << "Content/Модели/Болт.3ds" << "Content/Модели/Болт.3ds";
        QTest::newRow("backslashes") << "Content\\Модели\\Болт.3ds" << "Content/Модели/Болт.3ds";
        QTest::newRow("letter case") << "CONTENT\\модели\\БОЛТ.3DS" << "Content/Модели/Болт.3ds";
        QTest::newRow("folder") << "content/модели/болт" << "Content/Модели/Болт";
        QTest::newRow("dots and doubled slashes") << "./Content//Модели/../gaika.3ds" << "Content/gaika.3DS";
        QTest::newRow("folds to ASCII") << "Content/Straße.3DS" << "Content/strasse.3ds";
        QTest::newRow("non-ASCII entry folds to ASCII") << "Content/KEY.3ds" << QString::fromUtf8("Content/\u212Aey.3ds");
        QTest::newRow("two spellings: first in name order") << "Content/DUP.3DS" << "Content/Dup.3ds";
        QTest::newRow("missing") << "Content/нет.3ds" << "";
        QTest::newRow("parent of root") << "../secret.3ds" << "";
        QTest::newRow("climbs out and back") << "Content/../../Библиотека/Content/gaika.3ds" << "";
        QTest::newRow("absolute") << outer_.path() + "/secret.3ds" << "";
        QTest::newRow("backslash absolute") << "\\secret.3ds" << "";
        QTest::newRow("drive") << "C:/secret.3ds" << "";
        QTest::newRow("drive inside") << "Content/C:/x.3ds" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("only dots") << "Content/.." << "";
    }
    void finds_existing() {
        QFETCH(QString, reference);
        QFETCH(QString, found);
        const std::optional<QString> path = find_library_path(root_, reference);
        if (found.isEmpty()) {
            QVERIFY2(!path, qPrintable(path.value_or(QString())));
            return;
        }
        QVERIFY(path);
        QCOMPARE(*path, root_ + QLatin1Char('/') + found);
    }

    // A path for a new file keeps the existing folders as on disk and the rest as written.
    void places_new_files() {
        QCOMPARE(resolve_library_path(root_, QStringLiteral("content\\МОДЕЛИ\\Новая\\n.3ds")),
                 std::optional<QString>(root_ + QStringLiteral("/Content/Модели/Новая/n.3ds")));
        QCOMPARE(resolve_library_path(root_, QStringLiteral("../x")), std::nullopt);
    }

    void content_folder() {
        QCOMPARE(find_content_folder(root_), std::optional<QString>(root_ + QStringLiteral("/Content")));
        QCOMPARE(find_content_folder(root_ + QStringLiteral("/Content/Модели")), std::nullopt);
        // A file named like the folder is not the folder.
        QTemporaryDir other;
        QFile file(other.path() + QStringLiteral("/content"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(find_content_folder(other.path()), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestLibraryPathResolver)
#include "test_library_path_resolver.moc"
