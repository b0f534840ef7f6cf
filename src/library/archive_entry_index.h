#pragma once
#include "library/entry_name_repair.h"
#include "library/zip_reader.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kolmo {

// The entry names of one library archive, indexed once so a copy of many elements looks each
// model reference and related folder up without scanning the directory again. Indexes are in
// central-directory order; every look-up keeps the first entry that matches.
class ArchiveEntryIndex {
public:
    ArchiveEntryIndex(const QList<zip::EntryInfo>& entries, const FilenameCorrections& corrections);

    const QString& stored_name(qsizetype index) const { return stored_[index]; }
    const QString& repaired_name(qsizetype index) const { return repaired_[index]; }

    // The entry whose repaired or stored name is exactly `name`.
    std::optional<qsizetype> exact(const QString& name) const;
    // The entry whose stored name, lower-cased, is `name` lower-cased.
    std::optional<qsizetype> ignoring_case(const QString& name) const;
    // The entries whose stored or repaired name, in the normalised form of a model reference
    // ("\" as "/", no leading "/", lower case), is `normalised`.
    QList<qsizetype> by_normalised(const QString& normalised) const;
    // The file entries (no directory entries) whose stored or repaired name, lower-cased, begins
    // with one of the two prefixes (each ending in "/").
    QList<qsizetype> under_prefixes(const QString& folder_prefix, const QString& root_prefix) const;

    // Stored names under "content/" (any case), in directory order.
    const QStringList& content_names() const { return content_names_; }

private:
    QStringList stored_;
    QStringList repaired_;
    QHash<QString, qsizetype> exact_;
    QHash<QString, qsizetype> lower_;
    QHash<QString, QList<qsizetype>> normalised_;
    QHash<QString, QList<qsizetype>> prefixes_;
    QStringList content_names_;
};

// A model reference in the form the archive-root look-up compares: "\" as "/", leading "/"
// removed, lower case.
QString normalised_model_name(const QString& reference);

} // namespace kolmo
