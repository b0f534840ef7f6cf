/*
 * Draws the items of a scene with OpenGL 2.1 fixed-function calls, adding a shader program where a
 * mesh names a registered one. Scene and camera changes only request a repaint; the drawing waits
 * for draw_scene, which runs with the widget's context current. There a mesh gets its buffers on
 * first draw, a program is linked on first use, and buffers of items gone from the scene are
 * freed. Both caches belong to one context and are emptied before it goes. Dragging and the wheel
 * change the camera alone, so they cost no new upload.
 */
#include "models3d/widgets/preview_gl_view.h"

#include "app/error.h"
#include "models3d/preview_gl_version.h"
#include "models3d/shader_registry.h"

#include <QMouseEvent>
#include <QOpenGLBuffer>
#include <QOpenGLContext>
#include <QOpenGLFunctions_2_1>
#include <QOpenGLShaderProgram>
#include <QOpenGLVersionFunctionsFactory>
#include <QWheelEvent>

namespace kolmo {

// The buffers of one mesh item, filled once by gpu_mesh_for and then read by draw_mesh. Uniform
// colour, preset and shader name are not kept here, because draw_mesh asks the item for them on
// each draw.
struct PreviewGLView::GpuMesh {
    std::weak_ptr<SceneItem> owner;   // a freed item's address may come back for a new one
    QOpenGLBuffer positions{QOpenGLBuffer::VertexBuffer};
    QOpenGLBuffer normals{QOpenGLBuffer::VertexBuffer};
    QOpenGLBuffer colors{QOpenGLBuffer::VertexBuffer};
    QOpenGLBuffer indices{QOpenGLBuffer::IndexBuffer};
    bool has_colors = false;
    bool indexed = false;
    // Two triangles give 6, whether flat or indexed. Zero makes draw_mesh return early.
    int count = 0;   // corners drawn
};

struct PreviewGLView::LinkedProgram {
    // A copy of the sources the program was built from; program_for compares it with the registry
    // to notice a change.
    ShaderProgramSpec spec;
    std::unique_ptr<QOpenGLShaderProgram> program;   // none when it failed to build
};

namespace {

template <class T>
void upload(QOpenGLBuffer& buffer, const std::vector<T>& data) {
    // Needs a current context. The size passed to allocate is in bytes: 4 vertices of three floats
    // make 48.
    buffer.create();
    buffer.bind();
    buffer.allocate(data.data(), int(data.size() * sizeof(T)));
    buffer.release();
}

} // namespace

PreviewGLView::PreviewGLView(QWidget* parent) : QOpenGLWidget(parent) {
    // The format has to be in place before the widget is first shown, since Qt creates the context
    // from it.
    QSurfaceFormat format = preview_gl_format();
    format.setDepthBufferSize(24);
    setFormat(format);
}

PreviewGLView::~PreviewGLView() {
    // The base class destroys the context after this object is gone; nothing of ours may run then.
    disconnect(context_watch_);
    // A widget that was never shown has no context, and then no GL objects to free.
    if (context()) {
        makeCurrent();
        release_gl_resources();
        doneCurrent();
    }
}

// Destroying buffers and programs makes GL calls, so each caller makes the context current first.
void PreviewGLView::release_gl_resources() {
    meshes_.clear();
    programs_.clear();
}

void PreviewGLView::add_item(std::shared_ptr<SceneItem> item) {
    scene_.add(std::move(item));
    request_repaint();
}

std::expected<void, QString> PreviewGLView::remove_item(const std::shared_ptr<SceneItem>& item) {
    auto removed = scene_.remove(item);
    // The item's buffers stay in meshes_ for now; the next draw_scene drops them, when a context
    // is current.
    if (removed)
        request_repaint();
    return removed;
}

void PreviewGLView::pan(double dx, double dy, double dz) {
    camera_.pan_view_relative(dx, dy, dz, width());
    request_repaint();
}

void PreviewGLView::request_repaint() {
    // The guard has to end in request_repaint_unguarded; calling request_repaint from it would
    // recurse without end.
    if (update_guard)
        update_guard();
    else
        request_repaint_unguarded();
}

void PreviewGLView::initializeGL() {
    // Null when the context cannot supply the 2.1 functions; draw_scene turns that into an Error.
    gl_ = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_2_1>(context());
    if (gl_)
        gl_->initializeOpenGLFunctions();
    // Buffers and programs belong to one context; a new one starts without them.
    disconnect(context_watch_);
    // Qt calls initializeGL again when the widget gets a new context, for instance after moving to
    // another top-level window. This handler runs while the old context still exists, the last
    // moment its objects can be deleted.
    context_watch_ = connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
        makeCurrent();
        release_gl_resources();
        doneCurrent();
    });
}

