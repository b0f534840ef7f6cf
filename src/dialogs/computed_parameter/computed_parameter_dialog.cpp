/*
 * Builds the computed-parameter dialog and its separate results window, and keeps their visible
 * state in step with the user's edits. The constructor first gathers the parameter sources,
 * because the builders fill the combo boxes from them, and then runs the builders in an order
 * where later ones use widgets made by earlier ones. The splitter from the tag browser is handed
 * on to the last builder, which puts the formula editor into it and connects the test and apply
 * buttons. Changing the formula, a target field or the fill mode drops the last test record and
 * disables the partial apply button.
 */
#include "dialogs/computed_parameter/computed_parameter_dialog.h"
#include "dialogs/window_fit.h"

#include "dialogs/editor_services.h"
#include "dialogs/side_window_placement.h"
#include "dialogs/guarded_slot.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace kolmo {

namespace {

// Rich text collapses the newlines and indentation in these literals, so the visible line breaks
// come from the break tags alone.
const QString HELP_HTML = QStringLiteral(
    "\n            <b>Подстановка тегов</b><br>"
    "\n            • Числа: <code>%ElementTag_Имя%</code><br>"
    "\n            • Текст: <code>%TextTag_Имя%</code><br>"
    "\n            <br>"
    "\n            <b>Числа и арифметика</b><br>"
    "\n            • Разность: <code>%ElementTag_PipeOuterDiameter% - %ElementTag_PipeInnerDiameter%</code><br>"
    "\n            • Среднее: <code>(%ElementTag_SizeA% + %ElementTag_SizeB%) / 2</code><br>"
    "\n            • Округление: <code>round(%ElementTag_Length% / 1000, 2)</code><br>"
    "\n            <br>"
    "\n            <b>Текст и конкатенация</b><br>"
    "\n            • Описание: <code>'Диаметр ' + %ElementTag_Diameter% + ' мм'</code><br>"
    "\n            • Значение списка KOLMO: <code>'Тип: ' + %TextTag_ThroughPlanNode%</code><br>"
    "\n            • Смешанный пример: <code>'Труба ' + %TextTag_Material% + ' ' + str(round(%ElementTag_Length%, 1)) + ' м'</code><br>"
    "\n            <br>"
    "\n            <b>Доступные функции</b><br>"
    "\n            • <code>round(x, n)</code> — округлить до n знаков<br>"
    "\n            • <code>abs(x)</code> — модуль<br>"
    "\n            • <code>min(a, b, ...)</code>, <code>max(a, b, ...)</code><br>"
    "\n            • <code>int(x)</code>, <code>float(x)</code>, <code>str(x)</code><br>"
    "\n            • <code>ceil(x)</code>, <code>floor(x)</code><br>"
    "\n        ");

// Joins with a newline between lines and none at the end: two lines "a" and "b" give "a\nb". The
// literals are read as UTF-8, which the Cyrillic text needs.
QString joined_lines(std::initializer_list<const char*> lines) {
    QStringList out;
    for (const char* line : lines)
        out.append(QString::fromUtf8(line));
    return out.join(u'\n');
}

} // namespace

ComputedParameterDialog::ComputedParameterDialog(EditorServices& services, QList<xml::ElementPtr> elements_in)
    : QDialog(services.dialog_parent()), services_(services) {
    _all_working_elements = std::move(elements_in);
    // The full set and the working set start out equal. The copy is taken from the member because
    // the parameter has just been moved from.
    elements = _all_working_elements;
    setWindowTitle(QStringLiteral("Создание вычисляемого параметра"));
    setModal(false);
    resize(1000, 760);
    setMinimumSize(970, 660);
    fit_to_screen_on_show(this);

    // Must come before the builders: build_info_group fills its combo boxes from the sets stored
    // here.
    ComputedParameterSources sources = collect_parameter_sources(_all_working_elements, elements);
    store_available_tags(std::move(sources.tags));
    store_metadata(std::move(sources.metadata));

    // This member hides QWidget::layout(), which is why other methods write QDialog::layout() when
    // they want the installed layout.
    layout = new QVBoxLayout(this);
    layout->setSpacing(6);
    build_info_group();
    build_options_and_help();
    const TagBrowserParts browser = build_tag_browser();
    build_function_templates(browser);
    QGroupBox* editor_group = build_formula_editor();
    // Has to run last, since it connects or places toggle_formula_btn, formula_edit and
    // formula_group, which must exist by then.
    build_results_and_actions(browser.splitter, editor_group);
}

