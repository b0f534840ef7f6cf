#include "tables/import_file_plan.h"

#include "app/text.h"
#include "files/file_failure_text.h"
#include "library/console.h"
#include "library/library_path_resolver.h"
#include "library/zip_reader.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <filesystem>
#include <system_error>

namespace kolmo::tables {

namespace {

// The rest of a lower-cased archive name below "content/" when it names a file directly there.
std::optional<QString> direct_content_name(const QString& archive_name) {
    QString key = lower(archive_name);
    key.replace(u'\\', u'/');
    if (!key.startsWith(u"content/"))
        return std::nullopt;
    const QString rest = key.mid(8);
    if (rest.isEmpty() || rest.contains(u'/'))
        return std::nullopt;
    return rest;
}

// The last path component of a model cell; the file name inside the library.
QString plain_file_name(const QString& model) {
    QString s = model;
    s.replace(u'\\', u'/');
    return s.mid(s.lastIndexOf(u'/') + 1);
}

bool usable_file_name(const QString& name) {
    return !name.isEmpty() && name != u"." && name != u"..";
}

} // namespace

QString file_to_copy_text(const FileToCopy& file) {
    if (file.stub)
        return QStringLiteral("(None, '%1', 'stub')").arg(file.name);
    if (!file.left_out.isEmpty())
        return QStringLiteral("(None, '%1', '%2')").arg(file.name, file.left_out);
    return QStringLiteral("('%1', '%2')").arg(file.source, file.name);
}

QString _generate_unique_model_name(const QString& name, const QSet<QString>& existing_names) {
    if (!existing_names.contains(lower(name)))
        return name;
    const qsizetype component = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\')) + 1;
    const qsizetype dot = name.lastIndexOf(u'.');
    QString stem = name, extension;
    if (dot > component && name[dot - 1] != u'.') {
        stem = name.left(dot);
        extension = name.mid(dot);
    }
    static const QRegularExpression numbered(QStringLiteral("^(.+)_(\\d+)$"),
                                             QRegularExpression::UseUnicodePropertiesOption);
    QString base = stem;
    qulonglong number = 0;
    if (const QRegularExpressionMatch m = numbered.match(stem); m.hasMatch()) {
        bool ok = false;
        const qulonglong start = m.captured(2).toULongLong(&ok);
        if (ok && start < 1'000'000'000'000ULL) {
            base = m.captured(1);
            number = start;
        }
    }
    for (++number;; ++number) {
        const QString candidate = base + u'_' + QString::number(number) + extension;
        if (!existing_names.contains(lower(candidate)))
            return candidate;
        if (number + 1 > 10000)
            return base + u'_' + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8) + extension;
    }
}

