#pragma once
#include "library/xml_element.h"

#include <QList>
#include <QString>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QModelIndex;
class QTreeWidgetItem;

namespace kolmo {
class BulkEditDialog;
}

namespace kolmo::test {

// The entries table's cell of an element's row (by Guid) in that column, as the table shows it
// through the filter; invalid when the table holds no such row.
QModelIndex entries_cell(const BulkEditDialog& dlg, const QString& guid, int column = 2);
// Opens the value cell's editor of that row as a double click does and types the text into it;
// null when no editor opened.
QLineEdit* type_into_entries_cell(BulkEditDialog& dlg, const QString& guid, const QString& text);
// The bulk-edit overview's row of a parameter full name, or null.
QTreeWidgetItem* overview_row(const BulkEditDialog& dlg, const QString& full_name);
// Selects exactly the rows of these full names.
void select_overview_rows(BulkEditDialog& dlg, const QStringList& full_names);
// Every overview row as shown: its cells, frame colour and tooltips, and its occurrences' count.
QStringList overview_shown(const BulkEditDialog& dlg);
// What the dialog shows: its overview's full names, sorted, "--", then the entries table's rows
// "guid=value" (the value cell as shown), sorted.
QStringList bulk_edit_view(const BulkEditDialog& dlg);
// The same read from the document: the parameter names among the elements, "--", then the
// occurrences of the overview rows the dialog has selected, "guid=stored value".
QStringList bulk_edit_document_view(const BulkEditDialog& dlg, const QList<xml::ElementPtr>& elements);
// A combo box's item texts, in order.
QStringList combo_items(const QComboBox* combo);

} // namespace kolmo::test
