#include "library/import_source.h"

#include "files/file_errors.h"
#include "files/file_failure_text.h"
#include "files/file_platform.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace kolmo {

std::expected<HeldFile, SourceRefusal> _open_import_source(const QString& path) {
    const std::expected<QString, LinkChainBreak> target = follow_link_chain(path);
    if (!target) {
        if (!target.error().refusal.isEmpty())
            return std::unexpected(SourceRefusal{target.error().refusal});
        return std::unexpected(SourceRefusal{_not_a_file_reason(path), target.error().code == ENOENT});
    }
    const QFileInfo at(*target);
    try {
        return HeldFile::open_existing(HeldFolder(at.absolutePath()), at.fileName());
    } catch (const OsError& e) {
        // A link laid at the chain's end since it was followed is not looked through.
        if (e.code() == ELOOP || e.code() == EINVAL)
            return std::unexpected(SourceRefusal{QStringLiteral("это не файл: ") + QDir::toNativeSeparators(path)});
        if (e.code() == ENOENT || e.code() == ENOTDIR)
            return std::unexpected(SourceRefusal{QStringLiteral("файл не найден: ") + QDir::toNativeSeparators(path), true});
        return std::unexpected(SourceRefusal{QStringLiteral("Не удалось открыть файл %1: %2 (%3)")
                                                 .arg(QDir::toNativeSeparators(path), _read_failure_cause(e.code()),
                                                      e.message())});
    }
}

NotedSource _noted_source(const HeldFile& file) {
    const HeldStatus status = file.status();
    return {status.identity, status.file.size, status.file.mtime_ns};
}

} // namespace kolmo
