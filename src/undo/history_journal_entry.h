#pragma once
#include <QString>

namespace kolmo {

// Journal states and kinds.
inline const QString HISTORY_STATE_APPLIED = QStringLiteral("Применено");
inline const QString HISTORY_STATE_UNDONE = QStringLiteral("Отменено");
inline const QString HISTORY_STATE_REDONE = QStringLiteral("Применено повторно");
inline const QString HISTORY_STATE_UNAVAILABLE = QStringLiteral("Недоступно");
inline const QString HISTORY_STATE_SYSTEM_EVENT = QStringLiteral("Системное событие");
inline const QString HISTORY_STATE_CACHE_CLEARED = QStringLiteral("Кэш очищен");
inline const QString HISTORY_KIND_OPERATION = QStringLiteral("operation");
inline const QString HISTORY_KIND_EVENT = QStringLiteral("event");

// Reasons a step leaves the reversible cache.
inline const QString HISTORY_REASON_COUNT_LIMIT = QStringLiteral("Шаг вытеснен лимитом количества");
inline const QString HISTORY_REASON_MEMORY_LIMIT = QStringLiteral("Шаг вытеснен лимитом памяти");
inline const QString HISTORY_REASON_NEW_BRANCH = QStringLiteral("Создана новая ветка изменений после отмены");
inline const QString HISTORY_REASON_CLEARED = QStringLiteral("Кэш отмены очищен");
inline const QString HISTORY_REASON_SAVED_DELETIONS =
    QStringLiteral("После успешного сохранения удалений обратимый кэш безопасно очищен");

// One journal line. Holds plain values only, never XML, elements or commands, so it outlives the
// data of its step.
struct HistoryJournalEntry {
    int entry_id = 0;
    QString created_at;
    QString changed_at;
    QString description;
    QString state;
    bool reversible = false;
    QString reason;
    QString kind = HISTORY_KIND_OPERATION;

    bool operator==(const HistoryJournalEntry&) const = default;
};

} // namespace kolmo
