/*
 * Builds the geometry the preview shows and keeps the list of items in it. A MeshItem computes its
 * normals once, in its constructor, from data that it then exposes only as const, so the two stay
 * in step. PreviewScene shares ownership of its items and raises its revision when one is added or
 * removed, which is how a view can tell that its copies are stale.
 */
#include "models3d/preview_scene.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace kolmo {

MeshData sphere_mesh_data(int rows, int cols, float radius) {
    MeshData d;
    // Fewer than 2 bands or 3 segments would enclose no volume, so smaller requests are raised to
    // that.
    rows = std::max(rows, 2);
    cols = std::max(cols, 3);
    d.vertices.reserve(size_t(rows + 1) * size_t(cols));
    // Both poles are stored as full rings of coinciding points, which keeps the index arithmetic
    // below uniform: 2 rows and 3 columns give 9 vertices.
    for (int r = 0; r <= rows; ++r) {
        const double theta = M_PI * r / rows;   // from the +Z pole down
        for (int c = 0; c < cols; ++c) {
            const double phi = 2.0 * M_PI * c / cols;
            d.vertices.push_back({float(radius * std::sin(theta) * std::cos(phi)),
                                  float(radius * std::sin(theta) * std::sin(phi)), float(radius * std::cos(theta))});
        }
    }
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const auto a = std::uint32_t(r * cols + c);
            // The modulo joins the last segment to the first, so no seam vertices are needed.
            const auto b = std::uint32_t(r * cols + (c + 1) % cols);
            const auto a2 = std::uint32_t(a + cols);
            const auto b2 = std::uint32_t(b + cols);
            // At a pole a and b coincide, and a triangle using both would have no area. The two
            // conditions leave out one triangle per segment at each pole: 2 rows and 3 columns
            // give 6 faces.
            if (r > 0)
                d.faces.push_back({a, a2, b});
            if (r + 1 < rows)
                d.faces.push_back({b, a2, b2});
        }
    }
    return d;
}

namespace {

QVector3D corner(const MeshData& d, std::uint32_t i) {
    const Vertex3f& v = d.vertices[i];
    return QVector3D(v[0], v[1], v[2]);
}

} // namespace

MeshItem::MeshItem(MeshData data, Shading shading, std::optional<Rgba4f> color, QString shader, GlPreset preset)
    : data_(std::move(data)), shading_(shading), color_(color), shader_(std::move(shader)), preset_(preset) {
    // Works from data_, since the data parameter has already been moved from.
    const size_t n = data_.vertices.size();
    if (shading_ == Shading::Flat) {
        normals_.reserve(data_.faces.size());
        for (const FaceU32& f : data_.faces) {
            if (f[0] >= n || f[1] >= n || f[2] >= n) {
                // A zero normal holds the place of a face with a bad index, so normals_[i] still
                // belongs to face i.
                normals_.emplace_back();
                continue;
            }
            const QVector3D a = corner(data_, f[0]);
            normals_.push_back(QVector3D::crossProduct(corner(data_, f[1]) - a, corner(data_, f[2]) - a).normalized());
        }
        return;
    }
    normals_.assign(n, QVector3D());
    for (const FaceU32& f : data_.faces) {
        if (f[0] >= n || f[1] >= n || f[2] >= n)
            continue;
        const QVector3D a = corner(data_, f[0]);
        // Unnormalised: larger faces weigh more.
        const QVector3D face = QVector3D::crossProduct(corner(data_, f[1]) - a, corner(data_, f[2]) - a);
        for (std::uint32_t i : f)
            normals_[i] += face;
    }
    // Normalised only after all faces have been added. A vertex that no valid face uses keeps (0,
    // 0, 0), as normalize leaves a null vector alone.
    for (QVector3D& v : normals_)
        v.normalize();
}

void PreviewScene::add(std::shared_ptr<SceneItem> item) {
    items_.push_back(std::move(item));
    ++revision_;
}

std::expected<void, QString> PreviewScene::remove(const std::shared_ptr<SceneItem>& item) {
    auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end())
        return std::unexpected(QStringLiteral("элемент не находится в сцене"));
    // Only the first match goes, so an item added twice stays in the scene once. A failed removal
    // leaves the revision unchanged.
    items_.erase(it);
    ++revision_;
    return {};
}

bool PreviewScene::contains(const SceneItem* item) const {
    return std::any_of(items_.begin(), items_.end(), [item](const auto& p) { return p.get() == item; });
}

} // namespace kolmo
