#pragma once
#include "library/xml_element.h"

#include <QAction>
#include <QGroupBox>
#include <QHash>
#include <QString>

#include <functional>

class QMenu;
class QPushButton;
class QTreeWidgetItem;
class QWidget;

namespace kolmo {

class EditorServices;
class Error;
class ModelTransformDialog;
class ModelViewerWidget;

// "Предпросмотр модели": the 3D preview of the selected element with its connection-points switch,
// and the model commands of an element row ("Изменить модель"), each one model step of the document.
class ModelPreviewPanel : public QGroupBox {
    Q_OBJECT

public:
    explicit ModelPreviewPanel(EditorServices& services);

    ModelViewerWidget* const model_viewer;
    QPushButton* const toggle_connections_btn;

    // Shows the element's model, or clears the preview with the reason (none: "Выберите элемент с моделью.").
    void update_model_preview(const xml::ElementPtr& elem, const QString& reason = QString());
    void _toggle_connection_points();

    // "Изменить модель" of an element row: its entries added to a context menu with what each runs.
    using MenuCommands = QHash<QAction*, std::function<void()>>;
    void _add_model_submenu(QMenu& menu, MenuCommands& commands, QTreeWidgetItem* item);
    void _set_model_color(QTreeWidgetItem* item);
    // The element's model replaced from a picked 3DS, STL or OBJ file, centred on request.
    void _replace_element_model(QTreeWidgetItem* item, bool center);
    // Asks for the new model file (caption, filter); the empty text when cancelled. Unset: the file dialog.
    using OpenModelPrompt = std::function<QString(const QString& caption, const QString& filter)>;
    void set_open_model_prompt(OpenModelPrompt prompt) { _open_model_prompt = std::move(prompt); }
    // "Изменить точку вставки…" / "Повернуть/наклонить модель…": the modeless dialog shown, or null when an
    // opening check stopped it (its box shown).
    ModelTransformDialog* _shift_model_origin(QTreeWidgetItem* item);
    ModelTransformDialog* _rotate_model(QTreeWidgetItem* item);

private:
    EditorServices& _services;
    OpenModelPrompt _open_model_prompt;
};

// Caption of the connection-points switch for its check state.
QString connection_points_caption(bool checked);

// The box of a model step whose read of the element's model failed (read_step_model): the same
// for every step.
void show_model_read_failure(QWidget* parent, const Error& e);

} // namespace kolmo
