#pragma once
#include "library/xml_element.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace kolmo::tables {

// One parameter cell of an import table row. `tag` is kept as the header gives it (untrimmed).
struct ImportParamEntry {
    QString name;
    QString tag;
    QString value;
};

// One parameter group of a row with its entries in column order.
struct ImportParamGroup {
    QString group;
    QList<ImportParamEntry> entries;
};

// The row's groups in order of the first column that gave the row an entry of each.
using ImportCustomParams = QList<ImportParamGroup>;

struct DiffTriple {
    QString tag;
    QString import_value;
    QString existing_value;
    bool operator==(const DiffTriple&) const = default;
};
struct DiffPair {
    QString tag;
    QString value;
    bool operator==(const DiffPair&) const = default;
};

// The comparison of a row's tag value map (import side) with an existing element's, each list in
// code-point order of the tags.
struct ParamDiff {
    QList<DiffTriple> match;
    QList<DiffTriple> differ;
    QList<DiffPair> only_import;
    QList<DiffPair> only_existing;
    qsizetype difference_count() const { return differ.size() + only_import.size() + only_existing.size(); }
};

// The record of one import table row, turned into a new element by the import.
struct ImportedElementData {
    int row = 0;                                   // 1 is the header row
    QString name;                                  // trimmed, never empty
    QString model;                                 // as written, or the file found by the name
    QList<QPair<QString, QString>> documents;      // (document name, full source path)
    QList<QPair<QString, QString>> documents_left_out;   // (document name, why): named but no file
    QString units;
    QString rel_path;                              // folder names joined by "\"
    QString lib_path;                              // the target folder in the library, set by the placement
    ImportCustomParams custom_params;
    QString guid;
    QString status;
    bool is_duplicate = false;
    bool conflict = false;
    std::optional<ParamDiff> param_diff;
    xml::ElementPtr existing_elem_ref;
    std::optional<QString> param_duplicate_name;
    bool checked = true;
    QString model_src;                             // where the model file was found, or empty
    QString distribution_label;                    // set by the placement
};

// The value of a row for a tag: the trimmed value of the first entry whose trimmed tag equals `tag`
// exactly (case kept), even when that value is empty; empty when no entry carries the tag. The
// rules preview and the placement read values by this one rule.
QString tag_value_of(const ImportedElementData& record, const QString& tag);

} // namespace kolmo::tables
