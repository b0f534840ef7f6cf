// Qt's standard buttons and dialogs speak Russian like the rest of the editor.
#include "app/qt_translation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

using namespace kolmo;

namespace {

// Builds a new message box on each call, so the texts reflect the translators installed at that
// moment. The box is never shown, and the "&" shortcut marks are removed; the list order is the
// one the expected texts below follow.
QStringList button_texts() {
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel | QMessageBox::Yes |
                           QMessageBox::No);
    QStringList out;
    for (auto b : {QMessageBox::Save, QMessageBox::Discard, QMessageBox::Cancel, QMessageBox::Yes, QMessageBox::No})
        out << box.button(b)->text().remove(u'&');
    return out;
}

} // namespace

class TestQtTranslation : public QObject {
    Q_OBJECT

private slots:
    // With an English default locale, Russian texts can only come from the installed translation,
    // not from the system's language.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Runs first: nothing is installed yet.
    void missing_file_changes_nothing() {
        QTemporaryDir empty;
        const QStringList before = button_texts();
        // The folder has no translation file, so the call must report false.
        QVERIFY(!_install_qt_russian_translation(*qApp, empty.path()));
        QCOMPARE(button_texts(), before);
        QCOMPARE(before.first(), QStringLiteral("Save"));
        // A failed attempt must leave no translator behind as a child of the application.
        QVERIFY(qApp->findChildren<QTranslator*>().isEmpty());
    }

    void standard_texts_are_russian_whatever_the_locale() {
        const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        if (!QFileInfo::exists(QDir(folder).filePath("qtbase_ru.qm")))
            QSKIP("Qt's Russian translation is not installed (Debian package qt6-translations-l10n)");
        QVERIFY(_install_qt_russian_translation(*qApp));
        QCOMPARE(button_texts(), (QStringList{QString::fromUtf8("Сохранить"), QString::fromUtf8("Отклонить"),
                                              QString::fromUtf8("Отмена"), QString::fromUtf8("Да"),
                                              QString::fromUtf8("Нет")}));
        // A text from the file dialog's own context, beyond the message box buttons.
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QString::fromUtf8("Перейти к:"));
    }
};

// Message boxes are widgets, so the test needs a full QApplication.
QTEST_MAIN(TestQtTranslation)
#include "test_qt_translation.moc"
