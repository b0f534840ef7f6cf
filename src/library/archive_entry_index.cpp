/*
 * Turns an archive's entry list into hash tables in one pass of the constructor, after which
 * look-ups scan no entries. Positions only rise during that pass, and the helpers lean on this:
 * the first claim to a name stands, and each position list comes out in ascending order. The
 * tables are not changed after construction.
 */
#include "library/archive_entry_index.h"

#include "app/text.h"

#include <algorithm>
#include <iterator>

namespace kolmo {
namespace {

void insert_first(QHash<QString, qsizetype>& map, const QString& key, qsizetype index) {
    if (!map.contains(key))
        map.insert(key, index);
}

// Comparing with the last element alone is enough because positions arrive in ascending order, so
// a repeat can only come from the same entry, whose stored and repaired names may lower to one
// key.
void append_once(QList<qsizetype>& list, qsizetype index) {
    if (list.isEmpty() || list.last() != index)
        list.append(index);
}

// Files the entry under each folder above it: "content/a.3ds/t.png" goes under "content/" and
// "content/a.3ds/". A name without "/" adds nothing.
void add_prefixes(QHash<QString, QList<qsizetype>>& prefixes, const QString& lowered, qsizetype index) {
    for (qsizetype slash = lowered.indexOf(QLatin1Char('/')); slash >= 0;
         slash = lowered.indexOf(QLatin1Char('/'), slash + 1))
        append_once(prefixes[lowered.left(slash + 1)], index);
}

} // namespace

QString normalised_model_name(const QString& reference) {
    QString s = reference;
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    qsizetype i = 0;
    while (i < s.size() && s[i] == QLatin1Char('/'))
        ++i;
    return lower(QStringView(s).mid(i));
}

ArchiveEntryIndex::ArchiveEntryIndex(const QList<zip::EntryInfo>& entries, const FilenameCorrections& corrections) {
    stored_.reserve(entries.size());
    repaired_.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const zip::EntryInfo& entry = entries[i];
        const QString& stored = entry.name;
        const QString repaired = corrections.value(stored, stored);
        stored_.append(stored);
        repaired_.append(repaired);
        insert_first(exact_, repaired, i);
        insert_first(exact_, stored, i);
        const QString stored_lower = lower(stored);
        insert_first(lower_, stored_lower, i);
        append_once(normalised_[normalised_model_name(stored)], i);
        if (repaired != stored)
            append_once(normalised_[normalised_model_name(repaired)], i);
        if (stored_lower.startsWith(QLatin1String("content/")))
            content_names_.append(stored);
        // Only the prefix table leaves directory entries out; the name tables above already hold
        // them.
        if (entry.is_dir())
            continue;
        add_prefixes(prefixes_, stored_lower, i);
        if (repaired != stored)
            add_prefixes(prefixes_, lower(repaired), i);
    }
}

std::optional<qsizetype> ArchiveEntryIndex::exact(const QString& name) const {
    const auto it = exact_.constFind(name);
    return it == exact_.cend() ? std::nullopt : std::optional<qsizetype>(*it);
}

std::optional<qsizetype> ArchiveEntryIndex::ignoring_case(const QString& name) const {
    const auto it = lower_.constFind(lower(name));
    return it == lower_.cend() ? std::nullopt : std::optional<qsizetype>(*it);
}

QList<qsizetype> ArchiveEntryIndex::by_normalised(const QString& normalised) const {
    return normalised_.value(normalised);
}

QList<qsizetype> ArchiveEntryIndex::under_prefixes(const QString& folder_prefix, const QString& root_prefix) const {
    const QList<qsizetype> a = prefixes_.value(folder_prefix);
    if (folder_prefix == root_prefix)
        return a;
    const QList<qsizetype> b = prefixes_.value(root_prefix);
    QList<qsizetype> out;
    out.reserve(a.size() + b.size());
    // set_union needs both lists sorted, which the constructor's order ensures, and yields a file
    // found under both prefixes once: {1,4} and {4,7} give {1,4,7}.
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

} // namespace kolmo
