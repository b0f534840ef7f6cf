#include "main_window/properties_panel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kolmo {

PropertiesPanel::PropertiesPanel()
    : QGroupBox(QStringLiteral("Свойства выбранного элемента")), param_filter_le(new QLineEdit()),
      value_filter_le(new QLineEdit()), krvt_type_combo(new QComboBox()), tree_props(new QTreeWidget()),
      btn_add(new QPushButton(QStringLiteral("Добавить"))), btn_edit(new QPushButton(QStringLiteral("Редактировать"))),
      btn_del(new QPushButton(QStringLiteral("Удалить"))), btn_paste_props(new QPushButton(QStringLiteral("Вставить параметры"))) {
    auto* props_layout = new QVBoxLayout(this);

    auto* filter_layout = new QHBoxLayout();
    filter_layout->addWidget(new QLabel(QStringLiteral("Параметр:")));
    param_filter_le->setPlaceholderText(QStringLiteral("Фильтр параметра"));
    filter_layout->addWidget(param_filter_le);
    filter_layout->addWidget(new QLabel(QStringLiteral("Значение:")));
    value_filter_le->setPlaceholderText(QStringLiteral("Фильтр значения"));
    filter_layout->addWidget(value_filter_le);
    props_layout->addLayout(filter_layout);

    auto* krvt_layout = new QHBoxLayout();
    krvt_layout->addWidget(new QLabel(QStringLiteral("KRVT тип:")));
    // The same accent under both themes.
    krvt_type_combo->setStyleSheet(QStringLiteral("font-weight: bold; color: #569cd6;"));
    krvt_type_combo->setMinimumWidth(200);
    krvt_layout->addWidget(krvt_type_combo);
    krvt_layout->addStretch();
    props_layout->addLayout(krvt_layout);

    tree_props->setHeaderLabels({QStringLiteral("Параметр"), QStringLiteral("Тип"), QStringLiteral("Значение"),
                                 QStringLiteral("Тег")});
    tree_props->setIconSize(QSize(34, 16));
    tree_props->setRootIsDecorated(true);
    tree_props->setIndentation(15);
    tree_props->setUniformRowHeights(true);
    tree_props->setTextElideMode(Qt::ElideRight);
    QHeaderView* props_header = tree_props->header();
    props_header->setStretchLastSection(true);
    props_header->setMinimumSectionSize(34);
    for (int column = 0; column < tree_props->columnCount(); ++column)
        props_header->setSectionResizeMode(column, QHeaderView::Interactive);
    props_header->setSectionResizeMode(1, QHeaderView::Fixed);
    tree_props->headerItem()->setToolTip(1, QStringLiteral("Тип редактора значения и состояние свойства в KOLMO"));
    const int widths[] = {190, 42, 170, 105};
    for (int column = 0; column < 4; ++column)
        tree_props->setColumnWidth(column, widths[column]);
    tree_props->setContextMenuPolicy(Qt::CustomContextMenu);
    props_layout->addWidget(tree_props);

    btn_paste_props->setToolTip(QStringLiteral("Вставить скопированные параметры/группу в текущий элемент"));
    // Enabled by the first copy into the parameter clipboard.
    btn_paste_props->setEnabled(false);
    auto* btn_layout = new QHBoxLayout();
    for (QPushButton* button : {btn_add, btn_edit, btn_del, btn_paste_props})
        btn_layout->addWidget(button);
    btn_layout->addStretch();
    props_layout->addLayout(btn_layout);
}

} // namespace kolmo