// Replaces all eight lookups together, so that they describe the same collection run. The argument
// is taken by value to let each container be moved instead of copied.
void ComputedParameterDialog::store_metadata(ComputedParameterMetadata meta) {
    _existing_groups = std::move(meta.groups);
    _all_param_names = std::move(meta.all_names);
    _all_param_tags = std::move(meta.all_tags);
    _group_to_names = std::move(meta.group_to_names);
    _group_to_tags = std::move(meta.group_to_tags);
    _group_param_to_tags = std::move(meta.group_param_to_tags);
    _group_param_tag_counts = std::move(meta.group_param_tag_counts);
    _param_to_tags = std::move(meta.param_to_tags);
}

// Lays the target fields out as a grid: captions in row 0, fields in row 1 and the hint across all
// three columns in row 2. The group handler runs once at the end to bring the fields into their
// starting state.
void ComputedParameterDialog::build_info_group() {
    info_group = new QGroupBox(QStringLiteral("Информация о параметре"));
    info_group->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* info_layout = new QGridLayout(info_group);
    info_layout->setHorizontalSpacing(10);
    info_layout->setVerticalSpacing(4);
    // Spare width is shared 3:4:3, which gives the name field the largest part.
    info_layout->setColumnStretch(0, 3);
    info_layout->setColumnStretch(1, 4);
    info_layout->setColumnStretch(2, 3);

    group_combo = new QComboBox;
    // A QSet iterates in no defined order, so the items reach the helper unsorted; the same goes
    // for the name and tag lists below.
    _setup_editable_combo(group_combo, QStringList(_existing_groups.begin(), _existing_groups.end()),
                          _group_placeholder, true);
    info_layout->addWidget(new QLabel(QStringLiteral("Группа")), 0, 0);
    info_layout->addWidget(group_combo, 1, 0);

    name_combo = new QComboBox;
    _setup_editable_combo(name_combo, QStringList(_all_param_names.begin(), _all_param_names.end()),
                          _name_placeholder, false);
    info_layout->addWidget(new QLabel(QStringLiteral("Название")), 0, 1);
    info_layout->addWidget(name_combo, 1, 1);

    tag_combo = new QComboBox;
    _setup_editable_combo(tag_combo, QStringList(_all_param_tags.begin(), _all_param_tags.end()), _tag_placeholder,
                          true);
    configure_target_tag_btn = new QToolButton;
    configure_target_tag_btn->setText(QStringLiteral("⚙"));
    configure_target_tag_btn->setToolTip(
        QStringLiteral("Настроить тип тега, список значений, единицу измерения и блокировку"));
    connect(configure_target_tag_btn, &QToolButton::clicked, this,
            [this] { run_guarded(this, [this] { _configure_target_tag_definition(); }); });
    auto* target_tag_widget = new QWidget;
    auto* target_tag_layout = new QHBoxLayout(target_tag_widget);
    target_tag_layout->setContentsMargins(0, 0, 0, 0);
    target_tag_layout->setSpacing(4);
    target_tag_layout->addWidget(tag_combo, 1);
    target_tag_layout->addWidget(configure_target_tag_btn, 0);
    info_layout->addWidget(new QLabel(QStringLiteral("Тег")), 0, 2);
    info_layout->addWidget(target_tag_widget, 1, 2);

    parameter_selection_hint = new QLabel(QStringLiteral("Сначала выберите группу параметров."));
    parameter_selection_hint->setWordWrap(true);
    parameter_selection_hint->setStyleSheet(QStringLiteral("color: #888; font-size: 10px;"));
    info_layout->addWidget(parameter_selection_hint, 2, 0, 1, 3);

    _updating_parameter_fields = false;
    auto group_changed = [this] { run_guarded(this, [this] { _on_target_group_changed(); }); };
    auto name_changed = [this] { run_guarded(this, [this] { _on_target_name_changed(); }); };
    // The activated signal comes from user choices only, so refilling a combo from code does not
    // re-enter these handlers through it. Typed text is covered by editingFinished, which fires on
    // Enter and on loss of focus. One edit can trigger both signals, so the handlers must tolerate
    // being run twice with the same text.
    connect(group_combo, &QComboBox::activated, this, group_changed);
    connect(name_combo, &QComboBox::activated, this, name_changed);
    // A combo box has a line edit only while it is editable; otherwise this returns null.
    if (auto* edit = group_combo->lineEdit())
        connect(edit, &QLineEdit::editingFinished, this, group_changed);
    if (auto* edit = name_combo->lineEdit())
        connect(edit, &QLineEdit::editingFinished, this, name_changed);
    // Unlike activated, currentTextChanged also fires when code changes the text, so a target
    // field filled by another handler drops the old test as well.
    for (QComboBox* combo : {group_combo, name_combo, tag_combo})
        connect(combo, &QComboBox::currentTextChanged, this, [this] { _invalidate_target_parameter_test(); });
    // Text changes made by this call already reach the invalidation slot connected above, although
    // the apply buttons do not exist yet; the null check in _invalidate_target_parameter_test
    // covers that.
    _on_target_group_changed();
    layout->addWidget(info_group, 0);
}

