#pragma once
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

namespace kolmo::test {

// Collects what the code under test prints on standard output while it lives.
class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    // Everything printed so far, as lines (UTF-8).
    QStringList lines();
    // Stops capturing (so test failures show again) and returns the lines.
    QStringList finish();

private:
    void restore();
    QTemporaryFile file_;
    int saved_fd_ = -1;
};

} // namespace kolmo::test