void PreviewGLView::paintGL() {
    if (paint_guard)
        paint_guard();
    else
        draw_scene();
}

// Returns the linked program for a registered name, or null when the name is unknown or its
// current sources already failed. Null is no error for draw_mesh, which then draws with the
// fixed-function pipeline.
QOpenGLShaderProgram* PreviewGLView::program_for(const QString& name) {
    const std::optional<ShaderProgramSpec> spec = ShaderRegistry::instance().find(name);
    if (!spec)
        return nullptr;
    auto& linked = programs_[name];
    if (linked && linked->spec == *spec)
        return linked->program.get();
    // The entry gets its spec before the build starts. If the build throws, later frames find the
    // same spec with a null program, so the error is raised once per change of sources instead of
    // on every frame.
    linked = std::make_shared<LinkedProgram>();
    linked->spec = *spec;
    auto program = std::make_unique<QOpenGLShaderProgram>();
    bool ok = true;
    for (const ShaderStage& stage : spec->stages)
        ok = ok && program->addShaderFromSourceCode(stage.kind == ShaderStage::Kind::Vertex ? QOpenGLShader::Vertex
                                                                                            : QOpenGLShader::Fragment,
                                                    stage.source);
    if (!ok || !program->link())
        throw Error(QStringLiteral("шейдер '%1' не собран: %2").arg(name, program->log()));
    linked->program = std::move(program);
    return linked->program.get();
}

// Finds or fills the buffers of a mesh. Vertices, faces, normals and shading are read on the first
// draw only, so a change to them in an item already drawn would not show.
PreviewGLView::GpuMesh& PreviewGLView::gpu_mesh_for(const std::shared_ptr<SceneItem>& item, const MeshItem& mesh) {
    auto& slot = meshes_[item.get()];
    // The map is keyed by address, so the owner must match too: a new item at a freed item's
    // address gets fresh buffers, not the old mesh.
    if (slot && slot->owner.lock() == item)
        return *slot;
    slot = std::make_unique<GpuMesh>();
    slot->owner = item;
    const MeshData& d = mesh.data();
    const std::vector<QVector3D>& normals = mesh.normals();
    const size_t n = d.vertices.size();
    if (mesh.shading() == Shading::Flat) {
        // Flat: every face draws its own three corners with the face's normal.
        std::vector<Vertex3f> corners;
        std::vector<QVector3D> corner_normals;
        std::vector<Rgba4f> corner_colors;
        corners.reserve(d.faces.size() * 3);
        corner_normals.reserve(d.faces.size() * 3);
        // Colours count only when there is exactly one per vertex; otherwise the mesh falls back
        // to its single colour.
        const bool colored = d.vertex_colors.size() == n;
        for (size_t f = 0; f < d.faces.size(); ++f) {
            const FaceU32& face = d.faces[f];
            // A face that points past the vertices is left out: with 4 vertices, {0, 1, 9} is
            // skipped. Normals are looked up by f, so the faces after it still get their own.
            if (face[0] >= n || face[1] >= n || face[2] >= n)
                continue;
            for (std::uint32_t i : face) {
                corners.push_back(d.vertices[i]);
                corner_normals.push_back(normals[f]);
                if (colored)
                    corner_colors.push_back(d.vertex_colors[i]);
            }
        }
        upload(slot->positions, corners);
        upload(slot->normals, corner_normals);
        if (colored) {
            upload(slot->colors, corner_colors);
            slot->has_colors = true;
        }
        slot->count = int(corners.size());
        return *slot;
    }
    // Smooth shading shares vertices, so here normals go up one per vertex and an index buffer
    // picks the corners. Two triangles with a common edge take 4 positions and 6 indices, against
    // 6 positions when flat.
    upload(slot->positions, d.vertices);
    upload(slot->normals, normals);
    if (d.vertex_colors.size() == n && n > 0) {
        upload(slot->colors, d.vertex_colors);
        slot->has_colors = true;
    }
    std::vector<FaceU32> faces;
    faces.reserve(d.faces.size());
    for (const FaceU32& f : d.faces)
        if (f[0] < n && f[1] < n && f[2] < n)
            faces.push_back(f);
    upload(slot->indices, faces);
    slot->indexed = true;
    slot->count = int(faces.size() * 3);
    return *slot;
}

