#pragma once
#include "dialogs/model_transform_dialog.h"
#include "models3d/model_transforms.h"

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
    void on_spin(int row, double value) override;
    void on_slider(int row, int value) override;
    void do_reset() override;
    void do_cancel() override;

private:
    ModelBox box_;
};

} // namespace kolmo
