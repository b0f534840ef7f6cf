#pragma once
#include "library/library_archive_rewrite.h"
#include "library/save_report_text.h"

#include <QStringList>

namespace kolmo::test {

// The pending files a save left out, each as "<archive path>: <cause>", as its result box lines them.
inline QStringList unwritten_lines(const ArchiveRewriteReport& report) {
    QStringList lines;
    for (const UnwrittenPending& u : report.unwritten_pending)
        lines << u.archive_path + QStringLiteral(": ") + _unwritten_cause_text(u);
    return lines;
}

} // namespace kolmo::test
