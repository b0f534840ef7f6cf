#pragma once
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kolmo {

// A marker object of a model (its name begins with "-"), reduced to the mean of its vertices as stored.
struct ConnectionPoint {
    QString name;
    double x = 0;
    double y = 0;
    double z = 0;
    friend bool operator==(const ConnectionPoint&, const ConnectionPoint&) = default;
};

using Vertex3f = std::array<float, 3>;
using Face3i = std::array<std::int32_t, 3>;
using Rgba4f = std::array<float, 4>;
using Point3d = std::array<double, 3>;

// The two arrays a model is drawn from: vertices N×3 and faces M×3 indexing them. The indices are
// not checked against N here; whoever builds a mesh from them does that.
struct MeshArrays {
    std::vector<Vertex3f> vertices;
    std::vector<Face3i> faces;
};

// One 3DS file as one triangle mesh.
struct ThreeDsModel {
    MeshArrays mesh;                           // N ≥ 1, M ≥ 1
    std::vector<Rgba4f> face_colors;           // M rows, row j for face j, alpha 1
    QList<ConnectionPoint> connection_points;  // in file order
    std::optional<Point3d> model_origin;       // origin of the first local axis met
    bool z_flipped = false;                    // a left-handed mesh was mirrored along Z
};

// Reads a whole 3DS file held in memory. Faces without a material colour get default_rgb. Writes
// the "[3D Viewer] " lines as it goes. Throws kolmo::Error with the Russian text on a file that is
// no 3DS, holds no geometry or ends inside a record; never reads outside the data.
ThreeDsModel read_3ds(QByteArrayView data, const std::array<float, 3>& default_rgb);

} // namespace kolmo
