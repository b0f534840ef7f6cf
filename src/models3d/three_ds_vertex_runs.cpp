#include "models3d/three_ds_vertex_runs.h"

#include "app/error.h"
#include "models3d/three_ds_chunks.h"

#include <QSet>
#include <QtEndian>

namespace kolmo {

namespace {

using namespace three_ds;

const QString DAMAGED = QStringLiteral("Повреждённая структура 3DS");
constexpr int MAX_DEPTH = 64;

// The chunks of buf from offset up to end, in file order: consume(id, header offset, stored length)
// for each, done with one (its subtree included) before the next header is read. The level ends at
// a stored length below 6 or when fewer than 6 bytes of it remain; a chunk whose length runs past
// end is given whole. A header cut off by the end of the data names the enclosing chunk.
template <typename Consumer>
void read_chunks(QByteArrayView buf, qint64 offset, qint64 end, std::uint16_t parent_id, Consumer&& consume) {
    qint64 p = offset;
    while (p + 6 <= end) {
        if (p + 6 > buf.size())
            throw Error(truncated_chunk_text(parent_id));
        const std::uint16_t id = qFromLittleEndian<std::uint16_t>(buf.data() + p);
        const std::uint32_t length = qFromLittleEndian<std::uint32_t>(buf.data() + p + 2);
        if (length < 6)
            return;
        consume(id, p, length);
        p += length;
    }
}

class Scanner {
public:
    Scanner(QByteArrayView buf, ScanCoordinates coordinates) : buf_(buf), read_coordinates_(coordinates == ScanCoordinates::Read) {}

    void scan(qint64 offset, qint64 end, int depth, std::uint16_t parent_id) {
        if (depth > MAX_DEPTH)
            throw Error(DAMAGED);
        read_chunks(buf_, offset, end, parent_id,
                    [&](std::uint16_t id, qint64 start, std::uint32_t length) { visit(id, start, length, depth); });
    }

    VertexScan result;

private:
    void visit(std::uint16_t id, qint64 start, std::uint32_t length, int depth) {
        if (id == CHUNK_VERTICES) {
            const int count = u16_at(buf_, start + 6, id);
            const qint64 first = start + 8;
            if (first + 12 * qint64(count) > start + qint64(length) || first + 12 * qint64(count) > buf_.size())
                throw Error(DAMAGED);
            if (seen_.contains(first))
                return;
            seen_.insert(first);
            if (read_coordinates_)
                for (int i = 0; i < count; ++i) {
                    const char* at = buf_.data() + first + 12 * qint64(i);
                    result.all_xs.push_back(qFromLittleEndian<float>(at));
                    result.all_ys.push_back(qFromLittleEndian<float>(at + 4));
                    result.all_zs.push_back(qFromLittleEndian<float>(at + 8));
                }
            result.vert_chunks.append({first, count});
            return;
        }
        if (id != CHUNK_MAIN && id != CHUNK_3D_EDITOR && id != CHUNK_TRIMESH && id != CHUNK_OBJECT)
            return;
        qint64 inner = start + 6;
        if (id == CHUNK_OBJECT) {
            const qsizetype zero = inner < buf_.size() ? buf_.indexOf('\0', inner) : -1;
            if (zero < 0)
                throw Error(QStringLiteral("Повреждённый 3DS: имя объекта не завершено"));
            inner = zero + 1;
        }
        scan(inner, start + qint64(length), depth + 1, id);
    }

    QByteArrayView buf_;
    bool read_coordinates_;
    QSet<qint64> seen_;
};

} // namespace

VertexScan scan_vertex_runs(QByteArrayView buf, ScanCoordinates coordinates) {
    Scanner scanner(buf, coordinates);
    scanner.scan(0, buf.size(), 0, 0);
    return std::move(scanner.result);
}

} // namespace kolmo
