#pragma once
#include "params/param_index.h"
#include "workspace/library_workspace.h"

#include <QString>

namespace kolmo::test {

// The first part in which the two indexes differ ("param_index", "param_any_index", "item_props",
// "all_guids"), or the empty text: entries, sets and order alike.
QString index_difference(const ParamIndex& a, const ParamIndex& b);

// The same between the workspace's parameter index and a build over its elements now.
QString index_difference_from_a_build(const LibraryWorkspace& workspace);

// Whether the workspace's parameter index files exactly the elements a build over its elements
// now files, each with what a build holds for it: the empty text, else the first GUID that
// differs. In any order, and a re-index's emptied entries left aside.
QString filed_elements_difference_from_a_build(const LibraryWorkspace& workspace);

} // namespace kolmo::test
