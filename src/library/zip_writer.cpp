#include "library/zip_writer.h"

#include "files/file_errors.h"
#include "files/file_failure_text.h"
#include "library/deflate_blocks.h"

#include <QFileDevice>
#include <QtEndian>

#include <minizip/zip.h>

#include <algorithm>
#include <cstring>

namespace kolmo {

namespace {

// Sizes above this get ZIP64 fields; deflate may grow incompressible data slightly.
constexpr quint64 ZIP64_THRESHOLD = 0xFFFFFFFFull - (1ull << 20);
constexpr quint16 FLAG_ENCRYPTED = 0x0001;
constexpr quint16 FLAG_DATA_DESCRIPTOR = 0x0008;
constexpr quint16 FLAG_UTF8 = 0x0800;

} // namespace

// The device minizip writes through, and the system's error number of its first failed write or
// seek, for the cause the user is told. Writes gather in memory, where minizip's return to the
// local header it has just written (after every entry) patches them: an archive of many small
// entries then costs a system call a megabyte, not several an entry.
struct ZipWriterStream {
    static constexpr qsizetype HELD_MOST = qsizetype(1) << 20;

    explicit ZipWriterStream(QIODevice& d) : device(d), held_at(d.pos()), pos(held_at) {}

    QIODevice& device;
    int error = 0;
    QByteArray held;   // written, not yet on the device, from held_at on
    qint64 held_at = 0;
    qint64 pos = 0;    // where minizip goes on

    void failed() {
        if (error == 0)
            error = last_system_error();
    }
    qint64 held_end() const { return held_at + held.size(); }
    qint64 size() const { return std::max(device.size(), held_end()); }

    bool flush() {
        if (held.isEmpty())
            return true;
        if (!device.seek(held_at) || device.write(held) != held.size()) {
            failed();
            return false;
        }
        held_at = held_end();
        held.resize(0);
        return true;
    }

    bool write(const char* data, qint64 n) {
        if (pos < held_at || pos > held_end()) {
            if (!flush())
                return false;
            held_at = pos;
        }
        const qsizetype offset = qsizetype(pos - held_at);
        const qsizetype over = qsizetype(std::min<qint64>(n, held.size() - offset));
        std::memcpy(held.data() + offset, data, size_t(over));
        held.append(data + over, qsizetype(n) - over);
        pos += n;
        return held.size() < HELD_MOST || flush();
    }

    qint64 read(char* data, qint64 n) {
        if (!flush() || !device.seek(pos))
            return -1;
        const qint64 got = device.read(data, n);
        pos += std::max<qint64>(0, got);
        return got;
    }
};

namespace {

ZipWriterStream& at(voidpf stream) { return *static_cast<ZipWriterStream*>(stream); }

voidpf ZCALLBACK io_open(voidpf opaque, const void*, int) { return opaque; }
uLong ZCALLBACK io_read(voidpf, voidpf stream, void* buf, uLong size) {
    const qint64 n = at(stream).read(static_cast<char*>(buf), qint64(size));
    return n < 0 ? 0 : uLong(n);
}
uLong ZCALLBACK io_write(voidpf, voidpf stream, const void* buf, uLong size) {
    return at(stream).write(static_cast<const char*>(buf), qint64(size)) ? size : 0;
}
ZPOS64_T ZCALLBACK io_tell(voidpf, voidpf stream) { return ZPOS64_T(at(stream).pos); }
long ZCALLBACK io_seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    ZipWriterStream& s = at(stream);
    qint64 to = qint64(offset);
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        to += s.pos;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        to += s.size();
    if (to < 0)
        return -1;
    s.pos = to;
    return 0;
}
// The device's owner closes it; what is held goes out here.
int ZCALLBACK io_close(voidpf, voidpf stream) { return at(stream).flush() ? 0 : -1; }
int ZCALLBACK io_error(voidpf, voidpf stream) {
    auto* f = qobject_cast<QFileDevice*>(&at(stream).device);
    return at(stream).error != 0 || (f && f->error() != QFileDevice::NoError) ? 1 : 0;
}

// The classic end record holds 16-bit counts; from this many entries on they go into ZIP64 records.
constexpr quint64 CLASSIC_COUNT_LIMIT = 0xFFFF;
constexpr qint64 END_RECORD_SIZE = 22;

template <typename T> void put(QByteArray& out, T value) {
    char b[sizeof(T)];
    qToLittleEndian(value, b);
    out.append(b, sizeof(T));
}

zip_fileinfo file_info(const ZipWriteRecord& r) {
    zip_fileinfo info{};
    info.dosDate = r.dos_datetime;
    if (r.dos_datetime == 0)
        info.tmz_date.tm_mon = uInt(-1);  // minizip converts these fields when dosDate is 0; this gives 0 again
    info.internal_fa = r.internal_attr;
    info.external_fa = r.external_attr;
    return info;
}

} // namespace

