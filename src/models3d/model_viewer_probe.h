#pragma once
#include <QString>

namespace kolmo {

// Outcome of the start-up probe; the model preview reads them when it is built. Before the probe
// has run the preview counts as unavailable.
inline bool HAS_MODEL_VIEWER = false;
inline QString MODEL_VIEWER_IMPORT_ERROR;

// Checks that an OpenGL context of the preview's version can be created and made current, sets
// the two values above and prints the one console line about it. Needs the application object.
// Never throws: a failed probe only leaves the editor without its 3D preview.
void _probe_model_viewer_dependencies();

} // namespace kolmo
