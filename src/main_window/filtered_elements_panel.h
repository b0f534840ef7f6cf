#pragma once
#include <QGroupBox>

class QToolButton;
class QTreeWidget;

namespace kolmo {

// The filter result list with the tools that act on the filtered elements below it.
class FilteredElementsPanel : public QGroupBox {
    Q_OBJECT

public:
    FilteredElementsPanel();

    QTreeWidget* const filtered_tree;
    QToolButton* const export_excel_btn;
    QToolButton* const import_excel_btn;
    QToolButton* const group_report_btn;
};

} // namespace kolmo
