/*
 * Points the process's stdout descriptor at a temporary file and puts the saved one back on finish
 * or destruction; lines() reads the file by name meanwhile.
 */
#include "support/stdout_capture.h"

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#define dup _dup
#define dup2 _dup2
#define close _close
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace kolmo::test {

StdoutCapture::StdoutCapture() {
    file_.open();
    // Text buffered before the capture must go to the old target, or it would land in the file.
    std::fflush(stdout);
    saved_fd_ = dup(fileno(stdout));
    dup2(file_.handle(), fileno(stdout));
}

StdoutCapture::~StdoutCapture() { restore(); }

void StdoutCapture::restore() {
    // -1 means already restored, so the destructor does nothing after finish().
    if (saved_fd_ < 0)
        return;
    std::fflush(stdout);
    dup2(saved_fd_, fileno(stdout));
    close(saved_fd_);
    saved_fd_ = -1;
}

QStringList StdoutCapture::finish() {
    QStringList out = lines();
    restore();
    return out;
}

QStringList StdoutCapture::lines() {
    std::fflush(stdout);
    QFile f(file_.fileName());
    f.open(QIODevice::ReadOnly);
    QString text = QString::fromUtf8(f.readAll());
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

} // namespace kolmo::test
