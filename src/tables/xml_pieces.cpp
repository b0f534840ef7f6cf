#include "tables/xml_pieces.h"

#include <QByteArray>

#include <algorithm>
#include <string>
#include <vector>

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

using Scan = XmlPiecesRead::Scan;

struct Range {
    size_t begin = 0, end = 0;   // a start tag, "<" to ">" inclusive
};

struct OpenTag {
    Range range;
    size_t nodes = 0;   // the element and its attributes
};

std::string_view tag_name(std::string_view xml, Range r) {
    size_t e = r.begin + 1;
    while (e < r.end && !is_xml_space(xml[e]) && xml[e] != '/' && xml[e] != '>')
        ++e;
    return xml.substr(r.begin + 1, e - r.begin - 1);
}

// The scan of the tags, from one cut to the next.
class Scanner {
public:
    Scanner(std::string_view xml, int max_cut_depth) : xml_(xml), max_cut_depth_(size_t(max_cut_depth)) {}

    // Past the declaration; false when the part is not UTF-8 as the pieces take it.
    bool start() {
        if (xml_.find('\0') != std::string_view::npos)
            return false;
        i_ = xml_.starts_with("\xEF\xBB\xBF") ? 3 : 0;
        if (xml_.substr(i_).starts_with("<?xml")) {
            const size_t end = xml_.find("?>", i_);
            if (end == std::string_view::npos || !utf8_declaration(xml_.substr(i_, end - i_)))
                return false;
            i_ = end + 2;
        }
        return true;
    }

    // Scans to the next cut, whose position and open elements it gives (`*cut` false at the end).
    Scan next(bool* cut, size_t* at, std::vector<Range>* open) {
        *cut = false;
        for (;;) {
            const size_t lt = xml_.find('<', i_);
            if (lt == std::string_view::npos)
                return root_seen_ && open_.empty() ? Scan::Read : Scan::Unusual;
            if (lt > i_ && !open_.empty())
                ++nodes_;   // a run of text
            const std::string_view rest = xml_.substr(lt);
            if (rest.starts_with("<!--") || rest.starts_with("<![CDATA[") || rest.starts_with("<?")) {
                const bool comment = rest[1] == '!' && rest[2] == '-';
                const bool cdata = rest[1] == '!' && !comment;
                const std::string_view close = comment ? "-->" : cdata ? "]]>" : "?>";
                const size_t end = xml_.find(close, lt + (comment ? 4 : cdata ? 9 : 2));
                if (end == std::string_view::npos)
                    return Scan::Unusual;
                nodes_ += cdata;
                i_ = end + close.size();
                continue;
            }
            if (rest.starts_with("<!DOCTYPE") && open_.empty())
                return Scan::Doctype;
            if (rest.size() < 2 || rest[1] == '!')
                return Scan::Unusual;
            if (rest[1] == '/') {
                const size_t gt = xml_.find('>', lt);
                if (gt == std::string_view::npos || open_.empty())
                    return Scan::Unusual;
                open_.pop_back();
                i_ = gt + 1;
                continue;
            }
            size_t j = lt + 1;
            while (j < xml_.size() && !is_xml_space(xml_[j]) && xml_[j] != '/' && xml_[j] != '>' && xml_[j] != '<')
                ++j;
            if (j == lt + 1)
                return Scan::Unusual;
            size_t tag_nodes = 1;
            for (;; ++j) {
                if (j >= xml_.size() || xml_[j] == '<')
                    return Scan::Unusual;
                if (xml_[j] == '"' || xml_[j] == '\'') {
                    const size_t close = xml_.find(xml_[j], j + 1);
                    if (close == std::string_view::npos)
                        return Scan::Unusual;
                    ++tag_nodes;
                    j = close;
                    continue;
                }
                if (xml_[j] == '>')
                    break;
            }
            const size_t depth = open_.size();
            if (depth == 0) {
                if (root_seen_)
                    return Scan::Unusual;
                root_seen_ = true;
            }
            const bool cutting = depth >= 1 && depth <= max_cut_depth_ &&
                                 (lt - last_cut_ >= PIECE_BYTES || nodes_ - reopened_ >= PIECE_NODES);
            if (cutting) {
                open->clear();
                reopened_ = 0;
                size_t reopened_bytes = 0;
                for (const OpenTag& t : open_) {
                    open->push_back(t.range);
                    reopened_ += t.nodes;
                    reopened_bytes += t.range.end - t.range.begin;
                }
                // Start tags repeated in every piece are kept small, or the pieces would hold them over and over.
                if (reopened_ > PIECE_NODES || reopened_bytes > PIECE_BYTES)
                    return Scan::TooComplex;
                nodes_ = reopened_;
                last_cut_ = lt;
                *at = lt;
                *cut = true;
            }
            nodes_ += tag_nodes;
            if (nodes_ > MAX_NODES)
                return Scan::TooComplex;
            if (xml_[j - 1] != '/')
                open_.push_back({{lt, j + 1}, tag_nodes});
            i_ = j + 1;
            if (cutting)
                return Scan::Read;
        }
    }

private:
    std::string_view xml_;
    size_t max_cut_depth_;
    size_t i_ = 0;
    std::vector<OpenTag> open_;
    bool root_seen_ = false;
    size_t last_cut_ = 0;
    size_t nodes_ = 0, reopened_ = 0;   // nodes of the piece so far, and of the start tags it repeats
};

} // namespace

XmlPiecesRead read_xml_pieces(std::string_view xml, int max_cut_depth, unsigned flags,
                              const std::function<bool(pugi::xml_node root, size_t continued)>& f) {
    XmlPiecesRead out;
    Scanner scanner(xml, max_cut_depth);
    if (!scanner.start()) {
        out.scan = Scan::Unusual;
        return out;
    }
    std::vector<Range> from_open, to_open;   // the elements open where the piece begins and ends
    size_t from = 0;
    std::string piece;
    for (bool first = true;; first = false) {
        bool cut = false;
        size_t to = xml.size();
        out.scan = scanner.next(&cut, &to, &to_open);
        if (out.scan != Scan::Read)
            return out;
        piece.clear();
        for (const Range& r : from_open)
            piece.append(xml.substr(r.begin, r.end - r.begin));
        piece.append(xml.substr(from, to - from));
        if (cut)
            for (auto r = to_open.rbegin(); r != to_open.rend(); ++r)
                piece.append("</").append(tag_name(xml, *r)).append(">");
        pugi::xml_document doc;
        // The first piece keeps the part's own prolog and its encoding; the others are UTF-8 as it is.
        out.parsed = doc.load_buffer_inplace(piece.data(), piece.size(), flags, first ? pugi::encoding_auto : pugi::encoding_utf8);
        if (!out.parsed || !f(doc.document_element(), from_open.size()) || !cut)
            return out;
        from = to;
        from_open.swap(to_open);
    }
}

size_t xml_node_bound(std::string_view xml) {
    return 2 * size_t(std::count(xml.begin(), xml.end(), '<')) + size_t(std::count(xml.begin(), xml.end(), '='));
}

} // namespace kolmo::tables
