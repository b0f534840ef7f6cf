/*
 * Drives and reads the bulk-edit dialog through its widgets. Rows are found by Guid in the entries
 * table and by full name in the overview, and the typing and selecting helpers build on those
 * lookups. bulk_edit_view and bulk_edit_document_view give lists of one shape, the first from the
 * widgets and the second from the elements, so a test can compare them directly.
 */
#include "support/widgets/bulk_edit_rows.h"

#include "app/roles.h"
#include "dialogs/bulk_edit/bulk_edit_dialog.h"
#include "planning/entries_filter_proxy_model.h"
#include "workspace/param_entries_table_model.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QLineEdit>
#include <QSet>
#include <QTableView>
#include <QTreeWidget>

namespace kolmo::test {

// The search runs over the source model and the hit is mapped through the proxy, so a row that the
// filter hides also comes back as an invalid index.
QModelIndex entries_cell(const BulkEditDialog& dlg, const QString& guid, int column) {
    const ParamEntriesTableModel* model = dlg.state().model;
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->entries()[r].guid == guid)
            return dlg.state().proxy->mapFromSource(model->index(r, column));
    return {};
}

QLineEdit* type_into_entries_cell(BulkEditDialog& dlg, const QString& guid, const QString& text) {
    QTableView* table = dlg.widgets().table;
    table->setCurrentIndex(entries_cell(dlg, guid));
    table->edit(entries_cell(dlg, guid));
    // edit() opens the editor in place, where indexWidget() finds it; a cell that refuses editing,
    // or an editor that is no line edit, gives null.
    auto* editor = qobject_cast<QLineEdit*>(table->indexWidget(entries_cell(dlg, guid)));
    if (!editor)
        return nullptr;
    editor->setFocus();
    editor->selectAll();
    // insert() replaces the selected text. Nothing is committed here: the editor is returned open,
    // and the caller decides how the edit ends.
    editor->insert(text);
    return editor;
}

QTreeWidgetItem* overview_row(const BulkEditDialog& dlg, const QString& full_name) {
    for (int i = 0; i < dlg.widgets().params_table->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = dlg.widgets().params_table->topLevelItem(i);
        if (const ParamRowDataPtr d = BulkEditDialog::row_data(item); d && d->full_name == full_name)
            return item;
    }
    return nullptr;
}

// Names without an overview row are skipped silently, so a misspelt name just leaves fewer rows
// selected.
void select_overview_rows(BulkEditDialog& dlg, const QStringList& full_names) {
    dlg.widgets().params_table->clearSelection();
    for (const QString& name : full_names)
        if (QTreeWidgetItem* item = overview_row(dlg, name))
            item->setSelected(true);
}

QStringList overview_shown(const BulkEditDialog& dlg) {
    QStringList out;
    for (int i = 0; i < dlg.widgets().params_table->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = dlg.widgets().params_table->topLevelItem(i);
        QStringList parts;
        for (int c = 0; c < dlg.widgets().params_table->columnCount(); ++c)
            parts << item->text(c) << item->toolTip(c) << item->data(c, HIGHLIGHT_COLOR_ROLE).toString();
        const ParamRowDataPtr d = BulkEditDialog::row_data(item);
        // -1 marks a row without data, distinct from 0 for a parameter with no occurrences. Each
        // column adds three parts before this one, so a two-column row joins seven.
        parts << QString::number(d ? d->elements.size() : -1);
        out << parts.join(QLatin1Char('|'));
    }
    return out;
}

QStringList bulk_edit_view(const BulkEditDialog& dlg) {
    QStringList names;
    for (int i = 0; i < dlg.widgets().params_table->topLevelItemCount(); ++i)
        if (const ParamRowDataPtr d = BulkEditDialog::row_data(dlg.widgets().params_table->topLevelItem(i)))
            names << d->full_name;
    // Names and rows are sorted separately, so neither the overview's order nor the table's
    // sorting affects a comparison.
    names.sort();
    QStringList rows;
    if (const QAbstractItemModel* view = dlg.widgets().table->model())
        for (int r = 0; r < view->rowCount(); ++r)
            rows << view->index(r, 1).data().toString() + QLatin1Char('=') + view->index(r, 2).data().toString();
    rows.sort();
    return names << QStringLiteral("--") << rows;
}

QStringList bulk_edit_document_view(const BulkEditDialog& dlg, const QList<xml::ElementPtr>& elements) {
    QSet<QString> selected;
    for (const QTreeWidgetItem* item : dlg.widgets().params_table->selectedItems())
        if (const ParamRowDataPtr d = BulkEditDialog::row_data(item))
            selected.insert(d->full_name);
    // A set, because a parameter held by many elements is one overview row; the occurrences in
    // rows stay a list, one entry for each.
    QSet<QString> names;
    QStringList rows;
    for (const xml::ElementPtr& e : elements)
        if (const xml::ElementPtr props = e->find(u"Properties"))
            for (const xml::ElementPtr& prop : props->children()) {
                names.insert(prop->get(u"Name"));
                // The selected overview rows decide which occurrences count, as the entries table
                // is expected to list just those.
                if (selected.contains(prop->get(u"Name")))
                    rows << e->get(u"Guid") + QLatin1Char('=') + prop->get(u"Value");
            }
    QStringList out(names.begin(), names.end());
    out.sort();
    rows.sort();
    return out << QStringLiteral("--") << rows;
}

QStringList combo_items(const QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

} // namespace kolmo::test
