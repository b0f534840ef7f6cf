/*
 * Bounds-checked access to the raw bytes of a 3DS file. Headers and names report a bad position
 * through their return value, while payload numbers go through require_bytes and throw, so a
 * caller can end a walk quietly yet still fail on a cut-off record.
 */
#include "models3d/three_ds_chunks.h"

#include "app/error.h"
#include "library/code_pages.h"

#include <QStringDecoder>
#include <QtEndian>

#include <cstring>

namespace kolmo::three_ds {

std::optional<ChunkHeader> read_chunk(QByteArrayView data, qint64 pos) {
    if (pos < 0 || pos + 6 > data.size())
        return std::nullopt;
    const auto* p = reinterpret_cast<const uchar*>(data.data() + pos);
    return ChunkHeader{qFromLittleEndian<quint16>(p), qFromLittleEndian<quint32>(p + 2), pos + 6};
}

CString read_cstring(QByteArrayView data, qint64 pos) {
    if (pos < 0 || pos >= data.size())
        return {QString(), pos};
    const char* start = data.data() + pos;
    // The search is bounded by the bytes left in the data, so an unterminated name cannot run past
    // the buffer.
    const void* nul = std::memchr(start, 0, size_t(data.size() - pos));
    if (!nul)
        return {QString(), pos};
    const qint64 len = static_cast<const char*>(nul) - start;
    // For "Box" and its zero at pos 10, len is 3 and next is 14.
    return {decode_3ds_name(QByteArrayView(start, len)), pos + len + 1};
}

// UTF-8 is tried before the single-byte tables because it rejects malformed sequences, whereas
// those tables accept nearly any bytes.
QString decode_3ds_name(QByteArrayView bytes) {
    if (bytes.contains('?'))
        return QString::fromLatin1(bytes);
    // Stateless: a sequence cut off at the end is an error, not something to wait for.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // The strict Windows-1251 table has no 0x98, so a name holding it falls through to 866.
    if (auto cp1251 = decode_code_page(CodePage::Cp1251, bytes))
        return *std::move(cp1251);
    // Dereferenced without a test, so the 866 table has to map every byte.
    return *decode_code_page(CodePage::Cp866, bytes);
}

QString truncated_chunk_text(std::uint16_t chunk_id) {
    // Padded to four digits: id 0x10 prints as 0x0010.
    return QStringLiteral("Файл 3DS повреждён: данные обрываются внутри чанка 0x")
           + QString::number(chunk_id, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

void require_bytes(QByteArrayView data, qint64 pos, qint64 n, std::uint16_t chunk_id) {
    if (pos < 0 || pos + n > data.size())
        throw Error(truncated_chunk_text(chunk_id));
}

std::uint16_t u16_at(QByteArrayView data, qint64 pos, std::uint16_t chunk_id) {
    require_bytes(data, pos, 2, chunk_id);
    return qFromLittleEndian<quint16>(data.data() + pos);
}

float f32_at(QByteArrayView data, qint64 pos, std::uint16_t chunk_id) {
    require_bytes(data, pos, 4, chunk_id);
    return qFromLittleEndian<float>(data.data() + pos);
}

} // namespace kolmo::three_ds
