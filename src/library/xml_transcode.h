#pragma once
#include <QByteArray>
#include <QString>

#include <expected>

namespace kolmo::xml {

// The name in a document's XML declaration (encoding="..."), or the empty text when it names none.
QByteArray declared_encoding(const QByteArray& bytes);

// The document as UTF-8 without a byte-order mark: a UTF-16/32 byte-order mark or the encoding the
// declaration names (windows-1251, cp866, ...) is converted; UTF-8 is checked, not repaired.
std::expected<QByteArray, QString> xml_to_utf8(QByteArray bytes);

} // namespace kolmo::xml
