#pragma once
#include "library/pending_archive_files.h"
#include "library/source_meta.h"
#include "tables/import_record.h"

#include <QList>
#include <QSet>
#include <QString>

namespace kolmo::tables {

// One file an import brings into the library: a file copied from `source`, or a stub model
// (`stub`, no source). `name` is relative to the library's Content folder: the model file name, or
// "<model>/<document>". A document the table names that is no file is an entry too, with no source
// and why it is `left_out`: the transfer only reports it.
struct FileToCopy {
    QString source;
    QString name;
    bool stub = false;
    qsizetype record = -1;   // position of its record among the records to import
    QString left_out = QString();
    bool operator==(const FileToCopy&) const = default;
};

// The entry as the console shows it.
QString file_to_copy_text(const FileToCopy& file);

// `name` when its lower-cased form is free, else the stem numbered on ("pump_7.3ds" → "pump_8.3ds").
QString _generate_unique_model_name(const QString& name, const QSet<QString>& existing_names);

// The lower-cased names taken directly in the library's Content: the archive's entries and the
// archive paths already queued for that library, or every entry of the folder of any kind (files,
// folders, links, dangling ones too, FIFOs, devices), none followed or opened. An unreadable
// archive or folder is told on the console and the names read so far stand.
QSet<QString> existing_content_names(const SourceMeta& target, const PendingArchiveFiles& pending);

// What the import takes: the records in table order and their file plan.
struct ImportFilePlan {
    QList<qsizetype> records;   // indices into the dialog's records
    QList<FileToCopy> files_to_copy;
};

// The ticked records (duplicates left out under "skip"), each with a plain model file name free
// regardless of case against `existing_names` and the other records; a record whose model name
// is unusable ("", ".", "..") is refused with a console line. Rewrites `model` where the name
// changes; tells every decision on the console. Each named document that is no file (left out
// when the table was read, or gone since) is planned as left out with its reason.
ImportFilePlan plan_import(QList<ImportedElementData>& records, const QString& dup_action,
                       const QSet<QString>& existing_names);

} // namespace kolmo::tables
