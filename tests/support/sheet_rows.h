#pragma once
#include "tables/sheet_texts.h"

#include <QList>
#include <QStringList>

namespace kolmo::test {

// A table of rows as the readers hand them on: each row its cells, a row of none as it is.
tables::SheetTexts sheet_of(const QList<QStringList>& rows);

} // namespace kolmo::test
