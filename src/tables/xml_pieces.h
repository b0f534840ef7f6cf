#pragma once
#include <pugixml.hpp>

#include <cstddef>
#include <functional>
#include <string_view>

namespace kolmo::tables {

// An XML part read in pieces that each parse alone, so that no more than one piece's tree is held at
// a time: a piece is a run of the part's own markup between two start tags, preceded by the start
// tags of the elements still open at its beginning and followed by end tags for those still open at
// its end. Cuts fall only before start tags of the first few levels below the root, and the part is
// scanned only as far as the pieces read; a piece that cannot be cut is bounded by the nodes it may build.
struct XmlPiecesRead {
    enum class Scan {
        Read,         // every piece read, or the reading stopped; `parsed` tells whether a piece was damaged
        Unusual,      // something the scan does not follow (a NUL, a part xml::read_as_utf8 does not take as
                      // UTF-8, a second root, markup it cannot place)
        Doctype,      // a document type declaration
        TooComplex,   // an element holding more nodes than any piece may, below the levels a cut may fall in
    };
    Scan scan = Scan::Read;
    pugi::xml_parse_result parsed;
};

// Cuts before start tags at depth 1 (the root's children) to max_cut_depth, parses the pieces in turn
// and gives each one's root with the number of its leading elements, the root first, that go on from
// the piece before (0 for the first piece); f answers whether to go on. The pieces given before a scan
// other than Read are to be dropped: the part is not of the shape the pieces follow.
XmlPiecesRead read_xml_pieces(std::string_view xml, int max_cut_depth, unsigned flags,
                              const std::function<bool(pugi::xml_node root, size_t continued)>& f);

// How many nodes a whole parse of the part may build at most: every tag, attribute and run of text.
size_t xml_node_bound(std::string_view xml);

} // namespace kolmo::tables
