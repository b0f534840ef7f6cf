#pragma once
#include "library/pending_archive_files.h"
#include "library/source_meta.h"
#include "tables/import_file_plan.h"

#include <QByteArray>
#include <QList>

#include <functional>
#include <optional>

namespace kolmo::tables {

// A 3DS file without any object: the main chunk holding one empty editor chunk (12 bytes).
QByteArray _create_stub_3ds();

// A planned file that did not go into the library, and why.
struct FileNotCopied {
    QString name;     // as planned below Content
    QString reason;
    bool operator==(const FileNotCopied&) const = default;
};

// Writes the bytes into a new file staged for an archive's next save and gives its path; the stager
// owns the file and removes it once no pending file names it (the workspace's model folder).
using StageFile = std::function<QString(const QByteArray&)>;

// Puts the planned files in place: for a .libx each is queued for the next save (a stub as a file
// `stage` makes; a source noted as the file it is now, which the save reads only while it still is);
// for a folder library each is copied into Content at once, each file created anew there (a name
// already taken by any entry, a link included, refuses its file) and renamed into place only when
// whole. Each source is opened once, through no link another user may have laid (the refusal names
// the link and whose it is), and read through that open file. Every entry is handled on its own;
// problems go to the console ("[Import] ...") and the next entry follows, except the documents of a
// model that was not put in place, which follow it out. A source that is no regular file counts as
// missing, one over MODEL_FILE_SIZE_LIMIT is refused. Returns the entries not put in place, in plan
// order.
QList<FileNotCopied> _copy_import_files(const QList<FileToCopy>& files_to_copy, const SourceMeta& target_meta,
                                        PendingArchiveFiles& pending, const StageFile& stage);

} // namespace kolmo::tables
