#pragma once
#include "library/xml_element.h"
#include "models3d/three_ds_vertex_runs.h"

#include <QByteArray>
#include <QDialog>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>

class QDialogButtonBox;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QSlider;

namespace kolmo {

class EditorServices;
class ModelViewerWidget;

// What the model dialogs use of the editor: the document and the one 3D preview.
struct ModelDialogServices {
    EditorServices* editor = nullptr;
    QPointer<ModelViewerWidget> viewer;
    std::function<void(const xml::ElementPtr&)> show_stored_model;   // update_model_preview of the element
};

// What a model dialog takes at its opening and keeps for its life: the model as read then.
struct ModelTransformSource {
    xml::ElementPtr elem;
    QString caption;
    QString current_model;
    QString path_3ds;
    QByteArray raw_data;
    VertexScan scan;
};

// ModelTransformDialog's widgets, held for it and the two dialogs built on it; widgets() hands them
// to code that drives a dialog.
struct ModelTransformDialogWidgets {
    std::array<QDoubleSpinBox*, 3> spins{};
    std::array<QSlider*, 3> sliders{};
    QLabel* info = nullptr;
    QGridLayout* grid = nullptr;
    QPushButton* reset_button = nullptr;
    QDialogButtonBox* btns = nullptr;
};

// The shared shape of the insertion-point and rotation dialogs: a modeless window with three rows
// (label, spin box, slider), "Сбросить", and "Сохранить" that stores the transformed model as one
// model step. Nothing is written before a successful save.
class ModelTransformDialog : public QDialog, protected ModelTransformDialogWidgets {
    Q_OBJECT

public:
    const ModelTransformDialogWidgets& widgets() const { return *this; }

    const ModelTransformSource& source() const { return source_; }
    std::array<double, 3> values() const;

    void do_save();

protected:
    struct SaveTexts {
        QString description_prefix;
        QString success_title;
        QString success_head;   // before the values
        QString unit;           // after each value
        QString closing;        // after the caption, before "X="
        int decimals = 0;
    };

    ModelTransformDialog(ModelDialogServices services, ModelTransformSource source, const QString& title,
                         int minimum_width, int reset_width, SaveTexts texts);

    // Adds the label and places the row's spin box and slider, already set up, in grid row `row`.
    void place_row(int row, const QString& label_text, QDoubleSpinBox* spin, QSlider* slider);
    // Shows the text and connects the buttons. Each dialog couples its rows itself once they hold
    // their starting values, so building them shows no preview.
    void finish(const QString& info_text);
    // A failure inside a slot is shown over the dialog, which stays open.
    void guarded(const std::function<void()>& operation);
    // The window's 3D preview while the element stands. Once it was deleted or its library left, the
    // preview is the tree selection's: nothing of the element is made or shown over it.
    ModelViewerWidget* preview() const;
    // Closes and shows the stored model again, where the element still stands.
    void close_to_stored_model();

    virtual QByteArray transform(const std::array<double, 3>& v) const = 0;
    virtual void do_reset() = 0;
    virtual void do_cancel() = 0;

    ModelDialogServices services_;
    ModelTransformSource source_;

private:
    SaveTexts texts_;
};

} // namespace kolmo
