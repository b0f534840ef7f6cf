/*
 * Converts a model as read into the mesh the preview draws. Faces are first copied to unsigned
 * indices and filtered, so the code after that can index the vertices without further checks. Then
 * the number of colours decides: a match with the remaining faces gives separate corners with flat
 * shading, anything else gives the shared vertices in one colour with smooth shading.
 */
#include "models3d/preview_model_mesh.h"

#include "library/console.h"

#include <charconv>
#include <cmath>

namespace kolmo {

QString shortest_float(float v) {
    if (std::isnan(v))
        return QStringLiteral("nan");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    QString s = QString::fromLatin1(buf, res.ptr - buf);
    // to_chars writes 1 as "1", which becomes "1.0" here; a form with an exponent, such as
    // "1e+20", stays as it is.
    if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e')))
        s += QStringLiteral(".0");
    return s;
}

std::optional<PreparedModelMesh> prepare_model_mesh(const MeshArrays& mesh,
                                                    const std::optional<std::vector<Rgba4f>>& face_colors,
                                                    const Rgba4f& default_color) {
    const size_t n = mesh.vertices.size();
    std::vector<FaceU32> faces;
    faces.reserve(mesh.faces.size());
    std::uint32_t max_index = 0;
    for (const Face3i& f : mesh.faces) {
        // A negative index wraps to a huge one (-1 becomes 4294967295), so the single upper bound
        // test below catches it too.
        const FaceU32 u{std::uint32_t(f[0]), std::uint32_t(f[1]), std::uint32_t(f[2])};
        max_index = std::max({max_index, u[0], u[1], u[2]});
        faces.push_back(u);
    }
    // The maximum starts at 0, so a mesh without vertices also enters here, even when it has no
    // faces.
    if (max_index >= n) {
        console_line(QStringLiteral("[3D Viewer] ОШИБКА: грани ссылаются на несуществующие вершины (max=%1, vertices=%2)")
                         .arg(max_index)
                         .arg(n));
        std::erase_if(faces, [n](const FaceU32& f) { return f[0] >= n || f[1] >= n || f[2] >= n; });
        console_line(QStringLiteral("[3D Viewer] После фильтрации: %1 граней").arg(faces.size()));
    }
    if (faces.empty())
        return std::nullopt;

    PreparedModelMesh out;
    const size_t m = faces.size();
    // Compared with the count after filtering, as colours are matched to faces by position. If 10
    // faces came with 10 colours and one face was dropped, 9 differs from 10 and the single colour
    // is used instead of shifted ones.
    if (face_colors && face_colors->size() == m) {
        // One pass: each face gets three corners of its own, numbered in order, in its colour.
        out.data.vertices.resize(3 * m);
        out.data.vertex_colors.resize(3 * m);
        out.data.faces.resize(m);
        for (size_t i = 0; i < m; ++i) {
            const FaceU32& f = faces[i];
            const Rgba4f& c = (*face_colors)[i];
            for (size_t k = 0; k < 3; ++k) {
                // Corners are duplicated because a vertex shared by two faces could carry only one
                // colour. The single colour in out.color stays unset on this path.
                out.data.vertices[3 * i + k] = mesh.vertices[f[k]];
                out.data.vertex_colors[3 * i + k] = c;
            }
            // Face 2 gets corners 6, 7 and 8.
            const auto first = std::uint32_t(3 * i);
            out.data.faces[i] = {first, first + 1, first + 2};
        }
        out.shading = Shading::Flat;
        console_line(QStringLiteral("[3D Viewer] Используются per-face colors (expanded): %1 граней -> %2 вершин")
                         .arg(m)
                         .arg(3 * m));
        return out;
    }
    out.data.vertices = mesh.vertices;
    out.data.faces = std::move(faces);
    out.shading = Shading::Smooth;
    out.color = default_color;
    console_line(QStringLiteral("[3D Viewer] Используется единый цвет: (%1, %2, %3, %4)")
                     .arg(shortest_float(default_color[0]), shortest_float(default_color[1]),
                          shortest_float(default_color[2]), shortest_float(default_color[3])));
    return out;
}

} // namespace kolmo
