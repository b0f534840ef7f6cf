// libFuzzer target for everything the reader does with outside bytes: the input is tried as a
// library archive (directory, name repair, candidate choice, unpacking, raw copies) and as a
// library XML document (encoding, parsing, tree building).
#include "library/library_reader.h"
#include "library/xml_bytes.h"
#include "library/xml_parse.h"
#include "library/xml_scan.h"
#include "library/xml_transcode.h"
#include "library/zip_reader.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    static const QString archive = dir.filePath(QStringLiteral("input.libx"));
    static const QString folder_xml = dir.filePath(QStringLiteral("input.xml"));
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    (void)kolmo::xml::parse_xml_bytes(bytes);
    // Whatever the fast reader takes, the general parser must read to the same bytes; read as the
    // bytes arrive, in blocks of any size, the fast reader gives what it gives for the whole text.
    if (auto utf8 = kolmo::xml::xml_to_utf8(bytes)) {
        auto fast = kolmo::xml::scan_plain_document(*utf8);
        if (fast) {
            const auto general = kolmo::xml::parse_xml_bytes_general(bytes);
            if (!general || kolmo::element_bytes(**fast) != kolmo::element_bytes(**general))
                __builtin_trap();
        }
        size_t there = 0;
        const size_t block = 1 + size % 13;
        const auto arriving = kolmo::xml::scan_plain_document(kolmo::xml::ArrivingText{
            utf8->constData(), size_t(utf8->size()), [&](size_t want) {
                while (there < want && there < size_t(utf8->size()))
                    there = std::min(size_t(utf8->size()), there + block);
                return there;
            }});
        if (bool(fast) != bool(arriving) || (fast && kolmo::element_bytes(**fast) != kolmo::element_bytes(**arriving)))
            __builtin_trap();
    }

    for (const QString& path : {archive, folder_xml}) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            return 0;
    }
    (void)kolmo::_extract_body_with_meta(folder_xml);
    (void)kolmo::_extract_body_with_meta(archive);
    if (auto zr = kolmo::zip::ZipReader::open(archive)) {
        for (qsizetype i = 0; i < (*zr)->entries().size() && i < 64; ++i) {
            (void)(*zr)->read(i, 1 << 22);
            (void)(*zr)->read_raw(i);
        }
        (void)(*zr)->test(1 << 24);
    }
    return 0;
}
