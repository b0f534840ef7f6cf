#include "library/zip_qfile_io.h"

#include <QFile>
#include <QString>

namespace kolmo::zip {

namespace {

voidpf ZCALLBACK qfile_open(voidpf, const void* filename, int mode) {
    if (!filename)
        return nullptr;
    auto* f = new QFile(*static_cast<const QString*>(filename));
    QIODevice::OpenMode m;
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) == ZLIB_FILEFUNC_MODE_READ)
        m = QIODevice::ReadOnly;
    else if (mode & ZLIB_FILEFUNC_MODE_EXISTING)
        m = QIODevice::ReadWrite;
    else
        m = QIODevice::WriteOnly | QIODevice::Truncate;
    if (!f->open(m)) {
        delete f;
        return nullptr;
    }
    return f;
}

uLong ZCALLBACK qfile_read(voidpf, voidpf stream, void* buf, uLong size) {
    const qint64 n = static_cast<QFile*>(stream)->read(static_cast<char*>(buf), qint64(size));
    return n < 0 ? 0 : uLong(n);
}

uLong ZCALLBACK qfile_write(voidpf, voidpf stream, const void* buf, uLong size) {
    const qint64 n = static_cast<QFile*>(stream)->write(static_cast<const char*>(buf), qint64(size));
    return n < 0 ? 0 : uLong(n);
}

ZPOS64_T ZCALLBACK qfile_tell(voidpf, voidpf stream) { return ZPOS64_T(static_cast<QFile*>(stream)->pos()); }

long ZCALLBACK qfile_seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* f = static_cast<QFile*>(stream);
    qint64 base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = f->pos(); break;
    case ZLIB_FILEFUNC_SEEK_END: base = f->size(); break;
    default: return -1;
    }
    const qint64 target = base + qint64(offset);
    if (target < 0)
        return -1;
    return f->seek(target) ? 0 : -1;
}

int ZCALLBACK qfile_close(voidpf, voidpf stream) {
    auto* f = static_cast<QFile*>(stream);
    const bool ok = f->error() == QFileDevice::NoError;
    f->close();
    delete f;
    return ok ? 0 : -1;
}

int ZCALLBACK qfile_error(voidpf, voidpf stream) {
    return static_cast<QFile*>(stream)->error() == QFileDevice::NoError ? 0 : 1;
}

} // namespace

void fill_qfile_filefunc64(zlib_filefunc64_def* def) {
    def->zopen64_file = qfile_open;
    def->zread_file = qfile_read;
    def->zwrite_file = qfile_write;
    def->ztell64_file = qfile_tell;
    def->zseek64_file = qfile_seek;
    def->zclose_file = qfile_close;
    def->zerror_file = qfile_error;
    def->opaque = nullptr;
}

} // namespace kolmo::zip
