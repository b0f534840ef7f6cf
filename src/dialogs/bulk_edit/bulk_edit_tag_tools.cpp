// "Работа с тегами": selecting the parameters that share a tag with the first selected one, and
// the parameters written with more than one tag.
#include "dialogs/bulk_edit/bulk_edit_dialog.h"
#include "dialogs/input_pause.h"
#include "dialogs/signals_off.h"

#include "dialogs/plain_message_box.h"
#include "dialogs/progress_dialog_sink.h"
#include "planning/bulk_edit_texts.h"

#include <QApplication>
#include <QProgressDialog>
#include <QTreeWidget>

namespace kolmo {


// Works in two passes: one walk over the elements maps each full name to its tags, then each row's
// tags are compared with those of the first selected row. One shared tag is enough: with a
// reference of {A, B}, a row with {B, C} is selected and a row with only {C} is not.
void BulkEditDialog::select_same_tags() {
    const QList<QTreeWidgetItem*> selected = params_table->selectedItems();
    if (selected.isEmpty()) {
        plain_box::information(this, QStringLiteral("Информация"), QStringLiteral("Сначала выберите параметр с тегом"));
        return;
    }
    const ParamRowDataPtr reference = row_data(selected.first());
    if (!reference)
        return;
    const QString first_full_name = reference->full_name;
    const qsizetype total_elements = filtered_elements.size();

    // Declared before the progress box, so it outlives the box and ends on every return. It is in
    // force while processEvents() runs below.
    InputPause pause(_content);
    // One scale serves both passes. With 200 elements and 50 rows the maximum is 250: the
    // comparison starts at 200, and row index 40 sets 241.
    QProgressDialog progress(QStringLiteral("Поиск тегов..."), QStringLiteral("Отмена"), 0,
                             int(total_elements) + params_table->topLevelItemCount(), this);
    progress.setWindowTitle(QStringLiteral("В процессе"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    progress.setValue(0);

    // One walk gathers the tags of every parameter; each row is then a look-up.
    DialogProgressSink walk(progress);
    // Without a result the method leaves here, before the selection has been touched.
    const std::optional<QHash<QString, QSet<QString>>> tag_sets = parameter_tag_sets(filtered_elements, &walk);
    if (!tag_sets)
        return;
    const QSet<QString> first_tags = tag_sets->value(first_full_name);
    if (first_tags.isEmpty()) {
        progress.close();
        plain_box::information(this, QStringLiteral("Информация"), QStringLiteral("Выбранный параметр не имеет тегов"));
        return;
    }
    progress.setLabelText(QStringLiteral("Поиск параметров с одинаковыми тегами..."));
    progress.setValue(int(total_elements));
    QApplication::processEvents();

    int selected_count = 0;
    bool cancelled = false;
    {
        // With the table's signals off, clearing and selecting rows does not report each change;
        // on_param_selection_changed() is called once by hand after this block instead.
        SignalsOff off(params_table);
        params_table->clearSelection();
        const int rows = params_table->topLevelItemCount();
        for (int i = 0; i < rows; ++i) {
            // Rows 0, 10, 20 and so on update the box and let events through, which is how a press
            // on cancel gets noticed. Doing this for each row would slow the loop.
            if (i % 10 == 0) {
                progress.setValue(int(total_elements) + i + 1);
                progress.setLabelText(
                    QStringLiteral("Сравнение параметров... (%1/%2)").arg(i + 1).arg(params_table->topLevelItemCount()));
                QApplication::processEvents();
                if (progress.wasCanceled()) {
                    cancelled = true;
                    break;
                }
            }
            // A row taken out meanwhile is passed over.
            if (i >= params_table->topLevelItemCount())
                break;
            QTreeWidgetItem* item = params_table->topLevelItem(i);
            const ParamRowDataPtr d = row_data(item);
            if (!d)
                continue;
            // A name the walk did not meet yields an empty set, which intersects nothing, so its
            // row stays unselected.
            if (tag_sets->value(d->full_name).intersects(first_tags)) {
                item->setSelected(true);
                ++selected_count;
            }
        }
    }
    // Needed after a cancel too: the old selection is already cleared and some rows may be
    // selected by then.
    on_param_selection_changed();
    if (cancelled)
        return;
    progress.setValue(progress.maximum());
    progress.close();
    plain_box::information(this, QStringLiteral("Результат"), same_tags_result_text(selected_count, first_tags));
}

// Reads the tags kept in the row data, so no walk or progress box is needed. Empty tags do not
// count: a row with "A" and an empty tag passes, one with "A" and "B" is reported.
void BulkEditDialog::find_inconsistent_tags() {
    QList<QTreeWidgetItem*> found_items;
    QList<InconsistentTagRow> found;
    for (int i = 0; i < params_table->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = params_table->topLevelItem(i);
        const ParamRowDataPtr d = row_data(item);
        if (!d)
            continue;
        const QStringList tags = d->tags.non_empty();
        if (tags.size() > 1) {
            found_items.append(item);
            found.append({item->text(0), item->text(1), tags});
        }
    }
    // With nothing found, the user's selection stays as it was.
    if (found.isEmpty()) {
        plain_box::information(this, QStringLiteral("Результат"), NO_INCONSISTENT_TAGS_TEXT);
        return;
    }
    {
        SignalsOff off(params_table);
        params_table->clearSelection();
        for (QTreeWidgetItem* item : found_items)
            item->setSelected(true);
    }
    on_param_selection_changed();
    plain_box::information(this, QStringLiteral("Атрибуты с несколькими тегами"), inconsistent_tags_text(found));
}

} // namespace kolmo
