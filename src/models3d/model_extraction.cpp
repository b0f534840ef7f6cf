/*
 * Unpacks an archived model to a file that can be opened by path and hands back the same file on
 * later requests. extract_entry finds the listed entry, derives the copy's folder from library
 * path and entry name, and reads and writes when no copy stands there; _extract_model_from_libx
 * turns its outcomes and exceptions into a path, a text or a thrown Error.
 * _invalidate_model_asset_cache has to arrive at the same folder and path text to find a copy
 * again.
 */
#include "models3d/model_extraction.h"

#include "app/error.h"
#include "app/text.h"
#include "files/editor_temp_folder.h"
#include "files/file_errors.h"
#include "files/held_folder.h"
#include "files/replacing_write.h"
#include "library/console.h"
#include "library/model_entry_read.h"
#include "library/zip_directory_cache.h"
#include "models3d/model_copy_cache.h"
#include "undo/model_asset_command.h"

#include <QFile>
#include <QHash>

#include <exception>
#include <expected>
#include <optional>

namespace kolmo {

namespace {

// A preview copy as it stands in its folder of the editor's own folder, looked at through that folder.
struct HeldCopy {
    HeldFolder folder;
    // Taken when the copy was looked at and handed to remove_if_same, which ties the deletion to
    // the file that was examined.
    FileIdentity identity;
};

// Looks at the folder, then at the file inside it, and accepts a real folder holding a regular
// file. A link at either step counts as no copy, so extraction goes on to write one and
// invalidation has nothing to delete.
std::optional<HeldCopy> held_copy(const HeldFolder& temp, const QString& subdir, const QString& name) {
    const std::optional<HeldStatus> sub = temp.status_of(subdir);
    if (!sub || sub->link || !sub->folder)
        return std::nullopt;
    try {
        HeldFolder folder = temp.child_folder(subdir, false);
        const std::optional<HeldStatus> file = folder.status_of(name);
        if (!file || file->link || !file->file.regular)
            return std::nullopt;
        return HeldCopy{std::move(folder), file->identity};
    } catch (const OsError&) {
        return std::nullopt;   // turned into something else since the look
    }
}

QString normal_name(const QString& name) {
    QString n = lower(name);
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return n;
}

QString base_name(const QString& path) {
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

// In lower case because it is compared with normalised names; its 8 characters are what the mid(8)
// calls cut off.
const QString CONTENT_PREFIX = QStringLiteral("content/");
// A preview copy's temporary name beside it: ".<name>.kolmo_copy_XXXXXX.tmp".
const QString MODEL_COPY_INFIX = QStringLiteral(".kolmo_copy_");

// The first entry of each normal form; kept with the archive's directory.
struct EntriesByNormalName {
    QHash<QString, qsizetype> first;
};

// Index of the first entry whose normal form is `wanted`, or -1.
qsizetype find_entry(const zip::ZipReader& reader, const QString& wanted) {
    const auto& index = reader.directory()->memo<EntriesByNormalName>([](const QList<zip::EntryInfo>& entries) {
        EntriesByNormalName by_name;
        by_name.first.reserve(entries.size());
        for (qsizetype i = entries.size(); i-- > 0;)
            by_name.first.insert(normal_name(entries[i].name), i);   // walked backwards: the first one stays
        return by_name;
    });
    return index.first.value(wanted, -1);
}

// Listed name of the repaired name that inner_lower stands for, or nothing. Of two repaired names
// equal once lower-cased, the one listed later in the archive wins.
QString listed_name_for(const zip::ZipReader& reader, const FilenameCorrections& corrections,
                        const QString& inner_lower) {
    // Turns the map round: corrections lead from the listed name to the repaired one, while the
    // caller holds a repaired one.
    QHash<QString, QString> reverse;
    QHash<QString, qsizetype> position;
    for (auto it = corrections.cbegin(); it != corrections.cend(); ++it) {
        const QString key = lower(it.value());
        const qsizetype at = reader.index_of(it.key());
        if (!reverse.contains(key) || at > position.value(key)) {
            reverse.insert(key, it.key());
            position.insert(key, at);
        }
    }
    // The name as asked comes first, then the same name with the prefix added or removed:
    // "box.3ds" also tries "content/box.3ds".
    QStringList tries{inner_lower};
    if (!inner_lower.startsWith(CONTENT_PREFIX))
        tries.append(CONTENT_PREFIX + inner_lower);
    else
        tries.append(inner_lower.mid(8));
    for (const QString& t : tries) {
        const QString listed = reverse.value(t);
        if (!listed.isEmpty())
            return listed;
    }
    return QString();
}

// The name is joined to the cache folder, where an empty or dot name would denote a folder:
// "Content/models/" yields an empty name and "Content/.." yields "..".
bool names_a_file(const QString& display_name) {
    return !display_name.isEmpty() && display_name != QLatin1String(".") && display_name != QLatin1String("..");
}

// The copy's path, or why there is none (an empty text when the entry is simply not there).
std::expected<QString, ModelReadFailure> extract_entry(const QString& libx_path, const QString& inner_path,
                                                       const FilenameCorrections& filename_corrections,
                                                       qint64 cache_bound) {
    auto opened = zip::open_archive(libx_path);
    if (!opened)
        return std::unexpected(ModelReadFailure{});
    zip::ZipReader& reader = **opened;

    QString inner_lower = normal_name(inner_path);
    if (!filename_corrections.isEmpty()) {
        const QString listed = listed_name_for(reader, filename_corrections, inner_lower);
        if (!listed.isEmpty())
            inner_lower = normal_name(listed);
    }
    qsizetype index = find_entry(reader, inner_lower);
    if (index < 0 && inner_lower.startsWith(CONTENT_PREFIX))
        index = find_entry(reader, normal_name(inner_path.mid(8)));   // kept at the archive root
    if (index < 0) {
        console_line(QStringLiteral("[3D Viewer] Файл не найден в архиве: ") + inner_path);
        return std::unexpected(ModelReadFailure{});
    }

    // The file takes the base name that was asked for, while its folder comes from the entry's
    // full listed name, which normally keeps equal base names from different archive folders
    // apart.
    const QString display_name = base_name(inner_path);
    if (!names_a_file(display_name))
        return std::unexpected(ModelReadFailure{});
    const QString target_name = reader.entries()[index].name;
    const HeldFolder temp = _editor_temp_folder();
    const QString folder = temp.path();
    const QString subdir = _model_cache_key(libx_path, target_name);
    const QString temp_file = folder + QLatin1Char('/') + subdir + QLatin1Char('/') + display_name;
    // Returns before the entry is read, so a changed entry is seen once
    // _invalidate_model_asset_cache has removed its copy.
    if (held_copy(temp, subdir, display_name))
        return temp_file;
    const auto data = read_model_entry(reader, index);
    if (!data)
        return std::unexpected(data.error());
    // Comes after the read because the unpacked size is needed; an entry that fails to unpack thus
    // costs no older copy its place.
    _make_room_for_model_copy(folder, data->size(), cache_bound);
    // Written under a temporary name and renamed, so a failed write leaves no copy behind.
    try {
        ReplacingWrite out(temp.child_folder(subdir, true), display_name, MODEL_COPY_INFIX);
        QFile& device = out.temp().device();
        if (device.write(*data) != data->size())
            return std::unexpected(ModelReadFailure{});
        out.commit();
    } catch (const Error&) {
        return std::unexpected(ModelReadFailure{});
    }
    // Noted after the commit, so an unfinished write adds nothing to the total.
    _note_model_copy(folder, temp_file, data->size());
    return temp_file;
}

} // namespace

QString _model_cache_key(const QString& library_path, const QString& entry_name) {
    // The seed is fixed at zero, so extraction and invalidation compute the same key from the same
    // library and entry.
    const size_t hash = qHash(_model_command_path(library_path) + normal_name(entry_name), size_t(0));
    return QString::number(quint64(hash) & 0xFFFFFFFFu);
}

ModelCopy _extract_model_from_libx(const QString& libx_path, const QString& inner_path,
                                   const FilenameCorrections& filename_corrections, qint64 cache_bound) {
    // Carries the failure out of the try block. The too-large Error is thrown after it, because
    // inside it the handler below would catch that Error and turn it into damage text.
    std::optional<ModelReadFailure> failure;
    try {
        auto extracted = extract_entry(libx_path, inner_path, filename_corrections, cache_bound);
        if (extracted)
            return {*extracted, QString()};
        failure = extracted.error();
    } catch (const Error& e) {
        return {QString(), e.message()};   // the editor's own folder refused, named
    } catch (const std::exception&) {
        return {};
    }
    if (failure->too_large)
        throw Error(failure->text);
    return {QString(), failure->text};
}

void _invalidate_model_asset_cache(const QString& library_path, const QString& archive_path) {
    const QString display_name = base_name(archive_path);
    if (!names_a_file(display_name))
        return;
    std::optional<HeldFolder> temp;
    try {
        temp = _editor_temp_folder();
    } catch (const std::exception&) {
        return;
    }
    // Extraction falls back to the archive root, so for "Content/Box.3ds" a copy may also stand
    // under the key of "Box.3ds".
    QStringList variants{archive_path};
    if (archive_path.startsWith(CONTENT_PREFIX, Qt::CaseInsensitive))
        variants.append(archive_path.mid(8));
    for (const QString& variant : variants) {
        const QString subdir = _model_cache_key(library_path, variant);
        if (const std::optional<HeldCopy> copy = held_copy(*temp, subdir, display_name))
            if (!copy->folder.remove_if_same(display_name, copy->identity))
                return;
        // Reached also when no copy was found, so a file deleted by other means stops counting
        // towards the bound. The path is put together as in extract_entry, since the record finds
        // a copy by its exact text.
        _forget_model_copy(temp->path() + QLatin1Char('/') + subdir + QLatin1Char('/') + display_name);
    }
}

} // namespace kolmo
