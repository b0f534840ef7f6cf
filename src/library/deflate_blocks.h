#pragma once
#include "app/parallel_ranges.h"

#include <QByteArray>

#include <cstddef>
#include <future>

namespace kolmo {

// Raw deflate data (no zlib or gzip wrapper) with the CRC-32 of what it holds.
struct DeflatedBytes {
    QByteArray data;
    quint32 crc32 = 0;
};

// Input of at most this size is deflated in one piece; larger input is cut into blocks of it. The
// race-test build cuts small input too, so that the tests' documents are deflated on several threads.
inline constexpr qsizetype DEFLATE_BLOCK_SIZE = unless_forced_parallel(qsizetype(1) << 20, qsizetype(1) << 12);

// Deflates data at the default level into one valid stream, cut into blocks of block_size (at least
// the 32 KB window, or DEFLATE_BLOCK_SIZE when that is smaller) that up to most_threads threads
// deflate on their own: every block but the last ends on a byte boundary (a sync flush), and each
// is primed with the 32 KB before it, so the stream is nearly as small as one thread makes it. The
// output depends on the block size alone, never on the thread count.
// Throws std::bad_alloc when zlib cannot get its memory.
DeflatedBytes _deflate_in_blocks(const QByteArray& data, qsizetype block_size = DEFLATE_BLOCK_SIZE,
                                 size_t most_threads = 8);

// _deflate_in_blocks of data at the default block size, started on threads of its own so that the
// caller goes on meanwhile (copies an archive's other entries, say). data must stay alive and
// unchanged until take() has returned or the object is gone; going, it waits for the threads.
class BackgroundDeflate {
public:
    explicit BackgroundDeflate(const QByteArray& data);
    ~BackgroundDeflate();
    BackgroundDeflate(const BackgroundDeflate&) = delete;
    BackgroundDeflate& operator=(const BackgroundDeflate&) = delete;

    // Waits for the stream; throws what the deflation threw. Once only.
    DeflatedBytes take();

private:
    const QByteArray& data_;
    std::future<DeflatedBytes> result_;   // invalid when no thread could be started
};

} // namespace kolmo
