#include "library/safe_replace.h"

#include "files/file_errors.h"
#include "files/file_failure_text.h"
#include "files/file_platform.h"
#include "files/library_backups.h"
#include "files/path_walk.h"
#include "library/console.h"
#include "library/library_validation.h"
#include "library/zip_directory_cache.h"

#include <QDir>
#include <QFileInfo>

namespace kolmo {

namespace {
QString absolute(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }
QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

// The user protected the file on purpose: a save must not get around it by renaming over it.
void refuse_write_protected(const ReplacingWrite& write) {
    const auto& noted = write.noted();
    if (noted && !(noted->mode & 0200))
        throw ValidationError(QStringLiteral("Файл библиотеки защищён от записи: ") + shown(write.target()));
}

DiskSignature signature_of(const HeldStatus& s) {
    return DiskSignature{s.file.size, s.file.mtime_ns, s.file.ctime_ns, s.identity.device, s.identity.inode};
}

// The file the save would replace must be the one the library was opened from, as it was then.
void refuse_other_file(const ReplacingWrite& write, const QString& given, const SaveOrigin& origin) {
    if (!origin.opened)
        return;
    const auto& noted = write.noted();
    const DiskSignature& opened = *origin.opened;
    if (!noted)
        throw ValidationError(QStringLiteral("Не удалось сохранить библиотеку %1: файл %2, из которого она была открыта, "
                                             "больше не найден. Ничего не записано.")
                                  .arg(shown(given), shown(write.target())));
    const DiskSignature now = signature_of(*noted);
    if (now.device != opened.device || now.inode != opened.inode)
        throw ValidationError(_other_file_refusal_text(given, write.target()));
    if (now != opened)
        throw ValidationError(QStringLiteral("Не удалось сохранить библиотеку %1: файл на диске был изменён или заменён "
                                             "после его загрузки. Ничего не записано.")
                                  .arg(shown(given)));
}

// The candidate as read back through its name in the held folder; a name swapped meanwhile is told
// as such, not as the failed reading it causes.
std::shared_ptr<const zip::ZipDirectory> validated(ReplacingWrite& write) {
    try {
        return _validate_library_candidate(write.temp(), write.target());
    } catch (const Error&) {
        if (!write.temp().still_named())
            throw SwappedFileError(_swapped_file_cause(write.temp_path()));
        throw;
    }
}

QString replace_library_file(ReplacingWrite& write, const QString& given, const SaveOrigin& origin) {
    refuse_write_protected(write);
    std::shared_ptr<const zip::ZipDirectory> directory = validated(write);
    write.step_done(WriteStep::Validated);
    QString backup;
    if (write.noted())
        backup = _create_library_backup(write.target(), write.open_target());
    if (!backup.isEmpty())
        console_line(QStringLiteral("[Save safety] Резервная копия: ") + backup);
    write.step_done(WriteStep::BackedUp);
    try {
        write.commit();
    } catch (const SwappedFileError& e) {
        if (!write.renamed() || backup.isEmpty())
            throw;
        throw SwappedFileError(e.message() + QStringLiteral("; прежняя библиотека — в резервной копии ") + shown(backup));
    }
    if (origin.written)
        *origin.written = signature_of(write.temp().status());
    if (given != write.target())
        zip::remember_archive_directory(given, directory);
    zip::remember_archive_directory(write.target(), std::move(directory));
    // The save's document, archive and check buffers have all been let go of by now.
    return_free_heap();
    return backup;
}

} // namespace

QString _other_file_refusal_text(const QString& given, const QString& target) {
    const QString library = absolute(given);
    // No link on the way: the library's own name was given to another file or folder.
    if (library == target)
        return QStringLiteral("Не удалось сохранить библиотеку %1: папка библиотеки или её файл переименованы или "
                              "заменены после открытия, под этим именем теперь другой файл. Ничего не записано.")
            .arg(shown(library));
    return QStringLiteral("Не удалось сохранить библиотеку %1: ссылка ведёт теперь к другому файлу (%2), а не к тому, "
                          "из которого библиотека была открыта. Ничего не записано.")
        .arg(shown(library), shown(target));
}

std::unique_ptr<ReplacingWrite> _create_library_temp_file(const QString& target_path, const QString& infix,
                                                          const SaveOrigin& origin) {
    // The target is walked to once, its folder held from here on: a folder or link on the way that
    // turns later changes nothing this write does.
    std::optional<WalkedEntry> target;
    try {
        target.emplace(walked_entry(target_path));
        auto write = std::make_unique<ReplacingWrite>(*target, infix, QStringList{SAVE_TEMP_INFIX, ARCHIVE_TEMP_INFIX});
        refuse_write_protected(*write);
        refuse_other_file(*write, absolute(target_path), origin);
        return write;
    } catch (const FileError& e) {
        throw Error(_save_failure_text(target ? target->path() : absolute(target_path), e));
    }
}

QString _safe_replace_library_file(ReplacingWrite& write, const QString& given, const SaveOrigin& origin) {
    try {
        return replace_library_file(write, absolute(given), origin);
    } catch (const FileError& e) {
        throw Error(_save_failure_text(write.target(), e));
    }
}

QString _atomic_write_library_bytes(const QString& path, const QByteArray& data, const SaveOrigin& origin) {
    if (data.isEmpty())
        throw ValidationError(QStringLiteral("Отказ сохранения: подготовленные данные пусты"));
    const std::unique_ptr<ReplacingWrite> write = _create_library_temp_file(path, SAVE_TEMP_INFIX, origin);
    try {
        QFile& device = write->temp().device();
        if (device.write(data) != data.size() || !device.flush())
            throw os_error_of(device);
        write->step_done(WriteStep::TempWritten);
    } catch (const OsError& e) {
        throw Error(_save_failure_text(write->target(), e));
    }
    return _safe_replace_library_file(*write, path, origin);
}

} // namespace kolmo
