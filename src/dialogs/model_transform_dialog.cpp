/*
 * Carries what the rotation and shift dialogs share: the window, the three value rows, the buttons
 * and the save. A derived constructor must place rows 0 to 2 with place_row, connect them, and
 * call finish last to connect the buttons. On saving, the values go through the derived transform
 * and the result is stored by one workspace command. The dialog keeps the model as read at
 * opening, while the workspace may change meanwhile, so the element is checked again before the
 * preview or the library is used.
 */
#include "dialogs/model_transform_dialog.h"

#include "app/error.h"
#include "dialogs/editor_services.h"
#include "dialogs/model_step_door.h"
#include "dialogs/plain_message_box.h"
#include "models3d/three_ds_numbers.h"
#include "models3d/widgets/model_viewer_widget.h"
#include "workspace/library_workspace.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace kolmo {

ModelTransformDialog::ModelTransformDialog(ModelDialogServices services, ModelTransformSource source,
                                           const QString& title, int minimum_width, int reset_width, SaveTexts texts)
    : QDialog(services.editor->dialog_parent()), services_(std::move(services)), source_(std::move(source)),
      texts_(std::move(texts)) {
    // Qt deletes the dialog after it closes, so it has to be created with new and callers must not
    // keep a plain pointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title + QStringLiteral(" — «") + source_.caption + QStringLiteral("»"));
    setMinimumWidth(minimum_width);
    auto* layout = new QVBoxLayout(this);
    info = new QLabel();
    info->setTextFormat(Qt::PlainText);
    info->setStyleSheet(QStringLiteral("color: #aaa; font-size: 10px;"));
    info->setWordWrap(true);
    layout->addWidget(info);
    grid = new QGridLayout();
    layout->addLayout(grid);
    reset_button = new QPushButton(QStringLiteral("Сбросить"));
    // At least the given width, wider where the font needs it.
    reset_button->setMinimumWidth(reset_width);
    // Row 3 lies below the three value rows, and the button spans all their columns.
    grid->addWidget(reset_button, 3, 0, 1, 3, Qt::AlignLeft);
    btns = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    btns->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Сохранить"));
    layout->addWidget(btns);
}

void ModelTransformDialog::place_row(int row, const QString& label_text, QDoubleSpinBox* spin, QSlider* slider) {
    grid->addWidget(new QLabel(label_text), row, 0);
    grid->addWidget(spin, row, 1);
    grid->addWidget(slider, row, 2);
    // The row is used as an unchecked index into arrays of three, so it must be 0, 1 or 2.
    // values() relies on all three being filled.
    spins[row] = spin;
    sliders[row] = slider;
}

void ModelTransformDialog::finish(const QString& info_text) {
    info->setText(info_text);
    connect(reset_button, &QPushButton::clicked, this, [this] { guarded([this] { do_reset(); }); });
    connect(btns, &QDialogButtonBox::accepted, this, [this] { guarded([this] { do_save(); }); });
    connect(btns, &QDialogButtonBox::rejected, this, [this] { guarded([this] { do_cancel(); }); });
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
}

void ModelTransformDialog::guarded(const std::function<void()>& operation) {
    // Qt does not support exceptions leaving a slot, so they are stopped here. Only those derived
    // from std::exception are caught.
    try {
        operation();
    } catch (const std::exception& e) {
        plain_box::critical(this, QStringLiteral("Ошибка"), exception_text(e));
    }
}

// The result is also null when the viewer has been destroyed, as the QPointer clears itself;
// callers test it each time instead of keeping it.
ModelViewerWidget* ModelTransformDialog::preview() const {
    return services_.editor->workspace().stands(source_.elem) ? services_.viewer.data() : nullptr;
}

void ModelTransformDialog::close_to_stored_model() {
    // Closing only schedules the deletion, so the members read below are still alive.
    close();
    if (services_.editor->workspace().stands(source_.elem))
        services_.show_stored_model(source_.elem);
}

std::array<double, 3> ModelTransformDialog::values() const {
    return {spins[0]->value(), spins[1]->value(), spins[2]->value()};
}

void ModelTransformDialog::do_save() {
    const std::array<double, 3> v = values();
    // Three zeros would store an unchanged model, so the dialog just closes and adds no command.
    if (v[0] == 0.0 && v[1] == 0.0 && v[2] == 0.0) {
        close_to_stored_model();
        return;
    }
    LibraryWorkspace& workspace = services_.editor->workspace();
    // From its door to its report: the changes handed on meanwhile wait for the box's answer.
    const LibraryWorkspace::VerbHold hold(workspace);
    // Looked up now, before anything is made for it.
    const SourceMetaPtr meta = model_step_source(this, workspace, source_.elem);
    if (!meta)
        return;
    // Computed afresh from the stored bytes and the values read above, independent of what the
    // preview shows.
    QByteArray transformed = transform(v);
    const auto command = workspace._make_model_asset_command(source_.elem, meta, source_.current_model, source_.path_3ds,
                                                             source_.raw_data, std::move(transformed),
                                                             texts_.description_prefix + source_.caption);
    // On failure the dialog stays open with its values, so the user can try again or cancel.
    if (!workspace.execute_command(command)) {
        plain_box::critical(this, QStringLiteral("Ошибка"),
                            command->last_error().isEmpty() ? QStringLiteral("Не удалось сохранить модель.")
                                                            : command->last_error());
        return;
    }
    close();
    // Decimals and unit come from the derived dialog: one decimal with a degree sign for rotation,
    // four decimals without a unit for a shift.
    const auto number = [&](double x) { return three_ds::fixed_decimals(x, texts_.decimals) + texts_.unit; };
    QString text = texts_.success_head + source_.caption + texts_.closing + QStringLiteral("X=") + number(v[0]) +
                   QStringLiteral("  Y=") + number(v[1]) + QStringLiteral("  Z=") + number(v[2]) + QLatin1Char('\n');
    if (meta->is_libx)
        text += QStringLiteral("⚠️ Сохраните библиотеку (Ctrl+S) для записи в архив.");
    // The message belongs to the editor's window because this dialog has already been closed.
    plain_box::information(services_.editor->dialog_parent(), texts_.success_title, text);
}

} // namespace kolmo
