#pragma once
#include <QByteArrayView>
#include <QList>

#include <vector>

namespace kolmo {

// One vertex list of a 3DS file: where its first x, y, z record lies and how many records it holds.
struct VertexRun {
    qint64 offset = 0;
    int count = 0;
    bool operator==(const VertexRun&) const = default;
};

struct VertexScan {
    QList<VertexRun> vert_chunks;             // in the order met, depth first in file order
    std::vector<double> all_xs, all_ys, all_zs;   // with coordinates only: every record, widened exactly
};

enum class ScanCoordinates { Read, CountOnly };

// Finds every vertex list (0x4110) below the containers 0x4D4D, 0x3D3D, 0x4000 (after its name) and
// 0x4100, at any depth and at the top level; every other chunk is passed over whole. A level's walk
// ends at a stored length below 6 or when fewer than 6 bytes remain. A run is recorded once even when
// a damaged container makes the walk meet it twice. Throws kolmo::Error for a read past the end of
// the data, a vertex count whose records do not fit its own chunk, an unterminated object name, or
// nesting deeper than 64 containers.
VertexScan scan_vertex_runs(QByteArrayView buf, ScanCoordinates coordinates);

} // namespace kolmo
