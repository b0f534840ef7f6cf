#include "support/zip_fixture.h"

#include "library/zip_qfile_io.h"

#include <minizip/zip.h>

namespace kolmo::test {

bool write_zip(const QString& path, const QList<ZipFixtureEntry>& entries, const QByteArray& comment) {
    zlib_filefunc64_def io;
    zip::fill_qfile_filefunc64(&io);
    zipFile zf = zipOpen2_64(&path, APPEND_STATUS_CREATE, nullptr, &io);
    if (!zf)
        return false;
    bool ok = true;
    for (const auto& e : entries) {
        zip_fileinfo zi{};
        zi.dosDate = (quint32(0x5A21) << 16) | 0x6000;   // 2025-01-01 12:00
        const QByteArray entry_comment = e.comment;
        const int rc = zipOpenNewFileInZip4_64(
            zf, e.raw_name.constData(), &zi, nullptr, 0, nullptr, 0,
            entry_comment.isEmpty() ? nullptr : entry_comment.constData(), e.deflate ? Z_DEFLATED : 0,
            e.deflate ? Z_DEFAULT_COMPRESSION : 0, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
            20, e.utf8_flag ? 0x800 : 0, 0);
        ok = ok && rc == ZIP_OK;
        if (rc != ZIP_OK)
            break;
        ok = ok && zipWriteInFileInZip(zf, e.data.constData(), unsigned(e.data.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zf) == ZIP_OK;
    }
    const QByteArray c = comment;
    ok = (zipClose(zf, c.isEmpty() ? nullptr : c.constData()) == ZIP_OK) && ok;
    return ok;
}

} // namespace kolmo::test
