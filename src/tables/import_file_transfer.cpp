#include "tables/import_file_transfer.h"

#include "app/error.h"
#include "library/console.h"
#include "library/content_folder.h"
#include "library/content_reach.h"
#include "library/content_references.h"
#include "library/file_failure_text.h"
#include "library/file_platform.h"
#include "library/library_path_resolver.h"
#include "library/model_file_read.h"

#include <QDir>
#include <QFileInfo>

namespace kolmo::tables {

QByteArray _create_stub_3ds() {
    return QByteArray("\x4D\x4D\x0C\x00\x00\x00\x3D\x3D\x06\x00\x00\x00", 12);
}

namespace {

// The entry's archive path below "Content/", checked as every pending file is; throws the refusal.
QString archive_path_of(const FileToCopy& file) {
    const std::expected<QString, QString> path = _checked_pending_archive_path(QStringLiteral("Content/") + file.name);
    if (!path)
        throw Error(path.error());
    return *path;
}

void transfer_to_archive(const FileToCopy& file, const SourceMeta& target, PendingArchiveFiles& pending,
                         const StageFile& stage) {
    const QString archive_path = archive_path_of(file);
    if (file.stub) {
        pending.append({stage(_create_stub_3ds()), archive_path, target.path});
        console_line(QStringLiteral("[Import] Создана болванка для libx: ") + archive_path);
        return;
    }
    pending.append({file.source, archive_path, target.path});
    console_line(QStringLiteral("[Import] Добавлен в pending для libx: ") + archive_path);
}

// A folder on the way that is something else already (a dangling link too): a model's documents
// folder bears its model file's name.
void refuse_file_on_the_way(const QString& content, const QString& destination) {
    const QString relative = QDir(content).relativeFilePath(QFileInfo(destination).path());
    if (relative == QLatin1String("."))
        return;
    QString folder = content;
    for (const QString& part : relative.split(QLatin1Char('/'))) {
        folder += QLatin1Char('/') + part;
        const QFileInfo info(folder);
        if (!info.isDir() && (info.exists() || info.isSymLink()))
            throw Error(QStringLiteral("в папке Content уже есть файл «%1», папка с этим именем не может быть создана")
                            .arg(QDir(content).relativeFilePath(folder)));
    }
}

void transfer_to_folder(const FileToCopy& file, const QString& content) {
    const std::optional<QString> destination = resolve_library_path(content, archive_path_of(file).mid(8));
    if (!destination || content_write_reach(content, *destination) != ContentReach::Inside)
        throw Error(QStringLiteral("путь выходит за папку Content: ") + file.name);
    refuse_file_on_the_way(content, *destination);
    // Only a file the import makes itself is written: what stands at the name (a link, a FIFO, a
    // device, one that came after the plan) refuses the copy and is left as it is, and so does a
    // folder on the way that another has turned into a link since the look above.
    const ContentFolder folder(content);
    if (file.stub) {
        folder.create_file(*destination, _create_stub_3ds());
        console_line(QStringLiteral("[Import] Создана болванка: ") + *destination);
        return;
    }
    const FileStamp stamp = file_stamp(file.source);
    folder.create_file(*destination, model_file_bytes(file.source), stamp);
    console_line(QStringLiteral("[Import] Скопирован: ") + *destination);
}

} // namespace

QList<FileNotCopied> _copy_import_files(const QList<FileToCopy>& files_to_copy, const SourceMeta& target_meta,
                                        PendingArchiveFiles& pending, const StageFile& stage) {
    QList<FileNotCopied> not_copied;
    QString content;
    if (!target_meta.is_libx) {
        const QString folder = QFileInfo(target_meta.path).path();
        content = find_content_folder(folder).value_or(folder + QStringLiteral("/Content"));
    }
    for (const FileToCopy& file : files_to_copy) {
        if (!file.left_out.isEmpty()) {
            console_line(QStringLiteral("[Import] Пропущен: ") + file.name + QStringLiteral(" — ") + file.left_out);
            not_copied.append({file.name, file.left_out});
            continue;
        }
        try {
            if (!file.stub) {
                const std::optional<FileStatus> status = file_status(file.source);
                if (!status || !status->regular) {
                    console_line(QStringLiteral("[Import] Файл не найден: ") + file.source);
                    not_copied.append({file.name, _not_a_file_reason(file.source, status)});
                    continue;
                }
                if (status->size > MODEL_FILE_SIZE_LIMIT)
                    throw Error(model_too_large_text(file.source));
            }
            if (target_meta.is_libx)
                transfer_to_archive(file, target_meta, pending, stage);
            else
                transfer_to_folder(file, content);
        } catch (const std::exception& e) {
            console_line(QStringLiteral("[Import] Ошибка: ") + file_to_copy_text(file) + QStringLiteral(" -> ") +
                         exception_text(e));
            not_copied.append({file.name, exception_text(e)});
        }
    }
    return not_copied;
}

} // namespace kolmo::tables
