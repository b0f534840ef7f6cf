#pragma once
#include "dialogs/model_transform_dialog.h"
#include "models3d/model_transforms.h"

#include <utility>

namespace kolmo {

// "Изменить точку вставки — «…»": offsets along X, Y and Z; the preview's axis cross follows the
// chosen point; saving moves every vertex by the negated offsets.
class ModelShiftDialog : public ModelTransformDialog {
    Q_OBJECT

public:
    // The source's scan holds at least one vertex.
    ModelShiftDialog(ModelDialogServices services, ModelTransformSource source);

    const ModelBox& box() const { return box_; }
    void refresh_preview();

protected:
    QByteArray transform(const std::array<double, 3>& v) const override;
    void do_reset() override;
    void do_cancel() override;

private:
    // The label, spin box and slider of one offset row, set up and placed in grid row `row`;
    // nothing connected yet.
    std::pair<QDoubleSpinBox*, QSlider*> make_shift_row(const QString& label_text, int row);
    // Keeps the row's spin box and slider in step, each move shown by the preview's axis cross.
    void connect_shift_controls(QDoubleSpinBox* spin, QSlider* slider);

    ModelBox box_;
};

} // namespace kolmo
