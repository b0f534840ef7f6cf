#pragma once
#include <pugixml.hpp>

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace kolmo::tables {

// An XML part cut into pieces that each parse alone, so that no more than one piece's tree is held
// at a time: a piece is a run of the part's own markup between two start tags, preceded by the start
// tags of the elements still open at its beginning and followed by end tags for those still open at
// its end. Cuts fall only before start tags of the first few levels below the root; a piece that
// cannot be cut is bounded by the nodes it may build.
struct XmlPieces {
    struct Range {
        size_t begin = 0, end = 0;   // a start tag, "<" to ">" inclusive
    };
    struct Cut {
        size_t at = 0;               // the "<" of the start tag the piece begins with
        std::vector<Range> open;     // start tags of the elements open there, the root first
    };
    std::vector<Cut> cuts;

    enum class Scan {
        Pieces,       // cut as described
        Unusual,      // something the scan does not follow (a NUL, another encoding, a second root, markup it cannot place)
        Doctype,      // a document type declaration
        TooComplex,   // an element holding more nodes than any piece may, below the levels a cut may fall in
    };
    Scan scan = Scan::Unusual;
};

// Cuts before start tags at depth 1 (the root's children) to max_cut_depth.
XmlPieces cut_xml(std::string_view xml, int max_cut_depth);

// Parses the pieces in turn and gives each one's root with the number of its leading elements, the
// root first, that go on from the piece before (0 for the first piece). Stops at the first piece
// that does not parse and returns its result.
pugi::xml_parse_result each_xml_piece(std::string_view xml, const XmlPieces& pieces, unsigned flags,
                                      const std::function<void(pugi::xml_node root, size_t continued)>& f);

// How many nodes a whole parse of the part may build at most: every tag, attribute and run of text.
size_t xml_node_bound(std::string_view xml);

} // namespace kolmo::tables
