#pragma once
#include "tables/cell_text_table.h"
#include "tables/stored_digits.h"

#include <QByteArrayView>
#include <QString>

namespace kolmo::tables {

// One cell of a workbook as stored: the kind follows the cell's type and its number format.
struct CellValue {
    enum class Kind : quint8 { Empty, Text, Integer, Real, Boolean, DateTime, Duration, Error, DateText };
    Kind kind = Kind::Empty;
    QString text;        // Text and Error; Integer: its decimal digits, sign first; DateText: an ISO 8601 date-time
    double number = 0;   // Real; DateTime and Duration: the serial number (days); Boolean: 0 or 1
    StoredDigits digits; // a number with a point or an exponent: its digits as stored
};

// The text of a cell value (dates as cell_date_texts.h writes them). A DateText that is no ISO 8601
// date-time stays as stored.
QString cell_text(const CellValue& v, CellTextTable table, bool date1904);

// Stored UTF-8 as text, a leading U+FEFF kept as the character it is (QString::fromUtf8 drops it).
QString utf8_text(QByteArrayView bytes);

// "B7" for row 7, column 2 (both from 1).
QString cell_name(int row, int col);

// What a number format makes of a number.
enum class NumberFormatKind : quint8 { Number, Date, Elapsed };
NumberFormatKind builtin_format_kind(int id);
NumberFormatKind format_code_kind(const QString& code);

// The stored text of a number cell as a value: an integer when it holds no point and no exponent,
// nothing (Empty) when it holds no characters but white space, as a formula not yet calculated.
enum class StoredNumber : quint8 { Read, Invalid, OutOfRange };
StoredNumber parse_number_cell(const QString& stored, CellValue* out);
// The same over the stored text already stripped of white space, in Latin-1.
StoredNumber parse_number_bytes(QByteArrayView bytes, CellValue* out);

// Decodes the "_xHHHH_" escapes of a stored string.
QString decode_xml_escapes(const QString& s);

} // namespace kolmo::tables
