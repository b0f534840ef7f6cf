/*
 * Starts the editor and turns exceptions into exit code 1 with a message on stderr. run_editor
 * wraps start, which finds or creates the QApplication, takes the single-instance lock, clears
 * stale temporary folders, applies the saved appearance and runs the main window. The lock comes
 * before the cleanup and the window, so an instance that fails to get it leaves without reaching
 * either.
 */
#include "startup/startup.h"
#include "dialogs/plain_message_box.h"

#include "app/appearance_settings.h"
#include "app/constants.h"
#include "app/error.h"
#include "app/qt_translation.h"
#include "files/editor_temp_folder.h"
#include "files/file_platform.h"
#include "files/service_folder.h"
#include "main_window/xml_param_editor.h"
#include "models3d/model_viewer_probe.h"
#include "shell/app_icon.h"
#include "shell/appearance.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLockFile>
#include <QMessageBox>

#include <cstdio>
#include <memory>

namespace kolmo {
namespace {

void report_failure(const QString& kind, const QString& message) {
    // Plain stderr output needs no QApplication, which may not exist yet when start fails.
    const QByteArray bytes = (QStringLiteral("Запуск редактора не удался (%1): %2\n").arg(kind, message)).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

int start(int& argc, char** argv) {
    // Stays empty when the process already has an application, which then keeps its owner.
    std::unique_ptr<QApplication> owned_app;
    QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) {
        // An instance that failed the cast has no widget support, and a second application object
        // cannot be created beside it.
        if (QCoreApplication::instance())
            throw Error(QStringLiteral("В процессе уже есть приложение без поддержки окон"));
        owned_app = std::make_unique<QApplication>(argc, argv);
        app = owned_app.get();
    }
    _install_qt_russian_translation(*app);
    _probe_model_viewer_dependencies();

    // Default QSettings objects and QStandardPaths folders are derived from these names, so they
    // are set before the data folder and settings are looked up.
    app->setOrganizationName(SETTINGS_ORGANIZATION);
    app->setApplicationName(SETTINGS_APPLICATION);

    const QString lock_root = _local_app_data_root();
    if (!QDir().mkpath(lock_root))
        throw Error(QStringLiteral("Не удалось создать папку служебных данных: ") + QDir::toNativeSeparators(lock_root));

    // Held until the process ends: two editors writing one library would lose each other's changes.
    QLockFile instance_lock(QDir(lock_root).filePath(QStringLiteral("instance.lock")));
    instance_lock.setStaleLockTime(30000);
    // Waits up to 100 ms; ending here counts as a normal exit, hence code 0.
    if (!instance_lock.tryLock(100)) {
        plain_box::warning(nullptr, QStringLiteral("Программа уже запущена"),
                             QStringLiteral("Другой экземпляр редактора уже работает.\n\n"
                                            "Чтобы не перезаписать библиотеку устаревшими данными, одновременно "
                                            "разрешён только один экземпляр программы."));
        return 0;
    }
    // Only the lock's holder: the folders of a killed run are no one's now.
    _remove_stale_editor_temp_folders();

    // These values were just read from the settings, so they are not stored again.
    _apply_ui_theme(*app, _saved_ui_theme(), false);
    _apply_3d_background(*app, _saved_3d_background(), false);

    const QIcon app_icon(choose_icon_path(QCoreApplication::applicationDirPath()));
    app->setWindowIcon(app_icon);

    // Locals die in reverse order: the window goes first, then the lock, then an owned
    // QApplication.
    XMLParamEditor win;
    win.setWindowIcon(app_icon);
    win.show();
    return app->exec();
}

} // namespace

int run_editor(int argc, char** argv) {
    limit_heap_arenas();
    try {
        return start(argc, argv);
    } catch (const Error& e) {
        report_failure(QStringLiteral("kolmo::Error"), e.message());
    } catch (const std::exception& e) {
        report_failure(QStringLiteral("std::exception"), QString::fromUtf8(e.what()));
    } catch (...) {
        report_failure(QStringLiteral("неизвестная ошибка"), QStringLiteral("без описания"));
    }
    return 1;
}

} // namespace kolmo
