#pragma once
#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <memory>

namespace kolmo {

struct ZipWriterStream;
struct DeflatedBytes;

// One entry as the writer stores it. Names are written as UTF-8 and every entry gets general
// purpose bit 11; the data-descriptor bit is never kept (sizes go into the local header).
struct ZipWriteRecord {
    QString name;
    quint16 flags = 0x0800;
    quint16 method = 8;                 // 0 stored, 8 deflate (other methods only raw)
    quint16 version_made_by = 0x0014;   // creator system << 8 | creator version
    quint16 internal_attr = 0;
    quint32 external_attr = 0;
    quint32 dos_datetime = 0x00210000;  // DOS date << 16 | DOS time; 1980-01-01 00:00:00
    QByteArray extra;                   // written in the local and the central header
    QByteArray comment;
};

inline constexpr quint32 EARLIEST_DOS_DATETIME = 0x00210000;

// A ZIP archive written through an open device (the exclusively created temporary file), so the
// name is never reopened. ZIP64 records appear only where sizes, offsets or counts need them.
// Every failure throws OsError: a refused write with the system's error number, the rest naming
// the entry.
class ZipWriter {
public:
    explicit ZipWriter(QIODevice& device);
    ~ZipWriter();  // an unfinished archive is abandoned without its central directory
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Compresses data with the record's method (stored, or deflate at the default level in blocks on
    // several threads, see _deflate_in_blocks).
    void add(const ZipWriteRecord& record, const QByteArray& data);
    // A deflate entry from a stream made beforehand (see BackgroundDeflate) of `size` bytes.
    void add_deflated(const ZipWriteRecord& record, const DeflatedBytes& deflated, quint64 size);
    // Writes already compressed data unchanged, with its CRC-32 and uncompressed size.
    void add_raw(const ZipWriteRecord& record, const QByteArray& compressed, quint32 crc32,
                 quint64 uncompressed_size);
    // Writes the central directory and the archive comment (at most 65,535 bytes), with ZIP64 end
    // records when the entry count does not fit the classic record's 16 bits.
    void close(const QByteArray& comment);

private:
    void open_entry(const ZipWriteRecord& record, bool raw, bool zip64);
    void write_chunks(const ZipWriteRecord& record, const QByteArray& data);
    void flush_entry(const ZipWriteRecord& record);
    void add_zip64_end_records(quint64 dir_offset, const QByteArray& comment);
    [[noreturn]] void fail(const QString& name, int code) const;
    void* zip_ = nullptr;
    QIODevice& device_;
    std::unique_ptr<ZipWriterStream> stream_;
    quint64 count_ = 0;
};

// The end of an archive whose central directory of count entries lies at dir_offset: the ZIP64 end
// record, its locator, then the classic record (counts and places saturated) with the comment.
QByteArray _zip64_end_records(quint64 count, quint64 dir_size, quint64 dir_offset, const QByteArray& comment);

// The extra field without ZIP64 blocks (they describe the old record's sizes, not ours).
QByteArray _extra_without_zip64(const QByteArray& extra);

} // namespace kolmo
