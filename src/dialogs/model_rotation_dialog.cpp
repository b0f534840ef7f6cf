/*
 * Turns a model by three angles and shows the result live in the shared 3D preview. A change in a
 * spin box or slider is copied to its partner with the partner's signals blocked, then refresh
 * reads all three angles and reloads the preview. Each preview and the saved model are computed
 * from the bytes read at opening, so successive changes do not add up. Saving itself runs in the
 * base class, which calls transform.
 */
#include "dialogs/model_rotation_dialog.h"

#include "dialogs/decimal_spin_box.h"
#include "files/editor_temp_folder.h"
#include "models3d/model_transforms.h"
#include "models3d/widgets/model_viewer_widget.h"

#include <QSignalBlocker>
#include <QSlider>
#include <QScopeGuard>

#include <cmath>

namespace kolmo {

ModelRotationDialog::ModelRotationDialog(ModelDialogServices services, ModelTransformSource source)
    : ModelTransformDialog(std::move(services), std::move(source), QStringLiteral("Повернуть/наклонить"), 400, 80,
                           {QStringLiteral("Поворот модели: "), QStringLiteral("Модель повёрнута"),
                            QStringLiteral("Модель «"), QStringLiteral("°"), QStringLiteral("» повёрнута:\n"), 1}) {
    const QStringList labels{QStringLiteral("Наклон X (вперёд/назад):"), QStringLiteral("Наклон Y (влево/вправо):"),
                             QStringLiteral("Поворот Z (вокруг оси):")};
    for (int row = 0; row < 3; ++row) {
        auto* spin = new DecimalSpinBox();
        spin->setRange(-360.0, 360.0);
        spin->setDecimals(1);
        spin->setSingleStep(1.0);
        spin->setValue(0.0);
        spin->setFixedWidth(75);
        auto* slider = new QSlider(Qt::Horizontal);
        // The slider holds whole tenths of a degree because QSlider knows integers only: 3600
        // stands for 360.0, and the ticks at 900 fall on every 90 degrees.
        slider->setRange(-3600, 3600);
        slider->setValue(0);
        slider->setTickInterval(900);
        slider->setTickPosition(QSlider::TicksBelow);
        place_row(row, labels[row], spin, slider);
    }
    // Connected in a second loop, after all rows are placed: refresh reads all three spin boxes,
    // and a signal during building would meet null entries.
    for (int row = 0; row < 3; ++row) {
        connect(spins[row], &QDoubleSpinBox::valueChanged, this,
                [this, row](double value) { guarded([&] { on_spin(row, value); }); });
        connect(sliders[row], &QSlider::valueChanged, this,
                [this, row](int value) { guarded([&] { on_slider(row, value); }); });
    }
    finish(QStringLiteral("Углы поворота вокруг осей (градусы). Вращение применяется вокруг точки вставки "
                          "(начало координат)."));
}

QByteArray ModelRotationDialog::transform(const std::array<double, 3>& v) const {
    return apply_rotation(source_.raw_data, source_.scan.vert_chunks, v[0], v[1], v[2]);
}

void ModelRotationDialog::on_spin(int row, double value) {
    {
        // Without the block the slider would answer through on_slider, write the spin box again
        // and load the preview a second time.
        const QSignalBlocker block(sliders[row]);
        // Rounds to the nearest tenth instead of cutting off, so 12.5 becomes position 125.
        sliders[row]->setValue(int(std::nearbyint(value * 10)));
    }
    refresh();
}

void ModelRotationDialog::on_slider(int row, int value) {
    {
        const QSignalBlocker block(spins[row]);
        spins[row]->setValue(value / 10.0);
    }
    refresh();
}

void ModelRotationDialog::refresh() {
    ModelViewerWidget* const viewer = preview();
    if (!viewer)
        return;
    const std::array<double, 3> v = values();
    // With no rotation the file on disk already is the wanted picture, so no temporary file is
    // written.
    if (v[0] == 0.0 && v[1] == 0.0 && v[2] == 0.0) {
        viewer->load_model_keep_camera(source_.path_3ds);
        return;
    }
    write_preview(*viewer, v[0], v[1], v[2]);
}

void ModelRotationDialog::write_preview(ModelViewerWidget& viewer, double rx, double ry, double rz) {
    const QByteArray rotated = apply_rotation(source_.raw_data, source_.scan.vert_chunks, rx, ry, rz);
    const QString file = _write_editor_temp_file(QStringLiteral("kolmo_preview_"), QStringLiteral(".3ds"), rotated);
    // Set up before the load, since load_model_keep_camera may throw; the file lasts only until
    // this function returns.
    const auto remove = qScopeGuard([&] { _remove_editor_temp_file(file); });   // a failed load's too
    viewer.load_model_keep_camera(file);
}

void ModelRotationDialog::do_reset() {
    // Both controls are blocked so that the reset costs one reload below instead of one for each
    // changed value.
    for (int row = 0; row < 3; ++row) {
        const QSignalBlocker block_spin(spins[row]);
        const QSignalBlocker block_slider(sliders[row]);
        spins[row]->setValue(0.0);
        sliders[row]->setValue(0);
    }
    if (ModelViewerWidget* const viewer = preview())
        viewer->load_model_keep_camera(source_.path_3ds);
}

void ModelRotationDialog::do_cancel() { close_to_stored_model(); }

} // namespace kolmo
