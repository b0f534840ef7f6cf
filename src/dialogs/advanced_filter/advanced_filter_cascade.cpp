// The advanced filter's condition rows: wiring, field handlers and the cascade that rebuilds the
// rows below a change from the elements passing the rows above.
#include "dialogs/advanced_filter/advanced_filter_dialog.h"

#include "app/text.h"
#include "dialogs/advanced_filter/advanced_filter_condition_row.h"
#include "dialogs/advanced_filter/advanced_filter_param_list.h"
#include "dialogs/grouped_report/grouped_param_filter_proxy_model.h"
#include "params/filter_operators.h"
#include "params/tag_grammar.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCompleter>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace kolmo {

namespace {

// A row shows a missing tag as empty text, while the queries take an optional; this converts one
// into the other.
std::optional<QString> tag_or_none(const QString& tag) {
    if (tag.isEmpty())
        return std::nullopt;
    return tag;
}

// A value completer over `values`: contained text, any letter case, the default pop-up.
void set_value_completer(QComboBox* value_combo, const QStringList& values) {
    // The combo may delete the completer it replaces itself; a guarded pointer tells.
    const QPointer<QCompleter> old = value_combo->completer();
    // The combo is the parent, so the completer goes with the row even if it is never replaced.
    auto* completer = new QCompleter(values, value_combo);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    value_combo->setCompleter(completer);
    if (old && old != completer)
        old->deleteLater();
}

} // namespace

// Builds a row, wires it, appends it and then fills it. The row has to be in the list before it is
// filled, because its index decides which rows above narrow its offers; an unlisted row would be
// treated as the first one. The closing reset leaves the parameter list in place but nothing
// chosen.
void AdvancedFilterDialog::add_condition() {
    auto* w = new AdvancedFilterConditionRow;
    connect(w->remove_button, &QPushButton::clicked, this, [this, w] { guarded([&] { remove_condition(w); }); });

    // The cascade calls this through the row without testing it, so it must be set before the row
    // joins the list.
    w->update_value_field = [this, w] { update_value_field(w); };
    connect(w->operator_combo, &QComboBox::currentTextChanged, this, [this, w] {
        guarded([&] {
            update_value_field(w);
            recompute_after_this_condition(w);
        });
    });
    connect(w->param_combo, &QComboBox::currentTextChanged, this, [this, w] {
        guarded([&] {
            update_tag_and_values(w);
            recompute_after_this_condition(w);
        });
    });
    connect(w->value_combo, &QComboBox::currentTextChanged, this,
            [this, w] { guarded([&] { recompute_after_this_condition(w); }); });

    w->select_param_pair = [this, w](const QVariant& pair) { select_param_pair(w, pair); };
    // textEdited comes only from the user's typing, not from text set by code, so rebuilding a row
    // does not start a search.
    connect(w->param_combo->lineEdit(), &QLineEdit::textEdited, this,
            [this, w](const QString& text) { guarded([&] { on_param_edited(w, text); }); });
    // activated also fires when the user picks the entry that is already current, a case in which
    // the text does not change and the handler above stays silent.
    connect(w->param_combo, &QComboBox::activated, this, [this, w] { guarded([&] { on_param_activated(w); }); });

    conditions_layout->addWidget(w);
    conditions.append(w);
    update_condition_parameters(w);
    _soft_reset_condition_ui(w);
}

// The last remaining row cannot be removed. The cascade starts after the index it is given, so idx
// - 1 makes it begin with the row that moved into the gap: removing row 1 of 0 to 3 rebuilds the
// new rows 1 and 2, and removing row 0 passes -1 and rebuilds them all.
void AdvancedFilterDialog::remove_condition(AdvancedFilterConditionRow* w) {
    if (conditions.size() <= 1)
        return;
    const qsizetype idx = conditions.indexOf(w);
    if (idx < 0)
        return;
    conditions_layout->removeWidget(w);
    conditions.removeAt(idx);
    // The call comes from a click on the row's own button, so the row must outlive the signal and
    // is deleted later.
    w->deleteLater();
    recompute_cascade_from(int(idx) - 1);
}

// A row already taken out of the list is ignored, so a late signal from one awaiting deletion
// changes nothing.
void AdvancedFilterDialog::recompute_after_this_condition(AdvancedFilterConditionRow* w) {
    const qsizetype idx = conditions.indexOf(w);
    if (idx >= 0)
        recompute_cascade_from(int(idx));
}

// The pair is read back from the combo and sent through select_param_pair, which clears the search
// and refreshes the row and those below.
void AdvancedFilterDialog::on_param_activated(AdvancedFilterConditionRow* w) {
    const auto [param, tag] = _get_widget_param_and_tag(w);
    select_param_pair(w, QStringList{param, tag});
}

