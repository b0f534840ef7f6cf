#pragma once
#include "models3d/three_ds_writer.h"

#include <QByteArrayView>
#include <QString>

#include <vector>

namespace kolmo {

struct ImportedMesh {
    std::vector<MeshVertex> vertices;
    std::vector<MeshTriangle> faces;
};

// Text STL (a header beginning with "solid" after blanks, without a zero byte) or binary STL; equal
// vertices merged, corners in file order. Throws kolmo::Error with the Russian reason.
ImportedMesh _read_stl_mesh(QByteArrayView data);

// OBJ vertex and face records; polygons fanned into triangles, corners out of range dropped, unused
// vertices left out and the rest numbered anew in file order.
ImportedMesh _read_obj_mesh(QByteArrayView data);

// The converters: the file as a minimal 3DS in a new temporary ".3ds" file, which the caller owns.
QString _convert_stl_to_3ds(const QString& stl_path, bool center);
QString _convert_obj_to_3ds(const QString& obj_path, bool center);

} // namespace kolmo