void ComputedParameterDialog::build_options_and_help() {
    apply_to_caption_cb = new QCheckBox(QStringLiteral("Записать результат в имя элемента (Caption)"));
    apply_to_caption_cb->setChecked(false);
    only_empty_values_cb = new QCheckBox(QStringLiteral("Заполнять только пустые значения"));
    only_empty_values_cb->setChecked(true);
    only_empty_values_cb->setToolTip(
        joined_lines({"Включено: параметр создаётся, если его нет, или заполняется, если его значение пустое.",
                      "Уже заполненные значения не перезаписываются.",
                      "Снимите флажок, чтобы обновлять значения во всех элементах."}));
    auto* options_layout = new QHBoxLayout;
    options_layout->setContentsMargins(0, 0, 0, 0);

    working_set_label = new QLabel(QStringLiteral("Рабочий набор: %1 элементов").arg(elements.size()));
    working_set_label->setToolTip(
        joined_lines({"Рабочий остаток для текущего создаваемого параметра.",
                      "После частичного применения успешно обработанные элементы исключаются,",
                      "а следующая формула проверяется только на оставшихся."}));
    options_layout->addWidget(working_set_label);

    reset_working_set_btn = new QToolButton;
    reset_working_set_btn->setText(QStringLiteral("Новый параметр для всех (%1)").arg(_all_working_elements.size()));
    reset_working_set_btn->setAutoRaise(true);
    // Nothing has been applied yet and the working set is the full set, so there is nothing to
    // return to.
    reset_working_set_btn->setEnabled(false);
    reset_working_set_btn->setToolTip(
        QStringLiteral("Завершить текущий цикл и снова включить в работу весь исходный набор."));
    // The lambda drops the bool that clicked carries. Connected directly, that false would land in
    // clear_fields and override its default of true.
    connect(reset_working_set_btn, &QToolButton::clicked, this,
            [this] { run_guarded(this, [this] { _reset_working_set(); }); });
    options_layout->addWidget(reset_working_set_btn);
    options_layout->addStretch();
    layout->addLayout(options_layout);
    // The two choices on a line of their own: beside the working set they pass the dialog's edge.
    auto* choices_layout = new QHBoxLayout;
    choices_layout->setContentsMargins(0, 0, 0, 0);
    choices_layout->addWidget(only_empty_values_cb);
    choices_layout->addSpacing(12);
    choices_layout->addWidget(apply_to_caption_cb);
    choices_layout->addStretch();
    layout->addLayout(choices_layout);

    // Connected after the initial states are set, so that checking the box above does not run a
    // handler during construction.
    connect(apply_to_caption_cb, &QCheckBox::toggled, this, &ComputedParameterDialog::_toggle_caption_mode);
    connect(only_empty_values_cb, &QCheckBox::toggled, this, [this] { _invalidate_target_parameter_test(); });

    toggle_formula_btn = new QToolButton;
    toggle_formula_btn->setText(QStringLiteral("Показать подсказку"));
    toggle_formula_btn->setCheckable(true);
    toggle_formula_btn->setAutoRaise(true);
    toggle_formula_btn->setChecked(false);
    layout->addWidget(toggle_formula_btn, 0, Qt::AlignLeft);

    formula_help_group = new QGroupBox(QStringLiteral("Подсказка по формулам"));
    auto* help_group_layout = new QVBoxLayout(formula_help_group);
    auto* help_label = new QLabel(HELP_HTML);
    help_label->setTextFormat(Qt::RichText);
    help_label->setWordWrap(true);
    help_label->setStyleSheet(QStringLiteral("color: #999; font-style: italic;"));
    help_group_layout->addWidget(help_label);
    // Hidden from the start, so the toggle's first call only confirms it and the dialog keeps its size.
    formula_help_group->hide();
    layout->addWidget(formula_help_group);
}

