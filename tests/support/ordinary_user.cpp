#include "support/ordinary_user.h"

#include <QByteArray>

#ifndef _WIN32
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace kolmo::test {

std::optional<QString> as_ordinary_user(const std::function<QString()>& f) {
#ifdef _WIN32
    return f();
#else
    if (::geteuid() != 0)
        return f();
    constexpr unsigned NOBODY = 65534;
    int fds[2];
    if (::pipe(fds) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        const bool dropped = ::setgroups(0, nullptr) == 0 && ::setgid(NOBODY) == 0 && ::setuid(NOBODY) == 0;
        const QByteArray out = dropped ? "=" + f().toUtf8() : QByteArray();
        (void)!::write(fds[1], out.constData(), size_t(out.size()));
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray got;
    char buf[4096];
    for (ssize_t n; child > 0 && (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        got.append(buf, n);
    ::close(fds[0]);
    if (child > 0)
        ::waitpid(child, nullptr, 0);
    if (!got.startsWith('='))
        return std::nullopt;
    return QString::fromUtf8(got.mid(1));
#endif
}

} // namespace kolmo::test
