// The start-up run inside the test process, where its boxes and windows can be reached: the
// refusal box of a second instance and the exit code of a normal close.
#include "files/editor_temp_folder.h"
#include "main_window/xml_param_editor.h"
#include "startup/startup.h"
#include "support/isolated_user_dirs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLockFile>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace kolmo;
using namespace kolmo::test;

namespace {

// Runs `step` on the first poll at which `ready` holds, while run_editor's event loop runs.
void when(std::function<bool()> ready, std::function<void()> step) {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, ready, step] {
        if (!ready())
            return;
        timer->stop();
        timer->deleteLater();
        step();
    });
    timer->start(20);
}

XMLParamEditor* shown_main_window() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* win = qobject_cast<XMLParamEditor*>(w); win && win->isVisible())
            return win;
    return nullptr;
}

bool any_main_window() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<XMLParamEditor*>(w))
            return true;
    return false;
}

// A model folder as a killed run of this editor leaves it.
QString stale_model_folder() { return QDir::tempPath() + "/" + _editor_temp_folder_prefix() + "killed"; }

int run() {
    char name[] = "KolmoLibEditor";
    char* argv[] = {name, nullptr};
    return run_editor(1, argv);
}

} // namespace

class StartupInProcessTest : public QObject {
    Q_OBJECT

    IsolatedUserDirs dirs;

private slots:
    void initTestCase() {
        QVERIFY(dirs.isValid());
        dirs.apply_to_current_process();
    }

    void refused_start_shows_only_the_warning_box() {
        QVERIFY(QDir().mkpath(dirs.service_folder()));
        QVERIFY(QDir().mkpath(stale_model_folder()));
        QLockFile other_instance(dirs.lock_file());
        QVERIFY(other_instance.tryLock(0));

        QString title, text, cancel;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        bool has_parent = true, main_window_existed = true;
        when([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; }, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            has_parent = box->parentWidget() != nullptr;
            main_window_existed = any_main_window();
            cancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
            box->button(QMessageBox::Ok)->click();
        });

        QCOMPARE(run(), 0);
        QCOMPARE(title, QStringLiteral("Программа уже запущена"));
        QCOMPARE(text, QStringLiteral("Другой экземпляр редактора уже работает.\n\nЧтобы не перезаписать библиотеку "
                                      "устаревшими данными, одновременно разрешён только один экземпляр программы."));
        QCOMPARE(icon, QMessageBox::Warning);
        QVERIFY(!has_parent);
        QVERIFY(!main_window_existed);
        // Qt's own texts are Russian from the first box on, where its translation is installed.
        if (QFileInfo::exists(QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath)).filePath("qtbase_ru.qm")))
            QCOMPARE(cancel, QString::fromUtf8("Отмена"));
        // Refused before any appearance was applied or any setting read or written.
        QVERIFY(!qApp->property("ui_theme").isValid());
        QVERIFY(!QFileInfo::exists(dirs.settings_file()));
        // The other editor's model folder is in use: it stays.
        QVERIFY(QFileInfo(stale_model_folder()).isDir());
    }

    void closing_the_window_ends_with_zero() {
        QFile settings(dirs.settings_file());
        QVERIFY(QDir().mkpath(QFileInfo(settings).absolutePath()));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        const QByteArray stored("[appearance]\ntheme=Light\n");
        settings.write(stored);
        settings.close();

        QVERIFY(QDir().mkpath(stale_model_folder() + "/1"));
        QString title;
        when([] { return shown_main_window() != nullptr; }, [&] {
            XMLParamEditor* win = shown_main_window();
            title = win->windowTitle();
            win->close();
        });

        QCOMPARE(run(), 0);
        QCOMPARE(title, QStringLiteral("Редактор библиотек KOLMO"));
        QCOMPARE(qApp->property("ui_theme").toString(), QStringLiteral("light"));
        QCOMPARE(qApp->property("viewer_background").toString(), QStringLiteral("light"));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QCOMPARE(settings.readAll(), stored);
        // What a killed run left in the temporary folder is gone once the lock was taken.
        QVERIFY(!QFileInfo::exists(stale_model_folder()));
        // The lock is free again once the editor has ended.
        QLockFile lock(dirs.lock_file());
        QVERIFY(lock.tryLock(0));
    }
};

QTEST_MAIN(StartupInProcessTest)
#include "test_startup_in_process.moc"
