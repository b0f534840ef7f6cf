#pragma once
#include <QGroupBox>

class QLineEdit;

namespace kolmo {

class MainElementsTreeWidget;
class XMLParamEditor;

// "Элементы": the quick search line above the element tree.
class ElementsPanel : public QGroupBox {
    Q_OBJECT

public:
    explicit ElementsPanel(XMLParamEditor* main_window);

    QLineEdit* const search_le;
    MainElementsTreeWidget* const tree_elems;
};

} // namespace kolmo
