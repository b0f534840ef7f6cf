#pragma once
// The most resident memory a step adds, measured in a child process (Linux).
#include "process_memory.h"

#include <QFile>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

namespace kolmo::bench {

// The most memory the step adds while it runs, in MB, measured in a child process whose peak is
// first reset to what it holds at the start.
inline double peak_mb(const std::function<void()>& step) {
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        malloc_trim(0);
        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        if (reset.open(QIODevice::WriteOnly))
            reset.write("5");
        reset.close();
        const qint64 before = status_kb("VmRSS:");
        step();
        const qint64 grown = std::max<qint64>(0, status_kb("VmHWM:") - before);
        (void)!write(fds[1], &grown, sizeof grown);
        _exit(0);
    }
    close(fds[1]);
    qint64 grown = -1;
    if (read(fds[0], &grown, sizeof grown) != sizeof grown)
        grown = -1;
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return double(grown) / 1024.0;
}

} // namespace kolmo::bench
