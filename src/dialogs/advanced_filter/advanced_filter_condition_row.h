#pragma once
#include "params/value_queries.h"

#include <QComboBox>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

class QCompleter;
class QLineEdit;
class QPushButton;

namespace kolmo {

class GroupedParamFilterProxyModel;

// A condition row's parameter field: it keeps its own label map, search proxy and completer.
class ParamComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

    QHash<QString, ParamTagPair> _label_to_pair;
    QPointer<GroupedParamFilterProxyModel> _group_filter_proxy;
    QPointer<QCompleter> _group_completer;
};

// One condition of the advanced filter: parameter, operator, value, read-only tag and "×".
// The dialog wires the fields and gives the row its two operations.
class AdvancedFilterConditionRow : public QWidget {
    Q_OBJECT
public:
    AdvancedFilterConditionRow();

    ParamComboBox* param_combo = nullptr;
    QComboBox* operator_combo = nullptr;
    QComboBox* value_combo = nullptr;
    QLineEdit* tag_edit = nullptr;
    QPushButton* remove_button = nullptr;

    std::function<void()> update_value_field;
    std::function<void(const QVariant& pair)> select_param_pair;
};

} // namespace kolmo
