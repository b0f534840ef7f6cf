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

// The general parser alone, which parse_xml_bytes falls back to for whatever its fast reader leaves
// (see xml_scan.h); the same answers, tree for tree.
std::expected<ElementPtr, QString> parse_xml_bytes_general(const QByteArray& bytes);

// A file's whole bytes, or the Russian text of why it could not be read.
std::expected<QByteArray, QString> read_xml_file_bytes(const QString& path);

// Whether the root element, or one of its direct children, is named tag; the document is checked
// and refused exactly as parse_xml_bytes would, but no tree is built.
std::expected<bool, QString> root_or_child_named(const QByteArray& bytes, QStringView tag);

} // namespace kolmo::xml
