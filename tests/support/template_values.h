#pragma once
#include <QList>
#include <QString>

#include <utility>

namespace kolmo::test {

// Stored parameter values that a spreadsheet or the import's cell clean-up could take for something
// else (name, value): apostrophes, ="…", number-, date- and formula-like texts, line breaks, escape-
// shaped runs, characters beyond the BMP and the longest text a cell holds.
QList<std::pair<QString, QString>> tricky_template_values();

} // namespace kolmo::test
