#pragma once
#include <QString>

namespace kolmo::test {

// One small workbook at path from the named writer ("sheet", "change log", "grouped report" or
// "template"), the text in one of its cells. Throws as the writer does.
void write_with(const QString& writer, const QString& path, const QString& text);

} // namespace kolmo::test