// In caption mode the result goes to the element's name, so the fields that describe a target
// parameter, and the choice to fill only empty values, are switched off. Their contents stay and
// are usable again when the mode is left.
void ComputedParameterDialog::_toggle_caption_mode(bool checked) {
    // The list type is spelled out because the pointers have different classes, from which a
    // common element type cannot be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{group_combo, name_combo, tag_combo, configure_target_tag_btn,
                                                      only_empty_values_cb})
        w->setEnabled(!checked);
}

// Grows or shrinks the dialog by the height of the help group, so the formula area keeps roughly
// its size. With a help height of 300 and a spacing of 6, a dialog 760 high becomes 1066 when the
// help opens and returns to 760 when it closes.
void ComputedParameterDialog::_toggle_formula_visibility(bool visible) {
    // Asks isHidden rather than isVisible, because isVisible is false for every child until the
    // dialog itself is shown, and would misreport the state during construction.
    const bool was_visible = !formula_help_group->isHidden();
    const int help_height = formula_help_group->sizeHint().height();
    formula_help_group->setVisible(visible);
    toggle_formula_btn->setText(visible ? QStringLiteral("Скрыть подсказку") : QStringLiteral("Показать подсказку"));
    // Without a real change the height must stay, or repeated calls with the same value would add
    // the difference again.
    if (visible == was_visible)
        return;
    const int spacing = QDialog::layout() ? QDialog::layout()->spacing() : 0;
    // The group brings one more gap between layout items, hence the added spacing; a negative
    // spacing counts as zero.
    const int delta = help_height + std::max(0, spacing);
    const int target_height = height() + (visible ? delta : -delta);
    // Recalculates the layout now, so that the minimum size hint below already reflects the
    // group's new visibility.
    if (QDialog::layout())
        QDialog::layout()->activate();
    // The minimum hint is a floor: if the user has made the dialog small, hiding the help cannot
    // push it below what its contents need.
    resize(width(), std::max(minimumSizeHint().height(), target_height));
}

