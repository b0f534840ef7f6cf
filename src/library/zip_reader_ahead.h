#pragma once
#include "library/zip_reader.h"

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace kolmo::zip {

// One entry unpacked by a thread of its own into a buffer of the entry's size, so that its reader
// takes the bytes as they arrive instead of after the whole entry: the unpacking no longer adds to
// the reading. The archive's reader is the thread's until finish() (or the destructor) has waited
// for it; its directory may still be read meanwhile.
class EntryAhead {
public:
    // Runs on the unpacking thread after each block with the bytes arrived so far (last: they are
    // all, the unpacking succeeded); for work on the bytes that need not wait for the reader.
    using Inspect = std::function<void(const char* bytes, size_t arrived, bool last)>;

    // Starts unpacking, or gives nothing when this entry cannot be read ahead (its size as given is
    // not one to trust for the buffer, or no thread could be started): then read it with read().
    static std::unique_ptr<EntryAhead> start(ZipReader& reader, qsizetype index, quint64 max_size, Inspect inspect = {});
    ~EntryAhead();
    EntryAhead(const EntryAhead&) = delete;
    EntryAhead& operator=(const EntryAhead&) = delete;

    // The buffer, of size() bytes; only those arrived may be read.
    const char* data() const { return bytes_.constData(); }
    size_t size() const { return size_t(bytes_.size()); }
    // Waits until at least want bytes (no more than size()) have arrived, or until no more will; the
    // number arrived.
    size_t wait_for(size_t want);
    // Waits for the end of the unpacking: the entry's bytes, or the error read() would give.
    std::expected<QByteArray, QString> finish();

private:
    EntryAhead() = default;
    void run(ZipReader& reader, qsizetype index, quint64 max_size);

    QByteArray bytes_;
    char* buffer_ = nullptr;   // bytes_'s, taken before the thread starts
    Inspect inspect_;
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t arrived_ = 0;          // guarded by mutex_
    bool ended_ = false;          // guarded by mutex_
    bool stop_ = false;           // guarded by mutex_: the owner goes without waiting for the bytes
    std::expected<void, QString> result_;   // written before ended_
    std::thread thread_;
};

} // namespace kolmo::zip
