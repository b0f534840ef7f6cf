/*
 * Opens ZIP archives through minizip and hands out their entries unpacked, raw or only checked.
 * Opening either reads the whole central directory into a ZipDirectory or adopts one known from
 * before; lookups then use that directory alone, and each read first moves minizip to the entry's
 * stored position. Unpacking for read, read_into and test runs through one loop that differs only
 * in where the bytes land. The minizip handle has one current entry, so calls that read entries
 * from the same reader must not overlap.
 */
#include "library/zip_reader.h"

#include "files/file_failure_text.h"
#include "library/code_pages.h"
#include "library/zip_qfile_io.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <minizip/unzip.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

namespace kolmo::zip {

namespace {

unzFile as_unz(void* h) { return static_cast<unzFile>(h); }

QString entry_label(const EntryInfo& e) { return QStringLiteral("«%1»").arg(e.name); }

std::expected<QString, QString> decode_name(const QByteArray& raw, bool utf8) {
    if (!utf8)
        return *decode_code_page(CodePage::Cp437, raw);   // every byte has a 437 reading
    // Stateless makes a sequence cut off at the end of the name an error too. The decoder works
    // when its result is turned into a QString, so hasError is asked after that.
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = dec(raw);
    if (dec.hasError())
        return std::unexpected(QStringLiteral("Имя записи архива помечено как UTF-8, но не является им"));
    return s;
}

// The comment of a file that is nothing but an end-of-central-directory record, i.e. an archive
// without entries; nothing for anything else.
std::optional<QByteArray> empty_archive_comment(QFile& f) {
    constexpr qint64 kRecord = 22;
    // The record's comment length has 16 bits, so such a file has between 22 and 65,557 bytes; the
    // check also keeps readAll from loading a big file.
    if (f.size() < kRecord || f.size() > kRecord + 0xFFFF)
        return std::nullopt;
    f.seek(0);
    const QByteArray b = f.readAll();
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData());
    if (b.size() < kRecord || memcmp(p, "PK\x05\x06", 4) != 0)
        return std::nullopt;
    auto u16 = [&](int at) { return unsigned(p[at]) | (unsigned(p[at + 1]) << 8); };
    const bool no_entries = u16(8) == 0 && u16(10) == 0;
    const unsigned comment_len = u16(20);
    if (!no_entries || qint64(comment_len) != b.size() - kRecord)
        return std::nullopt;
    return b.mid(kRecord);
}

// The comment of the classic end record, found from the end of the file. minizip gives none for an
// archive with ZIP64 end records.
QByteArray classic_end_comment(const FileSource& source) {
    constexpr qint64 kRecord = 22;
    QFile f;
    if (!open_source(f, source))
        return {};
    // Only the part where the record can start is read: of a 1,000,000 byte file, the last 65,557
    // bytes from offset 934,443.
    const qint64 span = std::min<qint64>(f.size(), kRecord + 0xFFFF);
    if (span < kRecord || !f.seek(f.size() - span))
        return {};
    const QByteArray tail = f.read(span);
    const auto* p = reinterpret_cast<const uchar*>(tail.constData());
    for (qint64 at = tail.size() - kRecord; at >= 0; --at) {
        if (memcmp(p + at, "PK\x05\x06", 4) != 0)
            continue;
        const qint64 length = p[at + 20] | (p[at + 21] << 8);
        // The signature can also occur inside the comment, so a hit counts only when its own
        // comment length leads to the file's end: at 100 in a tail of 130 bytes, the length must
        // be 8.
        if (at + kRecord + length == tail.size())
            return tail.mid(at + kRecord, length);
    }
    return {};
}

// A count of 65,535 (exact, or saturated by a writer without ZIP64 records) makes minizip walk on
// past the last header. The walk is whole when the next header position holds an end record.
bool directory_ends_at(const FileSource& source, quint64 count, quint64 walked, quint64 next_header) {
    if (count != 0xFFFF || walked < count)
        return false;
    QFile f;
    if (!open_source(f, source) || !f.seek(qint64(next_header)))
        return false;
    const QByteArray signature = f.read(4);
    return signature == QByteArrayView("PK\x05\x06") || signature == QByteArrayView("PK\x06\x06");
}

} // namespace

QString too_large_entry_text(const EntryInfo& e) {
    return QStringLiteral("Запись архива %1 распаковывается в слишком большой объём").arg(entry_label(e));
}

