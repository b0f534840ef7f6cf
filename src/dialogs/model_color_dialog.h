#pragma once
#include <QColor>
#include <QDialog>
#include <QString>

#include <functional>

class QDialogButtonBox;
class QFrame;
class QLineEdit;

namespace kolmo {

// ModelColorDialog's widgets, held privately; widgets() hands them to code that drives the dialog.
struct ModelColorDialogWidgets {
    QLineEdit* hex_edit = nullptr;
    QFrame* swatch = nullptr;
    QDialogButtonBox* buttons = nullptr;
};

// "Задать цвет модели — «…»": a HEX field with its swatch and a palette button; "Применить" is
// enabled exactly while the field holds a valid colour.
class ModelColorDialog : public QDialog, private ModelColorDialogWidgets {
    Q_OBJECT

public:
    ModelColorDialog(const QString& caption, QWidget* parent);

    const ModelColorDialogWidgets& widgets() const { return *this; }
    // The last valid colour the field held.
    const QColor& chosen_color() const { return chosen_color_; }

    // The field's colour as "#RRGGBB", or the empty text.
    QString normalized() const;
    void refresh_swatch();
    void choose_from_palette();

    // The Qt colour dialog (initial colour, parent, title); an invalid colour when cancelled. Tests
    // put their pick here.
    std::function<QColor(const QColor&, QWidget*, const QString&)> pick_color;

private:
    QColor chosen_color_{QStringLiteral("#808080")};
};

} // namespace kolmo
