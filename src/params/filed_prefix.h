#pragma once
// How far an element still files as its record says, worked out by reading alone so that the
// elements of a large re-index can be compared on several threads before any is filed.
#include "params/item_record.h"
#include "params/param_index_walk.h"

#include <vector>

namespace kolmo {

// The element's first `occurrences` (its Caption first, when the record holds occurrences) are
// the record's first ones, name, stored value and tag alike; the walk goes on from `start()`.
struct FiledPrefix {
    size_t occurrences = 0;
    qsizetype child = 0;   // of the first Properties
    // Past the Caption once it is among the occurrences.
    index_walk::WalkStart start() const { return {occurrences == 0, child}; }
};

// The prefix of an element with a GUID against its record in `texts`; none for a record in other
// texts. Reads the element, the record and the texts only.
FiledPrefix filed_prefix(const IndexTextsPtr& texts, const ItemRecord& record, const xml::Element& elem);

// Whether the element past its prefix files the record's occurrences past it, each one once, only
// in another order (the property order's change), the record holding each name once: then `now`
// is the record as the element files it, and every set holds what it held. Reads alone, as above.
bool filed_in_other_order(const IndexTextsPtr& texts, const ItemRecord& record, const xml::Element& elem,
                          const FiledPrefix& prefix, std::vector<Occurrence>& now);

} // namespace kolmo
