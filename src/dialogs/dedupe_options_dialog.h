#pragma once
#include "planning/bulk_parameter_ops.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QRadioButton;

namespace kolmo {

// DedupeOptionsDialog's widgets, held privately; widgets() hands them to code that drives the dialog.
struct DedupeOptionsDialogWidgets {
    QRadioButton* mode_full_rb = nullptr;
    QRadioButton* mode_tag_rb = nullptr;
    QComboBox* keep_strategy_cb = nullptr;
    QCheckBox* include_empty_tag_cb = nullptr;
};

// "Убрать дубли": full duplicates only, or every entry of one tag collapsed by a keep rule.
class DedupeOptionsDialog : public QDialog, private DedupeOptionsDialogWidgets {
    Q_OBJECT

public:
    explicit DedupeOptionsDialog(QWidget* parent = nullptr);

    const DedupeOptionsDialogWidgets& widgets() const { return *this; }

    // What the widgets hold now, whatever the mode.
    DedupeOptions get_options() const;
    void _toggle_tag_options();
};

} // namespace kolmo