// Fits the value and tag fields to the operator. Operators that need no value disable and empty
// the value field. For an existence operator on a hand-typed name, the tag field says that any tag
// counts; otherwise it shows the row's tag, with a hint telling how tags are compared.
void AdvancedFilterDialog::update_value_field(AdvancedFilterConditionRow* w) {
    const QString op = w->operator_combo->currentText();
    const bool existence_operation = is_existence_operator_label(op);
    const bool need_value = !is_value_free_operator_label(op);
    w->value_combo->setEnabled(need_value);
    // Emptying a filled field emits currentTextChanged and so asks for a cascade; during a running
    // cascade _updating turns that request away.
    if (!need_value)
        w->value_combo->setEditText(QString());
    w->tag_edit->setEnabled(true);
    const QString tag = _get_widget_param_and_tag(w).second;
    if (existence_operation && !_widget_has_selected_pair(w)) {
        w->tag_edit->setText(QStringLiteral("любой тег"));
        w->tag_edit->setToolTip(QStringLiteral("Параметр введён вручную: проверяется наличие с любым тегом."));
        return;
    }
    w->tag_edit->setText(tag);
    const QString mode_hint = _tag_variants_merged()
                                  ? QStringLiteral("Проверяется смысловое имя тега без описаний info/combo.")
                                  : QStringLiteral("Проверяется полная запись тега.");
    w->tag_edit->setToolTip(existence_operation ? QStringLiteral("Значение параметра не учитывается. ") + mode_hint
                                                : mode_hint);
}

// Refreshes the tag and the offered values after the parameter changed. It steps aside during a
// cascade, where update_condition_parameters does the same work itself.
void AdvancedFilterDialog::update_tag_and_values(AdvancedFilterConditionRow* w) {
    if (_updating)
        return;
    const auto [p_name, p_tag] = _get_widget_param_and_tag(w);
    {
        const QSignalBlocker block(w->tag_edit);
        w->tag_edit->setText(p_tag);
    }
    QStringList values;
    {
        const QSignalBlocker block(w->value_combo);
        w->value_combo->clear();
        if (!p_name.isEmpty()) {
            const bool merged = _tag_variants_merged();
            try {
                // A row that is not in the list gives -1, which becomes 0: no rows above, hence no
                // narrowing.
                const qsizetype idx = std::max<qsizetype>(0, conditions.indexOf(w));
                values = queries_.values(conditions_before(idx), p_name, tag_or_none(p_tag), merged);
            } catch (const std::exception&) {
                // The rows above could not be read: offer what the whole library holds.
                values = queries_.all_values(p_name, tag_or_none(p_tag), merged);
            }
        }
        if (!values.isEmpty())
            w->value_combo->addItems(values);
        // The completer is replaced even when the list is empty, or it would go on suggesting
        // values of the former parameter.
        set_value_completer(w->value_combo, values);
    }
    update_value_field(w);
}

void AdvancedFilterDialog::select_param_pair(AdvancedFilterConditionRow* w, const QVariant& pair) {
    const QStringList l = pair.toStringList();
    // Only a list of two texts with a non-empty name is a pair; the tag may be empty. Other data,
    // such as that of an entry without a pair, leaves the row untouched.
    if (pair.typeId() != QMetaType::QStringList || l.size() != 2 || l[0].isEmpty())
        return;
    GroupedParamFilterProxyModel* proxy = w->param_combo->_group_filter_proxy;
    if (!proxy)
        return;
    // The search is cleared first, since a row it hides could not be found by the loop below.
    proxy->set_search_text(QString());
    {
        // With signals blocked, the selection does not run the change handler; the two calls after
        // the loop do that work once.
        const QSignalBlocker block(w->param_combo);
        for (int row = 0; row < w->param_combo->count(); ++row) {
            if (w->param_combo->itemData(row, Qt::UserRole) == QVariant(l)) {
                w->param_combo->setCurrentIndex(row);
                break;
            }
        }
    }
    update_tag_and_values(w);
    recompute_after_this_condition(w);
}

