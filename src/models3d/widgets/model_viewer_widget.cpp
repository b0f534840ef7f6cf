/*
 * Builds the preview panel out of a message label, the OpenGL view, a mouse hint and a preset box,
 * and controls its shader, axes and colours. Without OpenGL only the label is created. The view's
 * mouse and wheel events, painting and repaint requests are routed back to this widget, where
 * painting failures end as console lines. Two themes are kept apart: apply_theme colours the text,
 * while the scene background and axis style follow a setting of their own, read through
 * background_in_force.
 */
#include "models3d/widgets/model_viewer_widget.h"

#include "app/appearance_settings.h"
#include "app/error.h"
#include "library/console.h"
#include "models3d/model_viewer_probe.h"
#include "models3d/preview_gl_version.h"
#include "models3d/shader_registry.h"
#include "models3d/widgets/preview_gl_view.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kolmo {
namespace {

// Lit mostly from in front and above in view space, with a weak fill from behind and a strong
// ambient term, so a model reads well from every side.
const char* const BRIGHT_FRAGMENT = R"(
varying vec3 normal;
varying vec4 color;
void main() {
    vec3 lightDir = normalize(vec3(0.3, 0.3, 1.0));
    float ambient = 0.45;
    float diff = max(dot(normal, lightDir), 0.0);
    vec3 lightDir2 = normalize(vec3(-0.2, -0.2, -0.5));
    float diff2 = max(dot(normal, lightDir2), 0.0) * 0.3;
    float lighting = clamp(ambient + diff * 0.5 + diff2, 0.0, 1.0);
    gl_FragColor = vec4(color.rgb * lighting, color.a);
}
)";

// Without an application object this gives an invalid QVariant, whose toString() is empty, and the
// callers treat empty as not set.
QVariant app_property(const char* name) {
    const QCoreApplication* app = QCoreApplication::instance();
    return app ? app->property(name) : QVariant();
}

bool is_light(const QString& theme) { return normalize_appearance(theme) == u"light"; }

// Runs f; a failure costs one console line, the prefix and its text, and goes no further.
template <class F>
void run_guarded(const QString& prefix, F&& f) {
    // Qt does not support exceptions leaving an event handler, and this wraps painting and
    // updating, so both standard and other exceptions thrown by f are caught here.
    try {
        f();
    } catch (const std::exception& e) {
        console_line(prefix + exception_text(e));
    } catch (...) {
        console_line(prefix + QStringLiteral("неизвестная ошибка"));
    }
}

// _toggle_projection_mode spells out the same text itself, so a change here has to be made there
// too.
const QString HINT_ORTHO = QStringLiteral("ЛКМ — вращение, Shift+🖱 — pan, СКМ — сброс, ПКМ — [ОРТО]");

} // namespace

// Elevation and azimuth in degrees, in the order of the entries added to _view_combo; the index
// links the two. Entry 0 is the title and has no view, entry 5, Сверху, looks down from elevation
// 90. Inserting an entry in one list without the other would shift the views.
const std::array<std::optional<std::pair<int, int>>, 7> ModelViewerWidget::_VIEW_PRESETS{
    std::nullopt, std::pair{0, 0}, std::pair{0, 180}, std::pair{0, 90}, std::pair{0, 270}, std::pair{90, 0}, std::pair{-90, 0}};

// _render_connection_points takes the index modulo a literal 8, so the ninth point reuses the
// first colour; changing the number of colours means changing that 8 as well.
const std::array<Rgba4f, 8> ModelViewerWidget::CONNECTION_POINT_PALETTE{{{1.0f, 0.2f, 0.2f, 1.0f},
                                                                        {0.2f, 1.0f, 0.2f, 1.0f},
                                                                        {0.2f, 0.2f, 1.0f, 1.0f},
                                                                        {1.0f, 1.0f, 0.2f, 1.0f},
                                                                        {1.0f, 0.2f, 1.0f, 1.0f},
                                                                        {0.2f, 1.0f, 1.0f, 1.0f},
                                                                        {1.0f, 0.5f, 0.2f, 1.0f},
                                                                        {0.5f, 1.0f, 0.5f, 1.0f}}};

