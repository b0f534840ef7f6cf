#pragma once
#include "library/zip_reader.h"

#include <QFile>

#include <minizip/ioapi.h>

namespace kolmo::zip {

// minizip file functions over QFile for reading archives, so archive paths work with any characters
// on every platform. The "filename" minizip passes through is a pointer to the FileSource of the
// archive; an open for writing fails.
void fill_qfile_filefunc64(zlib_filefunc64_def* def);

// Opens file for reading from source: a new descriptor of its opener, or its path. False with the
// system's error number left as it is when the file cannot be opened.
bool open_source(QFile& file, const FileSource& source, QIODevice::OpenMode mode = QIODevice::ReadOnly);

} // namespace kolmo::zip
