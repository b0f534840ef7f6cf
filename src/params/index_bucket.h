#pragma once
#include "params/guid_set.h"
#include "params/value_guid_map.h"

#include <QString>

namespace kolmo {

// What the parameter index knows about one parameter under one tag text (or under all of them).
// The maps create entries on first access through operator[]; readers use the find helpers.
struct IndexBucket {
    GuidSet present;                 // GUIDs with at least one occurrence
    GuidSet empty;                   // GUIDs with at least one blank occurrence
    ValueGuidMap value_to_guids;     // normalised value -> GUIDs; never keyed by ""
    TextSet values_raw;              // stored values of the non-blank occurrences

    // The GUIDs filed under a normalised value, or null; never creates the key.
    const GuidSet* guids_for(const QString& norm_value) const { return value_to_guids.find(norm_value); }

    bool operator==(const IndexBucket&) const = default;
};

// One occurrence of a parameter in one element, as filed.
struct ValueTriple {
    QString norm;   // _norm of the stored value
    QString raw;    // stored value
    QString tag;    // tag text as stored

    bool operator==(const ValueTriple&) const = default;
};

} // namespace kolmo
