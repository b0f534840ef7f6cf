#include "library/safe_replace.h"

#include "library/console.h"
#include "library/file_errors.h"
#include "library/file_failure_text.h"
#include "library/file_platform.h"
#include "library/library_backups.h"
#include "library/library_validation.h"
#include "library/save_steps.h"
#include "library/save_target.h"
#include "library/zip_directory_cache.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace kolmo {

namespace {
QString absolute(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

// The user protected the file on purpose: a save must not get around it by renaming over it.
void refuse_write_protected(const QString& target) {
    if (is_write_protected(target))
        throw ValidationError(QStringLiteral("Файл библиотеки защищён от записи: ") + QDir::toNativeSeparators(target));
}
} // namespace

std::unique_ptr<QTemporaryFile> _create_library_temp_file(const QString& target_path, const QString& infix) {
    const QString real = _library_save_target(target_path);
    refuse_write_protected(real);
    _remove_stale_temp_files(real);
    const QFileInfo target(real);
    const QString pattern = target.absolutePath() + QStringLiteral("/.") + target.fileName() + infix +
                            QStringLiteral("XXXXXX.tmp");
    auto file = std::make_unique<QTemporaryFile>(pattern);
    file->setAutoRemove(false);
    if (!file->open())
        throw Error(_save_failure_text(target.absoluteFilePath(), os_error_of(*file)));
    return file;
}

void _remove_stale_temp_files(const QString& target_path) {
    const QFileInfo target(absolute(target_path));
    const QRegularExpression ours(QStringLiteral("^\\.") + QRegularExpression::escape(target.fileName()) + QStringLiteral("(") +
                                  QRegularExpression::escape(SAVE_TEMP_INFIX) + QStringLiteral("|") +
                                  QRegularExpression::escape(ARCHIVE_TEMP_INFIX) +
                                  QStringLiteral(")[A-Za-z0-9]{6}\\.tmp$"));
    const QDir folder(target.absolutePath());
    const QStringList names = folder.entryList({QStringLiteral(".*.tmp")},
                                               QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString& name : names)
        if (ours.match(name).hasMatch())
            QFile::remove(folder.filePath(name));  // one that cannot go is tried again next time
}

void _discard_temp_file(const QString& path) {
    if (!path.isEmpty() && QFileInfo::exists(path))
        QFile::remove(path);
}

namespace {

// given is the path the library was named by; target, the file it leads to.
QString replace_library_file(const QString& candidate, const QString& target, const QString& given) {
    refuse_write_protected(target);
    std::shared_ptr<const zip::ZipDirectory> directory = _validate_library_candidate(candidate, target);
    _save_step_done(SaveStep::Validated);
    flush_file_to_disk(candidate);
    _save_step_done(SaveStep::CandidateFlushed);
    const QString backup = _create_library_backup(target);
    if (!backup.isEmpty())
        console_line(QStringLiteral("[Save safety] Резервная копия: ") + backup);
    _save_step_done(SaveStep::BackedUp);
    take_file_mode(candidate, backup.isEmpty() ? QString() : target);
    replace_file(candidate, target);
    if (given != target)
        zip::remember_archive_directory(given, directory);
    zip::remember_archive_directory(target, std::move(directory));
    _save_step_done(SaveStep::Renamed);
    // The save's document, archive and check buffers have all been let go of by now.
    return_free_heap();
    return backup;
}

QString write_through_temp_file(const QString& target, const QByteArray& data) {
    auto temp = _create_library_temp_file(target, SAVE_TEMP_INFIX);
    const QString temp_path = temp->fileName();
    try {
        if (temp->write(data) != data.size() || !temp->flush())
            throw os_error_of(*temp);
        temp->close();
        if (temp->error() != QFileDevice::NoError)
            throw os_error_of(*temp);
        _save_step_done(SaveStep::TempWritten);
        flush_file_to_disk(temp_path);
        _save_step_done(SaveStep::TempFlushed);
        return _safe_replace_library_file(temp_path, target);
    } catch (...) {
        temp.reset();
        _discard_temp_file(temp_path);
        throw;
    }
}

} // namespace

QString _safe_replace_library_file(const QString& candidate_path, const QString& target_path) {
    const QString target = _library_save_target(target_path);
    try {
        return replace_library_file(absolute(candidate_path), target, absolute(target_path));
    } catch (const OsError& e) {
        throw Error(_save_failure_text(target, e));
    }
}

QString _atomic_write_library_bytes(const QString& path, const QByteArray& data) {
    if (data.isEmpty())
        throw ValidationError(QStringLiteral("Отказ сохранения: подготовленные данные пусты"));
    const QString target = _library_save_target(path);
    try {
        return write_through_temp_file(target, data);
    } catch (const OsError& e) {
        throw Error(_save_failure_text(target, e));
    }
}

} // namespace kolmo