// Typing narrows the list through the proxy and leaves no entry selected, so the text counts as
// typed by hand. The tag, the values and the rows below are then refreshed for the new text.
void AdvancedFilterDialog::on_param_edited(AdvancedFilterConditionRow* w, const QString& text) {
    ParamComboBox* combo = w->param_combo;
    if (GroupedParamFilterProxyModel* proxy = combo->_group_filter_proxy) {
        const int cursor_position = combo->lineEdit()->cursorPosition();
        {
            const QSignalBlocker block(combo);
            proxy->set_search_text(text);
            // Dropping the selection also wipes the text of an editable combo, so the typed text
            // is put back and the cursor returned to where the user was typing.
            combo->setCurrentIndex(-1);
            combo->setEditText(text);
            combo->lineEdit()->setCursorPosition(cursor_position);
        }
        if (QCompleter* completer = combo->_group_completer) {
            // The proxy has already filtered the list, so the completer gets an empty prefix and
            // shows all that is left.
            completer->setCompletionPrefix(QString());
            completer->complete();
        }
    }
    w->tag_edit->clear();
    update_tag_and_values(w);
    recompute_after_this_condition(w);
}

// Rebuilds the rows below the changed one and then asks for a new preview; -1 rebuilds them all.
// The preview is asked for even when the last row changed and there is nothing to rebuild.
void AdvancedFilterDialog::recompute_cascade_from(int changed_index) {
    if (_updating)
        return;
    {
        // Rebuilding changes fields whose signals lead back here. The flag makes those nested
        // calls return at once, and the rollback restores it even if a rebuild throws.
        const QScopedValueRollback updating(_updating, true);
        const qsizetype count = conditions.size();
        // The rows must be taken from top to bottom, because each one reads the finished state of
        // those above. With four rows and a change in row 1, row 2 is settled first and row 3 is
        // then offered what passes rows 0 to 2.
        for (qsizetype i = std::max(-1, changed_index) + 1; i < count; ++i) {
            AdvancedFilterConditionRow* r = conditions[i];
            update_condition_parameters(r);
            r->update_value_field();
        }
    }
    _schedule_preview_update();
}

// The row's own condition is not applied, only those above it. The cast serves the lookup alone,
// as the list holds non-const pointers.
QList<xml::ElementPtr> AdvancedFilterDialog::get_filtered_elements_for_condition(
    const AdvancedFilterConditionRow* current_w) {
    const qsizetype idx = std::max<qsizetype>(0, conditions.indexOf(const_cast<AdvancedFilterConditionRow*>(current_w)));
    return queries_.candidates(conditions_before(idx));
}