QSet<QString> existing_content_names(const SourceMeta& target, const PendingArchiveFiles& pending) {
    QSet<QString> names;
    if (target.path.isEmpty())
        return names;
    if (target.is_libx) {
        auto reader = zip::ZipReader::open(target.path);
        if (!reader) {
            console_line(QStringLiteral("[Import] Ошибка чтения архива: ") + reader.error());
        } else {
            for (const zip::EntryInfo& entry : (*reader)->entries())
                if (const auto name = direct_content_name(entry.name))
                    names.insert(*name);
        }
        // Files queued by an earlier import or model change are taken too, so no name is queued twice.
        for (const PendingArchiveFile& file : pending)
            if (_pending_belongs_to(file, target.path))
                if (const auto name = direct_content_name(file.archive_path))
                    names.insert(*name);
        return names;
    }
    // The folder the transfer writes into, in whatever letter case it has.
    const QString folder = QFileInfo(target.path).path();
    const QString content = find_content_folder(folder).value_or(folder + QStringLiteral("/Content"));
    if (!QFileInfo(content).isDir())
        return names;
    // Every entry takes its name, whatever it is: a link (dangling too), FIFO, device or folder under
    // a planned name would otherwise be written through or waited on.
    std::error_code ec;
    std::filesystem::directory_iterator it(std::filesystem::path(QFile::encodeName(content).toStdString()), ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        names.insert(lower(QFile::decodeName(QByteArray::fromStdString(it->path().filename().string()))));
    if (ec)
        console_line(QStringLiteral("[Import] Ошибка чтения папки Content: ") + system_error_text(ec));
    return names;
}

ImportFilePlan plan_import(QList<ImportedElementData>& records, const QString& dup_action,
                       const QSet<QString>& existing_names) {
    qsizetype checked = 0;
    for (const ImportedElementData& r : records)
        checked += r.checked;
    console_line(QStringLiteral("[Import] Всего элементов: %1, отмечено: %2").arg(records.size()).arg(checked));
    for (const ImportedElementData& r : records)
        if (r.checked)
            console_line(QStringLiteral("[Import]   + %1 (path=%2)").arg(r.name.isEmpty() ? QStringLiteral("?") : r.name,
                                                                          r.lib_path));
    console_line(QStringLiteral("[Import] Существующих файлов в библиотеке: %1").arg(existing_names.size()));

    ImportFilePlan plan;
    QSet<QString> taken = existing_names;
    const bool skip_duplicates = dup_action != u"folder";
    for (qsizetype i = 0; i < records.size(); ++i) {
        ImportedElementData& record = records[i];
        if (record.is_duplicate && skip_duplicates) {
            if (record.checked)
                console_line(QStringLiteral("[Import] Пропущен дубликат (режим 'пропускать'): ") +
                             (record.name.isEmpty() ? QStringLiteral("?") : record.name));
            continue;
        }
        if (!record.checked)
            continue;
        QString derived = record.name;
        derived.replace(u'/', u'_').replace(u'\\', u'_');
        const QString model_name = record.model.isEmpty()
                                       ? (record.name.isEmpty() ? QStringLiteral("empty") : derived) + QStringLiteral(".3ds")
                                       : plain_file_name(record.model);
        if (!usable_file_name(model_name)) {
            console_line(QStringLiteral("[Import] Пропущен: %1 — недопустимое имя файла модели '%2'")
                             .arg(record.name, record.model));
            continue;
        }
        const QString unique = _generate_unique_model_name(model_name, taken);
        if (unique != model_name)
            console_line(QStringLiteral("[Import] Переименование модели: %1 -> %2").arg(model_name, unique));
        // The element's model reference is the record's model, or its name plus ".3ds" when that is
        // empty; it is rewritten whenever that would not be the planned file name.
        const QString builder_name = record.model.isEmpty() ? record.name + QStringLiteral(".3ds") : record.model;
        if (builder_name != unique)
            record.model = unique;
        taken.insert(lower(unique));
        const qsizetype position = plan.records.size();
        plan.records.append(i);
        if (!record.model_src.isEmpty() && QFileInfo::exists(record.model_src)) {
            plan.files_to_copy.append({record.model_src, unique, false, position});
            console_line(QStringLiteral("[Import] Модель для копирования: ") + unique);
        } else {
            plan.files_to_copy.append({QString(), unique, true, position});
            console_line(QStringLiteral("[Import] Болванка для создания: ") + unique);
        }
        for (const auto& [doc_name, doc_source] : record.documents) {
            const QString name = unique + u'/' + doc_name;
            // Gone since the table was read: reported as the documents that were never there.
            if (const QString why = _not_a_file_reason(doc_source); !why.isEmpty()) {
                plan.files_to_copy.append({QString(), name, false, position, why});
                console_line(QStringLiteral("[Import] Документ пропущен: ") + name + QStringLiteral(" — ") + why);
                continue;
            }
            plan.files_to_copy.append({doc_source, name, false, position});
            console_line(QStringLiteral("[Import] Документ для копирования: ") + name);
        }
        for (const auto& [doc_name, why] : record.documents_left_out) {
            const QString name = unique + u'/' + doc_name;
            plan.files_to_copy.append({QString(), name, false, position, why});
            console_line(QStringLiteral("[Import] Документ пропущен: ") + name + QStringLiteral(" — ") + why);
        }
    }
    return plan;
}

} // namespace kolmo::tables
