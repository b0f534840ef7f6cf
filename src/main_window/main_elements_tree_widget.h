#pragma once
#include <QTreeWidget>

namespace kolmo {

class XMLParamEditor;

// The element tree of the main window. Its view settings are applied by the elements panel.
class MainElementsTreeWidget : public QTreeWidget {
    Q_OBJECT

public:
    explicit MainElementsTreeWidget(QWidget* parent = nullptr, XMLParamEditor* main_window = nullptr)
        : QTreeWidget(parent), main_window(main_window) {}

    XMLParamEditor* const main_window;
};

} // namespace kolmo
