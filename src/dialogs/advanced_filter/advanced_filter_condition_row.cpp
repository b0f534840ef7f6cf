/*
 * Builds the widgets of one condition row and lays them out left to right between their captions.
 * The row connects no signals and leaves the parameter and value lists empty; only the operator
 * list is filled here. Its two function members also stay empty, so they must be assigned before
 * anything calls them. The row is created without a parent, while its layout makes the row the
 * parent of the widgets added.
 */
#include "dialogs/advanced_filter/advanced_filter_condition_row.h"

#include "dialogs/select_on_focus.h"
#include "params/filter_operators.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kolmo {

namespace {

template <class W>
W* sized(W* w, int min_width, int max_width) {
    // Returning W* rather than QWidget* lets one expression create, limit and assign a widget
    // without losing its own type.
    w->setMinimumWidth(min_width);
    w->setMaximumWidth(max_width);
    return w;
}

} // namespace

AdvancedFilterConditionRow::AdvancedFilterConditionRow() {
    setObjectName(QStringLiteral("filterConditionRow"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The object name in the selector keeps the rule to the row; a bare QWidget selector would
    // also match the labels inside.
    setStyleSheet(QStringLiteral("QWidget#filterConditionRow { border: 1px solid palette(mid); border-radius: 6px; "
                                 "background-color: palette(base);}"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 5, 8, 5);
    layout->setSpacing(6);

    param_combo = sized(new ParamComboBox, 250, 320);
    param_combo->setEditable(true);
    // Without NoInsert, pressing Enter would add the typed text to the list as a new item.
    param_combo->setInsertPolicy(QComboBox::NoInsert);
    param_combo->setCurrentIndex(-1);
    param_combo->setEditText(QString());

    operator_combo = sized(new QComboBox, 130, 170);
    operator_combo->addItems(filter_operator_labels());

    value_combo = sized(new QComboBox, 180, 260);
    value_combo->setEditable(true);
    value_combo->setInsertPolicy(QComboBox::NoInsert);
    value_combo->setCurrentIndex(-1);
    value_combo->setEditText(QString());
    value_combo->lineEdit()->setPlaceholderText(QStringLiteral("Значение для поиска"));
    select_all_on_focus(value_combo->lineEdit());

    tag_edit = sized(new QLineEdit, 90, 140);
    tag_edit->setReadOnly(true);
    tag_edit->setPlaceholderText(QStringLiteral("Тег"));

    layout->addWidget(new QLabel(QStringLiteral("Параметр:")));
    // The stretch factors 3, 2, 3 and 1 share out spare width only between the limits set above,
    // 650 px in total at least and 890 px at most.
    layout->addWidget(param_combo, 3);
    layout->addWidget(new QLabel(QStringLiteral("Условие:")));
    layout->addWidget(operator_combo, 2);
    layout->addWidget(new QLabel(QStringLiteral("Значение:")));
    layout->addWidget(value_combo, 3);
    layout->addWidget(new QLabel(QStringLiteral("Тег:")));
    layout->addWidget(tag_edit, 1);

    remove_button = new QPushButton(QStringLiteral("\u00d7"));
    remove_button->setFixedSize(28, 28);
    // The buttons' usual side padding would leave no room for the sign inside 28 px.
    remove_button->setStyleSheet(QStringLiteral("QPushButton { padding: 0px; font-size: 16px; }"));
    remove_button->setToolTip(QStringLiteral("Удалить условие"));
    layout->addWidget(remove_button);
}

} // namespace kolmo
