#pragma once
#include "models3d/three_ds_reader.h"

#include <QColor>
#include <QString>
#include <QVector3D>

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <vector>

// What the 3D preview shows, as plain values with no GL calls: meshes, lines and the background.
// The preview's view draws a PreviewScene; tests read it headless.
namespace kolmo {

using FaceU32 = std::array<std::uint32_t, 3>;

struct MeshData {
    std::vector<Vertex3f> vertices;
    std::vector<FaceU32> faces;
    std::vector<Rgba4f> vertex_colors;   // empty, or one per vertex
};

// A sphere around the origin: `rows` bands from pole to pole, `cols` segments around Z.
MeshData sphere_mesh_data(int rows, int cols, float radius);

enum class Shading { Flat, Smooth };           // one normal per face, or per vertex interpolated
enum class GlPreset { Opaque, Translucent };   // depth test; blending off / source-alpha blending

inline const QString BRIGHT_SHADER = QStringLiteral("brightShaded");
inline const QString SHADED_SHADER = QStringLiteral("shaded");

class SceneItem {
public:
    virtual ~SceneItem() = default;
    QVector3D translation{0, 0, 0};
    void translate(float x, float y, float z) { translation += QVector3D(x, y, z); }
};

class MeshItem : public SceneItem {
public:
    MeshItem(MeshData data, Shading shading, std::optional<Rgba4f> color, QString shader, GlPreset preset);

    const MeshData& data() const { return data_; }
    Shading shading() const { return shading_; }
    const std::optional<Rgba4f>& color() const { return color_; }
    const QString& shader() const { return shader_; }
    GlPreset preset() const { return preset_; }
    // Unit normals computed from the faces: one per face (flat), or one per vertex (smooth,
    // area-weighted over the faces that share it). A degenerate face gives (0, 0, 0).
    const std::vector<QVector3D>& normals() const { return normals_; }

private:
    MeshData data_;
    Shading shading_;
    std::optional<Rgba4f> color_;
    QString shader_;
    GlPreset preset_;
    std::vector<QVector3D> normals_;
};

class LineItem : public SceneItem {
public:
    LineItem(QVector3D start, QVector3D end, Rgba4f color, float width, bool antialias)
        : start_(start), end_(end), color_(color), width_(width), antialias_(antialias) {}

    void set_points(QVector3D start, QVector3D end) {
        start_ = start;
        end_ = end;
    }
    void set_style(Rgba4f color, float width, bool antialias) {
        color_ = color;
        width_ = width;
        antialias_ = antialias;
    }
    QVector3D start() const { return start_; }
    QVector3D end() const { return end_; }
    const Rgba4f& color() const { return color_; }
    float width() const { return width_; }
    bool antialias() const { return antialias_; }

private:
    QVector3D start_;
    QVector3D end_;
    Rgba4f color_;
    float width_;
    bool antialias_;
};

class PreviewScene {
public:
    void add(std::shared_ptr<SceneItem> item);
    // Fails (with the reason) when the item is not in the scene.
    std::expected<void, QString> remove(const std::shared_ptr<SceneItem>& item);
    bool contains(const SceneItem* item) const;
    const std::vector<std::shared_ptr<SceneItem>>& items() const { return items_; }
    // Bumped on every change, so a view knows when its GPU copies are out of date.
    quint64 revision() const { return revision_; }

    QColor background{30, 30, 30};

private:
    std::vector<std::shared_ptr<SceneItem>> items_;
    quint64 revision_ = 0;
};

} // namespace kolmo
