#pragma once
#include "models3d/orbit_camera.h"
#include "models3d/preview_scene.h"

#include <QHash>
#include <QOpenGLWidget>
#include <QPoint>

#include <functional>
#include <memory>
#include <unordered_map>

class QOpenGLBuffer;
class QOpenGLShaderProgram;
class QOpenGLFunctions_2_1;

namespace kolmo {

// The preview's OpenGL view: draws a PreviewScene from an OrbitCamera in the preview's context
// version. Mesh arrays go into vertex buffers once, when a mesh is first drawn; shader programs
// are linked once per context and again only when their sources change.
//
// The owner may put hooks in front of the view's own routines: a guard around its paint routine
// and its repaint request, and handlers in front of its mouse-press, mouse-release and wheel
// handling. A hook calls the routine it stands for itself.
class PreviewGLView : public QOpenGLWidget {
    Q_OBJECT

public:
    explicit PreviewGLView(QWidget* parent = nullptr);
    ~PreviewGLView() override;

    PreviewScene& scene() { return scene_; }
    const PreviewScene& scene() const { return scene_; }
    OrbitCamera& camera() { return camera_; }
    const OrbitCamera& camera() const { return camera_; }

    // Scene changes ask for a repaint; a removal fails when the item is not in the scene.
    void add_item(std::shared_ptr<SceneItem> item);
    std::expected<void, QString> remove_item(const std::shared_ptr<SceneItem>& item);
    // The view-relative pan of the camera, then the moved view shown.
    void pan(double dx, double dy, double dz);
    void set_background_color(const QColor& c) { scene_.background = c; }
    // Every repaint request goes through here, so through the repaint guard when there is one.
    void request_repaint();

    std::function<void()> paint_guard;
    std::function<void()> update_guard;
    std::function<void(QMouseEvent*)> press_handler;
    std::function<void(QMouseEvent*)> release_handler;
    std::function<void(QWheelEvent*)> wheel_handler;

    // The view's own routines, as the hooks call them.
    void draw_scene();
    void request_repaint_unguarded() { QOpenGLWidget::update(); }
    void standard_mouse_press(QMouseEvent* event);
    void standard_mouse_release(QMouseEvent* event);
    void standard_wheel(QWheelEvent* event);

protected:
    void initializeGL() override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    struct GpuMesh;
    struct LinkedProgram;

    GpuMesh& gpu_mesh_for(const std::shared_ptr<SceneItem>& item, const MeshItem& mesh);
    QOpenGLShaderProgram* program_for(const QString& name);
    void draw_mesh(const std::shared_ptr<SceneItem>& item, const MeshItem& mesh);
    void draw_line(const LineItem& line);
    void release_gl_resources();

    PreviewScene scene_;
    OrbitCamera camera_;
    QOpenGLFunctions_2_1* gl_ = nullptr;
    std::unordered_map<const SceneItem*, std::unique_ptr<GpuMesh>> meshes_;
    QHash<QString, std::shared_ptr<LinkedProgram>> programs_;
    std::optional<QPoint> drag_from_;
    QMetaObject::Connection context_watch_;
};

} // namespace kolmo
