#pragma once
#include "library/xml_element.h"

#include <QByteArray>
#include <QString>

#include <functional>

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

// An attribute the write gives every element below the one written that has the tag and lacks
// it: written as its last attribute, then set in the tree once the bytes are done. A repair folded
// into the write instead of a separate pass over a large tree.
struct MissingAttribute {
    QString tag;
    QString name;
    QString value;
};

// How a large subtree is shared out: its top levels are cut into about `pieces` runs of siblings,
// written by `threads` threads (0: what the machine offers, at most 4) into their own buffers and
// joined in order, the same bytes as one thread writes. Below `least_elements` one thread writes.
struct WriteSplit {
    int threads = 0;
    int pieces = 64;
    qsizetype least_elements = 4096;
};

// append_element_bytes with the repair (may be null), a large subtree written as `split` says.
// Nothing may change the tree meanwhile; the threads only read it.
void append_element_bytes(QByteArray& out, xml::Element& elem, bool with_tail, LineEnds line_ends,
                          const MissingAttribute* repair, const WriteSplit& split = {});

// The thread count `split` gives on this machine.
int write_threads(const WriteSplit& split);

// The same bytes in pieces: whenever about a megabyte has gathered, drain takes what is in out
// and must leave it empty. What remains at the end is left in out.
void stream_element_bytes(QByteArray& out, const xml::Element& elem, bool with_tail,
                          const std::function<void(QByteArray&)>& drain);

// The element and its tail, no declaration.
QByteArray element_bytes(const xml::Element& elem);
// element_bytes(elem).size(), counted without writing.
qsizetype element_byte_size(const xml::Element& elem);

// The bytes element_byte_size gives one text by where it stands (a tag or attribute name, an
// attribute value, a text or tail), for code that adds up a subtree from copies of its texts. Each
// text's characters are counted once; the count is kept with the text.
qsizetype written_name_size(const xml::SharedText& t);
qsizetype written_value_size(const xml::SharedText& t);
qsizetype written_text_size(const xml::SharedText& t);

} // namespace kolmo
