/*
 * Turns an element's model reference into a local file by trying its candidate names in turn. With
 * an archive library each name goes through the unsaved changes and then the archive; otherwise it
 * is looked for on disk, and the two ways are not mixed. The first name that yields a file ends
 * the search, as does an unsaved removal of the model. The Error that extraction throws for a
 * too-large model is not caught here and reaches the caller.
 */
#include "models3d/model_path_resolution.h"

#include "app/text.h"
#include "library/console.h"
#include "library/library_path_resolver.h"
#include "models3d/model_extraction.h"

#include <QDir>
#include <QFileInfo>

namespace kolmo {

namespace {

// Strips whole runs of quotes, paired or not; a text of nothing but quotes becomes empty.
QString strip_quotes(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == QLatin1Char('"'))
        ++begin;
    while (end > begin && text[end - 1] == QLatin1Char('"'))
        --end;
    return text.mid(begin, end - begin);
}

// The untrimmed form goes first, so a name that really ends in a blank is tried as written:
// "Box.3ds " comes before "Box.3ds".
void add_both_forms(QStringList& names, const QString& value) {
    const QString raw = strip_quotes(value);
    for (const QString& name : {raw, strip(raw)})
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
}

ModelCopy resolve_in_archive(const QString& inner_path, const SourceMeta& meta, const PendingArchiveFiles& pending,
                             bool& stop) {
    const auto [found, local] = _pending_libx_file_state(pending, meta.path, inner_path);
    // Asked before the search for a pending file: that search returns an empty path for a removed
    // model too, and the old archive entry would then be extracted.
    if (found && local.isEmpty()) {
        stop = true;   // the model was taken away by a change not saved yet
        return {};
    }
    const QString pending_result = _find_in_pending_files(pending, meta.path, inner_path);
    if (!pending_result.isEmpty()) {
        console_line(QStringLiteral("[3D Viewer] Найден в pending: ") + pending_result);
        return {pending_result, QString()};
    }
    if (!meta.path.isEmpty() && QFileInfo(meta.path).isFile())
        return _extract_model_from_libx(meta.path, inner_path, meta.filename_corrections);
    return {};
}

QString resolve_on_disk(const QString& content_path, const QString& root) {
    // An absolute path that does not exist gives the empty text and is not looked for under root.
    if (QDir::isAbsolutePath(content_path))
        return QFileInfo::exists(content_path) ? QDir::cleanPath(content_path) : QString();
    const bool in_content = lower(content_path).startsWith(QLatin1String("content/"));
    // For "Box.3ds" this asks for "Content/Box.3ds" under root, and the fallback below for
    // "Box.3ds" itself.
    if (auto candidate = find_library_path(root, in_content ? content_path : QStringLiteral("Content/") + content_path))
        return *candidate;
    if (auto fallback = find_library_path(root, content_path))
        return *fallback;
    return QString();
}

} // namespace

QStringList _model_candidate_names(const xml::ElementPtr& elem) {
    QStringList names;
    if (!elem)
        return names;
    add_both_forms(names, elem->get(u"Content"));
    if (const xml::ElementPtr child = elem->find(u"Content"))
        add_both_forms(names, child->text());
    add_both_forms(names, elem->get(u"ModelFileName"));
    return names;
}

QString _model_archive_path(const QString& model_reference) {
    QString path = strip_quotes(strip(model_reference));
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Counted after the backslashes are turned, so "\Models\Box.3ds" loses its leading one too and
    // becomes "Content/Models/Box.3ds".
    qsizetype slashes = 0;
    while (slashes < path.size() && path[slashes] == QLatin1Char('/'))
        ++slashes;
    path.remove(0, slashes);
    if (casefold(path).startsWith(QLatin1String("content/")))
        return path;
    return QStringLiteral("Content/") + path;
}

QString _resolve_model_path(const xml::ElementPtr& elem, const SourceMetaPtr& meta, const QString& root,
                            const PendingArchiveFiles& pending) {
    return _resolve_model(elem, meta, root, pending).path;
}

ResolvedModel _resolve_model(const xml::ElementPtr& elem, const SourceMetaPtr& meta, const QString& root,
                             const PendingArchiveFiles& pending) {
    const QStringList names = _model_candidate_names(elem);
    if (names.isEmpty())
        return {};
    const QString folder = root.isEmpty() ? QDir::currentPath() : root;
    console_line(QStringLiteral("[3D Viewer] Кандидаты для поиска: ") + console_quoted_list(names));
    QString damage;
    for (const QString& name : names) {
        QString content_path = name;
        content_path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (meta && meta->is_libx) {
            const QString inner_path = lower(content_path).startsWith(QLatin1String("content/"))
                                           ? content_path
                                           : QStringLiteral("Content/") + content_path;
            bool stop = false;
            const ModelCopy found = resolve_in_archive(inner_path, *meta, pending, stop);
            // A removal ends the search for the later names as well and drops any damage text
            // gathered so far.
            if (stop)
                return {};
            // The reference returned is the candidate as written, before its slashes were turned.
            if (!found.path.isEmpty())
                return {found.path, name, QString()};
            // The first damage text is kept while later names are still tried; a hit on one of
            // them discards it.
            if (damage.isEmpty())
                damage = found.damage;
            continue;
        }
        const QString found = resolve_on_disk(content_path, folder);
        if (!found.isEmpty())
            return {found, name, QString()};
    }
    return {QString(), QString(), damage};
}

} // namespace kolmo
