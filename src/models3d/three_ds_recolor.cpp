/*
 * Repaints a whole 3DS model in one colour by rebuilding its chunk tree. rebuild_children and
 * rebuild_chunk call each other down the containers, and every chunk on the way back up is written
 * with a freshly computed length, because the edits below change sizes. Old face-to-material lists
 * are dropped, each face list gets a new one covering all its faces, and each editor section gets
 * the replacement material. The counters gathered on the way let _recolor_3ds_bytes reject a file
 * with nothing to paint.
 */
#include "models3d/three_ds_recolor.h"

#include "app/error.h"
#include "models3d/three_ds_chunks.h"

#include <QtEndian>

#include <cstdint>
#include <limits>

namespace kolmo {

namespace {

using namespace three_ds;

// Walked containers nested deeper than this are refused: the walk recurses once per level.
constexpr int MAX_DEPTH = 64;

// The stored length includes the 6 header bytes, so a 3-byte payload is written with length 9. The
// limit is tested before the narrowing cast, which would otherwise wrap.
QByteArray make_chunk(std::uint16_t chunk_id, QByteArrayView payload) {
    const qint64 length = 6 + qint64(payload.size());
    if (length > qint64(std::numeric_limits<std::uint32_t>::max()))
        throw Error(QStringLiteral("Повреждённая структура 3DS: размер чанка превышает 4 ГБ"));
    QByteArray out(6, Qt::Uninitialized);
    qToLittleEndian<std::uint16_t>(chunk_id, out.data());
    qToLittleEndian<std::uint32_t>(std::uint32_t(length), out.data() + 2);
    out.append(payload);
    return out;
}

QByteArray u16_bytes(std::uint16_t v) {
    QByteArray out(2, Qt::Uninitialized);
    qToLittleEndian<std::uint16_t>(v, out.data());
    return out;
}

// The first name chunk of a material entry, read one character per byte; empty when there is none
// or the entry's sub-chunks are damaged (no failure).
QByteArray material_entry_name(QByteArrayView payload) {
    qint64 pos = 0;
    while (pos + 6 <= payload.size()) {
        const std::uint16_t id = qFromLittleEndian<std::uint16_t>(payload.data() + pos);
        const std::uint32_t length = qFromLittleEndian<std::uint32_t>(payload.data() + pos + 2);
        if (length < 6 || pos + qint64(length) > payload.size())
            return QByteArray();
        if (id == CHUNK_MAT_NAME) {
            // The length was checked to be at least 6 and inside the payload, so this slice cannot
            // go out of range. A name without a zero byte is taken whole.
            const QByteArrayView name = payload.sliced(pos + 6, length - 6);
            const qsizetype zero = name.indexOf('\0');
            return (zero < 0 ? name : name.first(zero)).toByteArray();
        }
        pos += length;
    }
    return QByteArray();
}

class Recolor {
public:
    // Indexes three components and narrows each to a byte, so the caller must have checked the
    // count and the 0..255 range first. The material chunk is the same for the whole file and is
    // therefore built once.
    explicit Recolor(const QList<int>& rgb) {
        const char components[3] = {char(std::uint8_t(rgb[0])), char(std::uint8_t(rgb[1])), char(std::uint8_t(rgb[2]))};
        const QByteArray color(components, 3);
        name_bytes_ = RECOLOR_MATERIAL_NAME + '\0';
        replacement_material_ = make_chunk(
            CHUNK_MAT_ENTRY, make_chunk(CHUNK_MAT_NAME, name_bytes_) +
                                 make_chunk(CHUNK_MAT_DIFFUSE, make_chunk(CHUNK_COLOR_24, color)));
    }

    // Copies the chunks of one container, leaving out those to be replaced. parent_id decides what
    // is dropped, since the same id under another parent is kept.
    QByteArray rebuild_children(QByteArrayView payload, std::uint16_t parent_id, int depth) {
        QByteArray result;
        result.reserve(payload.size());
        qint64 pos = 0;
        while (pos < payload.size()) {
            // Fewer than 6 trailing bytes cannot hold a header; they are carried over unchanged.
            if (pos + 6 > payload.size()) {
                result.append(payload.sliced(pos));
                break;
            }
            const std::uint16_t chunk_id = qFromLittleEndian<std::uint16_t>(payload.data() + pos);
            const std::uint32_t chunk_size = qFromLittleEndian<std::uint32_t>(payload.data() + pos + 2);
            // A damaged length is an error here, because the chunk boundaries that follow could
            // not be copied reliably.
            if (chunk_size < 6 || pos + qint64(chunk_size) > payload.size())
                throw Error(QStringLiteral("Повреждённая структура 3DS: чанк 0x") +
                            QStringLiteral("%1").arg(chunk_id, 4, 16, QLatin1Char('0')).toUpper());
            const QByteArrayView chunk_payload = payload.sliced(pos + 6, chunk_size - 6);
            pos += chunk_size;
            if (parent_id == CHUNK_FACES && chunk_id == CHUNK_FACE_MATERIAL)
                continue;
            // Drops the material left by an earlier recolouring, so repainting a file replaces the
            // entry instead of adding another of the same name.
            if (parent_id == CHUNK_3D_EDITOR && chunk_id == CHUNK_MAT_ENTRY &&
                material_entry_name(chunk_payload) == RECOLOR_MATERIAL_NAME)
                continue;
            result.append(rebuild_chunk(chunk_id, chunk_payload, depth));
        }
        return result;
    }

