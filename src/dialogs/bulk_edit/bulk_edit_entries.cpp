// The bulk-edit dialog's entries side: the table of the selected parameters' occurrences, its
// filters and column widths, the row summary it keeps up to date, and the mass change.
#include "dialogs/bulk_edit/bulk_edit_dialog.h"

#include "app/constants.h"
#include "app/parallel_ranges.h"
#include "app/text.h"
#include "dialogs/editor_services.h"
#include "dialogs/input_pause.h"
#include "dialogs/kolmo_tag_definition_dialog.h"
#include "dialogs/kolmo_value_combo.h"
#include "dialogs/open_editor.h"
#include "dialogs/plain_message_box.h"
#include "dialogs/signals_off.h"
#include "planning/entries_filter_proxy_model.h"
#include "planning/sorted_texts.h"
#include "params/value_conversion.h"
#include "params/widgets/combo_storage_text.h"
#include "workspace/param_entries_table_model.h"
#include "workspace/library_workspace.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QStringListModel>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <memory>

namespace kolmo {

namespace {

// "-all-" or nothing: no filter; "-пуст-": blank cells; anything else as it stands.
std::optional<QString> combo_filter(const QComboBox& combo) {
    const QString text = combo.currentText();
    if (text.isEmpty() || text == u"-all-")
        return std::nullopt;
    if (text == u"-пуст-")
        return QString();
    return text;
}

// `items`: sorted, distinct and not empty.
void fill_combo_with_completer(QComboBox& combo, const QStringList& items) {
    SignalsOff off(&combo);
    // A list model: a hundred thousand values are one list, not an item each. The combo deletes
    // the model of its own it gives up.
    combo.setModel(new QStringListModel(QStringList{QStringLiteral("-all-"), QStringLiteral("-пуст-")} + items, &combo));
    combo.setCurrentIndex(0);
    if (!combo.isEditable())
        return;
    auto* completer = new QCompleter(items, &combo);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    // The line edit deletes a completer it owns itself; one of ours is ours to release.
    const QPointer<QCompleter> old = combo.completer();
    combo.setCompleter(completer);
    if (old)
        old->deleteLater();
}

// What the widest caption of the header needs to be read whole: bold, as the table draws the
// sections of a selection, and with the sort mark, which a click may put on any of them.
int widest_caption_width(const QHeaderView& header) {
    QStyleOptionHeader option;
    option.initFrom(&header);
    option.orientation = header.orientation();
    QFont font = header.font();
    font.setBold(header.highlightSections());
    option.fontMetrics = QFontMetrics(font);
    int widest = 0;
    for (int section = 0; section < header.count(); ++section) {
        option.section = section;
        option.text = header.model()->headerData(section, header.orientation()).toString();
        const QSize size = header.style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), &header);
        widest = std::max(widest, size.width() + size.height() +
                                      header.style()->pixelMetric(QStyle::PM_HeaderMargin, &option, &header));
    }
    return widest;
}

// A mass change's progress through the dialog's _update_progress: each row's answer is kept for the
// cancel question that follows it. Its dialog is made at the first row written, for more than a
// hundred rows only, so a refusal before the work shows alone.
class MassProgress final : public ProgressSink {
public:
    MassProgress(BulkEditDialog& dialog, const QString& name, int total) : dialog_(dialog), name_(name), total_(total) {}
    void step(qsizetype done, qsizetype, const QString&) override {
        if (total_ <= 100)
            return;
        if (!progress_) {
            progress_ = std::make_unique<QProgressDialog>(QStringLiteral("Применение ") + name_ + QStringLiteral("..."),
                                                          QStringLiteral("Отмена"), 0, total_, &dialog_);
            progress_->setWindowTitle(QStringLiteral("В процессе"));
            progress_->setWindowModality(Qt::WindowModal);
            progress_->setMinimumDuration(500);
        }
        go_on_ = dialog_._update_progress(*progress_, int(done));
    }
    bool cancelled() override { return !go_on_; }
    void close() {
        if (progress_)
            progress_->close();
    }

private:
    BulkEditDialog& dialog_;
    QString name_;
    int total_;
    std::unique_ptr<QProgressDialog> progress_;
    bool go_on_ = true;
};

} // namespace

