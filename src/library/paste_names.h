#pragma once
#include "library/clipboard_entry.h"
#include "library/pending_archive_files.h"
#include "library/source_meta.h"
#include "library/xml_element.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace kolmo {

// The logical form of a model reference, in which a paste compares them: trimmed of white space and
// of surrounding double quotes, "/" as separator, no leading "/", one leading "content/" (any case)
// removed; letter case as written. Empty for an absent or blank value.
QString normalise_model_reference(const std::optional<QString>& value);

// What a pasted model file may not be called, and what the target's storage already holds.
struct PasteNames {
    QSet<QString> existing_names;         // lower-cased archive-form names: "content/pump.3ds", "library.xml"
    QSet<QString> reserved_model_names;   // lower-cased logical .3ds names and their last components

    // Reserves the logical form of value and its last component when it names a .3ds file.
    void reserve_model_name(const std::optional<QString>& value);
};

// The names of the target library: its archive's entries (or its Content folder's files and the .3ds
// files beside it), every model its elements refer to, and the pending files of every library. An
// unreadable archive gives nothing, silently.
PasteNames gather_paste_names(const SourceMeta& target_meta, const xml::ElementPtr& target_body,
                              const PendingArchiveFiles& pending);

// The models that entries from another library refer to without bringing their file, those whose
// file was there but not read left to census_unread_files.
QStringList census_missing_models(const QList<ClipboardEntry>& entries, const QString& target_path);

// The files that entries from another library found but did not read, as "<name>: <why>".
QStringList census_unread_files(const QList<ClipboardEntry>& entries, const QString& target_path);

} // namespace kolmo
