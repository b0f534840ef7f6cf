#include "library/zip_qfile_io.h"

#include "files/file_platform.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstring>

namespace kolmo::zip {

namespace {

// minizip reads an archive in many small pieces and jumps between the central directory and the
// local headers; a buffered QFile drops its buffer at every jump. A reading stream keeps two windows
// of the file instead (one for each region), so walking 100,000 entries costs a few hundred reads.
constexpr qint64 WINDOW_SIZE = 1 << 16;

struct Window {
    QByteArray buffer;  // WINDOW_SIZE bytes, allocated once
    qint64 at = -1;
    qint64 length = 0;
};

struct Stream {
    QFile file;
    qint64 pos = 0;  // the reading position
    Window windows[2];
    int last = 0;    // the window that served the last read: most small reads hit it again


    int window_at(qint64 p) const {
        for (int i = 0; i < 2; ++i)
            if (windows[i].at >= 0 && p >= windows[i].at && p < windows[i].at + windows[i].length)
                return i;
        return -1;
    }

    int refill(qint64 p) {
        const int i = 1 - last;  // the other region keeps its window
        Window& w = windows[i];
        w.at = -1;
        if (w.buffer.isEmpty())
            w.buffer.resize(WINDOW_SIZE);
        if (!file.seek(p))
            return -1;
        const qint64 n = file.read(w.buffer.data(), WINDOW_SIZE);
        if (n <= 0)
            return -1;
        w.at = p;
        w.length = n;
        return i;
    }

    qint64 read(char* out, qint64 size) {
        const Window& hot = windows[last];
        if (hot.at >= 0 && pos >= hot.at && pos + size <= hot.at + hot.length) {
            std::memcpy(out, hot.buffer.constData() + (pos - hot.at), size_t(size));
            pos += size;
            return size;
        }
        qint64 done = 0;
        while (done < size) {
            const qint64 left = size - done;
            int i = window_at(pos);
            if (i < 0 && left >= WINDOW_SIZE) {  // large reads go straight through
                if (!file.seek(pos))
                    break;
                const qint64 n = file.read(out + done, left);
                if (n <= 0)
                    break;
                pos += n;
                done += n;
                continue;
            }
            if (i < 0 && (i = refill(pos)) < 0)
                break;
            const Window& w = windows[i];
            last = i;
            const qint64 n = std::min(left, w.at + w.length - pos);
            std::memcpy(out + done, w.buffer.constData() + (pos - w.at), size_t(n));
            pos += n;
            done += n;
        }
        return done;
    }
};

Stream* as_stream(voidpf stream) { return static_cast<Stream*>(stream); }

voidpf ZCALLBACK qfile_open(voidpf, const void* filename, int mode) {
    // Archives are only read through these functions; the writers go through their own device.
    if (!filename || (mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ)
        return nullptr;
    const auto& source = *static_cast<const FileSource*>(filename);
    auto* s = new Stream;
    if (!open_source(s->file, source, QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        delete s;
        return nullptr;
    }
    return s;
}

uLong ZCALLBACK qfile_read(voidpf, voidpf stream, void* buf, uLong size) {
    const qint64 n = as_stream(stream)->read(static_cast<char*>(buf), qint64(size));
    return n < 0 ? 0 : uLong(n);
}

ZPOS64_T ZCALLBACK qfile_tell(voidpf, voidpf stream) { return ZPOS64_T(as_stream(stream)->pos); }

long ZCALLBACK qfile_seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    Stream* s = as_stream(stream);
    const qint64 current = s->pos;
    qint64 base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = current; break;
    case ZLIB_FILEFUNC_SEEK_END: base = s->file.size(); break;
    default: return -1;
    }
    const qint64 target = base + qint64(offset);
    if (target < 0)
        return -1;
    s->pos = target;  // read from there when asked
    return 0;
}

int ZCALLBACK qfile_close(voidpf, voidpf stream) {
    Stream* s = as_stream(stream);
    const bool ok = s->file.error() == QFileDevice::NoError;
    s->file.close();
    delete s;
    return ok ? 0 : -1;
}

int ZCALLBACK qfile_error(voidpf, voidpf stream) {
    return as_stream(stream)->file.error() == QFileDevice::NoError ? 0 : 1;
}

} // namespace

bool open_source(QFile& file, const FileSource& source, QIODevice::OpenMode mode) {
    if (!source.opener) {
        file.setFileName(source.path);
        return file.open(mode);
    }
    return open_descriptor(file, source.opener(), mode);
}

void fill_qfile_filefunc64(zlib_filefunc64_def* def) {
    def->zopen64_file = qfile_open;
    def->zread_file = qfile_read;
    def->zwrite_file = nullptr;   // minizip's reading never writes
    def->ztell64_file = qfile_tell;
    def->zseek64_file = qfile_seek;
    def->zclose_file = qfile_close;
    def->zerror_file = qfile_error;
    def->opaque = nullptr;
}

} // namespace kolmo::zip
