#pragma once
#include <QString>
#include <QStringList>

namespace kolmo {

// One diagnostic line on standard output ("[Save] ...", "[Save safety] ..."), UTF-8, flushed.
void console_line(const QString& line);

// Names for a console line: ['a', 'b'], with "\" and "'" escaped and control characters as \xNN, so
// every name stays on the line and readable.
QString console_quoted_list(const QStringList& names);

} // namespace kolmo
