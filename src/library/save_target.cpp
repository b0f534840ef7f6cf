#include "library/save_target.h"

#include "app/error.h"
#include "library/file_failure_text.h"
#include "library/file_platform.h"

#include <QDir>
#include <QFileInfo>

namespace kolmo {

namespace {
// As many links in a row as the system itself follows before it gives up.
constexpr int kMostLinksInARow = 40;
} // namespace

QString _library_save_target(const QString& path) {
    const QString given = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QFileInfo info(given);
    if (!info.isSymbolicLink())
        return given;
    if (const QString target = info.canonicalFilePath(); !target.isEmpty())
        return target;
    QString last = given;
    for (int i = 0; i < kMostLinksInARow && QFileInfo(last).isSymbolicLink(); ++i)
        last = QFileInfo(last).symLinkTarget();
    const int code = file_status_error(given);
    throw Error(QStringLiteral("Не удалось сохранить библиотеку %1: файл, на который указывает ссылка, не найден: %2 (%3)")
                    .arg(QDir::toNativeSeparators(given), QDir::toNativeSeparators(last), system_error_text(code)));
}

} // namespace kolmo
