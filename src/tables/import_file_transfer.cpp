#include "tables/import_file_transfer.h"

#include "app/error.h"
#include "app/text.h"
#include "files/held_folder.h"
#include "files/model_file_read.h"
#include "library/console.h"
#include "library/content_folder.h"
#include "library/content_reach.h"
#include "library/content_references.h"
#include "library/import_source.h"
#include "library/library_path_resolver.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <utility>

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

void transfer_to_archive(const FileToCopy& file, std::optional<HeldFile>& source, const SourceMeta& target,
                         PendingArchiveFiles& pending, const StageFile& stage) {
    const QString archive_path = archive_path_of(file);
    if (file.stub) {
        pending.append({stage(_create_stub_3ds()), archive_path, target.path});
        console_line(QStringLiteral("[Import] Создана болванка для libx: ") + archive_path);
        return;
    }
    // Read at the save, and then only while it is still the file chosen now.
    pending.append({file.source, archive_path, target.path, _noted_source(*source)});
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

// The source's permission bits and modification time, from the open file.
FileStamp stamp_of(const HeldStatus& status) {
    static constexpr std::pair<quint32, QFileDevice::Permissions> BITS[] = {
        {0400, QFileDevice::ReadOwner | QFileDevice::ReadUser},  {0200, QFileDevice::WriteOwner | QFileDevice::WriteUser},
        {0100, QFileDevice::ExeOwner | QFileDevice::ExeUser},    {0040, QFileDevice::ReadGroup},
        {0020, QFileDevice::WriteGroup},                         {0010, QFileDevice::ExeGroup},
        {0004, QFileDevice::ReadOther},                          {0002, QFileDevice::WriteOther},
        {0001, QFileDevice::ExeOther}};
    QFileDevice::Permissions permissions;
    for (const auto& [bit, permission] : BITS)
        if (status.mode & bit)
            permissions |= permission;
    return {permissions, QDateTime(), QDateTime::fromMSecsSinceEpoch(status.file.mtime_ns / 1000000)};
}

void transfer_to_folder(const FileToCopy& file, std::optional<HeldFile>& source, const QString& content,
                        const std::optional<HeldFolder>& library_folder) {
    const std::optional<QString> destination = resolve_library_path(content, archive_path_of(file).mid(8));
    if (!destination || content_write_reach(content, *destination) != ContentReach::Inside)
        throw Error(QStringLiteral("путь выходит за папку Content: ") + file.name);
    refuse_file_on_the_way(content, *destination);
    // Only a file the import makes itself is written: what stands at the name (a link, a FIFO, a
    // device, one that came after the plan) refuses the copy and is left as it is, and so does a
    // folder on the way that another has turned into a link since the look above.
    const ContentFolder folder(content, library_folder);
    if (file.stub) {
        folder.create_file(*destination, _create_stub_3ds());
        console_line(QStringLiteral("[Import] Создана болванка: ") + *destination);
        return;
    }
    const std::expected<QByteArray, ModelReadFailure> data = read_open_model_file(*source, file.source);
    if (!data)
        throw Error(data.error().text);
    folder.create_file(*destination, *data, stamp_of(source->status()));
    console_line(QStringLiteral("[Import] Скопирован: ") + *destination);
}

// Where a documents' entry's name parts from its model's ("pump.3ds/doc.pdf", "pump.3ds\\doc.pdf");
// -1 for a model.
qsizetype model_part_end(const QString& name) {
    for (qsizetype i = 0; i < name.size(); ++i)
        if (name[i] == QLatin1Char('/') || name[i] == QLatin1Char('\\'))
            return i;
    return -1;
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
    // A model that could not be written takes its documents' folder with it: none is made under its name.
    QSet<QString> models_not_written;
    for (const FileToCopy& file : files_to_copy) {
        const qsizetype model_end = model_part_end(file.name);
        const QString model = model_end < 0 ? QString() : casefold(file.name.left(model_end));
        if (!model.isEmpty() && models_not_written.contains(model)) {
            const QString reason =
                QStringLiteral("модель «%1» не записана, её документы тоже").arg(file.name.left(model_end));
            console_line(QStringLiteral("[Import] Пропущен: ") + file.name + QStringLiteral(" — ") + reason);
            not_copied.append({file.name, reason});
            continue;
        }
        const auto not_written = [&](const QString& reason) {
            not_copied.append({file.name, reason});
            if (model.isEmpty())
                models_not_written.insert(casefold(file.name));
        };
        if (!file.left_out.isEmpty()) {
            console_line(QStringLiteral("[Import] Пропущен: ") + file.name + QStringLiteral(" — ") + file.left_out);
            not_written(file.left_out);
            continue;
        }
        try {
            std::optional<HeldFile> source;
            if (!file.stub) {
                std::expected<HeldFile, SourceRefusal> opened = _open_import_source(file.source);
                if (!opened) {
                    console_line(opened.error().missing ? QStringLiteral("[Import] Файл не найден: ") + file.source
                                                        : QStringLiteral("[Import] Файл не прочитан: ") + file.source +
                                                              QStringLiteral(" — ") + opened.error().reason);
                    not_written(opened.error().reason);
                    continue;
                }
                source.emplace(std::move(*opened));
                if (source->status().file.size > MODEL_FILE_SIZE_LIMIT)
                    throw Error(model_too_large_text(file.source));
            }
            if (target_meta.is_libx)
                transfer_to_archive(file, source, target_meta, pending, stage);
            else
                transfer_to_folder(file, source, content, target_meta._library_folder);
        } catch (const std::exception& e) {
            console_line(QStringLiteral("[Import] Ошибка: ") + file_to_copy_text(file) + QStringLiteral(" -> ") +
                         exception_text(e));
            not_written(exception_text(e));
        }
    }
    return not_copied;
}

} // namespace kolmo::tables