QByteArray _extra_without_zip64(const QByteArray& extra) {
    QByteArray out;
    qsizetype i = 0;
    while (i + 4 <= extra.size()) {
        const auto* p = reinterpret_cast<const uchar*>(extra.constData() + i);
        const quint16 id = quint16(p[0] | (p[1] << 8));
        const qsizetype len = qsizetype(p[2] | (p[3] << 8));
        if (i + 4 + len > extra.size())
            break;  // a truncated block is dropped with the rest
        if (id != 0x0001)
            out.append(extra.mid(i, 4 + len));
        i += 4 + len;
    }
    return out;
}

ZipWriter::ZipWriter(QIODevice& device) : device_(device) {
    zlib_filefunc64_def io{};
    io.zopen64_file = io_open;
    io.zread_file = io_read;
    io.zwrite_file = io_write;
    io.ztell64_file = io_tell;
    io.zseek64_file = io_seek;
    io.zclose_file = io_close;
    io.zerror_file = io_error;
    stream_ = std::make_unique<ZipWriterStream>(device_);
    io.opaque = stream_.get();
    zip_ = zipOpen2_64("", APPEND_STATUS_CREATE, nullptr, &io);
    if (!zip_)
        throw OsError(QStringLiteral("Не удалось создать архив: ") + os_error_of(device_).message());
}

// A write the device refused is the system's failure (a full disk, say); anything else minizip's.
void ZipWriter::fail(const QString& name, int code) const {
    if (code == ZIP_ERRNO)
        throw stream_->error != 0 ? OsError(system_error_text(stream_->error), stream_->error) : os_error_of(device_);
    throw OsError(QStringLiteral("Не удалось записать в архив «%1» (код %2)").arg(name).arg(code));
}

ZipWriter::~ZipWriter() {
    if (zip_)
        zipClose(zip_, nullptr);
}

void ZipWriter::open_entry(const ZipWriteRecord& r, bool raw, bool zip64) {
    if (r.flags & FLAG_ENCRYPTED)
        throw OsError(QStringLiteral("Зашифрованная запись архива не поддерживается: ") + r.name);
    const QByteArray name = r.name.toUtf8();
    const QByteArray extra = _extra_without_zip64(r.extra);
    const zip_fileinfo info = file_info(r);
    const uLong flags = (r.flags | FLAG_UTF8) & ~uLong(FLAG_DATA_DESCRIPTOR);
    // The level is Z_DEFAULT_COMPRESSION so minizip adds no level bits of its own to the flags.
    const int rc = zipOpenNewFileInZip4_64(
        zip_, name.constData(), &info, extra.isEmpty() ? nullptr : extra.constData(), uInt(extra.size()),
        extra.isEmpty() ? nullptr : extra.constData(), uInt(extra.size()),
        r.comment.isEmpty() ? nullptr : r.comment.constData(), int(r.method), Z_DEFAULT_COMPRESSION, raw ? 1 : 0,
        -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, r.version_made_by, flags, zip64 ? 1 : 0);
    if (rc != ZIP_OK)
        fail(r.name, rc);
}

void ZipWriter::write_chunks(const ZipWriteRecord& r, const QByteArray& data) {
    constexpr qsizetype chunk = 1 << 24;
    for (qsizetype at = 0; at < data.size(); at += chunk) {
        const unsigned len = unsigned(std::min(chunk, data.size() - at));
        const int rc = zipWriteInFileInZip(zip_, data.constData() + at, len);
        if (rc != ZIP_OK)
            fail(r.name, rc);
    }
}

