#pragma once
#include <QGroupBox>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace kolmo {

// "Свойства выбранного элемента": filters, the KRVT type selector, the parameters tree and the
// property buttons, top to bottom.
class PropertiesPanel : public QGroupBox {
    Q_OBJECT

public:
    PropertiesPanel();

    QLineEdit* const param_filter_le;
    QLineEdit* const value_filter_le;
    QComboBox* const krvt_type_combo;
    QTreeWidget* const tree_props;
    QPushButton* const btn_add;
    QPushButton* const btn_edit;
    QPushButton* const btn_del;
    QPushButton* const btn_paste_props;
};

} // namespace kolmo
