#pragma once
#include <QColor>
#include <QDialog>
#include <QString>

#include <functional>

class QDialogButtonBox;
class QFrame;
class QLineEdit;

namespace kolmo {

// "Задать цвет модели — «…»": a HEX field with its swatch and a palette button; "Применить" is
// enabled exactly while the field holds a valid colour.
class ModelColorDialog : public QDialog {
    Q_OBJECT

public:
    ModelColorDialog(const QString& caption, QWidget* parent);

    // The field's colour as "#RRGGBB", or the empty text.
    QString normalized() const;
    void refresh_swatch();
    void choose_from_palette();

    QLineEdit* const hex_edit;
    QFrame* const swatch;
    QDialogButtonBox* const buttons;
    QColor chosen_color{QStringLiteral("#808080")};
    // The Qt colour dialog (initial colour, parent, title); an invalid colour when cancelled. Tests
    // put their pick here.
    std::function<QColor(const QColor&, QWidget*, const QString&)> pick_color;
};

} // namespace kolmo
