// The advanced filter dialog: window, result, tag modes and reading a row.
#include "dialogs/advanced_filter/advanced_filter_dialog.h"
#include "dialogs/window_fit.h"

#include "app/error.h"
#include "app/text.h"
#include "dialogs/advanced_filter/advanced_filter_condition_row.h"
#include "params/filter_operators.h"
#include "params/tag_grammar.h"
#include "params/value_conversion.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace kolmo {

// Builds the window from top to bottom and calls add_condition() only at the end, when the widget
// members and the debounce timer exist.
AdvancedFilterDialog::AdvancedFilterDialog(QWidget* parent, QList<ParamTagPair> pairs, const FilterSource& source)
    : QDialog(parent), all_param_tag_pairs(std::move(pairs)), queries_(source) {
    setWindowTitle(QStringLiteral("Расширенный фильтр элементов"));
    resize(1150, 640);
    fit_to_screen_on_show(this);
    setMinimumWidth(1020);
    setMinimumHeight(560);
    setSizeGripEnabled(true);

    auto* layout = new QVBoxLayout(this);

    auto* header_layout = new QHBoxLayout;
    auto* header = new QLabel(QStringLiteral("Настройка условий фильтрации:"));
    header->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 12px;"));
    header_layout->addWidget(header);
    header_layout->addStretch(1);
    merge_tag_variants_cb = new QCheckBox(QStringLiteral("Объединять теги с одинаковым именем"));
    // Set before toggled is connected further down, so the initial state starts no recompute.
    merge_tag_variants_cb->setChecked(true);
    merge_tag_variants_cb->setToolTip(
        QStringLiteral("Включено: SpFullName, SpFullName info float|m|false и другие варианты считаются одним "
                       "тегом SpFullName.\nВыключено: сравнивается полная запись тега вместе с типом, единицей и "
                       "состоянием блокировки."));
    header_layout->addWidget(merge_tag_variants_cb);
    layout->addLayout(header_layout);

    conditions_area = new QScrollArea;
    conditions_widget = new QWidget;
    conditions_layout = new QVBoxLayout(conditions_widget);
    conditions_layout->setContentsMargins(4, 4, 4, 4);
    conditions_layout->setSpacing(5);
    // Keeps a few rows packed at the top; the resizable scroll area would otherwise spread them
    // over its height.
    conditions_layout->setAlignment(Qt::AlignTop);
    conditions_area->setWidget(conditions_widget);
    conditions_area->setWidgetResizable(true);
    layout->addWidget(conditions_area, 1);

    auto* btn_layout = new QHBoxLayout;
    auto* add_condition_btn = new QPushButton(QStringLiteral("Добавить условие"));
    connect(add_condition_btn, &QPushButton::clicked, this, [this] { guarded([this] { add_new_condition(); }); });
    btn_layout->addWidget(add_condition_btn);
    btn_layout->addStretch();
    layout->addLayout(btn_layout);

    auto* logic_layout = new QHBoxLayout;
    logic_layout->addWidget(new QLabel(QStringLiteral("Логика объединения:")));
    logic_combo = new QComboBox;
    logic_combo->addItems({QStringLiteral("И (все условия)"), QStringLiteral("ИЛИ (любое условие)")});
    logic_combo->setCurrentIndex(0);
    logic_layout->addWidget(logic_combo);
    logic_layout->addStretch();
    layout->addLayout(logic_layout);

    preview_label = new QLabel(QStringLiteral("Найдено элементов: 0"));
    // Plain text makes characters such as "<" in a message appear literally instead of being read
    // as markup.
    preview_label->setTextFormat(Qt::PlainText);
    preview_label->setStyleSheet(QStringLiteral("font-weight: bold; color: #569cd6; padding: 6px;"));
    layout->addWidget(preview_label);

    preview_list = new QListWidget;
    preview_list->setSelectionMode(QAbstractItemView::NoSelection);
    preview_list->setUniformItemSizes(true);
    preview_list->setMinimumHeight(160);
    layout->addWidget(preview_list);

    _debounce_timer = new QTimer(this);
    // Starting a pending single-shot timer again restarts its interval, so a burst of changes ends
    // in one preview run.
    _debounce_timer->setSingleShot(true);
    connect(_debounce_timer, &QTimer::timeout, this, &AdvancedFilterDialog::_do_update_preview);
    // AND or OR affects only how the finished conditions are joined. The cascade between rows
    // always uses AND, so a new preview is enough and no row is recomputed.
    connect(logic_combo, &QComboBox::currentTextChanged, this, [this] { _schedule_preview_update(); });
    connect(merge_tag_variants_cb, &QCheckBox::toggled, this,
            [this](bool checked) { guarded([&] { _on_tag_matching_mode_changed(checked); }); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    add_condition();
    // Deferred through the event loop; with `this` as context, the call is dropped if the dialog
    // is destroyed first.
    QTimer::singleShot(FIRST_PREVIEW_MS, this, [this] { update_preview(); });
}

void AdvancedFilterDialog::add_new_condition() {
    add_condition();
    // No existing row has changed, so -1 is passed in place of a row index.
    recompute_cascade_from(-1);
}

// Returns nothing for an incomplete row. A row with a parameter and a value-free operator is
// complete with a blank value, while any other operator also needs text in the value field.
std::optional<FilterCondition> AdvancedFilterDialog::condition_of(const AdvancedFilterConditionRow* w) const {
    const auto [p_name, p_tag] = _get_widget_param_and_tag(w);
    const QString o_ru = w->operator_combo->currentText();
    QString v = strip(w->value_combo->currentText());
    // With merging off, the value is converted for the row's tag before the emptiness check below,
    // so that check sees the converted text. With merging on, the stripped text is used as typed.
    if (!v.isEmpty() && !_tag_variants_merged())
        v = _kolmo_storage_value(v, p_tag);
    if (p_name.isEmpty() || o_ru.isEmpty())
        return std::nullopt;
    const QString op = operator_code_for_label(o_ru);
    if (!is_value_free_operator_code(op) && v.isEmpty())
        return std::nullopt;
    return FilterCondition(p_name, op, v, p_tag, _condition_tag_mode(w));
}

// `end` counts rows, not conditions, so the result can be shorter. With a complete, a blank and
// another complete row, 3 gives two conditions, and 2 gives one. Zero gives an empty list, and an
// `end` past the last row stops there.
QList<FilterCondition> AdvancedFilterDialog::conditions_before(qsizetype end) const {
    QList<FilterCondition> out;
    for (qsizetype i = 0; i < end && i < conditions.size(); ++i)
        if (auto c = condition_of(conditions[i]))
            out.append(*c);
    return out;
}

AdvancedFilterResult AdvancedFilterDialog::get_filter_conditions() const {
    // Index 0 is the AND entry, so this test depends on the order in which the constructor adds
    // the two items.
    return {conditions_before(conditions.size()), logic_combo->currentIndex() == 0};
}

bool AdvancedFilterDialog::_tag_variants_merged() const { return merge_tag_variants_cb->isChecked(); }

QString AdvancedFilterDialog::_condition_tag_mode(const AdvancedFilterConditionRow* w) const {
    // A row whose current item holds no pair has no chosen tag to compare, so its mode is "any"
    // whatever the checkbox says.
    if (!_widget_has_selected_pair(w))
        return QStringLiteral("any");
    return _tag_variants_merged() ? QStringLiteral("base") : QStringLiteral("exact");
}

void AdvancedFilterDialog::_on_tag_matching_mode_changed(bool) { recompute_cascade_from(-1); }

namespace {

// Accepts just the two-string list that the grouped model stores under Qt::UserRole. Group headers
// carry no such data and give nothing, so a header is not taken for a parameter. An empty tag
// still counts as the second string.
std::optional<ParamTagPair> pair_of(const QVariant& data) {
    if (data.typeId() != QMetaType::QStringList)
        return std::nullopt;
    const QStringList l = data.toStringList();
    if (l.size() != 2)
        return std::nullopt;
    return ParamTagPair{l[0], l[1]};
}

} // namespace

// Resolves the field in three steps: the current item, then the row's label map, then the typed
// text as a full name with an empty tag. Typing "Width" with no matching item or label gives
// {"Width", ""}; a blank field gives two empty strings.
ParamTagPair AdvancedFilterDialog::_get_widget_param_and_tag(const AdvancedFilterConditionRow* w) const {
    const ParamComboBox* combo = w->param_combo;
    const QString text = strip(combo->currentText());
    if (text.isEmpty())
        return {};
    const int index = combo->currentIndex();
    // An editable combo box keeps its current index while the user types, so the index counts only
    // if the text still matches that item. Both sides are stripped because the model indents
    // parameter rows with four spaces.
    if (index >= 0 && strip(combo->itemText(index)) == text)
        if (auto pair = pair_of(combo->itemData(index, Qt::UserRole)))
            return *pair;
    const auto it = combo->_label_to_pair.constFind(text);
    if (it != combo->_label_to_pair.constEnd())
        return *it;
    return {text, QString()};
}

bool AdvancedFilterDialog::_widget_has_selected_pair(const AdvancedFilterConditionRow* w) {
    const int index = w->param_combo->currentIndex();
    return index >= 0 && pair_of(w->param_combo->itemData(index, Qt::UserRole)).has_value();
}

void AdvancedFilterDialog::guarded(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& e) {
        // The exception may have skipped the statement that clears this flag, and a flag left set
        // would outlast the failed operation.
        _updating = false;
        show_failure(exception_text(e));
    }
}

} // namespace kolmo
