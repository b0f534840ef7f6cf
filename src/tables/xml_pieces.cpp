#include "tables/xml_pieces.h"

#include <QByteArray>

#include <algorithm>
#include <string>

namespace kolmo::tables {

namespace {

constexpr size_t PIECE_BYTES = size_t(1) << 20;
constexpr size_t PIECE_NODES = size_t(1) << 16;   // a cut is made once a piece holds this many
constexpr size_t MAX_NODES = size_t(1) << 20;     // more than this without a place to cut is refused

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool utf8_declaration(std::string_view decl) {
    const size_t at = decl.find("encoding");
    if (at == std::string_view::npos)
        return true;
    size_t q = decl.find_first_of("\"'", at);
    if (q == std::string_view::npos)
        return false;
    const size_t end = decl.find(decl[q], q + 1);
    if (end == std::string_view::npos)
        return false;
    const QByteArray name = QByteArray(decl.data() + q + 1, qsizetype(end - q - 1)).toLower();
    return name == "utf-8" || name == "utf8";
}

struct OpenTag {
    XmlPieces::Range range;
    size_t nodes = 0;   // the element and its attributes
};

std::string_view tag_name(std::string_view xml, XmlPieces::Range r) {
    size_t e = r.begin + 1;
    while (e < r.end && !is_xml_space(xml[e]) && xml[e] != '/' && xml[e] != '>')
        ++e;
    return xml.substr(r.begin + 1, e - r.begin - 1);
}

} // namespace

XmlPieces cut_xml(std::string_view xml, int max_cut_depth) {
    XmlPieces out;
    const auto give = [&](XmlPieces::Scan s) {
        out.cuts.clear();
        out.scan = s;
        return out;
    };
    if (xml.find('\0') != std::string_view::npos)
        return give(XmlPieces::Scan::Unusual);
    size_t i = xml.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    if (xml.substr(i).starts_with("<?xml")) {
        const size_t end = xml.find("?>", i);
        if (end == std::string_view::npos || !utf8_declaration(xml.substr(i, end - i)))
            return give(XmlPieces::Scan::Unusual);
        i = end + 2;
    }
    std::vector<OpenTag> open;
    bool root_seen = false;
    size_t last_cut = 0;
    size_t nodes = 0, reopened = 0;   // nodes of the piece so far, and of the start tags it repeats
    for (;;) {
        const size_t at = xml.find('<', i);
        if (at == std::string_view::npos)
            break;
        if (at > i && !open.empty())
            ++nodes;   // a run of text
        const std::string_view rest = xml.substr(at);
        if (rest.starts_with("<!--") || rest.starts_with("<![CDATA[") || rest.starts_with("<?")) {
            const bool comment = rest[1] == '!' && rest[2] == '-';
            const bool cdata = rest[1] == '!' && !comment;
            const std::string_view close = comment ? "-->" : cdata ? "]]>" : "?>";
            const size_t end = xml.find(close, at + (comment ? 4 : cdata ? 9 : 2));
            if (end == std::string_view::npos)
                return give(XmlPieces::Scan::Unusual);
            nodes += cdata;
            i = end + close.size();
            continue;
        }
        if (rest.starts_with("<!DOCTYPE") && open.empty())
            return give(XmlPieces::Scan::Doctype);
        if (rest.size() < 2 || rest[1] == '!')
            return give(XmlPieces::Scan::Unusual);
        if (rest[1] == '/') {
            const size_t gt = xml.find('>', at);
            if (gt == std::string_view::npos || open.empty())
                return give(XmlPieces::Scan::Unusual);
            open.pop_back();
            i = gt + 1;
            continue;
        }
        size_t j = at + 1;
        while (j < xml.size() && !is_xml_space(xml[j]) && xml[j] != '/' && xml[j] != '>' && xml[j] != '<')
            ++j;
        if (j == at + 1)
            return give(XmlPieces::Scan::Unusual);
        size_t tag_nodes = 1;
        for (;; ++j) {
            if (j >= xml.size() || xml[j] == '<')
                return give(XmlPieces::Scan::Unusual);
            if (xml[j] == '"' || xml[j] == '\'') {
                const size_t close = xml.find(xml[j], j + 1);
                if (close == std::string_view::npos)
                    return give(XmlPieces::Scan::Unusual);
                ++tag_nodes;
                j = close;
                continue;
            }
            if (xml[j] == '>')
                break;
        }
        const size_t depth = open.size();
        if (depth == 0) {
            if (root_seen)
                return give(XmlPieces::Scan::Unusual);
            root_seen = true;
        }
        if (depth >= 1 && depth <= size_t(max_cut_depth) && (at - last_cut >= PIECE_BYTES || nodes - reopened >= PIECE_NODES)) {
            XmlPieces::Cut cut{at, {}};
            reopened = 0;
            for (const OpenTag& t : open) {
                cut.open.push_back(t.range);
                reopened += t.nodes;
            }
            // Start tags repeated in every piece are kept small, or the pieces would hold them over and over.
            if (reopened > PIECE_NODES)
                return give(XmlPieces::Scan::TooComplex);
            out.cuts.push_back(std::move(cut));
            nodes = reopened;
            last_cut = at;
        }
        nodes += tag_nodes;
        if (nodes > MAX_NODES)
            return give(XmlPieces::Scan::TooComplex);
        if (xml[j - 1] != '/')
            open.push_back({{at, j + 1}, tag_nodes});
        i = j + 1;
    }
    if (!root_seen || !open.empty())
        return give(XmlPieces::Scan::Unusual);
    out.scan = XmlPieces::Scan::Pieces;
    return out;
}

pugi::xml_parse_result each_xml_piece(std::string_view xml, const XmlPieces& pieces, unsigned flags,
                                      const std::function<void(pugi::xml_node root, size_t continued)>& f) {
    std::string piece;
    for (size_t k = 0; k <= pieces.cuts.size(); ++k) {
        piece.clear();
        const XmlPieces::Cut* from = k == 0 ? nullptr : &pieces.cuts[k - 1];
        const XmlPieces::Cut* to = k == pieces.cuts.size() ? nullptr : &pieces.cuts[k];
        if (from)
            for (const XmlPieces::Range& r : from->open)
                piece.append(xml.substr(r.begin, r.end - r.begin));
        const size_t begin = from ? from->at : 0;
        piece.append(xml.substr(begin, (to ? to->at : xml.size()) - begin));
        if (to)
            for (auto r = to->open.rbegin(); r != to->open.rend(); ++r)
                piece.append("</").append(tag_name(xml, *r)).append(">");
        pugi::xml_document doc;
        // The first piece keeps the part's own prolog and its encoding; the others are UTF-8 as it is.
        const auto parsed = doc.load_buffer_inplace(piece.data(), piece.size(), flags, from ? pugi::encoding_utf8 : pugi::encoding_auto);
        if (!parsed)
            return parsed;
        f(doc.document_element(), from ? from->open.size() : 0);
    }
    pugi::xml_parse_result ok;
    ok.status = pugi::status_ok;
    return ok;
}

size_t xml_node_bound(std::string_view xml) {
    return 2 * size_t(std::count(xml.begin(), xml.end(), '<')) + size_t(std::count(xml.begin(), xml.end(), '='));
}

} // namespace kolmo::tables