void BulkEditDialog::_renew_entries_model(QList<BulkEntry> entries) {
    if (model) {
        model->show_list(std::move(entries));
        return;
    }
    model = new ParamEntriesTableModel(services_.workspace(), std::move(entries));
    model->setParent(this);
    connect(model, &ParamEntriesTableModel::edit_refused, this,
            [this](const QString& title, const QString& text) { plain_box::warning(services_.dialog_parent(), title, text); });
    connect(model, &ParamEntriesTableModel::edit_failed, this, [this](const QString& title, const QString& text) {
        plain_box::critical(this, title, text);
        // The failed change put new nodes back: the rows are read again once the call is over.
        QTimer::singleShot(0, this, [this] { run_refresh(); });
    });
    connect(model, &QAbstractItemModel::dataChanged, this, [this] { refresh_selected_parent_summary(); });
    connect(model, &QAbstractItemModel::dataChanged, this, [this] { refresh_current_entries(); });
    // Rows that name nodes no longer in the document are read again, as after a change from outside.
    connect(model, &ParamEntriesTableModel::rows_outdated, _pending_refresh, [this] { _pending_refresh->start(); });
}

void BulkEditDialog::_make_entries_proxy() {
    if (proxy)
        return;
    proxy = new EntriesFilterProxyModel(this);
    const auto count = [this] { entries_count_lbl->setText(QStringLiteral("%1 записей").arg(proxy->rowCount())); };
    connect(proxy, &QAbstractItemModel::rowsInserted, this, count);
    connect(proxy, &QAbstractItemModel::rowsRemoved, this, count);
    connect(proxy, &QAbstractItemModel::modelReset, this, count);
}

void BulkEditDialog::_after_entry_editor_closed() {
    // Tab may have opened the next cell's editor on the same row: the row stays while it is open.
    if (proxy && !open_editor(*table))
        proxy->let_go_of_changed_row();
}

void BulkEditDialog::_show_entries_model() {
    _make_entries_proxy();
    if (proxy->sourceModel() != model)
        proxy->setSourceModel(model);
    if (table->model() != proxy) {
        _set_entries_table_model(proxy);
        if (_selection_connection)
            disconnect(_selection_connection);
        _selection_connection = {};
    }
    if (!_selection_connection)
        if (QItemSelectionModel* selection = table->selectionModel())
            _selection_connection = connect(selection, &QItemSelectionModel::selectionChanged, this,
                                            [this](const QItemSelection& s, const QItemSelection& d) { on_table_selection_changed(s, d); });
    clear_element_details();
    _configure_mass_value_editor();
    entries_group->setTitle(QStringLiteral("Записи"));
    entries_count_lbl->setText(QStringLiteral("%1 записей").arg(current_entries.size()));
    for (QWidget* w : QList<QWidget*>{filter_le, tag_combo, value_combo, tag_not_cb, value_not_cb, table, ops_group})
        w->setEnabled(true);
}

void BulkEditDialog::update_entries_panel(const QList<BulkEntry>& entries, const QList<ParamRowDataPtr>& rows) {
    if (entries.isEmpty()) {
        current_entries.clear();
        entries_group->setTitle(QStringLiteral("Записи"));
        // Emptied in place: freeing a large model waits for no later event.
        if (model)
            model->show_rows({});
        else
            _renew_entries_model({});
        _configure_mass_value_editor();
        _make_entries_proxy();
        if (proxy->sourceModel() != model)
            proxy->setSourceModel(model);
        if (table->model() != proxy)
            _set_entries_table_model(proxy);
        entries_count_lbl->setText(QStringLiteral("0 записей"));
        for (QWidget* w : QList<QWidget*>{filter_le, tag_combo, value_combo, tag_not_cb, value_not_cb, table, ops_group})
            w->setEnabled(false);
        if (_selection_connection)
            disconnect(_selection_connection);
        _selection_connection = {};
        clear_element_details();
        return;
    }
    current_entries = entries;
    _renew_entries_model(current_entries);
    if (_selection_connection)
        disconnect(_selection_connection);
    _selection_connection = {};
    _show_entries_model();
    populate_entry_filters(rows);
    apply_entries_filters();
    if (proxy->rowCount() > 0)
        table->selectRow(0);
    else
        clear_element_details();
}

