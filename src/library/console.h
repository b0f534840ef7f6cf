#pragma once
#include <QString>

namespace kolmo {

// One diagnostic line on standard output ("[Save] ...", "[Save safety] ..."), UTF-8, flushed.
void console_line(const QString& line);

} // namespace kolmo
