#pragma once
#include "library/xml_element.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace kolmo {

// Gives aType="0" (as the last attribute) to every <Items> below root_elem that lacks one;
// root_elem itself is not examined. A null element does nothing.
void _repair_items_atype(const xml::ElementPtr& root_elem);

struct DuplicateGuid {
    QString guid;
    QString caption;        // of the later <Item>
    QString first_caption;  // of the first <Item> with that GUID
    bool operator==(const DuplicateGuid&) const = default;
};

// Repeated <Item> GUIDs (exact text, empty ones ignored) in document order of the later elements.
QList<DuplicateGuid> _check_duplicate_guids(const xml::ElementPtr& root_elem);

// Removes whitespace-only texts and tails in the subtree.
void _strip_xml_whitespace(const xml::ElementPtr& elem);

// Where the body with its tail lies in a document's bytes.
struct BodyBytes {
    qsizetype begin = 0;
    qsizetype size = 0;
};

// Whole-document form: every body under one <Stg>, laid out anew with a two-space indent, the
// window's StgContext after the bodies unless a body holds one as a direct child. Repairs aType,
// warns on the console about repeated GUIDs, and leaves the new layout in the live documents.
// body_bytes, when given, is told where each body went, in the order of bodies; room is made for
// `expected_size` bytes first (what the libraries held last, say).
QByteArray _build_xml_bytes(const QList<xml::ElementPtr>& bodies, const xml::ElementPtr& stg_context,
                            QList<BodyBytes>* body_bytes = nullptr, qsizetype expected_size = 0);

// Per-library form: one body with its StgContext, whitespace as the document holds it; room is
// made for `expected_size` bytes first (what the library held last, say). body_bytes, when given,
// is told where the body went.
QByteArray _build_xml_bytes_for(const xml::ElementPtr& body, const xml::ElementPtr& stg_context,
                                qsizetype expected_size = 0, BodyBytes* body_bytes = nullptr);
// The same document appended to out (a large one is written by several threads).
void _append_xml_bytes_for(QByteArray& out, const xml::ElementPtr& body, const xml::ElementPtr& stg_context,
                           BodyBytes* body_bytes = nullptr);

} // namespace kolmo
