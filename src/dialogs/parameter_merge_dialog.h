#pragma once
#include "planning/bulk_parameter_ops.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <tuple>

class QComboBox;

namespace kolmo {

// ParameterMergeDialog's widgets, held privately; widgets() hands them to code that drives the dialog.
struct ParameterMergeDialogWidgets {
    QComboBox* group_combo = nullptr;
    QComboBox* param_name_combo = nullptr;
    QComboBox* tag_combo = nullptr;
};

// "Объединение параметров": shows the parameters about to be merged with their entry counts and
// tags, and asks for the merged parameter's group, name and tag. Changes nothing itself.
class ParameterMergeDialog : public QDialog, private ParameterMergeDialogWidgets {
    Q_OBJECT

public:
    ParameterMergeDialog(QWidget* parent, const QList<MergeSource>& params_info);

    const ParameterMergeDialogWidgets& widgets() const { return *this; }

    // An empty name is refused with "Укажите имя параметра"; the dialog stays open.
    void accept() override;
    // The chosen group, name and tag, each trimmed.
    std::tuple<QString, QString, QString> get_result() const;
};

} // namespace kolmo
