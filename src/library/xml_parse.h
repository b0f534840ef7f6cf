#pragma once
#include "library/xml_element.h"

#include <QByteArray>
#include <QString>

#include <expected>

namespace kolmo::xml {

// Parses a whole document into our tree and returns its root element. White-space text and tails
// are kept as read; comments, processing instructions, the document type and the declaration are
// dropped; no entity beyond the five XML ones is expanded. A document whose declaration names
// another encoding is converted first. Errors are Russian texts with the line and column.
std::expected<ElementPtr, QString> parse_xml_bytes(const QByteArray& bytes);
std::expected<ElementPtr, QString> parse_xml_file(const QString& path);

} // namespace kolmo::xml
