#include "library/save_target.h"

#include "app/error.h"
#include "files/file_failure_text.h"
#include "files/file_platform.h"

#include <QDir>
#include <QFileInfo>

namespace kolmo {

std::expected<QString, QString> _replacing_write_target(const QString& path) {
    const std::expected<QString, LinkChainBreak> target = follow_link_chain(path);
    if (target)
        return *target;
    if (!target.error().refusal.isEmpty())
        return std::unexpected(target.error().refusal);
    return std::unexpected(QStringLiteral("файл, на который указывает ссылка, не найден: %1 (%2)")
                               .arg(QDir::toNativeSeparators(target.error().at), system_error_text(target.error().code)));
}

QString _library_save_target(const QString& path) {
    const std::expected<QString, QString> target = _replacing_write_target(path);
    if (target)
        return *target;
    throw Error(QStringLiteral("Не удалось сохранить библиотеку %1: %2")
                    .arg(QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath())), target.error()));
}

} // namespace kolmo
