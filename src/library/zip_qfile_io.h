#pragma once
#include <minizip/ioapi.h>

namespace kolmo::zip {

// minizip file functions over QFile, so archive paths work with any characters on every platform.
// The "filename" minizip passes through is a pointer to a QString holding the path.
void fill_qfile_filefunc64(zlib_filefunc64_def* def);

} // namespace kolmo::zip
