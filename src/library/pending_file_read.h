#pragma once
#include "files/model_file_read.h"
#include "library/pending_archive_files.h"

#include <expected>

namespace kolmo {

// The bytes of a pending file as an archive's rewrite takes them. A file the editor staged is read
// through its temporary folder; a source of the user's (an import's) is opened as the import opened
// it and, where the import noted it, only while it still is that very file. A file that is gone is
// told "файл «<path>» не найден, элемент сохранён без модели"; one changed or replaced since the
// import "файл «<path>» изменён или подменён после импорта, элемент сохранён без модели".
std::expected<QByteArray, ModelReadFailure> _read_pending_file(const PendingArchiveFile& pending);

} // namespace kolmo