void PreviewGLView::draw_mesh(const std::shared_ptr<SceneItem>& item, const MeshItem& mesh) {
    GpuMesh& g = gpu_mesh_for(item, mesh);
    if (g.count == 0)
        return;
    gl_->glEnable(GL_DEPTH_TEST);
    // With culling off, faces show from both sides, whatever their winding.
    gl_->glDisable(GL_CULL_FACE);
    gl_->glDisable(GL_ALPHA_TEST);
    if (mesh.preset() == GlPreset::Translucent) {
        gl_->glEnable(GL_BLEND);
        gl_->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        gl_->glDisable(GL_BLEND);
    }
    // A failed build throws here, before any client array is enabled or buffer bound, so no such
    // state is left behind for the next frame.
    QOpenGLShaderProgram* program = program_for(mesh.shader());
    if (program)
        program->bind();

    gl_->glEnableClientState(GL_VERTEX_ARRAY);
    g.positions.bind();
    // With a buffer bound, the pointer argument is an offset into it, so nullptr means its start.
    gl_->glVertexPointer(3, GL_FLOAT, 0, nullptr);
    gl_->glEnableClientState(GL_NORMAL_ARRAY);
    g.normals.bind();
    gl_->glNormalPointer(GL_FLOAT, 0, nullptr);
    if (g.has_colors) {
        gl_->glEnableClientState(GL_COLOR_ARRAY);
        g.colors.bind();
        gl_->glColorPointer(4, GL_FLOAT, 0, nullptr);
    } else {
        const Rgba4f c = mesh.color().value_or(Rgba4f{1, 1, 1, 1});
        gl_->glColor4f(c[0], c[1], c[2], c[3]);
    }
    if (g.indexed) {
        g.indices.bind();
        gl_->glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
        g.indices.release();
    } else {
        gl_->glDrawArrays(GL_TRIANGLES, 0, g.count);
    }
    // Has to be unbound before draw_line runs: it passes a pointer to client memory, which GL
    // would take for an offset while a buffer is bound.
    gl_->glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl_->glDisableClientState(GL_COLOR_ARRAY);
    gl_->glDisableClientState(GL_NORMAL_ARRAY);
    gl_->glDisableClientState(GL_VERTEX_ARRAY);
    if (program)
        program->release();
}

