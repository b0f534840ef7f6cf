/*
 * Unpacks one archive entry on a thread of its own while the caller can already use the bytes that
 * have arrived. The thread runs ZipReader::read_into and publishes its count under the mutex;
 * wait_for sleeps until enough is there, and finish joins the thread and hands over the bytes or
 * the error. The reader must outlive the thread.
 */
#include "library/zip_reader_ahead.h"

#include <system_error>

namespace kolmo::zip {

std::unique_ptr<EntryAhead> EntryAhead::start(ZipReader& reader, qsizetype index, quint64 max_size, Inspect inspect) {
    if (!reader.can_read_into(index, max_size))
        return nullptr;
    std::unique_ptr<EntryAhead> ahead(new EntryAhead);
    ahead->bytes_.resize(qsizetype(reader.entries()[index].uncompressed_size));
    // The thread writes through this pointer, so bytes_ must not be resized until the thread has
    // ended.
    ahead->buffer_ = ahead->bytes_.data();
    ahead->inspect_ = std::move(inspect);
    try {
        ahead->thread_ = std::thread([a = ahead.get(), &reader, index, max_size] { a->run(reader, index, max_size); });
    } catch (const std::system_error&) {
        return nullptr;
    }
    return ahead;
}

void EntryAhead::run(ZipReader& reader, qsizetype index, quint64 max_size) {
    char* const buffer = buffer_;
    auto arrived = [&](size_t n) {
        {
            const std::lock_guard lock(mutex_);
            if (stop_)
                return false;
            arrived_ = n;
        }
        changed_.notify_one();
        if (inspect_)
            inspect_(buffer, n, false);
        return true;
    };
    std::expected<void, QString> result = reader.read_into(index, max_size, buffer, arrived);
    if (result && inspect_)
        inspect_(buffer, size(), true);
    {
        const std::lock_guard lock(mutex_);
        result_ = std::move(result);
        ended_ = true;
    }
    changed_.notify_one();
}

size_t EntryAhead::wait_for(size_t want) {
    std::unique_lock lock(mutex_);
    // ended_ also wakes the waiter, so the count returned can be below want after an error or when
    // want exceeds the entry's size.
    changed_.wait(lock, [&] { return ended_ || arrived_ >= want; });
    return arrived_;
}

std::expected<QByteArray, QString> EntryAhead::finish() {
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return ended_; });
    }
    if (thread_.joinable())
        thread_.join();
    if (!result_)
        return std::unexpected(result_.error());
    return std::move(bytes_);
}

EntryAhead::~EntryAhead() {
    if (!thread_.joinable())
        return;
    {
        const std::lock_guard lock(mutex_);
        // The thread sees this at its next block and read_into gives up, so the join need not wait
        // for the whole entry.
        stop_ = true;
    }
    thread_.join();
}

} // namespace kolmo::zip
