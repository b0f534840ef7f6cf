// Loading a model into the preview and the scene's content: the mesh and the connection points.
#include "models3d/widgets/model_viewer_widget.h"

#include "app/error.h"
#include "files/model_file_read.h"
#include "library/console.h"
#include "models3d/model_viewer_probe.h"
#include "models3d/preview_model_mesh.h"
#include "models3d/widgets/preview_gl_view.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>

#include <cstdio>
#include <typeinfo>

namespace kolmo {
namespace {

// Gives one spelling to equal paths such as a/./b and a/b, so load_model can compare with
// _last_path as text. An empty path stays empty, which load_model_keep_camera tests for.
QString normalised_path(const QString& path) { return QDir::toNativeSeparators(QDir::cleanPath(path)); }

// The final component's extension, lower-cased: from its last dot, where leading dots begin none.
QString lower_extension(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Model.3DS gives .3ds, while the names .3ds and ..3ds give an empty string because nothing
    // but dots precedes the last dot.
    if (dot <= 0)
        return QString();
    for (qsizetype i = 0; i < dot; ++i)
        if (name[i] != QLatin1Char('.'))
            return name.mid(dot).toLower();
    return QString();
}

void report_build_failure(const std::exception& e) {
    console_line(QStringLiteral("[3D Viewer] Ошибка создания меша: ") + exception_text(e));
    std::fprintf(stderr, "[3D Viewer] %s: %s\n", typeid(e).name(), e.what());
    std::fflush(stderr);
}

} // namespace

MeshArrays ModelViewerWidget::_load_mesh_data(const QString& path) {
    // Without OpenGL there is nothing to draw the model with, so nothing is read.
    if (!HAS_MODEL_VIEWER)
        throw Error(QStringLiteral("Не установлена зависимость OpenGL."));
    return _parse_3ds_file(path);
}

// Besides returning the mesh, this fills the widget fields that later steps read: face colours for
// prepare_model_mesh, the origin and flip flag for _fit_camera_and_axes, the points for
// _render_connection_points. They are assigned only after reading and parsing have succeeded, so a
// throw from either leaves the earlier values.
MeshArrays ModelViewerWidget::_parse_3ds_file(const QString& path) {
    const auto data = read_model_file(path);
    if (!data)
        throw Error(QStringLiteral("Не удалось прочитать файл модели: ") + data.error().text);
    ThreeDsModel model = read_3ds(*data, {_default_color[0], _default_color[1], _default_color[2]});
    _face_colors = std::move(model.face_colors);
    _connection_points = std::move(model.connection_points);
    _model_origin = model.model_origin;
    _model_z_flipped = model.z_flipped;
    return std::move(model.mesh);
}

// Checks run from cheap to costly, and a new item is built only once the mesh is known to have
// vertices and faces. Refusals go through clear_view, which removes the old model and shows the
// reason; exceptions from parsing and building are turned into messages rather than passed on.
void ModelViewerWidget::load_model(const QString& path, const QString& caption) {
    if (!_viewer_ready)
        return;
    if (path.isEmpty()) {
        clear_view(QStringLiteral("Модель не задана."));
        return;
    }
    const QString normalised = normalised_path(path);
    if (!QFileInfo::exists(normalised)) {
        clear_view(QStringLiteral("Файл модели не найден:\n") + normalised);
        return;
    }
    const QString ext = lower_extension(normalised);
    // A name without an extension is let through; whether it holds a 3DS model is then left to the
    // parser.
    if (!ext.isEmpty() && ext != u".3ds") {
        clear_view(QStringLiteral("Формат модели не поддерживается: ") + ext + QStringLiteral("\nПоддерживается только .3ds"));
        return;
    }
    // The file already on show is not read again, so the camera keeps the angle and zoom the user
    // gave it.
    if (_last_path == normalised && _mesh_item)
        return;

    MeshArrays mesh;
    try {
        mesh = _load_mesh_data(normalised);
    } catch (const std::exception& e) {
        clear_view(QStringLiteral("Ошибка загрузки модели:\n") + exception_text(e));
        return;
    }
    const QString file_name = QFileInfo(normalised).fileName();
    console_line(QStringLiteral("[3D Viewer] Загружена геометрия: vertices=%1, faces=%2 (%3)")
                     .arg(mesh.vertices.size())
                     .arg(mesh.faces.size())
                     .arg(file_name));
    if (mesh.vertices.empty() || mesh.faces.empty()) {
        clear_view(QStringLiteral("Модель прочитана, но геометрия пустая (0 вершин/граней).\nВозможные причины: 3DS без "
                                  "TriMesh, другой вариант формата, или модель не содержит сетки."));
        _last_path.clear();
        return;
    }
    _clear_mesh();
    _register_custom_shader();

    try {
        // The mesh is handed over without a move because _fit_camera_and_axes still needs its
        // vertices below.
        std::optional<PreparedModelMesh> prepared = prepare_model_mesh(mesh, _face_colors, _default_color);
        if (!prepared) {
            clear_view(QStringLiteral("Модель не содержит валидных граней"));
            return;
        }
        _mesh_item = std::make_shared<MeshItem>(std::move(prepared->data), prepared->shading, prepared->color,
                                                BRIGHT_SHADER, GlPreset::Opaque);
        view_->add_item(_mesh_item);
        console_line(QStringLiteral("[3D Viewer] Mesh добавлен в view: ") + QString::number(quintptr(_mesh_item.get())));
    } catch (const std::exception& e) {
        report_build_failure(e);
        _mesh_item.reset();
        _last_path.clear();
        return;
    }
    // A failure after the mesh is in the scene is contained the same way, and the mesh leaves.
    try {
        // Fitting comes first because it sets _model_extent, which gives the connection spheres
        // their size. _last_path is set only after a successful fit, so a load that failed there
        // can be tried again.
        _fit_camera_and_axes(mesh.vertices);
        _last_path = normalised;
        info_label_->setText(caption.isEmpty() ? file_name : caption);
        _render_connection_points();
    } catch (const std::exception& e) {
        report_build_failure(e);
        if (_mesh_item)
            (void)view_->remove_item(_mesh_item);
        _mesh_item.reset();
        _last_path.clear();
    }
}

// Swaps in another model without touching the camera, axes or label. Each check ends in a silent
// return before _clear_mesh, so an unreadable or empty file leaves the current scene on show. The
// mesh is drawn in _default_color with smooth shading, without the per-face colours.
void ModelViewerWidget::load_model_keep_camera(const QString& path) {
    if (!_viewer_ready)
        return;
    const QString normalised = normalised_path(path);
    if (normalised.isEmpty() || !QFileInfo::exists(normalised))
        return;
    MeshArrays mesh;
    try {
        mesh = _load_mesh_data(normalised);
    } catch (const std::exception&) {
        return;
    }
    if (mesh.vertices.empty() || mesh.faces.empty())
        return;
    const size_t n = mesh.vertices.size();
    MeshData data;
    data.faces.reserve(mesh.faces.size());
    for (const Face3i& f : mesh.faces) {
        const FaceU32 u{std::uint32_t(f[0]), std::uint32_t(f[1]), std::uint32_t(f[2])};
        // A negative index has become a huge unsigned number, -1 turning into 4294967295, so the
        // comparison with n rejects it together with indices past the end.
        if (u[0] < n && u[1] < n && u[2] < n)
            data.faces.push_back(u);
    }
    if (data.faces.empty())
        return;
    data.vertices = std::move(mesh.vertices);

    _clear_mesh();
    _register_custom_shader();
    try {
        _mesh_item = std::make_shared<MeshItem>(std::move(data), Shading::Smooth, _default_color, BRIGHT_SHADER,
                                                GlPreset::Opaque);
        view_->add_item(_mesh_item);
    } catch (const std::exception&) {
        _mesh_item.reset();
    }
    // With no stored path, the next load_model call for this file does the full load, including
    // the caption and the camera fit.
    _last_path.clear();
}

void ModelViewerWidget::clear_view(const QString& message) {
    info_label_->setText(message);
    _clear_mesh();
}

void ModelViewerWidget::_clear_mesh() {
    if (!_viewer_ready)
        return;
    if (_mesh_item) {
        if (auto removed = view_->remove_item(_mesh_item); !removed)
            console_line(QStringLiteral("[3D Viewer] Ошибка удаления меша: ") + removed.error());
        _mesh_item.reset();
    }
    _last_path.clear();
    _clear_connection_points();
    // load_model also comes here outside its try blocks, so an exception from the repaint would
    // otherwise escape to its caller.
    try {
        request_repaint();
    } catch (...) {
    }
}

// Removes only the drawn spheres; _connection_points keeps the data, so they can be shown again
// without reading the file.
void ModelViewerWidget::_clear_connection_points() {
    for (const auto& item : _connection_items)
        if (view_)
            (void)view_->remove_item(item);
    _connection_items.clear();
}

void ModelViewerWidget::_render_connection_points() {
    _clear_connection_points();
    if (_connection_points.isEmpty() || !_show_connections || !view_)
        return;
    // Spheres get a radius of 2% of the longest side but at least 0.01: a side of 10 gives 0.2, a
    // side of 0.1 gives 0.01 instead of 0.002.
    const float radius = float(std::max(_model_extent * 0.02, 0.01));
    for (qsizetype k = 0; k < _connection_points.size(); ++k) {
        const ConnectionPoint& point = _connection_points[k];
        // Each point has its own try, so one that cannot be built costs a console line and the
        // others are still drawn.
        try {
            auto item = std::make_shared<MeshItem>(sphere_mesh_data(8, 8, radius), Shading::Smooth,
                                                   CONNECTION_POINT_PALETTE[size_t(k % 8)], SHADED_SHADER,
                                                   GlPreset::Translucent);
            item->translate(float(point.x), float(point.y), float(point.z));
            view_->add_item(item);
            _connection_items.append(item);
        } catch (const std::exception& e) {
            console_line(QStringLiteral("[3D Viewer] Ошибка создания точки подключения ") + point.name
                         + QStringLiteral(": ") + exception_text(e));
        }
    }
    console_line(QStringLiteral("[3D Viewer] Отрисовано точек подключения: %1").arg(_connection_points.size()));
}

bool ModelViewerWidget::set_connection_points_visible(bool is_visible) {
    _show_connections = is_visible;
    if (_show_connections)
        _render_connection_points();
    else
        _clear_connection_points();
    return _show_connections;
}

} // namespace kolmo
