#pragma once
#include "params/bulk_parameter_ops.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <tuple>

class QComboBox;

namespace kolmo {

// "Объединение параметров": shows the parameters about to be merged with their entry counts and
// tags, and asks for the merged parameter's group, name and tag. Changes nothing itself.
class ParameterMergeDialog : public QDialog {
    Q_OBJECT

public:
    ParameterMergeDialog(QWidget* parent, const QList<MergeSource>& params_info);

    // An empty name is refused with "Укажите имя параметра"; the dialog stays open.
    void accept() override;
    // The chosen group, name and tag, each trimmed.
    std::tuple<QString, QString, QString> get_result() const;

    QComboBox* group_combo = nullptr;
    QComboBox* param_name_combo = nullptr;
    QComboBox* tag_combo = nullptr;
};

} // namespace kolmo