std::expected<std::unique_ptr<ZipReader>, QString> ZipReader::open(const QString& path) { return open(path, nullptr); }

std::expected<std::unique_ptr<ZipReader>, QString> ZipReader::open(const QString& path,
                                                                   std::shared_ptr<const ZipDirectory> known) {
    return open(path, std::move(known), nullptr);
}

std::expected<std::unique_ptr<ZipReader>, QString> ZipReader::open(const QString& path,
                                                                   std::shared_ptr<const ZipDirectory> known,
                                                                   std::function<int()> opener) {
    // The constructor is private, so make_unique cannot be used. Each early return destroys r,
    // which closes a handle already opened.
    std::unique_ptr<ZipReader> r(new ZipReader);
    r->source_ = FileSource{path, std::move(opener)};
    if (r->source_.opener) {
        QFile held;
        if (!open_source(held, r->source_))
            return std::unexpected(_open_failure_text(path, held));
        r->file_size_ = quint64(held.size());
    } else {
        const QFileInfo fi(path);
        if (!fi.exists())
            return std::unexpected(_missing_file_text(path));
        if (!fi.isFile())
            return std::unexpected(QStringLiteral("Это не файл: %1").arg(path));
        r->file_size_ = quint64(fi.size());
    }
    zlib_filefunc64_def io;
    fill_qfile_filefunc64(&io);
    // minizip passes this pointer on as the file name and qfile_open turns it back into a
    // FileSource, so it must point to source_ and not to a path string.
    r->handle_ = unzOpen2_64(&r->source_, &io);
    if (!r->handle_) {
        QFile probe;
        if (!open_source(probe, r->source_))
            return std::unexpected(_open_failure_text(path, probe));
        // minizip cannot open an archive without entries (its end record then sits at offset 0).
        if (auto comment = empty_archive_comment(probe)) {
            auto dir = std::make_shared<ZipDirectory>();
            dir->comment = *comment;
            // handle_ stays null here. go_to refuses every index of an empty directory before it
            // touches the handle, and the destructor skips the close.
            r->dir_ = std::move(dir);
            return r;
        }
        return std::unexpected(QStringLiteral("Файл не является ZIP-архивом или повреждён: %1").arg(path));
    }
    unzFile uf = as_unz(r->handle_);
    unz_global_info64 gi{};
    if (unzGetGlobalInfo64(uf, &gi) != UNZ_OK)
        return std::unexpected(QStringLiteral("Оглавление ZIP-архива повреждено: %1").arg(path));
    // A directory known from this file's earlier reading is taken when the end record still gives its
    // entry count and its first header's place; anything else is read again.
    if (known && known->end_record_entries == gi.number_entry && !known->positions.isEmpty() &&
        unzGoToFirstFile(uf) == UNZ_OK) {
        // Only the first header is looked at for this check, so the cost of reuse does not depend
        // on the number of entries. When it fails, read_directory starts again from the first
        // file.
        unz64_file_pos first{};
        if (unzGetFilePos64(uf, &first) == UNZ_OK && first.pos_in_zip_directory == known->positions.front().first) {
            r->dir_ = std::move(known);
            return r;
        }
    }
    auto dir = std::make_shared<ZipDirectory>();
    if (auto ok = r->read_directory(*dir, gi.number_entry); !ok)
        return std::unexpected(ok.error());
    if (gi.size_comment == 0) {
        dir->comment = classic_end_comment(r->source_);
    } else {
        QByteArray c(qsizetype(gi.size_comment), Qt::Uninitialized);
        const int n = unzGetGlobalComment(uf, c.data(), uLong(c.size()));
        if (n < 0)
            return std::unexpected(QStringLiteral("Оглавление ZIP-архива повреждено: %1").arg(path));
        c.truncate(n);
        dir->comment = c;
    }
    r->dir_ = std::move(dir);
    return r;
}

