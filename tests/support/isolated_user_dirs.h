#pragma once
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace kolmo::test {

// Per-user data, config, temp and home folders inside one temporary directory, so the editor's
// service folder, lock and settings never touch the real user's.
class IsolatedUserDirs {
public:
    IsolatedUserDirs();

    bool isValid() const { return root_.isValid(); }
    QString path(const QString& name) const { return root_.filePath(name); }
    QString data_home() const { return path(QStringLiteral("data")); }
    QString config_home() const { return path(QStringLiteral("config")); }

    // Where the editor keeps its lock and its settings under these folders.
    QString service_folder() const;
    QString lock_file() const;
    QString settings_file() const;

    // The environment for a child editor: offscreen, with the four folders above.
    QProcessEnvironment process_environment() const;
    // Points this process's settings and standard paths at the folders; call before the first
    // settings object is made.
    void apply_to_current_process() const;

private:
    QTemporaryDir root_;
};

} // namespace kolmo::test
