#pragma once
#include "library/source_meta.h"
#include "library/xml_element.h"

class QWidget;

namespace kolmo {

class LibraryWorkspace;

// A model step's look-up of its element at its door, after its prompts and under its hold: the
// element's library, or null, with «Не найден источник модели.» shown, when the element was deleted
// or its library reloaded or disconnected while the step asked.
SourceMetaPtr model_step_source(QWidget* parent, const LibraryWorkspace& workspace, const xml::ElementPtr& elem);

} // namespace kolmo
