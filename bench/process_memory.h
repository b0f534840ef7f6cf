#pragma once
// What the process holds: its resident size as the system counts it and the heap in use.
#include "library/xml_element_pool.h"

#include <QFile>

#include <malloc.h>

namespace kolmo::bench {

// Heap bytes in use (glibc), less the element pool's free slots.
inline qint64 heap_in_use() {
    const struct mallinfo2 mi = mallinfo2();
    return qint64(mi.uordblks + mi.hblkhd) - qint64(xml::free_element_slot_bytes());
}

// A field of /proc/self/status in kB (VmRSS, VmHWM).
inline qint64 status_kb(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field)) + 1).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

} // namespace kolmo::bench
