/*
 * Collects the names a paste must avoid and lists the models it cannot bring along.
 * gather_paste_names reads the target's storage, then its element tree, then the pending files,
 * and passes model names through reserve_model_name, which relies on normalise_model_reference for
 * one common form. Two sets result: existing_names holds paths with their "content/" part,
 * reserved_model_names holds names without it, so a lookup must use the form of its set. The two
 * census functions work on the clipboard entries alone and skip those that came from the target.
 */
#include "library/paste_names.h"

#include "app/text.h"
#include "library/library_path_resolver.h"
#include "library/model_reference.h"
#include "library/zip_directory_cache.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace kolmo {

namespace {

// "\" as "/", leading "/" removed.
QString slashed_relative(QString s) {
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    qsizetype slashes = 0;
    while (slashes < s.size() && s[slashes] == QLatin1Char('/'))
        ++slashes;
    return s.mid(slashes);
}

} // namespace

// The order counts: quotes and blanks go first, then separators are unified, and only then can the
// prefix be recognised. "\Content\a\Pump.3ds" becomes "Content/a/Pump.3ds" and then "a/Pump.3ds";
// the 8 is the length of "content/". Only one such prefix is removed.
QString normalise_model_reference(const std::optional<QString>& value) {
    if (!value || value->isEmpty())
        return QString();
    QString s = slashed_relative(strip_blanks_and_quotes(*value));
    if (s.startsWith(QLatin1String("content/"), Qt::CaseInsensitive))
        s.remove(0, 8);
    return s;
}

// "Content\Valves\Pump.3ds" reserves both "valves/pump.3ds" and "pump.3ds", so a model in a
// subfolder also blocks its bare name. Values not ending in ".3ds" are ignored.
void PasteNames::reserve_model_name(const std::optional<QString>& value) {
    const QString logical = lower(normalise_model_reference(value));
    if (logical.isEmpty() || !logical.endsWith(QLatin1String(".3ds")))
        return;
    reserved_model_names.insert(logical);
    // A drive letter with its colon ("c:a.3ds") never belongs to the base name.
    QString base = logical.mid(logical.lastIndexOf(QLatin1Char('/')) + 1);
    // The text is already lower-cased here. "c:a.3ds" adds "a.3ds" as its base name, while the
    // full form stays reserved too.
    if (base.size() > 2 && base[1] == QLatin1Char(':') && base[0].unicode() < 0x80 && base[0].isLetter())
        base.remove(0, 2);
    reserved_model_names.insert(base);
}

namespace {

void gather_from_archive(PasteNames& names, const QString& path) {
    auto reader = zip::open_archive(path);
    if (!reader)
        return;
    for (const zip::EntryInfo& entry : (*reader)->entries()) {
        const QString stored = slashed_relative(entry.name);
        names.existing_names.insert(lower(stored));
        // A name ending in a separator is a directory entry: it occupies its path but is no model
        // name.
        if (!entry.name.endsWith(QLatin1Char('/')) && !entry.name.endsWith(QLatin1Char('\\')))
            names.reserve_model_name(stored);
    }
}

void gather_from_folder(PasteNames& names, const QString& path) {
    const QString library_folder = QFileInfo(path).absolutePath();
    if (const std::optional<QString> content = find_content_folder(library_folder)) {
        const QDir content_dir(*content);
        QDirIterator it(*content, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString relative = content_dir.relativeFilePath(it.next());
            // The relative path lacks the Content folder, so the prefix is put back to match the
            // form that archive entries have in this set.
            names.existing_names.insert(lower(QString(QStringLiteral("content/") + relative)));
            names.reserve_model_name(relative);
        }
    }
    // Files beside the library lie outside Content, so they reserve model names but occupy no
    // archive path.
    const QFileInfoList beside = QDir(library_folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& file : beside)
        if (lower(file.fileName()).endsWith(QLatin1String(".3ds")))
            names.reserve_model_name(file.fileName());
}

} // namespace

PasteNames gather_paste_names(const SourceMeta& target_meta, const xml::ElementPtr& target_body,
                              const PendingArchiveFiles& pending) {
    PasteNames names;
    // A target without a path has no storage to read; its elements and the pending files still
    // reserve their names.
    if (!target_meta.path.isEmpty()) {
        if (target_meta.is_libx)
            gather_from_archive(names, target_meta.path);
        else
            gather_from_folder(names, target_meta.path);
    }
    // A model may be named in either attribute or in a Content child element; absent or blank
    // values reserve nothing.
    for (const xml::ElementPtr& item : target_body->iter(u"Item")) {
        names.reserve_model_name(item->attr(u"Content"));
        names.reserve_model_name(item->attr(u"ModelFileName"));
        if (const xml::ElementPtr content = item->find(u"Content"))
            names.reserve_model_name(content->text());
    }
    for (const PendingArchiveFile& file : pending)
        names.reserve_model_name(file.archive_path);
    return names;
}

namespace {

// An entry without source meta counts as having an empty path, so it matches a target whose path
// is empty.
bool from_target(const ClipboardEntry& entry, const QString& target_path) {
    return (entry.source_meta ? entry.source_meta->path : QString()) == target_path;
}

} // namespace

QStringList census_missing_models(const QList<ClipboardEntry>& entries, const QString& target_path) {
    QStringList out;
    for (const ClipboardEntry& entry : entries) {
        if (from_target(entry, target_path))
            continue;
        // Built afresh for each entry, so a file unread in one entry does not hide the same name
        // missing in another. Names are not made unique across entries.
        QSet<QString> unread;
        for (const auto& [name, why] : entry.unread_content_files)
            unread.insert(name);
        for (const QString& name : entry.missing_content_files)
            if (!unread.contains(name))
                out.append(name);
    }
    return out;
}

QStringList census_unread_files(const QList<ClipboardEntry>& entries, const QString& target_path) {
    QStringList out;
    for (const ClipboardEntry& entry : entries)
        if (!from_target(entry, target_path))
            for (const auto& [name, why] : entry.unread_content_files)
                out.append(name + QStringLiteral(": ") + why);
    return out;
}

} // namespace kolmo