void PreviewGLView::draw_line(const LineItem& line) {
    gl_->glUseProgram(0);
    gl_->glEnable(GL_DEPTH_TEST);
    if (line.antialias()) {
        gl_->glEnable(GL_LINE_SMOOTH);
        gl_->glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
        // Line smoothing writes its edge coverage into alpha, so it shows only with blending on.
        gl_->glEnable(GL_BLEND);
        gl_->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        gl_->glDisable(GL_LINE_SMOOTH);
        gl_->glDisable(GL_BLEND);
    }
    gl_->glLineWidth(line.width());
    const Rgba4f& c = line.color();
    gl_->glColor4f(c[0], c[1], c[2], c[3]);
    const QVector3D a = line.start();
    const QVector3D b = line.end();
    const float points[6] = {a.x(), a.y(), a.z(), b.x(), b.y(), b.z()};
    gl_->glEnableClientState(GL_VERTEX_ARRAY);
    gl_->glVertexPointer(3, GL_FLOAT, 0, points);
    gl_->glDrawArrays(GL_LINES, 0, 2);
    gl_->glDisableClientState(GL_VERTEX_ARRAY);
    gl_->glDisable(GL_LINE_SMOOTH);
}

void PreviewGLView::draw_scene() {
    if (!gl_)
        throw Error(QStringLiteral("нет функций OpenGL 2.1 в этом контексте"));
    // Buffers of items that left the scene are let go.
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second->owner.expired() || !scene_.contains(it->first))
            it = meshes_.erase(it);
        else
            ++it;
    }
    const QColor& bg = scene_.background;
    gl_->glClearColor(float(bg.redF()), float(bg.greenF()), float(bg.blueF()), 1.0f);
    gl_->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // Widget sizes are in logical pixels and the framebuffer in device pixels: 400 x 300 at a
    // ratio of 1.5 projects for 600 x 450.
    const qreal ratio = devicePixelRatioF();
    const QMatrix4x4 projection = camera_.projection_matrix(int(width() * ratio), int(height() * ratio));
    const QMatrix4x4 view = camera_.view_matrix();
    gl_->glMatrixMode(GL_PROJECTION);
    gl_->glLoadMatrixf(projection.constData());
    gl_->glMatrixMode(GL_MODELVIEW);
    for (const std::shared_ptr<SceneItem>& item : scene_.items()) {
        // Each item starts from a fresh copy of the view matrix, so translations do not add up
        // from item to item. An item that is neither mesh nor line is passed over.
        QMatrix4x4 model_view = view;
        model_view.translate(item->translation);
        gl_->glLoadMatrixf(model_view.constData());
        if (const auto* mesh = dynamic_cast<const MeshItem*>(item.get()))
            draw_mesh(item, *mesh);
        else if (const auto* line = dynamic_cast<const LineItem*>(item.get()))
            draw_line(*line);
    }
    gl_->glFinish();
}

void PreviewGLView::mousePressEvent(QMouseEvent* event) {
    if (press_handler)
        press_handler(event);
    else
        standard_mouse_press(event);
}

void PreviewGLView::mouseReleaseEvent(QMouseEvent* event) {
    if (release_handler)
        release_handler(event);
    else
        standard_mouse_release(event);
}

void PreviewGLView::wheelEvent(QWheelEvent* event) {
    if (wheel_handler)
        wheel_handler(event);
    else
        standard_wheel(event);
}

void PreviewGLView::standard_mouse_press(QMouseEvent* event) {
    drag_from_ = event->position().toPoint();
    event->accept();
}

void PreviewGLView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // Orbits by the step since the last event, not since the press: pressed at (10, 10), moves to
    // (14, 9) and (15, 9) give (4, -1) and (1, 0). Without a start point the move only records its
    // position.
    if (drag_from_ && (event->buttons() & Qt::LeftButton)) {
        const QPoint d = at - *drag_from_;
        camera_.orbit(d.x(), d.y());
        request_repaint();
    }
    drag_from_ = at;
    event->accept();
}

void PreviewGLView::standard_mouse_release(QMouseEvent* event) {
    drag_from_.reset();
    event->accept();
}

void PreviewGLView::standard_wheel(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    // A wheel event may carry only a horizontal delta, so x stands in when y is zero: (0, 120) and
    // (120, 0) both zoom by 120.
    camera_.wheel_zoom(delta.y() != 0 ? delta.y() : delta.x());
    request_repaint();
    event->accept();
}

} // namespace kolmo