// Walks the headers with minizip and fills dir, which is not shared yet. entry_count does not
// steer the walk; it is stored for later reuse checks and helps decide at the end whether a stop
// was damage.
std::expected<void, QString> ZipReader::read_directory(ZipDirectory& dir, quint64 entry_count) {
    unzFile uf = as_unz(handle_);
    const QString damaged = QStringLiteral("Оглавление ZIP-архива повреждено: %1").arg(source_.path);
    dir.end_record_entries = entry_count;
    // One header parse per entry: the variable parts land in buffers of their largest size.
    QByteArray name_buf(0xFFFF, Qt::Uninitialized), extra_buf(0xFFFF, Qt::Uninitialized),
        comment_buf(0xFFFF, Qt::Uninitialized);
    quint64 next_header = 0;
    int rc = unzGoToFirstFile(uf);
    while (rc == UNZ_OK) {
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(uf, &info, name_buf.data(), uLong(name_buf.size()), extra_buf.data(),
                                    uLong(extra_buf.size()), comment_buf.data(), uLong(comment_buf.size())) != UNZ_OK)
            return std::unexpected(damaged);
        EntryInfo e;
        e.raw_name = QByteArray(name_buf.constData(), qsizetype(info.size_filename));
        e.extra = QByteArray(extra_buf.constData(), qsizetype(info.size_file_extra));
        e.comment = QByteArray(comment_buf.constData(), qsizetype(info.size_file_comment));
        e.flags = quint16(info.flag);
        e.method = quint16(info.compression_method);
        // minizip packs both into 32 bits: 0x5A216C00 gives the date 0x5A21 and the time 0x6C00.
        e.dos_date = quint16(info.dosDate >> 16);
        e.dos_time = quint16(info.dosDate & 0xFFFF);
        e.version_made_by = quint16(info.version);
        e.version_needed = quint16(info.version_needed);
        e.internal_attr = quint16(info.internal_fa);
        e.external_attr = quint32(info.external_fa);
        e.crc = quint32(info.crc);
        e.compressed_size = info.compressed_size;
        e.uncompressed_size = info.uncompressed_size;
        auto name = decode_name(e.raw_name, e.utf8());
        if (!name)
            return std::unexpected(name.error() + QStringLiteral(": ") + source_.path);
        e.name = *name;
        unz64_file_pos pos{};
        if (unzGetFilePos64(uf, &pos) != UNZ_OK)
            return std::unexpected(damaged);
        // positions and entries grow together, so one index serves both; go_to depends on it.
        dir.positions.append({pos.pos_in_zip_directory, pos.num_of_file});
        // 46 is the fixed part of a central header. One at 1,000 with an 8 byte name and no extra
        // field or comment puts the next at 1,054.
        next_header = pos.pos_in_zip_directory + 46 + info.size_filename + info.size_file_extra + info.size_file_comment;
        // insert replaces an earlier value, so with the same name at 0 and 3 the hash gives 3. The
        // size is this entry's index only before the append, which also moves e away.
        dir.last_index.insert(e.name, dir.entries.size());
        dir.entries.append(std::move(e));
        rc = unzGoToNextFile(uf);
    }
    // minizip reports an empty directory as unreadable; only a failure amid entries is damage.
    if (rc != UNZ_END_OF_LIST_OF_FILE && entry_count != 0 &&
        !directory_ends_at(source_, entry_count, quint64(dir.entries.size()), next_header))
        return std::unexpected(damaged);
    return {};
}

ZipReader::~ZipReader() {
    if (handle_)
        unzClose(as_unz(handle_));
}

qsizetype ZipReader::index_of(const QString& name) const { return dir_->last_index.value(name, -1); }

// Entry reads start here, because minizip's current entry is whatever the last call left. The
// index check comes first, as it also covers the empty archive, which has no handle.
std::expected<void, QString> ZipReader::go_to(qsizetype index) {
    if (index < 0 || index >= dir_->entries.size())
        return std::unexpected(QStringLiteral("В архиве нет записи с номером %1").arg(index));
    unz64_file_pos pos{dir_->positions[index].first, dir_->positions[index].second};
    if (unzGoToFilePos64(as_unz(handle_), &pos) != UNZ_OK)
        return std::unexpected(QStringLiteral("Не удалось найти запись %1 в архиве").arg(entry_label(dir_->entries[index])));
    return {};
}

// Deflate packs at most about 1:1032 and no entry is larger than the file, so a larger claim is not
// trusted for a buffer.
quint64 ZipReader::packed_bound(const EntryInfo& e) const {
    // The smaller size is taken before multiplying: 1,000 packed bytes allow 1,104,096, and a huge
    // claim in a 10,000 byte file allows 11,004,096. The added 4,096 leaves room for tiny entries.
    return std::min(e.compressed_size, file_size_) * 1100 + 4096;
}

