#pragma once
#include "tables/change_record.h"

#include <QString>

namespace kolmo::tables {

inline const QString CHANGE_LOG_SHEET_NAME = QStringLiteral("Отчёт");

// Writes the change log workbook (sheet "Отчёт", one row per record after the header row) to
// path, creating its folder when missing. Throws kolmo::Error; a failure leaves an existing file
// as it was (a folder created on the way stays).
void write_change_log(const QString& path, const QList<ChangeRecord>& records);

} // namespace kolmo::tables
