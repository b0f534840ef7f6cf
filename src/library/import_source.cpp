#include "library/import_source.h"

#include "files/file_errors.h"
#include "files/file_failure_text.h"
#include "files/path_walk.h"

#include <QDir>

#include <cerrno>

namespace kolmo {

std::expected<HeldFile, SourceRefusal> _open_import_source(const QString& path) {
    // Where the walk stopped is the answer: the name is not looked at again, it may lead elsewhere now.
    const std::expected<WalkedEntry, LinkChainBreak> target = walk_to_entry(path);
    if (!target) {
        const LinkChainBreak& at = target.error();
        return std::unexpected(SourceRefusal{_walk_break_cause(at), at.refusal.isEmpty() && at.code == ENOENT});
    }
    try {
        return HeldFile::open_existing(target->folder, target->name);
    } catch (const OsError& e) {
        // A link laid at the chain's end since it was followed is not looked through.
        if (e.code() == ELOOP || e.code() == EINVAL)
            return std::unexpected(SourceRefusal{QStringLiteral("это не файл: ") + QDir::toNativeSeparators(path), false});
        return std::unexpected(SourceRefusal{_walk_break_cause(LinkChainBreak{target->path(), e.code(), {}, false}),
                                             e.code() == ENOENT || e.code() == ENOTDIR});
    }
}

NotedSource _noted_source(const HeldFile& file) {
    const HeldStatus status = file.status();
    return {status.identity, status.file.size, status.file.mtime_ns};
}

} // namespace kolmo
