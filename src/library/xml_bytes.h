#pragma once
#include "library/xml_element.h"

#include <QByteArray>

#include <functional>
#include <memory>

namespace kolmo {

// How a line feed in a text or tail is written: as it is, or as CR LF for a whole document.
enum class LineEnds { Lf, CrLf };

// The byte form of library XML: UTF-8 without BOM, attributes in stored order, short form
// "<Tag />" for an element without children and text, text escaping of & < >, attribute escaping
// adding " CR LF TAB. Characters XML 1.0 forbids (C0 controls other than TAB/LF/CR, U+FFFE,
// U+FFFF, unpaired surrogates) are left out, so every output parses again. A CR in a text is
// written as "&#13;" so it can never pair with a written line end.
void append_element_bytes(QByteArray& out, const xml::Element& elem, bool with_tail = true,
                          LineEnds line_ends = LineEnds::Lf);

// Runs on every element below the one written (not on that one), just before it is written, and
// may change it: a repair folded into the write instead of a separate pass over a large tree.
using ElementFixup = void (*)(xml::Element&);

// append_element_bytes, each element below elem given to fixup first.
void append_element_bytes(QByteArray& out, xml::Element& elem, bool with_tail, LineEnds line_ends,
                          ElementFixup fixup);

// The same bytes in pieces: whenever about a megabyte has gathered, drain takes what is in out
// and must leave it empty. What remains at the end is left in out.
void stream_element_bytes(QByteArray& out, const xml::Element& elem, bool with_tail,
                          const std::function<void(QByteArray&)>& drain);

// The element and its tail, no declaration.
QByteArray element_bytes(const xml::Element& elem);
// element_bytes(elem).size(), counted without writing.
qsizetype element_byte_size(const xml::Element& elem);

// The bytes element_byte_size gives one text by where it stands, for code that adds up a subtree
// from copies of its texts. Counts are kept by the text's identity, so a batch of subtrees sharing
// names, values and indents counts each of them once. An identity is only unique while its text
// lives: every text counted must stay held (by the copies being made, say) while the counter is
// used, or forget() must be called before counting again.
class TextByteCounter {
public:
    TextByteCounter();
    ~TextByteCounter();
    TextByteCounter(const TextByteCounter&) = delete;
    TextByteCounter& operator=(const TextByteCounter&) = delete;

    qsizetype name(const xml::SharedText& t) { return count(t, 0); }        // a tag or attribute name
    qsizetype value(const xml::SharedText& t) { return count(t, 1); }       // an attribute value
    qsizetype text(const xml::SharedText& t) { return count(t, 2); }        // a text or tail
    void forget();

private:
    struct Slot;
    qsizetype count(const xml::SharedText& t, int place);
    std::unique_ptr<Slot[]> slots_;
    quint32 batch_ = 1;
};

} // namespace kolmo
