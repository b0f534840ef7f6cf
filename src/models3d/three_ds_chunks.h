#pragma once
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

// The chunk layer of the 3DS format: ids, the 6-byte header, names, and payload reads that never
// step outside the file's bytes. Positions are 64-bit, so a position plus a 32-bit length never wraps.
namespace kolmo::three_ds {

inline constexpr std::uint16_t CHUNK_MAIN = 0x4D4D;
inline constexpr std::uint16_t CHUNK_3D_EDITOR = 0x3D3D;
inline constexpr std::uint16_t CHUNK_OBJECT = 0x4000;
inline constexpr std::uint16_t CHUNK_TRIMESH = 0x4100;
inline constexpr std::uint16_t CHUNK_VERTICES = 0x4110;
inline constexpr std::uint16_t CHUNK_FACES = 0x4120;
inline constexpr std::uint16_t CHUNK_FACE_MATERIAL = 0x4130;
inline constexpr std::uint16_t CHUNK_LOCAL_AXIS = 0x4160;
inline constexpr std::uint16_t CHUNK_MAT_ENTRY = 0xAFFF;
inline constexpr std::uint16_t CHUNK_MAT_NAME = 0xA000;
inline constexpr std::uint16_t CHUNK_MAT_DIFFUSE = 0xA020;
inline constexpr std::uint16_t CHUNK_COLOR_F = 0x0010;
inline constexpr std::uint16_t CHUNK_COLOR_24 = 0x0011;
inline constexpr std::uint16_t CHUNK_LIN_COLOR_24 = 0x0012;
inline constexpr std::uint16_t CHUNK_LIN_COLOR_F = 0x0013;

struct ChunkHeader {
    std::uint16_t chunk_id = 0;
    std::uint32_t chunk_len = 0;   // counts the header itself
    qint64 header_end = 0;         // position + 6
};

// The header at pos; nothing when fewer than 6 bytes are left there. The length is not tested.
std::optional<ChunkHeader> read_chunk(QByteArrayView data, qint64 pos);

struct CString {
    QString text;
    qint64 next = 0;   // just past the terminating zero byte; pos itself when there is none
};

// The zero-terminated name at pos, searched to the end of the data (not of the chunk).
CString read_cstring(QByteArrayView data, qint64 pos);

// Name bytes as text: Latin-1 when they hold "?", else strict UTF-8, else Windows-1251, else code page 866.
QString decode_3ds_name(QByteArrayView bytes);

// Little-endian reads of a payload the declared length covers; a record cut off by the end of the
// data fails the whole read with a kolmo::Error naming the chunk.
std::uint16_t u16_at(QByteArrayView data, qint64 pos, std::uint16_t chunk_id);
float f32_at(QByteArrayView data, qint64 pos, std::uint16_t chunk_id);
// Checks that n bytes at pos lie inside the data.
void require_bytes(QByteArrayView data, qint64 pos, qint64 n, std::uint16_t chunk_id);

QString truncated_chunk_text(std::uint16_t chunk_id);

} // namespace kolmo::three_ds
