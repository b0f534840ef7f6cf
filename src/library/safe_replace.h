#pragma once
#include "files/replacing_write.h"
#include "library/source_meta.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace kolmo {

// What a save of a loaded library knows of the file it was opened from, and where it records the
// file it wrote.
struct SaveOrigin {
    // The file as it was loaded or last saved. A save whose target is now another file (a link of
    // the chain turned, or the library's folder or file renamed or replaced) is refused
    // (_other_file_refusal_text), one whose file
    // changed since as the save guard refuses it; nothing is written either way.
    std::optional<DiskSignature> opened;
    // Where the file just put in place is recorded, as it was renamed there.
    DiskSignature* written = nullptr;
};

// The refusal of a save of the library named by `given` whose link chain leads now to `target`,
// another file than the one it was opened from; where no link is (target is given itself), the one
// of a library whose folder or file was renamed or replaced since.
QString _other_file_refusal_text(const QString& given, const QString& target);

// Writes data into a temporary file beside path (exclusively created, flushed to disk) and puts
// it in place through _safe_replace_library_file. Here and below, a path that is a symbolic link
// stands for the file it leads to (walked to once by descriptor, walk_to_entry): that file is backed up and
// replaced, the temporary file made beside it in its held folder, and the link kept. A file-system
// failure anywhere is reported as "Не удалось сохранить библиотеку <path>: <Russian cause> (<system
// text>)", a name moved meanwhile as "Не удалось сохранить библиотеку <path>: <_swapped_file_cause>".
// Returns the backup path ("" when no old file). Empty data is refused ("Отказ сохранения:
// подготовленные данные пусты") before anything is created; on any failure the temporary file is
// gone and the target untouched.
QString _atomic_write_library_bytes(const QString& path, const QByteArray& data, const SaveOrigin& origin = {});

// Validates the finished candidate (the write's temporary file, read through the open file) for the
// target's kind, flushes it to disk, backs up the old target from the file noted at the write's
// start, prints "[Save safety] Резервная копия: <path>", gives the candidate the old file's mode and
// group and renames it over the target in one step while neither name moved (ReplacingWrite::commit).
// given is the path the library was named by. Returns the backup path. A failure names the library.
QString _safe_replace_library_file(ReplacingWrite& write, const QString& given, const SaveOrigin& origin = {});

// The write of a library file: path walked to once (walk_to_entry), its folder held and the
// target noted, the temporary file "." + the target's file name + infix + a random part + ".tmp"
// made exclusively beside it, after the stale temporary files of earlier saves of this library (of
// both infixes) went. Callers write through temp().device(). A write-protected target is refused
// ("Файл библиотеки защищён от записи: <path>"), so is a target other than origin.opened; a failure
// names the library and its cause.
std::unique_ptr<ReplacingWrite> _create_library_temp_file(const QString& target_path, const QString& infix,
                                                          const SaveOrigin& origin = {});

inline const QString SAVE_TEMP_INFIX = QStringLiteral(".kolmo_save_");
inline const QString ARCHIVE_TEMP_INFIX = QStringLiteral(".kolmo_archive_");

} // namespace kolmo
