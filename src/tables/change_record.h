#pragma once
#include <QList>
#include <QString>

namespace kolmo {

// One operation of a parameter import and its outcome ("create-ok", "update-ok", "delete-ok",
// "error"); the change log workbook has one row per record.
struct ChangeRecord {
    QString guid;
    QString caption;
    QString param_key;
    QString action;
    QString old_value;
    QString new_value;
    QString note = QString();
    bool operator==(const ChangeRecord&) const = default;
};

// The note of a deletion of a parameter the workbook no longer lists; the change log marks it.
inline const QString DELETED_MISSING_NOTE = QStringLiteral("Удалено (отсутствует в XLSX)");

} // namespace kolmo
