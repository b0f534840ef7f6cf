#pragma once
#include <QList>
#include <QPair>
#include <QString>

namespace kolmo::tables {

// What the row file look-up finds for one import row.
struct RowFiles {
    QString rel_path;                            // folder names trimmed, none empty, joined by "\"
    QString model;                               // the model cell, or the file found by the name
    QString model_src;                           // the full path of the model found, or empty
    QList<QPair<QString, QString>> documents;    // (document name, full path)
    // The documents the cell names that are no regular files (missing, a folder, FIFO or device),
    // each with why: (document name, reason).
    QList<QPair<QString, QString>> documents_left_out;
};

// The path cell as folder names joined by "\": "/" and "\" both separate, names trimmed, empty ones
// dropped.
QString normalize_rel_path(const QString& path_text);

// `second` below `first` with "/" between them; an absolute `second` stands alone. Backslashes of
// table texts are read as separators on every system.
QString join_import_path(const QString& first, const QString& second);

// Finds the row's model and documents beside the table (`source_dir`) and in the folder its path
// names, writing the "[Parse] " console lines. A documents folder that exists but cannot be listed
// throws kolmo::Error with the system's text.
RowFiles lookup_row_files(const QString& source_dir, const QString& name, const QString& model_text,
                          const QString& document_text, const QString& path_text);

} // namespace kolmo::tables
