#pragma once

namespace kolmo::tables {

// The two readings of cell values into texts. Whole: every date-time with its microseconds.
// ReadOnly: times taken to the nearest millisecond.
enum class CellTextTable { Whole, ReadOnly };

} // namespace kolmo::tables