ModelViewerWidget::ModelViewerWidget(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    info_label_ = new QLabel();
    info_label_->setWordWrap(true);
    info_label_->setTextFormat(Qt::PlainText);   // file names and read errors are shown as typed
    info_label_->setStyleSheet(QStringLiteral("color: #999;"));
    layout->addWidget(info_label_);

    // Returning here skips the view, hint and preset box and never sets _viewer_ready, so later
    // load_model calls stop at their first test and the reason stays readable in the label.
    if (!HAS_MODEL_VIEWER) {
        info_label_->setText(QStringLiteral("Просмотр 3ds недоступен. Установите драйвер видеокарты с поддержкой "
                                            "OpenGL %1.%2.\nПричина: %3")
                                 .arg(PREVIEW_GL_MAJOR)
                                 .arg(PREVIEW_GL_MINOR)
                                 .arg(MODEL_VIEWER_IMPORT_ERROR));
        return;
    }

    view_ = new PreviewGLView(this);
    view_->set_background_color(QColor(30, 30, 30));
    _register_custom_shader();
    view_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    OrbitCamera& camera = view_->camera();
    camera.distance = 10;
    camera.fov = 1;
    camera.elevation = 25;
    camera.azimuth = 45;
    view_->paint_guard = [this] { safe_paintGL(); };
    view_->update_guard = [this] { safe_update(); };
    layout->addWidget(view_, 1);

    _axis_items.clear();
    _create_colored_axes(2.0);

    view_->press_handler = [this](QMouseEvent* e) { _on_mouse_press(e); };
    view_->release_handler = [this](QMouseEvent* e) { _on_mouse_release(e); };
    view_->wheel_handler = [this](QWheelEvent* e) { _on_wheel_event(e); };

    auto* bottom = new QHBoxLayout();
    bottom->setSpacing(4);
    hint_label_ = new QLabel(HINT_ORTHO);
    hint_label_->setStyleSheet(QStringLiteral("color: #999; font-size: 10px;"));
    bottom->addWidget(hint_label_, 1);
    _view_combo = new QComboBox();
    _view_combo->setFixedWidth(90);
    _view_combo->setStyleSheet(QStringLiteral("font-size: 10px;"));
    _view_combo->addItems({QStringLiteral("Вид…"), QStringLiteral("Спереди"), QStringLiteral("Сзади"),
                           QStringLiteral("Слева"), QStringLiteral("Справа"), QStringLiteral("Сверху"),
                           QStringLiteral("Снизу")});
    // Connected after addItems, since filling an empty combo box moves its index from -1 to 0 and
    // emits the same signal.
    connect(_view_combo, &QComboBox::currentIndexChanged, this, [this](int idx) { _on_view_combo_changed(idx); });
    bottom->addWidget(_view_combo);
    layout->addLayout(bottom);

    // Has to be set before clear_view, because _clear_mesh does nothing while it is false.
    _viewer_ready = true;
    const QString theme = app_property(UI_THEME_PROPERTY).toString();
    apply_theme(theme.isEmpty() ? QStringLiteral("dark") : theme);
    clear_view(QStringLiteral("Выберите элемент с моделью .3ds"));
}

void ModelViewerWidget::request_repaint() {
    if (view_)
        view_->request_repaint();
}

void ModelViewerWidget::safe_paintGL() {
    run_guarded(QStringLiteral("[3D Viewer] paintGL error (ignored): "), [this] { view_->draw_scene(); });
}

void ModelViewerWidget::safe_update() {
    run_guarded(QStringLiteral("[3D Viewer] update error (ignored): "), [this] { view_->request_repaint_unguarded(); });
}

// Called at construction and before each mesh item is built; a failure to store the shader costs a
// console line and the caller goes on.
void ModelViewerWidget::_register_custom_shader() {
    try {
        ShaderRegistry::instance().store({BRIGHT_SHADER,
                                          {{ShaderStage::Kind::Vertex, QString::fromLatin1(NORMAL_AND_COLOR_VERTEX_SHADER)},
                                           {ShaderStage::Kind::Fragment, QString::fromLatin1(BRIGHT_FRAGMENT)}}});
        console_line(QStringLiteral("[3D Viewer] Кастомный шейдер 'brightShaded' зарегистрирован"));
    } catch (const std::exception& e) {
        console_line(QStringLiteral("[3D Viewer] Не удалось зарегистрировать кастомный шейдер: ") + exception_text(e));
    }
}