// Rebuilds a row's parameter and value lists from the elements passing the rows above, and keeps
// the former choice where it is still offered. The old pair and value are read first, because
// replacing the model and clearing the combo would lose them.
void AdvancedFilterDialog::update_condition_parameters(AdvancedFilterConditionRow* w) {
    const qsizetype idx = std::max<qsizetype>(0, conditions.indexOf(w));
    const QList<FilterCondition> above = conditions_before(idx);
    const bool merged = _tag_variants_merged();
    const QList<ParamTagPair> pairs = _display_pairs_for_current_tag_mode(queries_.pairs(above), merged);
    ParamLabels labels = _labels_from_pairs(pairs);

    auto [cur_param, cur_tag] = _get_widget_param_and_tag(w);
    // Merged mode offers tags by their parsed name, so the remembered tag is reduced the same way,
    // or it would match no offered pair.
    if (!cur_tag.isEmpty() && merged)
        cur_tag = _parse_kolmo_tag_definition(cur_tag).tag;
    const QString cur_value = strip(w->value_combo->currentText());

    ParamComboBox* combo = w->param_combo;
    int desired_index = -1;
    {
        const QSignalBlocker block(combo);
        QStandardItemModel* grouped_model =
            _make_grouped_param_model(pairs, combo, style()->standardIcon(QStyle::SP_DirIcon));
        auto* grouped_proxy = new GroupedParamFilterProxyModel(combo);
        // The proxy takes over the source model, so deleting a replaced proxy removes its model
        // too.
        grouped_model->setParent(grouped_proxy);
        grouped_proxy->setSourceModel(grouped_model);
        // The combo may delete its former model or completer while taking the new one. The guarded
        // pointers turn null then, which prevents a second deletion below.
        QPointer<GroupedParamFilterProxyModel> old_proxy = combo->_group_filter_proxy;
        QPointer<QCompleter> old_completer = combo->_group_completer;
        combo->_group_filter_proxy = grouped_proxy;
        combo->setModel(grouped_proxy);
        // Only the mapping is moved out; the list of labels is still read further down.
        combo->_label_to_pair = std::move(labels.mapping);

        auto* grouped_completer = new QCompleter(grouped_proxy, combo);
        // The proxy does the filtering, so the completer must not filter a second time.
        grouped_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
        grouped_completer->setCaseSensitivity(Qt::CaseInsensitive);
        grouped_completer->popup()->setTextElideMode(Qt::ElideRight);
        connect(grouped_completer, qOverload<const QModelIndex&>(&QCompleter::activated), this,
                [this, w](const QModelIndex& index) {
                    const QVariant pair = index.data(Qt::UserRole);
                    // The selection waits for the next turn of the event loop, after the completer
                    // has finished its own handling of the choice. The pair is copied because the
                    // index may be stale by then, and a row deleted meanwhile cancels the call.
                    QTimer::singleShot(0, w, [this, w, pair] { guarded([&] { w->select_param_pair(pair); }); });
                });
        combo->_group_completer = grouped_completer;
        combo->setCompleter(grouped_completer);
        combo->view()->setTextElideMode(Qt::ElideRight);
        // The replaced list goes once the combo no longer shows it.
        if (old_completer)
            old_completer->deleteLater();
        if (old_proxy)
            old_proxy->deleteLater();

        if (!cur_param.isEmpty()) {
            const QVariant wanted(QStringList{cur_param, cur_tag});
            const int rows = grouped_proxy->rowCount();
            for (int r = 0; r < rows && desired_index < 0; ++r)
                if (grouped_proxy->index(r, 0).data(Qt::UserRole) == wanted)
                    desired_index = r;
            // Without an exact match the name alone decides, but only if it is unique. If
            // {"Width", "old"} was chosen and {"Width", "A"} is the sole "Width" left, it is
            // taken; with {"Width", "B"} beside it the choice is unclear and the row is emptied.
            if (desired_index < 0) {
                int found = -1, matches = 0;
                for (int r = 0; r < rows; ++r) {
                    const QStringList l = grouped_proxy->index(r, 0).data(Qt::UserRole).toStringList();
                    if (l.size() == 2 && l[0] == cur_param) {
                        found = r;
                        ++matches;
                    }
                }
                if (matches == 1)
                    desired_index = found;
            }
        }
        combo->setCurrentIndex(desired_index);
        // Clearing the remembered name as well keeps the value list below empty.
        if (desired_index < 0) {
            combo->setEditText(QString());
            cur_param.clear();
            cur_tag.clear();
        } else {
            // The pair is read from the row found, since its tag may differ from the remembered
            // one after a match by name.
            const QStringList l = grouped_proxy->index(desired_index, 0).data(Qt::UserRole).toStringList();
            cur_param = l.value(0);
            cur_tag = l.value(1);
        }
    }
    // With no parameter left to offer, the field is disabled.
    combo->setEnabled(!labels.labels.isEmpty());
    w->tag_edit->clear();
    if (desired_index >= 0)
        w->tag_edit->setText(cur_tag);

    {
        const QSignalBlocker block(w->value_combo);
        w->value_combo->clear();
        QStringList values;
        if (!cur_param.isEmpty())
            values = queries_.values(above, cur_param, tag_or_none(cur_tag), merged);
        if (!values.isEmpty())
            w->value_combo->addItems(values);
        set_value_completer(w->value_combo, values);
        // The former value stays only if the new list holds it exactly, letter case included.
        // Anything else is emptied, text typed by hand too.
        if (!cur_value.isEmpty()) {
            if (values.contains(cur_value)) {
                w->value_combo->setCurrentText(cur_value);
            } else {
                w->value_combo->setCurrentIndex(-1);
                w->value_combo->setEditText(QString());
            }
        }
    }
    // The operator's effect on the value and tag fields comes last, because it depends on the pair
    // just restored.
    if (w->update_value_field)
        w->update_value_field();
}

// Empties a row's search, choice, value and tag and returns the operator to its first entry,
// keeping the offered parameters. The combos are blocked throughout, so neither a cascade nor a
// preview starts here; a caller that needs one must ask for it.
void AdvancedFilterDialog::_soft_reset_condition_ui(AdvancedFilterConditionRow* w) {
    if (GroupedParamFilterProxyModel* proxy = w->param_combo->_group_filter_proxy)
        proxy->set_search_text(QString());
    {
        const QSignalBlocker block(w->param_combo);
        w->param_combo->setCurrentIndex(-1);
        w->param_combo->setEditText(QString());
    }
    {
        const QSignalBlocker block(w->value_combo);
        w->value_combo->clear();
        w->value_combo->setCurrentIndex(-1);
        w->value_combo->setEditText(QString());
        // The operator's handler is blocked below and cannot enable the field, so it is done here.
        w->value_combo->setEnabled(true);
    }
    w->tag_edit->clear();
    {
        const QSignalBlocker block(w->operator_combo);
        w->operator_combo->setCurrentIndex(0);
    }
}

} // namespace kolmo
