/*
 * Lays out a private set of user folders for tests and offers two ways to use them. A child editor
 * gets a whole environment made for it, while the test process itself has its data and config
 * locations redirected in place. The paths of the lock and settings files are derived from the
 * same folders, so a test can look for what the editor wrote.
 */
#include "support/isolated_user_dirs.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace kolmo::test {

IsolatedUserDirs::IsolatedUserDirs() {
    for (const char* name : {"data", "config", "tmp", "home", "runtime"})
        QDir().mkpath(path(QString::fromLatin1(name)));
    // The XDG rules want the runtime folder open to its owner alone, and Qt complains about wider
    // modes.
    QFile::setPermissions(path(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString IsolatedUserDirs::service_folder() const { return QDir(data_home()).filePath(QStringLiteral("libxEditorKolmo")); }
QString IsolatedUserDirs::lock_file() const { return QDir(service_folder()).filePath(QStringLiteral("instance.lock")); }
QString IsolatedUserDirs::settings_file() const {
    return QDir(config_home()).filePath(QStringLiteral("KOLMO/ViduduvIroduv.conf"));
}

QProcessEnvironment IsolatedUserDirs::process_environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Offscreen whatever the caller has: a display or compositor nearby must not change the child.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), data_home());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config_home());
    env.insert(QStringLiteral("TMPDIR"), path(QStringLiteral("tmp")));
    env.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("runtime")));
    return env;
}

// Only the data and config homes move here; HOME, TMPDIR and XDG_RUNTIME_DIR keep the process's
// own values. QSettings::setPath does not affect settings objects that already exist.
void IsolatedUserDirs::apply_to_current_process() const {
    qputenv("XDG_DATA_HOME", data_home().toUtf8());
    qputenv("XDG_CONFIG_HOME", config_home().toUtf8());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config_home());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config_home());
}

} // namespace kolmo::test