    QByteArray rebuild_chunk(std::uint16_t chunk_id, QByteArrayView payload, int depth) {
        switch (chunk_id) {
        case CHUNK_MAIN:
        case CHUNK_TRIMESH:
            return make_chunk(chunk_id, rebuild_children(payload, chunk_id, deeper(depth)));
        case CHUNK_3D_EDITOR: {
            ++editor_chunks;
            QByteArray children = rebuild_children(payload, CHUNK_3D_EDITOR, deeper(depth));
            // Appended after the existing children, once for each editor section.
            children.append(replacement_material_);
            return make_chunk(chunk_id, children);
        }
        case CHUNK_OBJECT: {
            const qsizetype name_end = payload.indexOf('\0');
            if (name_end < 0)
                throw Error(QStringLiteral("Повреждённый 3DS: имя объекта не завершено"));
            // The object name is copied as raw bytes with its zero, so its encoding does not
            // matter.
            QByteArray rebuilt = payload.first(name_end + 1).toByteArray();
            rebuilt.append(rebuild_children(payload.sliced(name_end + 1), CHUNK_OBJECT, deeper(depth)));
            return make_chunk(chunk_id, rebuilt);
        }
        case CHUNK_FACES: {
            if (payload.size() < 2)
                throw Error(QStringLiteral("Повреждённый 3DS: отсутствует список граней"));
            const std::uint16_t face_count = qFromLittleEndian<std::uint16_t>(payload.data());
            // The count word plus 8 bytes per face: 12 faces take 98 bytes. Whatever follows them
            // is sub-chunks.
            const qint64 prefix_size = 2 + 8 * qint64(face_count);
            if (prefix_size > payload.size())
                throw Error(QStringLiteral("Повреждённый 3DS: неполный список граней"));
            total_faces += face_count;
            QByteArray rebuilt = payload.first(prefix_size).toByteArray();
            rebuilt.append(rebuild_children(payload.sliced(prefix_size), CHUNK_FACES, deeper(depth)));
            if (face_count > 0) {
                // The payload is the zero-terminated name, the face count, then the indices 0 to
                // count - 1. For 12 faces that is the name bytes plus 26.
                QByteArray assignment = name_bytes_ + u16_bytes(face_count);
                assignment.resize(assignment.size() + 2 * qsizetype(face_count));
                // Taken after the resize, which may move the buffer.
                char* out = assignment.data() + name_bytes_.size() + 2;
                for (std::uint16_t i = 0; i < face_count; ++i)
                    qToLittleEndian<std::uint16_t>(i, out + 2 * qsizetype(i));
                rebuilt.append(make_chunk(CHUNK_FACE_MATERIAL, assignment));
            }
            return make_chunk(chunk_id, rebuilt);
        }
        // Other chunks, vertices and remaining materials among them, keep their payload byte for
        // byte.
        default:
            return make_chunk(chunk_id, payload);
        }
    }

    qint64 total_faces = 0;
    int editor_chunks = 0;

private:
    // Called for containers only. Depth starts at 0, so 64 nested containers pass and the 65th
    // throws.
    static int deeper(int depth) {
        if (depth >= MAX_DEPTH)
            throw Error(QStringLiteral("Повреждённая структура 3DS: слишком глубокая вложенность"));
        return depth + 1;
    }

    QByteArray name_bytes_;
    QByteArray replacement_material_;
};

} // namespace

RecolorResult _recolor_3ds_bytes(QByteArrayView raw_data, const QList<int>& rgb) {
    if (raw_data.isEmpty())
        throw Error(QStringLiteral("Файл модели пуст"));
    if (rgb.size() != 3)
        throw Error(QStringLiteral("Некорректный цвет RGB"));
    // Has to precede the Recolor constructor, whose casts to a byte would turn 256 into 0.
    for (int c : rgb)
        if (c < 0 || c > 255)
            throw Error(QStringLiteral("Некорректный цвет RGB"));
    Recolor walk(rgb);
    RecolorResult result;
    // Parent id 0 stands for the top level and matches neither of the parents whose children are
    // filtered.
    result.recolored = walk.rebuild_children(raw_data, 0, 0);
    if (walk.editor_chunks == 0)
        throw Error(QStringLiteral("В 3DS не найден раздел геометрии"));
    if (walk.total_faces == 0)
        throw Error(QStringLiteral("Модель не содержит полигональных граней для покраски"));
    result.total_faces = walk.total_faces;
    return result;
}

} // namespace kolmo