// A non-empty application property wins over the saved background. New axes and apply_theme both
// ask here, which keeps the lines and the scene in agreement.
QString ModelViewerWidget::background_in_force() const {
    const QString value = app_property(VIEWER_BACKGROUND_PROPERTY).toString();
    return value.isEmpty() ? _saved_3d_background() : value;
}

QString ModelViewerWidget::background_theme() const {
    // Judged from the colour in the scene, not from the setting. The value 245 has to match the
    // one in apply_background_theme, or a light scene would be reported as dark; with no view the
    // answer is dark.
    const bool light = view_ && view_->scene().background == QColor(245, 245, 245);
    return light ? QStringLiteral("light") : QStringLiteral("dark");
}

ModelViewerWidget::AxisStyle ModelViewerWidget::_axis_style_for_theme(const QString& theme) {
    if (is_light(theme))
        return {{{{0.88f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.55f, 0.0f, 1.0f}, {0.0f, 0.22f, 0.92f, 1.0f}}}, 5.0f, false};
    return {{{{1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.8f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}}}, 3.0f, true};
}

void ModelViewerWidget::_apply_axis_theme(const QString& theme) {
    const AxisStyle style = _axis_style_for_theme(theme);
    const qsizetype pairs = std::min<qsizetype>(_axis_items.size(), 3);
    for (qsizetype i = 0; i < pairs; ++i)
        _axis_items[i]->set_style(style.colors[size_t(i)], style.width, style.antialias);
}

void ModelViewerWidget::_create_colored_axes(double size) {
    // The constructor builds the first axes while _viewer_ready is still false, so an existing
    // view is enough to go on.
    if (!_viewer_ready && !view_)
        return;
    _axis_size = size;
    for (const auto& item : _axis_items)
        (void)view_->remove_item(item);
    _axis_items.clear();
    const AxisStyle style = _axis_style_for_theme(background_in_force());
    const float s = float(size);
    const std::array<QVector3D, 3> ends{QVector3D(s, 0, 0), QVector3D(0, s, 0), QVector3D(0, 0, s)};
    for (size_t i = 0; i < 3; ++i) {
        auto line = std::make_shared<LineItem>(QVector3D(0, 0, 0), ends[i], style.colors[i], style.width, style.antialias);
        view_->add_item(line);
        _axis_items.append(line);
    }
}

void ModelViewerWidget::move_axes_to(double ox, double oy, double oz) {
    if (_axis_items.size() < 3)
        return;
    const float s = float(axis_size());
    const QVector3D o{float(ox), float(oy), float(oz)};
    // With a length of 4 and the origin (1, 2, 3) the x axis runs from (1, 2, 3) to (5, 2, 3).
    _axis_items[0]->set_points(o, o + QVector3D(s, 0, 0));
    _axis_items[1]->set_points(o, o + QVector3D(0, s, 0));
    _axis_items[2]->set_points(o, o + QVector3D(0, 0, s));
    request_repaint();
}

void ModelViewerWidget::apply_theme(const QString& theme) {
    const QString colour = is_light(theme) ? QStringLiteral("#666666") : QStringLiteral("#999999");
    info_label_->setStyleSheet(QStringLiteral("color: ") + colour + QLatin1Char(';'));
    if (hint_label_)
        hint_label_->setStyleSheet(QStringLiteral("color: ") + colour + QStringLiteral("; font-size: 10px;"));
    // The theme given here colours only the labels; the scene is set from background_in_force, so
    // a light window can hold a dark preview.
    apply_background_theme(background_in_force());
}

void ModelViewerWidget::apply_background_theme(const QString& background_theme) {
    const bool light = is_light(background_theme);
    if (view_) {
        view_->set_background_color(light ? QColor(245, 245, 245) : QColor(30, 30, 30));
        request_repaint();
    }
    // Passing the word derived from the same flag keeps axes and background on the same side.
    // Without a view there are no axis items and this changes nothing.
    _apply_axis_theme(light ? QStringLiteral("light") : QStringLiteral("dark"));
}

} // namespace kolmo
