#pragma once
#include <QString>
#include <QStringList>

class QComboBox;
class QTreeWidgetItem;

namespace kolmo {
class BulkEditDialog;
}

namespace kolmo::test {

// The bulk-edit overview's row of a parameter full name, or null.
QTreeWidgetItem* overview_row(const BulkEditDialog& dlg, const QString& full_name);
// Selects exactly the rows of these full names.
void select_overview_rows(BulkEditDialog& dlg, const QStringList& full_names);
// Every overview row as shown: its cells, frame colour and tooltips, and its occurrences' count.
QStringList overview_shown(const BulkEditDialog& dlg);
// A combo box's item texts, in order.
QStringList combo_items(const QComboBox* combo);

} // namespace kolmo::test
