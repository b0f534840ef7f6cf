#include "tables/xml_pieces.h"

#include "library/xml_transcode.h"

#include <QByteArray>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace kolmo::tables {

namespace {

constexpr size_t PIECE_BYTES = size_t(1) << 20;
constexpr size_t PIECE_NODES = size_t(1) << 16;   // a cut is made once a piece holds this many
constexpr size_t MAX_NODES = size_t(1) << 20;     // more than this without a place to cut is refused

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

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

    // Past the declaration; false when the part is not one the library reads as UTF-8.
    bool start() {
        if (xml_.find('\0') != std::string_view::npos ||
            !xml::read_as_utf8(QByteArray::fromRawData(xml_.data(), qsizetype(xml_.size()))))
            return false;
        if (xml_.starts_with("<?xml")) {
            const size_t end = xml_.find("?>");
            if (end == std::string_view::npos)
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
            Scan scan = Scan::Read;
            if (rest.starts_with("<!--") || rest.starts_with("<![CDATA[") || rest.starts_with("<?"))
                scan = skip_aside(lt) ? Scan::Read : Scan::Unusual;
            else if (rest.starts_with("<!DOCTYPE") && open_.empty())
                scan = Scan::Doctype;
            else if (rest.size() < 2 || rest[1] == '!')
                scan = Scan::Unusual;
            else if (rest[1] == '/')
                scan = end_tag(lt) ? Scan::Read : Scan::Unusual;
            else
                scan = start_element(lt, cut, at, open);
            if (scan != Scan::Read || *cut)
                return scan;
        }
    }

private:
    // Past the comment, CDATA section or processing instruction at lt; false when it never ends.
    bool skip_aside(size_t lt) {
        const bool comment = xml_[lt + 1] == '!' && xml_[lt + 2] == '-';
        const bool cdata = xml_[lt + 1] == '!' && !comment;
        const std::string_view close = comment ? "-->" : cdata ? "]]>" : "?>";
        const size_t end = xml_.find(close, lt + (comment ? 4 : cdata ? 9 : 2));
        if (end == std::string_view::npos)
            return false;
        nodes_ += cdata;
        i_ = end + close.size();
        return true;
    }

    // Past the end tag at lt; false when no element is open or the tag never ends.
    bool end_tag(size_t lt) {
        const size_t gt = xml_.find('>', lt);
        if (gt == std::string_view::npos || open_.empty())
            return false;
        open_.pop_back();
        i_ = gt + 1;
        return true;
    }

    // The start tag at lt with the nodes it makes; nothing when the scan cannot follow it.
    std::optional<OpenTag> start_tag_at(size_t lt) const {
        size_t j = lt + 1;
        while (j < xml_.size() && !is_xml_space(xml_[j]) && xml_[j] != '/' && xml_[j] != '>' && xml_[j] != '<')
            ++j;
        if (j == lt + 1)
            return std::nullopt;
        size_t nodes = 1;
        for (;; ++j) {
            if (j >= xml_.size() || xml_[j] == '<')
                return std::nullopt;
            if (xml_[j] == '"' || xml_[j] == '\'') {
                const size_t close = xml_.find(xml_[j], j + 1);
                if (close == std::string_view::npos)
                    return std::nullopt;
                ++nodes;   // an attribute
                j = close;
                continue;
            }
            if (xml_[j] == '>')
                return OpenTag{{lt, j + 1}, nodes};
        }
    }

    // A cut before the start tag at lt: the elements open there, which the next piece repeats.
    Scan cut_before(size_t lt, size_t* at, std::vector<Range>* open) {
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
        return Scan::Read;
    }

    // Takes the start tag at lt, cutting before it once the piece is full at a level a cut may fall in.
    Scan start_element(size_t lt, bool* cut, size_t* at, std::vector<Range>* open) {
        const std::optional<OpenTag> tag = start_tag_at(lt);
        if (!tag)
            return Scan::Unusual;
        const size_t depth = open_.size();
        if (depth == 0) {
            if (root_seen_)
                return Scan::Unusual;
            root_seen_ = true;
        }
        if (depth >= 1 && depth <= max_cut_depth_ && (lt - last_cut_ >= PIECE_BYTES || nodes_ - reopened_ >= PIECE_NODES)) {
            if (cut_before(lt, at, open) != Scan::Read)
                return Scan::TooComplex;
            *cut = true;
        }
        nodes_ += tag->nodes;
        if (nodes_ > MAX_NODES)
            return Scan::TooComplex;
        if (xml_[tag->range.end - 2] != '/')
            open_.push_back(*tag);
        i_ = tag->range.end;
        return Scan::Read;
    }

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
    for (;;) {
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
        out.parsed = doc.load_buffer_inplace(piece.data(), piece.size(), flags, pugi::encoding_utf8);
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
