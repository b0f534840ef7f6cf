#pragma once
#include "app/progress_sink.h"
#include "library/xml_element.h"
#include "tables/change_record.h"
#include "tables/param_keys.h"
#include "tables/sheet_texts.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>


namespace kolmo {
class UndoContext;
}

// The parameter import back from a template workbook, as core steps over the library XML: the
// table, the header analysis with its two questions, the plan and its application. The window asks
// the questions and shows the progress; each step reports progress to its sink (when given), asks
// it whether the user cancelled, and then throws Cancelled with the step's text.
namespace kolmo::tables {

inline const QString IMPORT_CANCELLED_TEXT = QStringLiteral("Импорт отменён пользователем");
inline const QString OPERATION_CANCELLED_TEXT = QStringLiteral("Операция отменена пользователем");

// The loaded elements by GUID, as the index keeps them.
using GuidLookup = QHash<QString, xml::ElementPtr>;

// The sheet's rows as the import reads them: every row padded to the widest, blank rows dropped.
// The rows share the sheet's texts: no cell is copied into a text of its own.
struct ImportTable {
    QStringList headers;
    SheetTexts rows;
    qsizetype total_rows = 0;   // rows after the header, blank ones included
};

// Builds the table from the sheet's rows (not empty). progress is shown each row after the header
// with "Чтение строки i/N…" before the row is looked at; a cancel throws Cancelled. A table whose
// padded cells would be more than a sheet may hold throws Error.
ImportTable prepare_import_table(const SheetTexts& rows_raw, ProgressSink* progress);

struct HeaderAnalysis {
    QList<std::pair<qsizetype, QString>> param_headers;   // column index, header
    QSet<QString> csv_param_keys_norm;
    QStringList new_params_without_group;                 // headers naming no group, in column order
    QSet<QString> csv_guids;
    QStringList params_to_delete;                         // keys the listed elements have, the sheet lacks; code-point order
};
HeaderAnalysis analyse_headers(const ImportTable& table, const GuidLookup& guid_to_element);

QString no_group_question_text(const QStringList& headers);
QString delete_missing_question_text(const QStringList& sorted_keys);

struct ImportOp {
    enum class Kind : quint8 { Create, Update, Delete };
    Kind op = Kind::Create;
    xml::ElementPtr elem;
    xml::ElementPtr prop;      // Update, Delete
    QString group, param, tag;
    QString old_value, new_value;
    QString param_key;         // report key
    QString caption;
    bool missing_from_sheet = false;   // a delete of a parameter no column names
};

struct ImportPlan {
    QList<ImportOp> ops;
    QSet<QString> touched;     // GUIDs as looked up
    qsizetype count(ImportOp::Kind k) const;
};

// The cell text as a value: ="…" unwrapped, then one leading apostrophe dropped.
QString clean_import_cell(const QString& text);

// An <Item> without content, model or model file is a folder; the import skips its row.
bool is_folder_item(const xml::Element& item);

// Plans the operations: first the deletes of parameters the sheet lacks (when agreed), GUID by GUID
// in code-point order, then row by row, column by column. A cell holding exactly the stored value
// plans nothing; any other is cleaned up and compared. After each progress update a cancel throws
// Cancelled(OPERATION_CANCELLED_TEXT).
ImportPlan plan_import(const ImportTable& table, const HeaderAnalysis& analysis, bool delete_missing,
                       const GuidLookup& guid_to_element, ProgressSink* progress);

QString confirmation_text(const ImportPlan& plan);

// The elements the plan writes into, each once, in the order first met.
QList<xml::ElementPtr> plan_elements(const ImportPlan& plan);

struct ImportApplied {
    QList<ChangeRecord> change_log;          // one record per operation, in order
    QList<xml::ElementPtr> touched_elements; // first-seen order, for one re-index pass
    qsizetype left = 0;                      // elements left alone: no longer in the document
};

// Applies every operation but those of the elements in `left_out` (by id), which are counted in
// `left` and get no record; one that throws gets an "error" record and the others go on. progress is
// shown and asked before each operation ("Операция i/N…"); a cancel, or any failure outside the per-operation
// guard, puts every touched element's <Properties> back as it was (re-indexed through the context)
// and rethrows. The successful path re-indexes nothing: the caller re-indexes touched_elements.
ImportApplied apply_import(const ImportPlan& plan, ProgressSink* progress, UndoContext& context,
                           const QSet<quint64>& left_out = {});

// The closing report; `left` elements left alone add their line.
QString import_summary_text(const QList<ChangeRecord>& change_log, qsizetype left = 0);

} // namespace kolmo::tables