void BulkEditDialog::show_entries_of_rows(const QList<ParamRowDataPtr>& rows, bool rows_counted) {
    if (rows.isEmpty()) {
        update_entries_panel({});
        return;
    }
    // The model changes its list in place: a copy held here would make it copy the whole list.
    current_entries.clear();
    if (!model)
        _renew_entries_model({});
    model->show_rows(rows, rows_counted);
    current_entries = model->entries();
    if (current_entries.isEmpty()) {
        update_entries_panel({});
        return;
    }
    // The rows that stayed keep their selection in the table: the first row is selected afresh,
    // and its element shown, as over a new model.
    if (QItemSelectionModel* selection = table->selectionModel())
        selection->clear();
    _show_entries_model();
    populate_entry_filters(rows_counted ? rows : QList<ParamRowDataPtr>{});
    apply_entries_filters();
    if (proxy->rowCount() > 0)
        table->selectRow(0);
    else
        clear_element_details();
}

void BulkEditDialog::_set_entries_table_model(QAbstractItemModel* m) {
    QItemSelectionModel* old_selection = table->selectionModel();
    table->setModel(m);
    // The view leaves the selection model of the model it gave up to its caller.
    if (old_selection && old_selection != table->selectionModel())
        old_selection->deleteLater();
    // The header's modes are per section, so they are set again for every model.
    QHeaderView* header = table->horizontalHeader();
    if (header->count() == 4) {
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int c = 1; c < 4; ++c)
            header->setSectionResizeMode(c, QHeaderView::Interactive);
        // No section, the stretched one included, narrows below a whole caption: a narrow dialog
        // scrolls the table instead.
        header->setMinimumSectionSize(widest_caption_width(*header));
    }
    _restoring_entry_column_widths = true;
    for (auto it = _entry_column_widths.cbegin(); it != _entry_column_widths.cend(); ++it)
        header->resizeSection(it.key(), it.value());
    _restoring_entry_column_widths = false;
}

void BulkEditDialog::_remember_entry_column_width(int logical_index, int, int new_size) {
    if (logical_index < 1 || logical_index > 3 || _restoring_entry_column_widths)
        return;
    _entry_column_widths[logical_index] = new_size;
}

void BulkEditDialog::_sort_filter_texts(const QList<ParamRowDataPtr>& rows) {
    QList<ParamRowDataPtr> unsorted;
    for (const ParamRowDataPtr& d : rows)
        if (!_row_filter_texts.contains(d.get())) {
            _row_filter_texts.insert(d.get(), {d, {}, {}});
            unsorted.append(d);
        }
    // Rows held nowhere else will not be selected again (those the lists hold stay until they leave);
    // looked for each time the kept ones double.
    if (_row_filter_texts.size() > 2 * _row_filter_texts_looked_through) {
        _row_filter_texts.removeIf(
            [this](const auto& it) { return it.value().row.use_count() == 1 && !_filter_rows.contains(it.key()); });
        _row_filter_texts_looked_through = std::max<qsizetype>(_row_filter_texts.size(), 64);
    }
    // Each row's texts on their own: the rows are sorted side by side.
    QList<RowFilterTexts*> pending;
    for (const ParamRowDataPtr& d : std::as_const(unsorted))
        pending.append(&_row_filter_texts[d.get()]);
    for_each_range(size_t(pending.size()), 1, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            RowFilterTexts& texts = *pending.at(qsizetype(i));
            QStringList tags, values;
            for (const auto& [tag, n] : texts.row->tags.items())
                tags.append(tag);
            for (const auto& [value, n] : texts.row->display_values.items())
                values.append(value);
            texts.tags = sorted_distinct(std::move(tags));
            texts.values = sorted_distinct(std::move(values));
        }
    }, kMostMemoryBoundThreads);
}

void BulkEditDialog::populate_entry_filters(const QList<ParamRowDataPtr>& rows) {
    if (rows.isEmpty()) {
        _filter_rows.clear();
        _filter_tags.clear();
        _filter_values.clear();
        QStringList tags, values;
        EditorCache editors;
        for (const BulkEntry& e : std::as_const(current_entries)) {
            tags.append(strip(e.property->get(u"Tag")));
            values.append(editors.display(e.property));
        }
        fill_combo_with_completer(*tag_combo, sorted_distinct(std::move(tags)));
        fill_combo_with_completer(*value_combo, sorted_distinct(std::move(values)));
        return;
    }
    // The distinct texts as the rows counted them, joined and let go row by row.
    _sort_filter_texts(rows);
    QSet<const ParamRowData*> now;
    now.reserve(rows.size());
    for (const ParamRowDataPtr& d : rows)
        now.insert(d.get());
    QList<const QStringList*> tags_left, values_left, tags_joined, values_joined;
    for (const ParamRowData* d : std::as_const(_filter_rows))
        if (!now.contains(d)) {
            const RowFilterTexts& texts = *_row_filter_texts.constFind(d);
            tags_left.append(&texts.tags);
            values_left.append(&texts.values);
        }
    for (const ParamRowData* d : std::as_const(now))
        if (!_filter_rows.contains(d)) {
            const RowFilterTexts& texts = *_row_filter_texts.constFind(d);
            tags_joined.append(&texts.tags);
            values_joined.append(&texts.values);
        }
    _filter_tags.remove(tags_left);
    _filter_values.remove(values_left);
    _filter_tags.add(tags_joined);
    _filter_values.add(values_joined);
    _filter_rows = std::move(now);
    fill_combo_with_completer(*tag_combo, _filter_tags.texts());
    fill_combo_with_completer(*value_combo, _filter_values.texts());
}

