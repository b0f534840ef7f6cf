#include "files/link_rule.h"

#include <QDir>

namespace kolmo {

std::optional<QString> link_refusal(const LinkPlace& place) {
    const QString link = QDir::toNativeSeparators(place.link);
    if (!place.link_owner.user_or_root)
        return QStringLiteral("%1 — ссылка другого пользователя (%2)").arg(link, place.link_owner.name);
    // A link of the user's own can still have been moved in from elsewhere by whoever may write the folder.
    if (!place.folder_owner.user_or_root)
        return QStringLiteral("%1 — ссылка в папке другого пользователя (%2)").arg(link, place.folder_owner.name);
    if (place.folder_open && !place.folder_sticky)
        return QStringLiteral("%1 — ссылка в папке, куда могут писать и другие пользователи").arg(link);
    return std::nullopt;
}

} // namespace kolmo
