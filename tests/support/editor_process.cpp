#include "support/editor_process.h"

#include "support/test_env.h"

#include <QDeadlineTimer>
#include <QLockFile>
#include <QThread>

namespace kolmo::test {

EditorProcess::EditorProcess(const QProcessEnvironment& env) {
    process_.setProcessEnvironment(env);
    process_.start(editor_binary(), {});
    process_.waitForStarted(60000);
}

EditorProcess::~EditorProcess() {
    if (running())
        kill_now();
}

qint64 lock_owner(const QString& lock_file) {
    QLockFile lock(lock_file);
    qint64 pid = 0;
    QString host, app;
    return lock.getLockInfo(&pid, &host, &app) ? pid : 0;
}

bool EditorProcess::wait_until_lock_owner(const QString& lock_file, int timeout_ms) {
    QDeadlineTimer deadline(timeout_ms);
    while (!deadline.hasExpired()) {
        if (lock_owner(lock_file) == pid())
            return true;
        if (!running())
            return false;
        QThread::msleep(20);
    }
    return false;
}

bool EditorProcess::wait_for_stdout_line(int timeout_ms) {
    QDeadlineTimer deadline(timeout_ms);
    while (!out_.contains('\n') && !deadline.hasExpired()) {
        process_.waitForReadyRead(50);
        out_ += process_.readAllStandardOutput();
        if (!running() && process_.bytesAvailable() == 0)
            break;
    }
    return out_.contains('\n');
}

void EditorProcess::kill_now() {
    process_.kill();
    process_.waitForFinished(10000);
}

QByteArray EditorProcess::stdout_text() {
    out_ += process_.readAllStandardOutput();
    return out_;
}

QByteArray EditorProcess::stderr_text() {
    err_ += process_.readAllStandardError();
    return err_;
}

} // namespace kolmo::test
