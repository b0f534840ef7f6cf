#pragma once
#include "files/model_file_read.h"
#include "library/zip_reader.h"

#include <expected>

namespace kolmo {

// The unpacked entry of a library archive, bounded as a file on disk: an entry that says or turns out
// to be larger gets the too-large text naming it as <archive path>/<entry name>; other failures the
// reader's text.
std::expected<QByteArray, ModelReadFailure> read_model_entry(zip::ZipReader& reader, qsizetype index);

} // namespace kolmo