// Checks what the directory says before opening the entry, then reads to the end in blocks,
// counting every byte whether it is kept or not. The count is returned only when the limit, the
// CRC check and the directory's size all agree. Each error inside the loop closes the entry first,
// so minizip is not left with an open one.
std::expected<quint64, QString> ZipReader::unpack(qsizetype index, quint64 max_size, Target target) {
    if (auto ok = go_to(index); !ok)
        return std::unexpected(ok.error());
    const EntryInfo& e = dir_->entries[index];
    if (e.encrypted())
        return std::unexpected(QStringLiteral("Запись архива %1 зашифрована").arg(entry_label(e)));
    if (e.method != 0 && e.method != Z_DEFLATED)
        return std::unexpected(QStringLiteral("Запись архива %1 сжата неподдерживаемым методом (%2)").arg(entry_label(e)).arg(e.method));
    if (e.uncompressed_size > max_size)
        return std::unexpected(too_large_entry_text(e));
    unzFile uf = as_unz(handle_);
    if (unzOpenCurrentFile(uf) != UNZ_OK)
        return std::unexpected(QStringLiteral("Не удалось открыть запись архива %1").arg(entry_label(e)));
    if (target.grows) {
        target.grows->clear();
        // The claimed size is not simply allocated: an entry that says 1 GiB but packs 1,000 bytes
        // begins with 1,104,096 and grows only if the bytes do come.
        target.grows->resize(qsizetype(std::min({e.uncompressed_size, max_size, packed_bound(e)})));
    }
    // Bytes past a fixed buffer (the entry is larger than it says) are only counted.
    char scratch[1 << 16];
    // Caps one read at 256 KiB, so the limit is checked and a caller's arrived hears of progress
    // at least that often.
    constexpr quint64 BLOCK = 1 << 18;
    quint64 total = 0;
    for (;;) {
        char* to = scratch;
        quint64 room = sizeof scratch;
        if (target.grows) {
            // Bytes past the size the directory gives are only counted: a lying header cannot make
            // the buffer larger than it claims.
            QByteArray& out = *target.grows;
            const quint64 most = std::min(e.uncompressed_size, max_size);
            // Grows only when full, by doubling but not past most: where most allows it, a full
            // buffer of 4,096 goes to 65,536 and one of 1,104,096 to 2,208,192.
            if (total == quint64(out.size()) && total < most)
                out.resize(qsizetype(std::min(most, std::max<quint64>(total * 2, sizeof scratch))));
            if (total < quint64(out.size())) {
                to = out.data() + total;
                room = quint64(out.size()) - total;
            }
        } else if (target.fixed && total < e.uncompressed_size) {
            // room is what is left of the caller's buffer, which must hold uncompressed_size
            // bytes; once it is full the reads go to scratch.
            to = target.fixed + total;
            room = e.uncompressed_size - total;
        }
        const int n = unzReadCurrentFile(uf, to, unsigned(std::min(room, BLOCK)));
        if (n < 0) {
            unzCloseCurrentFile(uf);
            return std::unexpected(QStringLiteral("Запись архива %1 повреждена (ошибка распаковки %2)").arg(entry_label(e)).arg(n));
        }
        if (n == 0)
            break;
        total += quint64(n);
        if (total > max_size) {
            unzCloseCurrentFile(uf);
            return std::unexpected(too_large_entry_text(e));
        }
        // Bytes in scratch are not reported, so the count given never exceeds the caller's buffer.
        if (to != scratch && target.arrived && !(*target.arrived)(size_t(total))) {
            unzCloseCurrentFile(uf);
            return std::unexpected(QStringLiteral("Распаковка записи архива %1 прервана").arg(entry_label(e)));
        }
    }
    if (target.grows)
        target.grows->resize(qsizetype(std::min<quint64>(total, quint64(target.grows->size()))));
    // minizip compares the CRC at the close, and only when the entry was read to its end. An entry
    // that stops early can pass here and is caught by the size comparison below.
    const int rc = unzCloseCurrentFile(uf);
    if (rc == UNZ_CRCERROR)
        return std::unexpected(QStringLiteral("Контрольная сумма записи архива %1 не совпадает").arg(entry_label(e)));
    if (rc != UNZ_OK)
        return std::unexpected(QStringLiteral("Запись архива %1 повреждена").arg(entry_label(e)));
    if (total != e.uncompressed_size)
        return std::unexpected(QStringLiteral("Размер записи архива %1 не совпадает с оглавлением").arg(entry_label(e)));
    return total;
}

