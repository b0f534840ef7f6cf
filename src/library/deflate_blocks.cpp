/*
 * Compresses a byte array into one raw deflate stream by cutting it into blocks that threads can
 * work on independently. Each block is primed with the input just before it, and the outputs are
 * joined in input order along with their checksums. BackgroundDeflate starts the same work on
 * another thread; take() waits for that result, or does the work itself if no thread could be
 * started.
 */
#include "library/deflate_blocks.h"

#include "app/parallel_ranges.h"

#include <zlib.h>

#include <algorithm>
#include <new>
#include <system_error>
#include <vector>

namespace kolmo {

namespace {

// The deflate window: a block may refer this far back into the one before it.
constexpr qsizetype WINDOW = qsizetype(1) << 15;

// crc and size describe the uncompressed input of the block, not out; both are needed to combine
// the checksums.
struct Block {
    QByteArray out;
    quint32 crc = 0;
    qsizetype size = 0;
};

class Deflater {
public:
    Deflater() {
        // Negative window bits select raw deflate: a header or trailer around each block would
        // spoil the joined stream.
        if (deflateInit2(&z_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::bad_alloc();
    }
    ~Deflater() { deflateEnd(&z_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // The block data[begin, end) of the whole input, primed with what precedes it; last: the
    // stream's final block.
    void deflate_block(const QByteArray& data, qsizetype begin, qsizetype end, bool last, Block& block) {
        // The reset drops the previous block's history but keeps zlib's memory, and must precede
        // setting the dictionary.
        if (deflateReset(&z_) != Z_OK)
            throw std::bad_alloc();
        const auto* bytes = reinterpret_cast<const Bytef*>(data.constData());
        // The dictionary is plain input, so no block waits for another's output. The first block
        // has nothing before it and gets none.
        const qsizetype dict = std::min(begin, WINDOW);
        if (dict > 0 && deflateSetDictionary(&z_, bytes + begin - dict, uInt(dict)) != Z_OK)
            throw std::bad_alloc();
        const qsizetype size = end - begin;
        block.size = size;
        block.crc = quint32(crc32_z(0, bytes + begin, size_t(size)));
        // Room for the worst case and the flush marker; grown only if zlib still asks for more.
        block.out.resize(qsizetype(deflateBound(&z_, uLong(size))) + 16);
        z_.next_in = const_cast<Bytef*>(bytes + begin);
        z_.avail_in = uInt(size);
        qsizetype written = 0;
        for (;;) {
            z_.next_out = reinterpret_cast<Bytef*>(block.out.data() + written);
            z_.avail_out = uInt(block.out.size() - written);
            // A sync flush ends the block on a byte boundary without marking the stream finished,
            // so the next block can be appended directly.
            const int rc = deflate(&z_, last ? Z_FINISH : Z_SYNC_FLUSH);
            written = block.out.size() - qsizetype(z_.avail_out);
            // A full buffer may mean that flushed output is still pending, so a non-final block is
            // done only when room is left over.
            if (rc == Z_STREAM_END || (!last && rc == Z_OK && z_.avail_out > 0))
                break;
            if (rc != Z_OK && rc != Z_BUF_ERROR)
                throw std::bad_alloc();
            block.out.resize(block.out.size() * 2);
        }
        block.out.truncate(written);
    }

private:
    z_stream z_{};
};

} // namespace

DeflatedBytes _deflate_in_blocks(const QByteArray& data, qsizetype block_size, size_t most_threads) {
    block_size = std::max(block_size, std::min(WINDOW, DEFLATE_BLOCK_SIZE));
    // Rounds up: 100000 bytes in blocks of 32768 make 4, the last holding 1696. Empty input still
    // gets one block, since the stream needs a final one.
    const qsizetype count = std::max<qsizetype>(1, (data.size() + block_size - 1) / block_size);
    std::vector<Block> blocks(static_cast<size_t>(count));
    // Each range has its own Deflater and writes only its own elements of blocks, so no lock is
    // needed.
    for_each_range(size_t(count), 1, [&](size_t from, size_t to) {
        Deflater deflater;
        for (size_t k = from; k < to; ++k) {
            const qsizetype begin = qsizetype(k) * block_size;
            const qsizetype end = std::min(data.size(), begin + block_size);
            deflater.deflate_block(data, begin, end, qsizetype(k) + 1 == count, blocks[k]);
        }
    }, most_threads);

    DeflatedBytes result;
    qsizetype total = 0;
    for (const Block& b : blocks)
        total += b.out.size();
    result.data.reserve(total);
    uLong crc = 0;
    for (Block& b : blocks) {
        result.data.append(b.out);
        // Frees each output once copied, so the blocks and the result are not both held in full to
        // the end.
        b.out = QByteArray();
        crc = crc32_combine(crc, b.crc, z_off_t(b.size));
    }
    result.crc32 = quint32(crc);
    return result;
}

BackgroundDeflate::BackgroundDeflate(const QByteArray& data) : data_(data) {
    try {
        // The task refers to the caller's array, which must stay alive and unchanged until the
        // task ends.
        result_ = std::async(std::launch::async, [&data] { return _deflate_in_blocks(data); });
    } catch (const std::system_error&) {
        // No thread to be had: take() deflates on the caller's.
    }
}

BackgroundDeflate::~BackgroundDeflate() {
    // A future that was never filled or was already taken is not valid and must not be waited on.
    if (result_.valid())
        result_.wait();
}

DeflatedBytes BackgroundDeflate::take() {
    if (!result_.valid())
        return _deflate_in_blocks(data_);
    // get() rethrows what the task threw and empties the future, so a further take() would deflate
    // again.
    return result_.get();
}

} // namespace kolmo
