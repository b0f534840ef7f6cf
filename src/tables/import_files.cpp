/*
 * Finds on disk the model and the documents that one table row names. lookup_row_files turns the
 * path cell into a folder below the table's own, settles the model, and then looks for documents,
 * because the folder that may hold them is named after the model. Table paths go through
 * normalize_rel_path or join_import_path, so both kinds of slash work. No state is kept between
 * calls; findings are returned and also written to the console.
 */
#include "tables/import_files.h"

#include "app/error.h"
#include "app/text.h"
#include "files/file_failure_text.h"
#include "library/console.h"

#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace kolmo::tables {

namespace {

// A model or a document named in the table must be a file: a folder of that name (the related
// documents folder of a model) is not one.
bool file_exists(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// Windows takes the wide text, since a narrow one would be read in the code page; other systems
// take the bytes QFile::encodeName gives. from_fs_name is the way back and has to mirror this.
std::filesystem::path fs_path(const QString& path) {
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

QString from_fs_name(const std::filesystem::path& name) {
#ifdef Q_OS_WIN
    return QString::fromStdWString(name.wstring());
#else
    return QFile::decodeName(QByteArray::fromStdString(name.string()));
#endif
}

// The regular files directly in the folder, in the order the file system lists them.
QList<QString> list_folder_entries(const QString& folder) {
    std::error_code ec;
    std::filesystem::directory_iterator it(fs_path(folder), ec);
    QList<QString> names;
    // A folder that cannot be opened sets ec at once and the loop is skipped; a failed increment
    // sets it and ends the loop. Both reach the throw below, so a partial list is never returned.
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        names.append(from_fs_name(it->path().filename()));
    if (ec)
        throw Error(QStringLiteral("Не удалось прочитать папку документов %1: %2")
                        .arg(QDir::toNativeSeparators(folder), system_error_text(ec)));
    return names;
}

} // namespace

QString normalize_rel_path(const QString& path_text) {
    QString text = path_text;
    text.replace(u'/', u'\\');
    QStringList parts;
    for (const QString& piece : text.split(u'\\')) {
        const QString name = strip(piece);
        // Pieces are tested after trimming, so " a / /b\" gives "a\b", and a leading slash is
        // lost.
        if (!name.isEmpty())
            parts.append(name);
    }
    return parts.join(u'\\');
}

QString join_import_path(const QString& first, const QString& second) {
    QString tail = second;
    tail.replace(u'\\', u'/');
    // An empty `first` must not gain a "/", which would make the path start at the root. The
    // slashes are turned before the absolute test.
    if (first.isEmpty() || QDir::isAbsolutePath(tail))
        return tail;
    return first.endsWith(u'/') ? first + tail : first + u'/' + tail;
}

RowFiles lookup_row_files(const QString& source_dir, const QString& name, const QString& model_text,
                          const QString& document_text, const QString& path_text) {
    RowFiles out;
    out.rel_path = normalize_rel_path(path_text);
    const QString src_folder = out.rel_path.isEmpty() ? source_dir : join_import_path(source_dir, out.rel_path);
    console_line(QStringLiteral("[Parse] Элемент: '%1' | Модель: '%2' | Путь: '%3'").arg(name, model_text, out.rel_path));
    console_line(QStringLiteral("[Parse] src_folder: %1 | exists: %2")
                     .arg(src_folder, QFileInfo(src_folder).isDir() ? QStringLiteral("True") : QStringLiteral("False")));

    out.model = model_text;
    if (!model_text.isEmpty()) {
        const QString candidate = join_import_path(src_folder, model_text);
        const QString candidate2 = join_import_path(source_dir, model_text);
        // The folder from the path cell wins over the table's own when both hold the file. If
        // neither does, model keeps the cell's text and model_src stays empty.
        if (file_exists(candidate)) {
            out.model_src = candidate;
            console_line(QStringLiteral("[Parse] Модель найдена в src_folder: ") + candidate);
        } else if (file_exists(candidate2)) {
            out.model_src = candidate2;
            console_line(QStringLiteral("[Parse] Модель найдена в _source_dir: ") + candidate2);
        } else {
            console_line(QStringLiteral("[Parse] !!! Модель НЕ найдена: ") + candidate);
        }
    } else {
        // Without a model cell only the row's folder is searched. Both spellings of the extension
        // matter where file names are case-sensitive.
        for (const QString& ext : {QStringLiteral(".3ds"), QStringLiteral(".3DS")}) {
            const QString candidate = join_import_path(src_folder, name + ext);
            if (file_exists(candidate)) {
                out.model_src = candidate;
                out.model = name + ext;
                console_line(QStringLiteral("[Parse] Найдена модель: ") + candidate);
                break;
            }
        }
    }

    const QString doc_folder = join_import_path(src_folder, out.model.isEmpty() ? name : out.model);
    if (!document_text.isEmpty()) {
        // "a.pdf| |sub/b.pdf" names a.pdf and b.pdf, the second looked up below sub; the blank
        // piece is skipped. Any text in the cell, even if no file is found for it, keeps the
        // documents folder from being listed.
        for (const QString& raw : document_text.split(u'|')) {
            QString piece = strip(raw);
            if (piece.isEmpty())
                continue;
            piece.replace(u'/', u'\\');
            const QString doc_name = piece.mid(piece.lastIndexOf(u'\\') + 1);
            const QString full = join_import_path(src_folder, piece);
            if (file_exists(full)) {
                out.documents.append({doc_name, full});
                console_line(QStringLiteral("[Parse] Документ: ") + full);
            } else {
                console_line(QStringLiteral("[Parse] Документ не найден: ") + full);
                out.documents_left_out.append({doc_name, _not_a_file_reason(full)});
            }
        }
    } else if (QFileInfo(doc_folder).isDir()) {
        for (const QString& entry : list_folder_entries(doc_folder)) {
            const QString full = doc_folder.endsWith(u'/') ? doc_folder + entry : doc_folder + u'/' + entry;
            // The listing holds subfolders too; they are dropped here.
            if (!QFileInfo(full).isFile())
                continue;
            out.documents.append({entry, full});
            console_line(QStringLiteral("[Parse] Документ из папки: ") + full);
        }
    }
    return out;
}

} // namespace kolmo::tables
