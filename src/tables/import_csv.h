#pragma once
#include "tables/sheet_texts.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace kolmo::tables {

// The encodings an import table is tried in, in this order.
enum class ImportTextEncoding { Utf8, Windows1251, Cp866 };

// The whole file decoded strictly: nothing when any byte fails. After a UTF-8 decoding one leading
// byte-order mark is dropped, so it never reaches the first header cell.
std::optional<QString> decode_import_text(ImportTextEncoding encoding, QByteArrayView bytes);

// ";" when the first 4096 characters hold one, else a tab when they hold one, else ",".
QChar choose_csv_delimiter(QStringView text);

// Records of CSV text: a record ends at CR LF, LF or a lone CR outside quotes; a field that begins
// with a double quote runs to its closing quote ("" inside stands for one) and text after it is
// appended; an unclosed quote runs to the end; an empty line is a row without cells.
SheetTexts parse_csv_records(QStringView text, QChar delimiter);

// The rows of a CSV import table: the first encoding that decodes the whole file and gives at least
// one row. An empty file gives no rows. Throws kolmo::Error naming the file and why when it cannot be
// reached or read (_open_import_source).
SheetTexts read_import_csv(const QString& path);

} // namespace kolmo::tables
