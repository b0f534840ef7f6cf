/*
 * Moves a model's insertion point by three offsets. While the user edits, only the preview's axes
 * move and the model's bytes stay as they were; the vertices are shifted in transform, which the
 * base class calls on saving. The bounding box taken from the scan sets the slider limit, and that
 * limit scales the slider, the step of the spin box and the hints. Spin box and slider update each
 * other with signals blocked, then move the axes once.
 */
#include "dialogs/model_shift_dialog.h"

#include "dialogs/decimal_spin_box.h"
#include "models3d/three_ds_numbers.h"
#include "models3d/widgets/model_viewer_widget.h"

#include <QGridLayout>
#include <QSignalBlocker>
#include <QSlider>

namespace kolmo {

namespace {

QString decimals3(double v) { return three_ds::fixed_decimals(v, 3); }

} // namespace

// The box is measured from source_, the base class's copy, because the parameter has already been
// moved from when box_ is initialised.
ModelShiftDialog::ModelShiftDialog(ModelDialogServices services, ModelTransformSource source)
    : ModelTransformDialog(std::move(services), std::move(source), QStringLiteral("Изменить точку вставки"), 560, 90,
                           {QStringLiteral("Изменение точки вставки модели: "), QStringLiteral("Точка вставки изменена"),
                            QStringLiteral("Точка вставки модели «"), QString(), QStringLiteral("» смещена на:\n"), 4}),
      box_(_model_box(source_.scan)) {
    grid->setColumnStretch(2, 1);
    const double limit = box_.slider_limit;
    const auto [spin_x, slider_x] = make_shift_row(QStringLiteral("Смещение X:"), 0);
    const auto [spin_y, slider_y] = make_shift_row(QStringLiteral("Смещение Y:"), 1);
    const auto [spin_z, slider_z] = make_shift_row(QStringLiteral("Смещение Z:"), 2);
    // Coupled once all three hold their starting values, so building them shows no preview.
    connect_shift_controls(spin_x, slider_x);
    connect_shift_controls(spin_y, slider_y);
    connect_shift_controls(spin_z, slider_z);
    finish(QStringLiteral("Текущий центр AABB: X=") + decimals3(box_.centre[0]) + QStringLiteral("  Y=") +
           decimals3(box_.centre[1]) + QStringLiteral("  Z=") + decimals3(box_.centre[2]) +
           QStringLiteral("\nСмещение вычитается из вершин — ось координат (точка вставки) смещается.\n"
                          "Диапазон ползунков: от ") +
           decimals3(-limit) + QStringLiteral(" до ") + decimals3(limit) +
           QStringLiteral(". Произвольное точное значение можно ввести вручную."));
}

std::pair<QDoubleSpinBox*, QSlider*> ModelShiftDialog::make_shift_row(const QString& label_text, int row) {
    const double limit = box_.slider_limit;
    auto* spin = new DecimalSpinBox();
    spin->setRange(-99999.0, 99999.0);
    spin->setDecimals(4);
    // A step is a thousandth of the slider limit, but no less than the last of the four decimals:
    // a limit of 5 gives 0.005, while 0.05 would give 0.00005 and is raised to 0.0001.
    spin->setSingleStep(std::max(0.0001, limit / 1000.0));
    spin->setValue(0.0);
    spin->setMinimumWidth(110);
    auto* slider = new QSlider(Qt::Horizontal);
    // Positions are steps of a scale fitted to the limit, not units of length. The spin box
    // accepts far larger offsets than the slider can show.
    slider->setRange(-1000, 1000);
    slider->setValue(0);
    slider->setTickInterval(500);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setToolTip(QStringLiteral("Быстрое смещение от ") + three_ds::fixed_decimals(-limit, 4) +
                       QStringLiteral(" до ") + three_ds::fixed_decimals(limit, 4) +
                       QStringLiteral(". Для значений вне диапазона используйте числовое поле."));
    place_row(row, label_text, spin, slider);
    return {spin, slider};
}

void ModelShiftDialog::connect_shift_controls(QDoubleSpinBox* spin, QSlider* slider) {
    const double limit = box_.slider_limit;
    connect(spin, &QDoubleSpinBox::valueChanged, this, [this, slider, limit](double value) {
        guarded([&] {
            {
                // The block protects the typed number: if the slider answered, its coarser
                // position would be converted back and overwrite the exact value. It ends with the
                // inner braces, before the preview is refreshed.
                const QSignalBlocker block(slider);
                slider->setValue(shift_slider_position(value, limit));
            }
            refresh_preview();
        });
    });
    connect(slider, &QSlider::valueChanged, this, [this, spin, limit](int value) {
        guarded([&] {
            {
                const QSignalBlocker block(spin);
                spin->setValue(shift_slider_offset(value, limit));
            }
            refresh_preview();
        });
    });
}

// The offsets are passed on with the signs the user entered; nothing is negated at this point.
QByteArray ModelShiftDialog::transform(const std::array<double, 3>& v) const {
    return apply_shift_to_data(source_.raw_data, source_.scan.vert_chunks, v[0], v[1], v[2]);
}

void ModelShiftDialog::refresh_preview() {
    const std::array<double, 3> v = values();
    if (ModelViewerWidget* const viewer = preview())
        viewer->move_axes_to(v[0], v[1], v[2]);
}

void ModelShiftDialog::do_reset() {
    // Values are cleared silently, so the axes go back in one move after the loop.
    for (int row = 0; row < 3; ++row) {
        const QSignalBlocker block_spin(spins[row]);
        const QSignalBlocker block_slider(sliders[row]);
        spins[row]->setValue(0.0);
        sliders[row]->setValue(0);
    }
    refresh_preview();
}

// The preview is not this dialog's own, so its axes are returned to the origin before closing;
// otherwise the last trial offset would stay on view.
void ModelShiftDialog::do_cancel() {
    if (ModelViewerWidget* const viewer = preview())
        viewer->move_axes_to(0.0, 0.0, 0.0);
    close_to_stored_model();
}

} // namespace kolmo
