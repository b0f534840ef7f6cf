#pragma once
#include "files/held_folder.h"
#include "library/xml_element.h"
#include "library/zip_reader.h"

#include <QString>

#include <memory>

namespace kolmo {

// The <Body> of a parsed document: the root itself when it is a Body, else its first direct
// child named Body, else null.
xml::ElementPtr _find_body_in_serialized_root(const xml::ElementPtr& root);

// Refuses a finished candidate that is no usable library of the target's kind (".libx": an
// intact archive with an XML/STG entry holding a Body; otherwise an XML document with a Body).
// Throws ValidationError, or the archive reader's or XML parser's own error. Gives an archive's
// central directory as the validation read it (nothing for an XML document). The candidate is read
// through the open file, whatever its name leads to by now.
std::shared_ptr<const zip::ZipDirectory> _validate_library_candidate(const HeldFile& candidate,
                                                                     const QString& target_path);

} // namespace kolmo
