#include "main_window/filtered_elements_panel.h"

#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kolmo {
namespace {

QToolButton* tool_button(const QString& text, const QString& tool_tip) {
    auto* button = new QToolButton();
    button->setText(text);
    button->setToolTip(tool_tip);
    return button;
}

} // namespace

FilteredElementsPanel::FilteredElementsPanel()
    : QGroupBox(QStringLiteral("Отфильтрованные элементы (0)")), filtered_tree(new QTreeWidget()),
      export_excel_btn(tool_button(QStringLiteral("Экспорт XLSX"), QStringLiteral("Экспорт отфильтрованных элементов в Excel"))),
      import_excel_btn(tool_button(QStringLiteral("Импорт XLSX"), QStringLiteral("Импорт параметров из Excel"))),
      group_report_btn(tool_button(QStringLiteral("Сводка"), QStringLiteral("Группировка и сводка по параметрам"))) {
    filtered_tree->setHeaderLabels({QStringLiteral("Наименование"), QStringLiteral("GUID"), QStringLiteral("Путь")});
    filtered_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    filtered_tree->setUniformRowHeights(true);   // one line each; thousands of rows
    filtered_tree->setContextMenuPolicy(Qt::CustomContextMenu);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(filtered_tree);

    auto* toolbar = new QToolBar();
    toolbar->setIconSize(QSize(16, 16));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolbar->addWidget(export_excel_btn);
    toolbar->addWidget(import_excel_btn);
    toolbar->addSeparator();
    toolbar->addWidget(group_report_btn);
    layout->addWidget(toolbar);
}

} // namespace kolmo
