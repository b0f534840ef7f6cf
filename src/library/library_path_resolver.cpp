#include "library/library_path_resolver.h"

#include "app/text.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStringList>

namespace kolmo {
namespace {

bool is_drive(const QString& component) {
    return component.size() >= 2 && component[1] == QLatin1Char(':') && component[0].isLetter();
}

bool is_ascii(QStringView s) {
    for (QChar c : s)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// Whether `entry` folds to `folded` (the case folding of a name that is ASCII when `ascii`). ASCII
// folds to its lower case, so two ASCII names compare without the Unicode folding; a non-ASCII
// entry may still fold to ASCII (the Kelvin sign to "k").
bool folds_to(const QString& entry, const QString& folded, bool ascii) {
    if (ascii && is_ascii(entry))
        return entry.compare(folded, Qt::CaseInsensitive) == 0;
    return casefold(entry) == folded;
}

// The entry of `folder` spelled `name` apart from letter case: the exact one when it exists. The
// folder is read once in its own order, without sorting or a status per entry (a Content folder may
// hold tens of thousands of files and this runs on every look-up of a model); only when several
// spellings are there is the first in name order taken from a sorted listing.
std::optional<QString> entry_ignoring_case(const QString& folder, const QString& name) {
    const QDir dir(folder);
    if (dir.exists(name))
        return name;
    const QString folded = casefold(name);
    const bool ascii = is_ascii(folded);
    constexpr auto kinds = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    QStringList matches;
    for (QDirIterator it(folder, kinds); it.hasNext();) {
        it.next();
        const QString entry = it.fileName();
        if (folds_to(entry, folded, ascii))
            matches.append(entry);
    }
    if (matches.size() <= 1)
        return matches.isEmpty() ? std::nullopt : std::optional<QString>(matches.front());
    for (const QString& entry : dir.entryList(kinds, QDir::Name))
        if (matches.contains(entry))
            return entry;
    return std::nullopt;
}

} // namespace

std::optional<QString> resolve_library_path(const QString& root, const QString& reference) {
    QString text = reference;
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (text.startsWith(QLatin1Char('/')))
        return std::nullopt;
    QStringList kept;
    for (const QString& component : text.split(QLatin1Char('/'))) {
        if (component.isEmpty() || component == QLatin1String("."))
            continue;
        if (is_drive(component))
            return std::nullopt;
        if (component == QLatin1String("..")) {
            if (kept.isEmpty())
                return std::nullopt;
            kept.removeLast();
            continue;
        }
        kept.append(component);
    }
    if (kept.isEmpty())
        return std::nullopt;  // names no file, only the root itself
    QString path = QDir::cleanPath(root);
    bool on_disk = true;
    for (const QString& component : kept) {
        std::optional<QString> actual = on_disk ? entry_ignoring_case(path, component) : std::nullopt;
        on_disk = actual.has_value();
        if (!path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
        path += actual.value_or(component);
    }
    return path;
}

std::optional<QString> find_library_path(const QString& root, const QString& reference) {
    std::optional<QString> path = resolve_library_path(root, reference);
    if (!path || !QFileInfo::exists(*path))
        return std::nullopt;
    return path;
}

std::optional<QString> find_content_folder(const QString& library_folder) {
    std::optional<QString> path = find_library_path(library_folder, QStringLiteral("Content"));
    if (!path || !QFileInfo(*path).isDir())
        return std::nullopt;
    return path;
}

} // namespace kolmo
