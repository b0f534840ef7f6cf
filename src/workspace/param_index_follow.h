#pragma once
// Keeping the parameter index across a change that moved elements or added new ones, instead of
// filing every element again: the index is brought to exactly what a build over the documents
// would give now (the same entries, the same sets, the same order of names, tags and records).
#include "library/xml_element.h"
#include "params/param_index.h"

#include <QList>

namespace kolmo {

// `index` was built over the documents before the change, and nothing filed in it changed since,
// except that the elements inside `added_subtrees` are new and those inside `removed_subtrees` are
// gone. Takes the gone ones out, files the new ones, puts names, tags and records into the order a
// build over `all_items` files them and renews all_guids.
// False when that cannot be made certain (an element without a GUID; a GUID of the new elements met
// again after them; a name, tag or record a build would not make); the index may then be partly changed and the caller builds it afresh.
bool _follow_document_changes(ParamIndex& index, const QList<xml::ElementPtr>& all_items,
                              const QList<xml::ElementPtr>& added_subtrees,
                              const QList<xml::ElementPtr>& removed_subtrees = {});

} // namespace kolmo
