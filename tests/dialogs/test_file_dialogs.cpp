// The file dialogs speak Russian in their file list whatever the system locale, and nothing else
// changes its locale: values keep their decimal point.
#include "dialogs/file_dialogs.h"
#include "dialogs/value_kind_validator.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>
#include <QValidator>
#include <QtTest>

using namespace kolmo;

class TestFileDialogs : public QObject {
    Q_OBJECT

    QTemporaryDir tmp;

    // The proxy row of `name` in the dialog's list once Qt's model has read the folder.
    static QModelIndex row_of(const QFileDialog& dialog, const QString& path) {
        // The dialog has a proxy model only if one was installed on it, and QFileSystemModel finds
        // the source row by path. Without either model the result is an invalid index, which the
        // caller's wait treats as not ready yet.
        const QAbstractProxyModel* proxy = dialog.proxyModel();
        const auto* files = proxy ? qobject_cast<const QFileSystemModel*>(proxy->sourceModel()) : nullptr;
        return files ? proxy->mapFromSource(files->index(path)) : QModelIndex();
    }

private slots:
    void initTestCase() {
        // A US English default means Russian text in the list has to come from the dialog's own
        // locale, and gives the decimal point checks a known starting value.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY(QDir(tmp.path()).mkdir(QStringLiteral("Папка с библиотеками")));
        QFile file(tmp.filePath(QStringLiteral("lib.xml")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The content gives the file a real size to show, and the file is closed when it goes out
        // of scope.
        file.write(QByteArray(2048, 'x'));
    }

    void file_list_is_russian_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("has_size");
        QTest::newRow("folder") << QStringLiteral("Папка с библиотеками") << QStringLiteral("Папка") << false;
        QTest::newRow("file") << QStringLiteral("lib.xml") << QStringLiteral("Файл XML") << true;
    }
    void file_list_is_russian() {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(bool, has_size);
        QFileDialog dialog(nullptr, QStringLiteral("Выберите XML или LIBX"), tmp.path());
        // Qt's own dialog is required here, since a native one has no Qt model rows to read.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        russify_file_dialog(dialog);
        QCOMPARE(dialog.locale(), QLocale(QLocale::Russian, QLocale::Russia));
        const QString path = QDir(tmp.path()).filePath(name);
        // QFileSystemModel reads folders in the background, so the row appears only after the
        // event loop has run for a while.
        QTRY_VERIFY(row_of(dialog, path).isValid());
        // The index is fetched again because one taken before the folder was read may no longer be
        // current.
        const QModelIndex row = row_of(dialog, path);
        QCOMPARE(row.siblingAtColumn(2).data().toString(), type);
        const QDateTime modified = QFileInfo(path).lastModified();
        QCOMPARE(row.siblingAtColumn(3).data().toString(),
                 QLocale(QLocale::Russian, QLocale::Russia).toString(modified, QLocale::ShortFormat));
        // Guards against a match that merely comes from the system locale; on a Russian system the
        // two texts may be equal.
        QVERIFY(row.siblingAtColumn(3).data().toString() != QLocale::system().toString(modified, QLocale::ShortFormat) ||
                QLocale::system().language() == QLocale::Russian);
        QCOMPARE(row.siblingAtColumn(1).data().toString().isEmpty(), !has_size);
        QCOMPARE(row.siblingAtColumn(0).data().toString(), name);
    }

    // The dialogs' locale is their own: a value field still takes a decimal point afterwards.
    void values_keep_their_decimal_point() {
        {
            // The inner scope destroys the dialog, so the checks below see what remains after its
            // whole lifetime.
            QFileDialog dialog(nullptr, QString(), tmp.path());
            russify_file_dialog(dialog);
        }
        QCOMPARE(QLocale().decimalPoint(), QStringLiteral("."));
        QLineEdit edit;
        set_value_kind_validator(&edit, QStringLiteral("float"));
        QString text = QStringLiteral("0.612");
        int pos = 0;
        QCOMPARE(edit.validator()->validate(text, pos), QValidator::Acceptable);
        QCOMPARE(edit.locale().decimalPoint(), QStringLiteral("."));
    }
};

QTEST_MAIN(TestFileDialogs)
#include "test_file_dialogs.moc"
