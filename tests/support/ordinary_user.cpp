/*
 * Lets tests about file modes mean something under root, whom modes do not stop. A test hands its
 * folder over to the ordinary user, then runs the checked code in a forked child that has become
 * that user, and the child's text comes back through a pipe. Without root the code simply runs in
 * place.
 */
#include "support/ordinary_user.h"

#include <QDirIterator>
#include <QFile>

#ifdef Q_OS_UNIX
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace kolmo::test {

bool runs_as_root() {
#ifdef Q_OS_UNIX
    return ::geteuid() == 0;
#else
    return false;
#endif
}

std::optional<QString> as_ordinary_user(const std::function<QString()>& f) {
#ifdef Q_OS_UNIX
    if (!runs_as_root())
        return f();
    int fds[2];
    if (::pipe(fds) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        ::alarm(60);
        // The user id goes last: once it is given up, the process may no longer change its groups.
        const bool become = ::setgroups(0, nullptr) == 0 && ::setgid(ORDINARY_USER) == 0 && ::setuid(ORDINARY_USER) == 0;
        // The "=" tells an empty result from a failure: f giving nothing sends "=", a child that
        // could not change user sends no bytes.
        const QByteArray out = become ? "=" + f().toUtf8() : QByteArray();
        (void)!::write(fds[1], out.constData(), size_t(out.size()));
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray got;
    char buf[4096];
    // Drained before waitpid, since a child with more output than the pipe holds would block in
    // write and never exit. The loop ends when the child's write end closes.
    for (ssize_t n; child > 0 && (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        got.append(buf, n);
    ::close(fds[0]);
    int status = 0;
    if (child > 0)
        ::waitpid(child, &status, 0);
    if (child <= 0 || !WIFEXITED(status) || !got.startsWith('='))
        return std::nullopt;
    return QString::fromUtf8(got.mid(1));
#else
    return f();
#endif
}

bool give_to_ordinary_user(const QString& tree) {
#ifdef Q_OS_UNIX
    if (!runs_as_root())
        return true;
    const auto give = [](const QString& path) {
        return ::lchown(QFile::encodeName(path).constData(), ORDINARY_USER, ORDINARY_USER) == 0;
    };
    if (!give(tree))
        return false;
    QDirIterator it(tree, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        if (!give(it.next()))
            return false;
#else
    Q_UNUSED(tree);
#endif
    return true;
}

bool hand_to_ordinary_user(const QString& root) {
    // This is mode 0711: others can pass through to a path they know but cannot list the folder.
    return QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                           QFileDevice::ExeGroup | QFileDevice::ExeOther) &&
           give_to_ordinary_user(root);
}

} // namespace kolmo::test
