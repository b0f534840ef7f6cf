#pragma once
// The process's resident size and its peak, for steps whose memory is part of what they cost.
#include <QFile>

namespace kolmo::bench {

struct ResidentSize {
    double rss_mb = 0;   // VmRSS
    double peak_mb = 0;  // VmHWM: the most since the start or the last reset
};

inline ResidentSize resident_size() {
    ResidentSize r;
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return r;
    auto kb = [](const QByteArray& line) { return line.mid(6).trimmed().split(' ').value(0).toDouble(); };
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            r.rss_mb = kb(line) / 1024.0;
        else if (line.startsWith("VmHWM:"))
            r.peak_mb = kb(line) / 1024.0;
    }
    return r;
}

// The peak is first brought down to what the process holds now.
inline ResidentSize resident_size_after_peak_reset() {
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    if (reset.open(QIODevice::WriteOnly))
        reset.write("5");
    reset.close();
    return resident_size();
}

} // namespace kolmo::bench