// Completes the window: the editor joins the tag browser in the splitter, the results get a tool
// window of their own, and the action buttons go under the splitter.
void ComputedParameterDialog::build_results_and_actions(QSplitter* tags_splitter, QGroupBox* formula_editor_group) {
    tags_splitter->addWidget(formula_editor_group);

    // A separate window that is still a child of the dialog, so it is destroyed together with it.
    results_panel = new QDialog(this, Qt::Tool);
    results_panel->setWindowTitle(QStringLiteral("Результаты тестирования"));
    results_panel->setModal(false);
    results_panel->setMinimumSize(520, 420);
    results_panel->resize(720, 620);
    auto* results_layout = new QVBoxLayout(results_panel);
    auto* results_toolbar = new QHBoxLayout;
    results_summary_label = new QLabel(QStringLiteral("Формула ещё не проверялась"));
    results_toolbar->addWidget(results_summary_label);
    results_toolbar->addStretch();
    auto* hide_results_btn = new QToolButton;
    hide_results_btn->setText(QStringLiteral("Скрыть"));
    hide_results_btn->setAutoRaise(true);
    connect(hide_results_btn, &QToolButton::clicked, this, [this] { _set_results_visible(false); });
    results_toolbar->addWidget(hide_results_btn);
    results_layout->addLayout(results_toolbar);

    auto* results_filter_layout = new QHBoxLayout;
    results_filter_combo = new QComboBox;
    // The order of these items matters: _apply_and_continue_impl selects index 1 to show only the
    // errors after a partial application.
    results_filter_combo->addItems(
        {QStringLiteral("Все результаты"), QStringLiteral("Только ошибки"), QStringLiteral("Только успешные")});
    results_search_edit = new QLineEdit;
    results_search_edit->setPlaceholderText(QStringLiteral("Поиск по элементу, ошибке, GUID или пути…"));
    results_filter_layout->addWidget(results_filter_combo);
    results_filter_layout->addWidget(results_search_edit, 1);
    results_layout->addLayout(results_filter_layout);

    results_table = new ContentRowsTable(0, 4);
    results_table->setHorizontalHeaderLabels(
        {QStringLiteral("Элемент"), QStringLiteral("Результат"), QStringLiteral("Причина ошибки"), QStringLiteral("Путь")});
    QHeaderView* results_header = results_table->horizontalHeader();
    // The first two columns start at 130 and 120 and can be dragged, while the error and path
    // columns share what is left. In a panel 720 wide that is at most 470, or about 235 each.
    results_header->setSectionResizeMode(0, QHeaderView::Interactive);
    results_header->setSectionResizeMode(1, QHeaderView::Interactive);
    results_header->setSectionResizeMode(2, QHeaderView::Stretch);
    results_header->setSectionResizeMode(3, QHeaderView::Stretch);
    results_table->setColumnWidth(0, 130);
    results_table->setColumnWidth(1, 120);
    results_table->setWordWrap(true);
    results_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // With editing off, a double click is free to serve as the jump to the element.
    results_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    results_layout->addWidget(results_table);
    auto* result_hint = new QLabel(QStringLiteral("Двойной щелчок переходит к элементу в основном окне для исправления."));
    result_hint->setStyleSheet(QStringLiteral("color: #888;"));
    results_layout->addWidget(result_hint);
    // Connected after the items were added and the table was made: adding items to an empty combo
    // changes its index, which would otherwise start a filter run in the middle of construction.
    connect(results_filter_combo, &QComboBox::currentIndexChanged, this, [this] { _filter_formula_results(); });
    connect(results_search_edit, &QLineEdit::textChanged, this, [this] { _filter_formula_results(); });
    connect(results_table, &QTableWidget::cellDoubleClicked, this,
            [this](int row) { run_guarded(this, [&] { _activate_result_element(row); }); });
    results_panel->setVisible(false);

    formula_workspace_splitter = tags_splitter;
    // The stretch factors govern how extra width is divided, 3 to 7, while the sizes of 290 and
    // 650 set the starting proportion, which the splitter scales to the width it really has.
    tags_splitter->setStretchFactor(0, 3);
    tags_splitter->setStretchFactor(1, 7);
    tags_splitter->setSizes({290, 650});
    formula_group->layout()->addWidget(tags_splitter);
    // The cast is unchecked, so formula_group must keep a QVBoxLayout. The stretch of 1 gives
    // spare height to the splitter and leaves the button row at its own height.
    static_cast<QVBoxLayout*>(formula_group->layout())->setStretchFactor(tags_splitter, 1);

    auto* formula_actions = new QHBoxLayout;
    test_formula_btn = new QPushButton(QStringLiteral("Протестировать на всех (%1)").arg(elements.size()));
    apply_formula_btn = new QPushButton(QStringLiteral("Применить ко всем"));
    apply_successful_btn = new QPushButton(QStringLiteral("Применить только успешные"));
    for (QPushButton* button : {test_formula_btn, apply_formula_btn, apply_successful_btn}) {
        button->setMinimumHeight(32);
        formula_actions->addWidget(button, 1);
    }
    apply_successful_btn->setEnabled(false);
    // Lambdas again keep the clicked bool away from default arguments: here it would turn
    // show_panel off, and below it would be taken for only_successful.
    connect(test_formula_btn, &QPushButton::clicked, this, [this] { run_guarded(this, [this] { test_formula(); }); });
    connect(apply_formula_btn, &QPushButton::clicked, this,
            [this] { run_guarded(this, [this] { _apply_and_continue(); }); });
    connect(apply_successful_btn, &QPushButton::clicked, this,
            [this] { run_guarded(this, [this] { _apply_successful_only(); }); });
    static_cast<QVBoxLayout*>(formula_group->layout())->addLayout(formula_actions);
    // Must follow the creation of apply_successful_btn, which _invalidate_formula_test uses
    // without a null check.
    connect(formula_edit, &QTextEdit::textChanged, this, [this] { _invalidate_formula_test(); });

    // The only item in the dialog's layout with a stretch above zero, so the formula area takes
    // the height gained when the window is enlarged.
    layout->addWidget(formula_group, 1);
    connect(toggle_formula_btn, &QToolButton::toggled, this, &ComputedParameterDialog::_toggle_formula_visibility);
    formula_close_buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    // The Close button has the reject role, so it arrives as rejected; reject then emits finished,
    // which closes the results window through the connection below.
    connect(formula_close_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(formula_close_buttons);
    connect(this, &QDialog::finished, results_panel, &QWidget::close);
    _toggle_formula_visibility(toggle_formula_btn->isChecked());
}

// The target fields can signal while the dialog is still being built. The button pointer is null
// until build_results_and_actions has made it, and until then there is no test to drop.
void ComputedParameterDialog::_invalidate_target_parameter_test() {
    if (apply_successful_btn)
        _invalidate_formula_test();
}

// Forgets the counts of the last test and blocks partial application until the formula is tested
// again. Rows already in the results table are left alone, so the summary text is what tells the
// user they are out of date. Call it only once apply_successful_btn exists.
void ComputedParameterDialog::_invalidate_formula_test() {
    _last_formula_test.reset();
    apply_successful_btn->setEnabled(false);
    if (results_summary_label) {
        results_summary_label->setText(QStringLiteral("Формула изменена — выполните проверку повторно"));
        results_summary_label->setStyleSheet(QString());
    }
}

void ComputedParameterDialog::_set_results_visible(bool visible) {
    if (!results_panel)
        return;
    if (!visible) {
        results_panel->hide();
        return;
    }
    // The position is worked out only when the window is about to appear. If it is already open,
    // it stays where the user put it and is just brought to the front.
    if (!results_panel->isVisible()) {
        const QRect frame = frameGeometry();
        QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        // Works from the dialog's frame, title bar included, and from the screen area free of
        // taskbars. Without a screen the placement is asked for with no bounds.
        const SidePlacement place = results_panel_placement(
            frame, results_panel->size(), screen ? std::optional<QRect>(screen->availableGeometry()) : std::nullopt);
        // The placement may ask for the dialog itself to shift. Both moves come before show, so
        // the results window appears at its final place instead of jumping there.
        if (place.dialog_at)
            move(*place.dialog_at);
        results_panel->move(place.window.topLeft());
        results_panel->show();
    }
    results_panel->raise();
    results_panel->activateWindow();
}

} // namespace kolmo
