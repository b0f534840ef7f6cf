#include "support/widgets/bulk_edit_rows.h"

#include "app/roles.h"
#include "dialogs/bulk_edit/bulk_edit_dialog.h"

#include <QComboBox>
#include <QTreeWidget>

namespace kolmo::test {

QTreeWidgetItem* overview_row(const BulkEditDialog& dlg, const QString& full_name) {
    for (int i = 0; i < dlg.widgets().params_table->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = dlg.widgets().params_table->topLevelItem(i);
        if (const ParamRowDataPtr d = BulkEditDialog::row_data(item); d && d->full_name == full_name)
            return item;
    }
    return nullptr;
}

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
        parts << QString::number(d ? d->elements.size() : -1);
        out << parts.join(QLatin1Char('|'));
    }
    return out;
}

QStringList combo_items(const QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

} // namespace kolmo::test
