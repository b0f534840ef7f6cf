#include "main_window/xml_param_editor.h"

#include "app/error.h"
#include "dialogs/guarded_slot.h"
#include "main_window/model_preview_panel.h"
#include "dialogs/tree_rows.h"
#include "library/console.h"
#include "models3d/widgets/model_viewer_widget.h"

#include <QMenu>
#include <QPushButton>

namespace kolmo {

void XMLParamEditor::_toggle_connection_points() {
    if (!_model_viewer)
        return;
    const bool checked = toggle_connections_btn()->isChecked();
    _model_viewer->set_connection_points_visible(checked);
    toggle_connections_btn()->setText(connection_points_caption(checked));
}

void XMLParamEditor::_connect_model_files() {
    // Runs inside a model step: a failure of the preview must not count as a failed step.
    connect(_workspace.get(), &LibraryWorkspace::model_asset_applied, this, [this](const xml::ElementPtr& element) {
        run_guarded(this, [&] {
            if (_model_viewer)
                _model_viewer->forget_last_path();
            update_model_preview(element);
        });
    });
}

void XMLParamEditor::update_model_preview(const xml::ElementPtr& elem, const QString& reason) {
    if (!_model_viewer)
        return;
    if (!elem) {
        _model_viewer->clear_view(reason.isEmpty() ? QStringLiteral("Выберите элемент с моделью.") : reason);
        return;
    }
    ResolvedModel model;
    try {
        model = _workspace->_resolve_model(elem);
    } catch (const std::exception& e) {   // an archived model too large to unpack
        _model_viewer->clear_view(QStringLiteral("Ошибка загрузки модели:\n") + exception_text(e));
        return;
    }
    console_line(QStringLiteral("[3D Viewer] Content элемента: ") + elem->get(u"Content") +
                 QStringLiteral(" | ModelFileName: ") + elem->get(u"ModelFileName"));
    console_line(QStringLiteral("[3D Viewer] Разрешённый путь: ") + model.path);
    if (model.path.isEmpty()) {
        _model_viewer->clear_view(QStringLiteral("У элемента нет ссылки на модель (Content)."));
        return;
    }
    // The file found may be a staged or extracted copy with a name of its own: the caption names
    // the element's model.
    QString reference = model.reference;
    reference.replace(QLatin1Char('\\'), QLatin1Char('/'));
    _model_viewer->load_model(model.path, reference.mid(reference.lastIndexOf(QLatin1Char('/')) + 1));
}

void XMLParamEditor::_add_model_submenu(TreeContextMenu& built, QTreeWidgetItem* item) {
    QMenu* submenu = built.menu->addMenu(QStringLiteral("Изменить модель"));
    built.commands.insert(submenu->addAction(QStringLiteral("Загрузить модель с исходной точкой вставки")),
                          [this, item] { _replace_element_model(item, false); });
    built.commands.insert(submenu->addAction(QStringLiteral("Загрузить модель и центрировать точку вставки")),
                          [this, item] { _replace_element_model(item, true); });
    submenu->addSeparator();
    built.commands.insert(submenu->addAction(QStringLiteral("Изменить точку вставки…")), [this, item] { _shift_model_origin(item); });
    built.commands.insert(submenu->addAction(QStringLiteral("Повернуть/наклонить модель…")), [this, item] { _rotate_model(item); });
    built.commands.insert(submenu->addAction(QStringLiteral("Задать цвет…")), [this, item] { _set_model_color(item); });
}

} // namespace kolmo
