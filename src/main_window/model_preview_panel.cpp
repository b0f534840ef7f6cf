/*
 * Keeps the 3D preview in step with an element and offers the menu commands that change its model.
 * An update resolves the element to a file through the workspace, records that path as the copy on
 * show and loads it into the viewer; where there is no element or no usable model, the view is
 * cleared with a text instead. The same update runs again when the workspace announces an applied
 * model asset. The connection-points button acts on the viewer directly, without a new load.
 */
#include "main_window/model_preview_panel.h"

#include "app/error.h"
#include "dialogs/editor_services.h"
#include "dialogs/guarded_slot.h"
#include "dialogs/plain_message_box.h"
#include "library/console.h"
#include "models3d/model_copy_cache.h"
#include "models3d/widgets/model_viewer_widget.h"
#include "workspace/library_workspace.h"

#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace kolmo {

QString connection_points_caption(bool checked) {
    return checked ? QStringLiteral("🟢 Точки подключения") : QStringLiteral("⚫ Точки подключения");
}

void show_model_read_failure(QWidget* parent, const Error& e) {
    plain_box::critical(parent, QStringLiteral("Ошибка чтения"), QStringLiteral("Не удалось прочитать модель:\n") + e.message());
}

// The services are kept as a reference and must outlive the panel. The button is created without a
// parent and gets one when the layout takes it in.
ModelPreviewPanel::ModelPreviewPanel(EditorServices& services)
    : QGroupBox(QStringLiteral("Предпросмотр модели")), model_viewer(new ModelViewerWidget(this)),
      toggle_connections_btn(new QPushButton(connection_points_caption(false))), _services(services) {
    auto* model_layout = new QVBoxLayout(this);
    model_layout->setContentsMargins(4, 4, 4, 4);
    toggle_connections_btn->setCheckable(true);
    toggle_connections_btn->setChecked(false);
    toggle_connections_btn->setToolTip(
        QStringLiteral("Показать/скрыть точки подключения (объекты с именем начинающимся на '-')"));
    model_layout->addWidget(toggle_connections_btn);
    model_layout->addWidget(model_viewer);
    connect(toggle_connections_btn, &QPushButton::clicked, this, [this] { _toggle_connection_points(); });

    // Runs inside a model step: a failure of the preview must not count as a failed step.
    connect(&_services.workspace(), &LibraryWorkspace::model_asset_applied, this,
            [this](const xml::ElementPtr& element) {
                run_guarded(_services.dialog_parent(), [&] {
                    // Has to come before the update: a step can change the content of a model
                    // while its path stays the same.
                    model_viewer->forget_last_path();
                    update_model_preview(element);
                });
            });
}

void ModelPreviewPanel::_toggle_connection_points() {
    // Qt flips a checkable button before it emits clicked, so this is the new state. A
    // setChecked() from code emits no clicked and would not reach the viewer.
    const bool checked = toggle_connections_btn->isChecked();
    model_viewer->set_connection_points_visible(checked);
    toggle_connections_btn->setText(connection_points_caption(checked));
}

void ModelPreviewPanel::update_model_preview(const xml::ElementPtr& elem, const QString& reason) {
    if (!elem) {
        model_viewer->clear_view(reason.isEmpty() ? QStringLiteral("Выберите элемент с моделью.") : reason);
        // The empty path replaces the one recorded before, so no copy stays recorded as shown
        // while the view is blank.
        _set_shown_model_copy(QString());
        return;
    }
    // The copy shown so far stays while the next one is extracted; then the next one is the one kept.
    ResolvedModel model;
    try {
        model = _services.workspace()._resolve_model(elem);
    } catch (const std::exception& e) {   // an archived model too large to unpack
        model_viewer->clear_view(QStringLiteral("Ошибка загрузки модели:\n") + exception_text(e));
        _set_shown_model_copy(QString());
        return;
    }
    // Stands before the test for an empty path, so that an element without a usable model also
    // replaces the copy recorded before it.
    _set_shown_model_copy(model.path);
    console_line(QStringLiteral("[3D Viewer] Content элемента: ") + elem->get(u"Content") +
                 QStringLiteral(" | ModelFileName: ") + elem->get(u"ModelFileName"));
    console_line(QStringLiteral("[3D Viewer] Разрешённый путь: ") + model.path);
    if (model.path.isEmpty()) {
        // An empty path has two causes, told apart by the damage text: none means the element
        // refers to no model, otherwise the text says what went wrong.
        model_viewer->clear_view(model.damage.isEmpty() ? QStringLiteral("У элемента нет ссылки на модель (Content).")
                                                        : QStringLiteral("Ошибка загрузки модели:\n") + model.damage);
        return;
    }
    // The file found may be a staged or extracted copy with a name of its own: the caption names
    // the element's model.
    QString reference = model.reference;
    // With one kind of separator a single search finds the name: "Models\Tools\saw.3ds" is
    // captioned "saw.3ds". Without a separator the search gives -1 and mid(0) keeps the whole
    // text.
    reference.replace(QLatin1Char('\\'), QLatin1Char('/'));
    model_viewer->load_model(model.path, reference.mid(reference.lastIndexOf(QLatin1Char('/')) + 1));
}

// The actions are not connected here; the caller runs the function stored for the chosen one. The
// functions hold the bare item pointer, so the tree row must still exist when one of them runs.
void ModelPreviewPanel::_add_model_submenu(QMenu& menu, MenuCommands& commands, QTreeWidgetItem* item) {
    QMenu* submenu = menu.addMenu(QStringLiteral("Изменить модель"));
    commands.insert(submenu->addAction(QStringLiteral("Загрузить модель с исходной точкой вставки")),
                    [this, item] { _replace_element_model(item, false); });
    commands.insert(submenu->addAction(QStringLiteral("Загрузить модель и центрировать точку вставки")),
                    [this, item] { _replace_element_model(item, true); });
    submenu->addSeparator();
    commands.insert(submenu->addAction(QStringLiteral("Изменить точку вставки…")), [this, item] { _shift_model_origin(item); });
    commands.insert(submenu->addAction(QStringLiteral("Повернуть/наклонить модель…")), [this, item] { _rotate_model(item); });
    commands.insert(submenu->addAction(QStringLiteral("Задать цвет…")), [this, item] { _set_model_color(item); });
}

} // namespace kolmo
