#include "library/import_source.h"

#include "files/file_errors.h"
#include "files/file_failure_text.h"
#include "files/path_walk.h"

#include <QDir>

#include <cerrno>

namespace kolmo {

std::expected<HeldFile, SourceRefusal> _open_import_source(const QString& path) {
    const std::expected<WalkedEntry, LinkChainBreak> target = walk_to_entry(path);
    if (!target) {
        if (!target.error().refusal.isEmpty())
            return std::unexpected(SourceRefusal{target.error().refusal, false, true});
        return std::unexpected(SourceRefusal{_not_a_file_reason(path), target.error().code == ENOENT, false});
    }
    try {
        return HeldFile::open_existing(target->folder, target->name);
    } catch (const OsError& e) {
        // A link laid at the chain's end since it was followed is not looked through.
        if (e.code() == ELOOP || e.code() == EINVAL)
            return std::unexpected(SourceRefusal{QStringLiteral("это не файл: ") + QDir::toNativeSeparators(path), false, false});
        if (e.code() == ENOENT || e.code() == ENOTDIR)
            return std::unexpected(SourceRefusal{QStringLiteral("файл не найден: ") + QDir::toNativeSeparators(path), true, false});
        return std::unexpected(SourceRefusal{QStringLiteral("Не удалось открыть файл %1: %2 (%3)")
                                                 .arg(QDir::toNativeSeparators(path), _read_failure_cause(e.code()),
                                                      e.message()),
                                                 false, false});
    }
}

NotedSource _noted_source(const HeldFile& file) {
    const HeldStatus status = file.status();
    return {status.identity, status.file.size, status.file.mtime_ns};
}

} // namespace kolmo
