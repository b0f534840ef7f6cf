#include "support/content_swap.h"

#include "library/content_folder.h"
#include "support/file_bytes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <chrono>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace kolmo::test {

namespace {

#ifdef Q_OS_LINUX
bool is_link(const QByteArray& path) {
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool exists(const QByteArray& path) {
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

bool exchange(const QByteArray& a, const QByteArray& b) {
    if (!exists(a))
        return ::rename(b.constData(), a.constData()) == 0;
    return ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE) == 0;
}
#endif

} // namespace

bool FolderSwap::prepare(const QString& outside) const {
#ifdef Q_OS_LINUX
    return ::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(link).constData()) == 0;
#else
    Q_UNUSED(outside);
    return false;
#endif
}

bool FolderSwap::swap() const {
#ifdef Q_OS_LINUX
    return exchange(QFile::encodeName(folder), QFile::encodeName(link));
#else
    return false;
#endif
}

bool FolderSwap::restore() const {
#ifdef Q_OS_LINUX
    const QByteArray at = QFile::encodeName(folder), beside = QFile::encodeName(link);
    if (!is_link(at) && is_link(beside))
        return true;
    if (is_link(at) && exists(beside))
        return exchange(at, beside);
    return false;
#else
    return false;
#endif
}

int with_swap_at_step(int at, const FolderSwap& swap, const std::function<void()>& write) {
    int steps = 0;
    _set_content_step_hook([&] {
        if (steps++ == at)
            swap.swap();
    });
    struct Unhook {
        ~Unhook() { _set_content_step_hook({}); }
    } unhook;
    write();
    return steps;
}

SwappingChild::SwappingChild(const FolderSwap& swap, int milliseconds) {
#ifdef Q_OS_LINUX
    int fds[2];
    if (::pipe(fds) != 0)
        return;
    const QByteArray folder = QFile::encodeName(swap.folder), link = QFile::encodeName(swap.link);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(fds[0]);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        int swaps = 0;
        while (swaps >= 0 && std::chrono::steady_clock::now() < end)
            swaps = exchange(folder, link) ? swaps + 1 : -1;
        if (is_link(folder) && !exchange(folder, link))
            swaps = -1;
        (void)!::write(fds[1], &swaps, sizeof swaps);
        ::_exit(0);
    }
    ::close(fds[1]);
    if (pid_ < 0)
        ::close(fds[0]);
    else
        done_fd_ = fds[0];
#else
    Q_UNUSED(swap);
    Q_UNUSED(milliseconds);
#endif
}

SwappingChild::~SwappingChild() { finish(); }

bool SwappingChild::running() const {
#ifdef Q_OS_LINUX
    if (done_fd_ < 0)
        return false;
    pollfd p{done_fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) == 0;
#else
    return false;
#endif
}

int SwappingChild::finish() {
#ifdef Q_OS_LINUX
    if (pid_ <= 0)
        return -1;
    int swaps = -1;
    if (::read(done_fd_, &swaps, sizeof swaps) != ssize_t(sizeof swaps))
        swaps = -1;
    ::close(done_fd_);
    done_fd_ = -1;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? swaps : -1;
#else
    return -1;
#endif
}

HeldLook::HeldLook(const QString& folder) {
#ifdef Q_OS_LINUX
    fd_ = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#else
    Q_UNUSED(folder);
#endif
}

HeldLook::~HeldLook() {
#ifdef Q_OS_LINUX
    if (fd_ >= 0)
        ::close(fd_);
#endif
}

std::optional<QByteArray> HeldLook::file(const QString& name) const {
#ifdef Q_OS_LINUX
    const int fd = ::openat(fd_, QFile::encodeName(name).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QByteArray out;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        out.append(buf, qsizetype(n));
    ::close(fd);
    return out;
#else
    Q_UNUSED(name);
    return std::nullopt;
#endif
}

QStringList files_named(const QString& root, const QString& name) {
    QStringList out;
    QDirIterator it(root, {name}, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

#ifdef Q_OS_LINUX
QString entry_seen(const QString& path) {
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("absent");
    const QString mode = QStringLiteral(" mode %1").arg(st.st_mode, 0, 8);
    const QString time = QStringLiteral(" time %1.%2").arg(st.st_mtim.tv_sec).arg(st.st_mtim.tv_nsec);
    if (S_ISLNK(st.st_mode)) {
        char target[4096];
        const ssize_t n = ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
        return QStringLiteral("-> ") + QFile::decodeName(QByteArray(target, n < 0 ? 0 : int(n)));
    }
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("folder") + mode;
    if (S_ISREG(st.st_mode))
        return QStringLiteral("file ") + QString::fromUtf8(read_file(path)) + mode + time;
    return QStringLiteral("special") + mode + time;
}

QMap<QString, QString> tree_seen(const QString& folder) {
    QMap<QString, QString> out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out.insert(QDir(folder).relativeFilePath(path), entry_seen(path));
    }
    return out;
}

#endif

} // namespace kolmo::test
