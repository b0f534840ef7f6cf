#pragma once
#include "tables/cell_text_table.h"
#include "tables/stored_digits.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace kolmo::tables {

// The texts of a workbook's date-times and durations. A serial number is taken as precise as its
// stored digits carry it: a workbook that stores 45352.3534722222 means 2024-03-01 08:29:00, one that
// stores 45292.02430555555 means 2024-01-01 00:35:00. A date outside the workbook's date system
// gives "#VALUE!".
QString date_time_text(double serial, const StoredDigits& stored, CellTextTable table, bool date1904);
QString duration_text(double serial, const StoredDigits& stored, CellTextTable table);

// An ISO 8601 date-time as the same text: "2024-03-01T08:30:00" reads "2024-03-01 08:30:00", a date
// alone at midnight, a time alone as a time of day; nothing when it is none.
std::optional<QString> iso_date_time_text(QStringView s, CellTextTable table);

} // namespace kolmo::tables
