#pragma once
#include "support/isolated_user_dirs.h"

#include <QByteArray>
#include <QProcess>

namespace kolmo::test {

// The real editor binary run as a child process under isolated user folders.
class EditorProcess {
public:
    explicit EditorProcess(const QProcessEnvironment& env);
    ~EditorProcess();

    QProcess& process() { return process_; }
    qint64 pid() const { return process_.processId(); }
    bool running() const { return process_.state() == QProcess::Running; }

    // The waits allow a minute: a sanitizer build on a busy machine starts slowly.
    // Waits until the lock file names this process as its owner.
    bool wait_until_lock_owner(const QString& lock_file, int timeout_ms = 60000);
    // Waits until the first line of standard output has arrived.
    bool wait_for_stdout_line(int timeout_ms = 60000);
    // Waits for the process to end by itself.
    bool wait_for_exit(int timeout_ms = 60000) { return process_.waitForFinished(timeout_ms); }
    // Ends it at once, as a crash would, and collects what it wrote.
    void kill_now();

    QByteArray stdout_text();
    QByteArray stderr_text();

private:
    QProcess process_;
    QByteArray out_;
    QByteArray err_;
};

// The pid the lock file names, or 0 when it names none.
qint64 lock_owner(const QString& lock_file);

} // namespace kolmo::test
