#pragma once
// The floor every large-library figure is measured against: the library's XML unzipped and parsed
// by pugixml alone, nothing built from it.
#include "library/zip_reader.h"

#include <QString>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

namespace kolmo::bench {

inline void floor_read(const QString& path) {
    auto zr = zip::ZipReader::open(path);
    auto bytes = (*zr)->read((*zr)->index_of(QStringLiteral("Library.xml")));
    pugi::xml_document doc;
    auto res = doc.load_buffer(bytes->constData(), size_t(bytes->size()), pugi::parse_default | pugi::parse_ws_pcdata,
                               pugi::encoding_utf8);
    benchmark::DoNotOptimize(res);
}

} // namespace kolmo::bench
