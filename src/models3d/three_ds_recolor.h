#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace kolmo {

inline const QByteArray RECOLOR_MATERIAL_NAME = QByteArrayLiteral("_libxEditorKolmo_Color");

struct RecolorResult {
    QByteArray recolored;
    qint64 total_faces = 0;
};

// The 3DS file with every face of every face list given one new material of colour rgb (red, green,
// blue, 0–255): each 3D editor chunk gains the material "_libxEditorKolmo_Color" (an earlier one of
// that name is dropped), each face list's material lists are replaced by one naming all its faces.
// Every other chunk comes out byte for byte. Throws kolmo::Error with the Russian reason for a
// damaged file, one without geometry or faces, or a bad colour.
RecolorResult _recolor_3ds_bytes(QByteArrayView raw_data, const QList<int>& rgb);

} // namespace kolmo
