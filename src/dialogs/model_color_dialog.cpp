/*
 * Asks for one colour for a whole model, typed as HEX or picked in the Qt colour dialog. Both
 * routes meet in the text field: a picked colour is written there, and the field's textChanged
 * signal runs refresh_swatch, which alone updates the stored colour, the swatch and the OK button.
 * The caller reads the result from the dialog after it is accepted; nothing here touches a model.
 */
#include "dialogs/model_color_dialog.h"

#include "models3d/model_recolor_text.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kolmo {

// The three shared widgets are created without a parent; the layouts filled below hand them to the
// dialog, which then owns them.
ModelColorDialog::ModelColorDialog(const QString& caption, QWidget* parent)
    : QDialog(parent), ModelColorDialogWidgets{.hex_edit = new QLineEdit(QStringLiteral("#808080")),
                                               .swatch = new QFrame(),
                                               .buttons = new QDialogButtonBox(QDialogButtonBox::Ok |
                                                                               QDialogButtonBox::Cancel)},
      pick_color([](const QColor& initial, QWidget* over, const QString& title) {
          return QColorDialog::getColor(initial, over, title);
      }) {
    setWindowTitle(QStringLiteral("Задать цвет модели — «") + caption + QStringLiteral("»"));
    setModal(true);
    setMinimumWidth(390);

    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(QStringLiteral("Цвет будет назначен всей полигональной геометрии модели. Существующее "
                                           "разделение модели на материалы сохранено не будет."));
    note->setWordWrap(true);
    layout->addWidget(note);

    auto* row = new QHBoxLayout();
    row->addWidget(new QLabel(QStringLiteral("HEX (RGB):")));
    hex_edit->setMaxLength(7);
    hex_edit->setPlaceholderText(QStringLiteral("#RRGGBB"));
    row->addWidget(hex_edit, 1);
    swatch->setFixedSize(44, 28);
    row->addWidget(swatch);
    auto* palette = new QPushButton(QStringLiteral("Выбрать цвет…"));
    row->addWidget(palette);
    layout->addLayout(row);

    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Применить"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(hex_edit, &QLineEdit::textChanged, this, [this] { refresh_swatch(); });
    connect(palette, &QPushButton::clicked, this, [this] { choose_from_palette(); });
    // The starting text was set before textChanged was connected, so the first swatch and button
    // state have to be produced by hand.
    refresh_swatch();
}

QString ModelColorDialog::normalized() const { return normalize_hex(hex_edit->text()); }

void ModelColorDialog::refresh_swatch() {
    const QString hex = normalized();
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    if (!hex.isEmpty()) {
        // Stored only for valid text, so while the field is half typed the palette still opens on
        // the last good colour.
        chosen_color_ = QColor(hex);
        hex_edit->setStyleSheet(QString());
        swatch->setStyleSheet(QStringLiteral("background-color: ") + hex +
                              QStringLiteral("; border: 1px solid #777; border-radius: 3px;"));
        ok->setEnabled(true);
    } else {
        hex_edit->setStyleSheet(QStringLiteral("border: 1px solid #d9534f;"));
        swatch->setStyleSheet(QStringLiteral("border: 1px solid #777; border-radius: 3px;"));
        ok->setEnabled(false);
    }
}

void ModelColorDialog::choose_from_palette() {
    const QColor color = pick_color(chosen_color_, this, QStringLiteral("Выберите цвет модели"));
    // Cancelling yields an invalid colour and leaves the field alone. Otherwise setText emits
    // textChanged when the text differs, and that refreshes the swatch and the stored colour.
    if (color.isValid())
        hex_edit->setText(color.name(QColor::HexRgb).toUpper());
}

} // namespace kolmo