void BulkEditDialog::apply_entries_filters() {
    if (!proxy)
        return;
    proxy->setFilters(filter_le->text(), combo_filter(*tag_combo), tag_not_cb->isChecked(), combo_filter(*value_combo),
                      value_not_cb->isChecked());
    entries_count_lbl->setText(QStringLiteral("%1 записей").arg(proxy->rowCount()));
    QItemSelectionModel* selection = table->selectionModel();
    if (selection && !selection->hasSelection()) {
        if (proxy->rowCount() > 0)
            table->selectRow(0);
        else
            clear_element_details();
    }
}

void BulkEditDialog::reset_entries_filters() {
    filter_le->clear();
    if (tag_combo->count() > 0)
        tag_combo->setCurrentIndex(0);
    if (value_combo->count() > 0)
        value_combo->setCurrentIndex(0);
    tag_not_cb->setChecked(false);
    value_not_cb->setChecked(false);
    apply_entries_filters();
}

void BulkEditDialog::show_tag_outliers() {
    QHash<QString, int> tally;
    QStringList order;
    for (const BulkEntry& e : std::as_const(current_entries)) {
        const QString tag = strip(e.property->get(u"Tag"));
        if (tally[tag]++ == 0)
            order.append(tag);
    }
    if (order.isEmpty())
        return;
    QString majority = order.first();
    for (const QString& tag : order)
        if (tally.value(tag) > tally.value(majority))
            majority = tag;
    populate_entry_filters();
    const int index =
        tag_combo->findText(majority.isEmpty() ? QStringLiteral("-пуст-") : majority, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        return;
    tag_combo->setCurrentIndex(index);
    tag_not_cb->setChecked(true);
    apply_entries_filters();
    plain_box::information(this, QStringLiteral("Отклонения по тегу"),
                           QStringLiteral("Показаны записи с Tag, отличным от большинства (") +
                               (majority.isEmpty() ? QStringLiteral("пустой") : majority) + QStringLiteral(")."));
}

void BulkEditDialog::select_visible_rows() {
    if (!proxy)
        return;
    QItemSelectionModel* selection = table->selectionModel();
    selection->clearSelection();
    if (proxy->rowCount() == 0)
        return;
    selection->select(QItemSelection(proxy->index(0, 0), proxy->index(proxy->rowCount() - 1, proxy->columnCount() - 1)),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

QList<int> BulkEditDialog::_visible_source_rows() const {
    QList<int> rows;
    if (!proxy)
        return rows;
    rows.reserve(proxy->rowCount());
    for (int r = 0; r < proxy->rowCount(); ++r)
        rows.append(proxy->mapToSource(proxy->index(r, 0)).row());
    return rows;
}

void BulkEditDialog::on_table_selection_changed(const QItemSelection& selected, const QItemSelection&) {
    const QModelIndexList indexes = selected.indexes();
    if (indexes.isEmpty() || !indexes.first().isValid() || !proxy) {
        clear_element_details();
        return;
    }
    const int row = proxy->mapToSource(indexes.first()).row();
    if (row < 0 || row >= current_entries.size()) {
        clear_element_details();
        return;
    }
    show_element_details(std::as_const(current_entries)[row].element);
}

void BulkEditDialog::refresh_current_entries() {
    if (!current_parent_item)
        return;
    const ParamRowDataPtr d = row_data(current_parent_item);
    if (!d)
        return;
    // The Names that fall into this row: "group|name", and the bare name in the default group.
    const QString grouped = d->group + QLatin1Char('|') + d->param_name;
    const bool bare_too = d->group == NO_GROUP_TITLE && !d->param_name.contains(QLatin1Char('|'));
    QList<BulkEntry> entries;
    for (const xml::ElementPtr& elem : filtered_elements) {
        const xml::ElementPtr props = elem ? elem->find(u"Properties") : nullptr;
        if (!props)
            continue;
        for (const xml::ElementPtr& prop : props->children()) {
            if (prop->tag() != u"Property")
                continue;
            const QString name = prop->get(u"Name");
            if (name == grouped || (bare_too && name == d->param_name))
                entries.append({elem, prop, elem->get(u"Guid"), elem->get(u"Caption")});
        }
    }
    current_entries = entries;
}

void BulkEditDialog::refresh_selected_parent_summary() {
    // An entry changed: the rows' data and texts are no longer the last build's.
    _overview_rows_current = false;
    if (!current_parent_item)
        return;
    if (params_table->indexOfTopLevelItem(current_parent_item) < 0) {
        current_parent_item = nullptr;
        return;
    }
    QSet<QString> values, tags;
    EditorCache editors;
    for (const BulkEntry& e : std::as_const(current_entries)) {
        values.insert(editors.display(e.property));
        tags.insert(strip(e.property->get(u"Tag")));
    }
    {
        SignalsOff off(params_table);
        values.remove(QString());
        tags.remove(QString());
        current_parent_item->setText(3, cell_summary(values.values(), QStringLiteral("(пустые)")));
        current_parent_item->setText(4, cell_summary(tags.values(), QStringLiteral("(без тега)")));
    }
    populate_entry_filters();
}

void BulkEditDialog::_configure_mass_value_editor() {
    const std::optional<KolmoValueEditorSpec> common = model ? model->common_editor_spec() : std::nullopt;
    _fill_kolmo_value_combo(*mass_value_le, common);
    mass_value_le->setToolTip(kolmo_value_field_tooltip(common));
}

bool BulkEditDialog::_update_progress(QProgressDialog& progress, int current) {
    if (current % 10 != 0)
        return true;
    progress.setValue(current);
    QApplication::processEvents();
    return !progress.wasCanceled();
}

void BulkEditDialog::apply_mass(int col, const QString& scope) {
    if (!model)
        return;
    const QString name = col == 2 ? QStringLiteral("Value") : QStringLiteral("Tag");
    const QString value = col == 2 ? _combo_current_storage_text(*mass_value_le) : strip(mass_tag_le->text());
    if (value.isEmpty() && !plain_box::ask_yes_no(this, QStringLiteral("Пустое значение"),
                                                  QStringLiteral("Установить пустой ") + name + QStringLiteral("?"),
                                                  QMessageBox::NoButton))
        return;
    std::optional<QList<int>> rows;
    if (scope == u"visible")
        rows = _visible_source_rows();
    else if (scope != u"all")
        rows = QList<int>{};
    if (rows && rows->isEmpty()) {
        plain_box::information(this, QStringLiteral("Нет строк"), QStringLiteral("Нет строк, соответствующих текущему фильтру."));
        return;
    }
    const int total_rows = rows ? int(rows->size()) : model->rowCount();
    // From its door to its report: the changes handed on meanwhile wait for the box's answer.
    const LibraryWorkspace::VerbHold hold(services_.workspace());
    int count = 0;
    {
        // The model stays the same while it works: nothing else in the dialog takes input.
        InputPause pause(_content);
        QPointer<ParamEntriesTableModel> working = model;
        MassProgress steps(*this, name, total_rows);
        count = working->apply_to_all(col, value, rows, &steps);
        steps.close();
        populate_entry_filters();
        apply_entries_filters();
        // The batch has re-indexed what it changed and kept every Name: the rows shown take their
        // occurrences' new values and tags.
        update_table_user_data(current_entries);
    }
    plain_box::information(this, QStringLiteral("Готово"), QStringLiteral("Изменено строк: %1").arg(count));
    refresh_selected_parent_summary();
}

void BulkEditDialog::_configure_mass_tag_definition() {
    QString initial = strip(mass_tag_le->text());
    if (initial.isEmpty() && !current_entries.isEmpty()) {
        QSet<QString> candidates;
        for (const BulkEntry& e : std::as_const(current_entries))
            candidates.insert(strip(e.property->get(u"Tag")));
        candidates.remove(QString());
        if (candidates.size() == 1)
            initial = *candidates.begin();
    }
    KolmoTagDefinitionDialog dialog(this, initial);
    if (dialog.exec() == QDialog::Accepted)
        mass_tag_le->setText(dialog.get_tag());
}

} // namespace kolmo