void ZipWriter::add(const ZipWriteRecord& r, const QByteArray& data) {
    if (r.method == Z_DEFLATED) {
        // A large document is deflated on several threads; minizip then only stores the stream.
        add_deflated(r, _deflate_in_blocks(data), quint64(data.size()));
        return;
    }
    if (r.method != 0)
        throw OsError(QStringLiteral("Неподдерживаемый метод сжатия %1: ").arg(r.method) + r.name);
    open_entry(r, false, quint64(data.size()) >= ZIP64_THRESHOLD);
    write_chunks(r, data);
    const int rc = zipCloseFileInZip(zip_);
    if (rc != ZIP_OK)
        fail(r.name, rc);
    ++count_;
    flush_entry(r);
}

void ZipWriter::add_deflated(const ZipWriteRecord& r, const DeflatedBytes& deflated, quint64 size) {
    add_raw(r, deflated.data, deflated.crc32, size);
    flush_entry(r);
}

// New data (the document, a model file) is few entries and large: a refused write shows at the
// entry that caused it.
void ZipWriter::flush_entry(const ZipWriteRecord& r) {
    if (!stream_->flush())
        fail(r.name, ZIP_ERRNO);
}

void ZipWriter::add_raw(const ZipWriteRecord& r, const QByteArray& compressed, quint32 crc32,
                        quint64 uncompressed_size) {
    const bool zip64 = uncompressed_size >= ZIP64_THRESHOLD || quint64(compressed.size()) >= ZIP64_THRESHOLD;
    open_entry(r, true, zip64);
    write_chunks(r, compressed);
    const int rc = zipCloseFileInZipRaw64(zip_, uncompressed_size, crc32);
    if (rc != ZIP_OK)
        fail(r.name, rc);
    ++count_;
}

void ZipWriter::close(const QByteArray& comment) {
    const QByteArray c = comment.left(65535);
    const quint64 dir_offset = quint64(stream_->pos);  // minizip writes the directory from here
    void* z = zip_;
    zip_ = nullptr;
    const int rc = zipClose(z, c.isEmpty() ? nullptr : c.constData());
    if (rc != ZIP_OK)
        fail(QString(), rc);
    if (count_ >= CLASSIC_COUNT_LIMIT)
        add_zip64_end_records(dir_offset, c);
}

// minizip saturates the classic record's count at 65,535 without ZIP64 records, so readers would
// stop early or find the directory damaged. The classic record is rewritten after a ZIP64 record and
// its locator. From a 4 GiB directory offset on minizip writes them itself.
void ZipWriter::add_zip64_end_records(quint64 dir_offset, const QByteArray& comment) {
    if (dir_offset >= 0xFFFFFFFFull)
        return;
    const qint64 at = device_.size() - END_RECORD_SIZE - comment.size();
    const QByteArray out = _zip64_end_records(count_, quint64(at) - dir_offset, dir_offset, comment);
    if (!device_.seek(at) || device_.write(out) != out.size())
        throw os_error_of(device_);
}

QByteArray _zip64_end_records(quint64 count, quint64 dir_size, quint64 dir_offset, const QByteArray& comment) {
    const quint64 at = dir_offset + dir_size;
    QByteArray out;
    put<quint32>(out, 0x06064b50);  // ZIP64 end of central directory record
    put<quint64>(out, 44);          // its size after this field
    put<quint16>(out, 45);          // version made by: 4.5
    put<quint16>(out, 45);          // version needed: 4.5
    put<quint32>(out, 0);           // this disk
    put<quint32>(out, 0);           // disk of the directory
    put<quint64>(out, count);       // entries on this disk
    put<quint64>(out, count);       // entries in all
    put<quint64>(out, dir_size);
    put<quint64>(out, dir_offset);
    put<quint32>(out, 0x07064b50);  // its locator
    put<quint32>(out, 0);
    put<quint64>(out, at);
    put<quint32>(out, 1);           // disks in all
    put<quint32>(out, 0x06054b50);  // the classic record, its counts pointing to the ZIP64 one
    put<quint16>(out, 0);
    put<quint16>(out, 0);
    put<quint16>(out, quint16(std::min<quint64>(count, 0xFFFF)));
    put<quint16>(out, quint16(std::min<quint64>(count, 0xFFFF)));
    put<quint32>(out, quint32(std::min<quint64>(dir_size, 0xFFFFFFFF)));
    put<quint32>(out, quint32(std::min<quint64>(dir_offset, 0xFFFFFFFF)));
    put<quint16>(out, quint16(comment.size()));
    out.append(comment);
    return out;
}

} // namespace kolmo
