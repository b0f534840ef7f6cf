#pragma once
#include "library/xml_element.h"

#include <QString>

namespace kolmo {

// The text naming an Item's model file, trimmed: its `Content` attribute, else the text of its first
// `Content` child, else its `ModelFileName` attribute, whichever is first non-blank; empty when none.
QString item_model_reference(const xml::ElementPtr& item);

// A model reference as written in the XML without the blanks and double quotes around it (blanks,
// then every leading and trailing quote, then blanks again).
QString strip_blanks_and_quotes(const QString& value);

// An Item without a model reference is a folder; one with it is an element (it may still hold Items).
inline bool is_folder_item(const xml::ElementPtr& item) { return item_model_reference(item).isEmpty(); }

} // namespace kolmo
