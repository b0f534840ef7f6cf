#pragma once
#include "library/source_meta.h"
#include "library/xml_element.h"

#include <QByteArray>
#include <QString>

#include <expected>
#include <optional>

namespace kolmo {

// The values a read hands to the window-level copies (`zip_comment`, `filename_corrections`,
// `stg_context`, `original_xml_name`). An archive read sets all four; a folder library read only
// `stg_context`. The caller commits them only once its whole load succeeded, so a failed read never
// leaves another archive's comment or name map behind for the next save.
struct ReaderWindowCopies {
    std::optional<QByteArray> zip_comment;                     // the archive's raw comment, maybe empty
    std::optional<FilenameCorrections> filename_corrections;
    xml::ElementPtr stg_context;                               // always set: the copy or null
    std::optional<QString> original_xml_name;
};

// Applies a successful read's copies to the window-level fields; what the read did not produce (a
// folder library has no comment, name map or entry name) stays as the previous read left it.
void commit_reader_copies(const ReaderWindowCopies& copies, std::optional<QByteArray>& zip_comment,
                          std::optional<FilenameCorrections>& filename_corrections, xml::ElementPtr& stg_context,
                          QString& original_xml_name);

struct LibraryRead {
    xml::ElementPtr body;          // the live Body of the parsed document
    SourceMetaPtr meta;            // `body` not set yet: the caller sets it before the baseline
    ReaderWindowCopies window;
};

// Bounds on what a read unpacks, against zip bombs. A library of 100,000 elements with 30 parameters
// each is about 150 MB of XML; an entry or file claiming more than the first bound is refused.
inline constexpr quint64 MAX_LIBRARY_XML_SIZE = quint64(512) << 20;      // one candidate entry or .xml file
inline constexpr quint64 MAX_LIBRARY_XML_TOTAL = quint64(2) << 30;       // all candidates together

// First direct child named Body of root, whatever root is called; null for a null root.
xml::ElementPtr _find_body_in_root(const xml::ElementPtr& root);

// The detached copy of a library's StgContext (the root's first, else the Body's), or null.
xml::ElementPtr stg_context_copy(const xml::ElementPtr& root, const xml::ElementPtr& body);

// Reads a .libx archive (suffix compared without letter case) or a folder library's .xml.
// Errors are the Russian texts of the reader, the parser, the archive or the file system.
std::expected<LibraryRead, QString> _extract_body_with_meta(const QString& path);
std::expected<xml::ElementPtr, QString> _extract_body(const QString& path);

} // namespace kolmo
