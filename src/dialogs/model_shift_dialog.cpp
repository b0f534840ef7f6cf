#include "dialogs/model_shift_dialog.h"

#include "models3d/three_ds_numbers.h"
#include "models3d/widgets/model_viewer_widget.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QSignalBlocker>
#include <QSlider>

namespace kolmo {

namespace {

QString decimals3(double v) { return three_ds::fixed_decimals(v, 3); }

} // namespace

ModelShiftDialog::ModelShiftDialog(ModelDialogServices services, ModelTransformSource source)
    : ModelTransformDialog(std::move(services), std::move(source), QStringLiteral("Изменить точку вставки"), 560, 90,
                           {QStringLiteral("Изменение точки вставки модели: "), QStringLiteral("Точка вставки изменена"),
                            QStringLiteral("Точка вставки модели «"), QString(), QStringLiteral("» смещена на:\n"), 4}),
      box_(_model_box(source_.scan)) {
    grid->setColumnStretch(2, 1);
    const double limit = box_.slider_limit;
    const QStringList labels{QStringLiteral("Смещение X:"), QStringLiteral("Смещение Y:"), QStringLiteral("Смещение Z:")};
    for (int row = 0; row < 3; ++row) {
        auto* spin = new QDoubleSpinBox();
        spin->setRange(-99999.0, 99999.0);
        spin->setDecimals(4);
        spin->setSingleStep(std::max(0.0001, limit / 1000.0));
        spin->setValue(0.0);
        spin->setMinimumWidth(110);
        auto* slider = new QSlider(Qt::Horizontal);
        slider->setRange(-1000, 1000);
        slider->setValue(0);
        slider->setTickInterval(500);
        slider->setTickPosition(QSlider::TicksBelow);
        slider->setToolTip(QStringLiteral("Быстрое смещение от ") + three_ds::fixed_decimals(-limit, 4) +
                           QStringLiteral(" до ") + three_ds::fixed_decimals(limit, 4) +
                           QStringLiteral(". Для значений вне диапазона используйте числовое поле."));
        place_row(row, labels[row], spin, slider);
    }
    finish(QStringLiteral("Текущий центр AABB: X=") + decimals3(box_.centre[0]) + QStringLiteral("  Y=") +
           decimals3(box_.centre[1]) + QStringLiteral("  Z=") + decimals3(box_.centre[2]) +
           QStringLiteral("\nСмещение вычитается из вершин — ось координат (точка вставки) смещается.\n"
                          "Диапазон ползунков: от ") +
           decimals3(-limit) + QStringLiteral(" до ") + decimals3(limit) +
           QStringLiteral(". Произвольное точное значение можно ввести вручную."));
}

QByteArray ModelShiftDialog::transform(const std::array<double, 3>& v) const {
    return apply_shift_to_data(source_.raw_data, source_.scan.vert_chunks, v[0], v[1], v[2]);
}

void ModelShiftDialog::refresh_preview() {
    const std::array<double, 3> v = values();
    if (services_.viewer)
        services_.viewer->move_axes_to(v[0], v[1], v[2]);
}

void ModelShiftDialog::on_spin(int row, double value) {
    {
        const QSignalBlocker block(sliders[row]);
        sliders[row]->setValue(shift_slider_position(value, box_.slider_limit));
    }
    refresh_preview();
}

void ModelShiftDialog::on_slider(int row, int value) {
    {
        const QSignalBlocker block(spins[row]);
        spins[row]->setValue(shift_slider_offset(value, box_.slider_limit));
    }
    refresh_preview();
}

void ModelShiftDialog::do_reset() {
    for (int row = 0; row < 3; ++row) {
        const QSignalBlocker block_spin(spins[row]);
        const QSignalBlocker block_slider(sliders[row]);
        spins[row]->setValue(0.0);
        sliders[row]->setValue(0);
    }
    refresh_preview();
}

void ModelShiftDialog::do_cancel() {
    if (services_.viewer)
        services_.viewer->move_axes_to(0.0, 0.0, 0.0);
    close();
    services_.show_stored_model(source_.elem);
}

} // namespace kolmo
