#pragma once
#include "params/bulk_parameter_ops.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QRadioButton;

namespace kolmo {

// "Убрать дубли": full duplicates only, or every entry of one tag collapsed by a keep rule.
class DedupeOptionsDialog : public QDialog {
    Q_OBJECT

public:
    explicit DedupeOptionsDialog(QWidget* parent = nullptr);

    // What the widgets hold now, whatever the mode.
    DedupeOptions get_options() const;
    void _toggle_tag_options();

    QRadioButton* mode_full_rb = nullptr;
    QRadioButton* mode_tag_rb = nullptr;
    QComboBox* keep_strategy_cb = nullptr;
    QCheckBox* include_empty_tag_cb = nullptr;
};

} // namespace kolmo
