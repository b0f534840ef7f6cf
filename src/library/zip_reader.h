#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <typeinfo>
#include <utility>
#include <vector>

namespace kolmo::zip {

// General-purpose flag bit 11: the entry's name and comment are UTF-8.
inline constexpr quint16 FLAG_UTF8 = 0x0800;
inline constexpr quint16 FLAG_ENCRYPTED = 0x0001;

// Largest unpacked entry a reader hands out unless told otherwise; guards against zip bombs.
inline constexpr quint64 DEFAULT_MAX_ENTRY_SIZE = quint64(1) << 31;   // 2 GiB

struct EntryInfo;
// The text of the refusal of an entry larger than a read's bound, as a read gives it.
QString too_large_entry_text(const EntryInfo& e);

// One entry of the central directory, as stored.
struct EntryInfo {
    QByteArray raw_name;        // name bytes exactly as stored
    QString name;               // UTF-8 when flagged, else read in code page 437
    quint16 flags = 0;
    quint16 method = 0;         // 0 stored, 8 deflated
    quint16 dos_time = 0;
    quint16 dos_date = 0;
    quint16 version_made_by = 0;
    quint16 version_needed = 0;
    quint16 internal_attr = 0;
    quint32 external_attr = 0;
    QByteArray extra;           // central-directory extra field
    QByteArray comment;         // raw entry comment
    quint32 crc = 0;
    quint64 compressed_size = 0;
    quint64 uncompressed_size = 0;

    bool utf8() const { return flags & FLAG_UTF8; }
    bool encrypted() const { return flags & FLAG_ENCRYPTED; }
    bool is_dir() const { return name.endsWith(u'/'); }
    // minizip's combined form: date in the high half, time in the low half.
    quint32 dos_date_time() const { return (quint32(dos_date) << 16) | dos_time; }
};

// The central directory of one archive as read, shared by every reader of the unchanged file.
struct ZipDirectory {
    QByteArray comment;                                 // raw archive comment
    QList<EntryInfo> entries;
    QList<std::pair<quint64, quint64>> positions;       // minizip's directory position of each entry
    QHash<QString, qsizetype> last_index;               // decoded name -> its last entry
    quint64 end_record_entries = 0;                     // the end record's count, checked on reuse

    // A value computed once from the entries (a name index, say) and kept as long as the directory:
    // build(entries) runs at the first call for each T.
    template <class T, class Build>
    const T& memo(Build&& build) const {
        const QMutexLocker lock(&memo_mutex_);
        for (const auto& [type, value] : memos_)
            if (*type == typeid(T))
                return *static_cast<const T*>(value.get());
        auto value = std::make_shared<const T>(build(entries));
        const T& kept = *value;
        memos_.emplace_back(&typeid(T), std::move(value));
        return kept;
    }

private:
    mutable QMutex memo_mutex_;
    mutable std::vector<std::pair<const std::type_info*, std::shared_ptr<const void>>> memos_;
};

// The file an archive is read from: path, or, where opener is set, the file it gives a new read
// descriptor of at each call (-1 with errno set when it cannot); path then only names it.
struct FileSource {
    QString path;
    std::function<int()> opener;
};

// Read access to one ZIP archive; the file stays open for the reader's life. Entries are addressed
// by their index in central-directory order, since names can repeat.
class ZipReader {
public:
    static std::expected<std::unique_ptr<ZipReader>, QString> open(const QString& path);
    // As open, but takes `known` (a directory read earlier from this file while it had the same
    // status) instead of reading the directory, unless the end record no longer agrees with it.
    static std::expected<std::unique_ptr<ZipReader>, QString> open(const QString& path,
                                                                   std::shared_ptr<const ZipDirectory> known);
    // As open, but every opening of the file goes through opener (a new read descriptor for
    // QFile::open(int, …) each call, or -1 with errno set), not through path, which names the file
    // in messages only: a file held open (HeldFile::reopener) is read, whatever path leads to now.
    static std::expected<std::unique_ptr<ZipReader>, QString> open(const QString& path,
                                                                   std::shared_ptr<const ZipDirectory> known,
                                                                   std::function<int()> opener);
    // The opener the reader opens its file with; empty for one opened by path.
    const std::function<int()>& opener() const { return source_.opener; }
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    const QString& path() const { return source_.path; }
    const QList<EntryInfo>& entries() const { return dir_->entries; }
    const QByteArray& comment() const { return dir_->comment; }     // raw archive comment
    const std::shared_ptr<const ZipDirectory>& directory() const { return dir_; }
    // Index of the last entry with this decoded name (the one a by-name read gets), or -1.
    qsizetype index_of(const QString& name) const;

    // The entry's unpacked bytes, CRC checked; refused when it unpacks to more than max_size.
    std::expected<QByteArray, QString> read(qsizetype index, quint64 max_size = DEFAULT_MAX_ENTRY_SIZE);
    // As read, into `buffer` of exactly the entry's size as the directory gives it, which stays put
    // while the bytes arrive: after each block, arrived(the count so far) is called on this thread;
    // when it answers false the unpacking stops. The same checks and errors as read.
    std::expected<void, QString> read_into(qsizetype index, quint64 max_size, char* buffer,
                                           const std::function<bool(size_t)>& arrived);
    // Whether read_into can take this entry: its size as given is within max_size and one that its
    // packed size can make (a larger claim is not trusted for a buffer of that size).
    bool can_read_into(qsizetype index, quint64 max_size) const;
    // The entry's data exactly as stored (compressed, encryption header included), for copying it
    // into another archive without recompressing.
    std::expected<QByteArray, QString> read_raw(qsizetype index);
    // Unpacks and checks every entry; max_total bounds the bytes unpacked over the whole archive.
    std::expected<void, QString> test(quint64 max_total = quint64(1) << 34);

private:
    ZipReader() = default;
    std::expected<void, QString> go_to(qsizetype index);
    // Where unpacked bytes go: a buffer that grows (read), one that stays put (read_into), or
    // nowhere (test).
    struct Target {
        QByteArray* grows = nullptr;
        char* fixed = nullptr;
        const std::function<bool(size_t)>* arrived = nullptr;
    };
    std::expected<quint64, QString> unpack(qsizetype index, quint64 max_size, Target target);
    quint64 packed_bound(const EntryInfo& e) const;

    std::expected<void, QString> read_directory(ZipDirectory& dir, quint64 entry_count);

    FileSource source_;
    // The file's size at the opening: the bound of what an entry's packed bytes can claim, taken
    // once, not asked of the file system entry by entry.
    quint64 file_size_ = 0;
    void* handle_ = nullptr;
    std::shared_ptr<const ZipDirectory> dir_;
};

} // namespace kolmo::zip