std::expected<QByteArray, QString> ZipReader::read(qsizetype index, quint64 max_size) {
    QByteArray out;
    if (auto r = unpack(index, max_size, {.grows = &out}); !r)
        return std::unexpected(r.error());
    return out;
}

// read_into needs the whole buffer beforehand, while read grows one as bytes come, so the claim
// must be believable: 5,000,000 bytes from 1,000 packed ones exceed the bound of 1,104,096 and are
// refused. The last test matters where qsizetype has 32 bits.
bool ZipReader::can_read_into(qsizetype index, quint64 max_size) const {
    if (index < 0 || index >= dir_->entries.size())
        return false;
    const EntryInfo& e = dir_->entries[index];
    return e.uncompressed_size <= max_size && e.uncompressed_size <= packed_bound(e) &&
           e.uncompressed_size <= quint64(std::numeric_limits<qsizetype>::max());
}

// The caller asks can_read_into first and provides uncompressed_size bytes; neither is checked
// here. After an error the buffer may be partly filled.
std::expected<void, QString> ZipReader::read_into(qsizetype index, quint64 max_size, char* buffer,
                                                  const std::function<bool(size_t)>& arrived) {
    if (auto r = unpack(index, max_size, {.fixed = buffer, .arrived = &arrived}); !r)
        return std::unexpected(r.error());
    return {};
}

std::expected<QByteArray, QString> ZipReader::read_raw(qsizetype index) {
    if (auto ok = go_to(index); !ok)
        return std::unexpected(ok.error());
    const EntryInfo& e = dir_->entries[index];
    // What cannot be unpacked cannot be checked, nor written by minizip even unchanged.
    if (e.method != 0 && e.method != Z_DEFLATED)
        return std::unexpected(QStringLiteral("Не удалось прочитать запись архива %1: она сжата неподдерживаемым методом (%2)")
                                   .arg(entry_label(e))
                                   .arg(e.method));
    unzFile uf = as_unz(handle_);
    int method = 0, level = 0;
    if (unzOpenCurrentFile2(uf, &method, &level, 1) != UNZ_OK)
        return std::unexpected(QStringLiteral("Не удалось открыть запись архива %1").arg(entry_label(e)));
    QByteArray out;
    // More packed bytes than the file has cannot be there, so this fails before anything is
    // reserved or read.
    if (e.compressed_size > file_size_) {
        unzCloseCurrentFile(uf);
        return std::unexpected(QStringLiteral("Запись архива %1 обрывается раньше своего конца").arg(entry_label(e)));
    }
    out.reserve(qsizetype(std::min<quint64>(e.compressed_size, 64ull << 20)));
    char buf[1 << 16];
    for (;;) {
        const int n = unzReadCurrentFile(uf, buf, sizeof buf);
        if (n < 0) {
            unzCloseCurrentFile(uf);
            return std::unexpected(QStringLiteral("Запись архива %1 повреждена").arg(entry_label(e)));
        }
        if (n == 0)
            break;
        out.append(buf, n);
    }
    // The CRC is that of the unpacked data and is not compared for a raw read, so the length is
    // what gets checked.
    unzCloseCurrentFile(uf);
    if (quint64(out.size()) != e.compressed_size)
        return std::unexpected(QStringLiteral("Запись архива %1 обрывается раньше своего конца").arg(entry_label(e)));
    return out;
}

// An empty Target sends all bytes to scratch. unpack refuses an entry over the remaining budget,
// so the subtraction cannot wrap: with 10 allowed, entries of 4 and 5 leave 6 and then 1. The
// first failing entry ends the test, an encrypted one included.
std::expected<void, QString> ZipReader::test(quint64 max_total) {
    quint64 budget = max_total;
    for (qsizetype i = 0; i < dir_->entries.size(); ++i) {
        auto n = unpack(i, budget, {});
        if (!n)
            return std::unexpected(n.error());
        budget -= *n;
    }
    return {};
}

} // namespace kolmo::zip
