#pragma once
// Taking elements that left the documents out of a parameter index, so that it holds what a build
// over the documents left would give (entries and sets alike; the order of names, tags and records
// is for the caller to renew).
#include "library/xml_element.h"
#include "params/param_index.h"

#include <QList>

namespace kolmo {

// The elements inside `removed_subtrees` (folders are not filed) are no longer among `all_items`.
// Takes their GUIDs out of every set, drops their records, the values and buckets that only they
// filed, and the stored values no other element files in a bucket; elements of all_items that
// carry one of those GUIDs too are filed again. False when that cannot be made certain (an element
// without a GUID, a record the index does not hold as a build files it); the index may then be
// partly changed and the caller builds it afresh. all_guids is left for the caller to renew.
bool _take_out_removed_elements(ParamIndex& index, const QList<xml::ElementPtr>& all_items,
                                const QList<xml::ElementPtr>& removed_subtrees);

} // namespace kolmo
