#pragma once
#include "dialogs/model_transform_dialog.h"

namespace kolmo {

// "Повернуть/наклонить — «…»": angles about X, Y and Z through the insertion point; the preview
// shows the model turned live, keeping the camera; saving stores the turned model.
class ModelRotationDialog : public ModelTransformDialog {
    Q_OBJECT

public:
    ModelRotationDialog(ModelDialogServices services, ModelTransformSource source);

    void refresh();

protected:
    QByteArray transform(const std::array<double, 3>& v) const override;
    void do_reset() override;
    void do_cancel() override;

private:
    // Loads the model turned by the angles from a temporary ".3ds" file, removed on every path.
    void write_preview(ModelViewerWidget& viewer, double rx, double ry, double rz);
    void on_spin(int row, double value);
    void on_slider(int row, int value);
};

} // namespace kolmo
