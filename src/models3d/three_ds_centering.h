#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace kolmo {

// The 3DS bytes with every vertex moved by one offset that puts the centre of the bounding box of
// all vertices at the origin; every other byte as it was. Fails with "3DS файл не содержит вершин",
// for coordinates that are not all finite, and for the damage the vertex scan refuses.
QByteArray _center_3ds_bytes(QByteArrayView data);

// The centred copy of the 3DS file in a new temporary ".3ds" file, which the caller owns.
QString _center_3ds_file(const QString& path_3ds);

} // namespace kolmo
