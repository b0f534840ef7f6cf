#pragma once
#include <QString>

namespace kolmo {

// The model temporary folder: one "kolmo_models_*" folder per run in the system temporary folder,
// holding copies of archived models for the preview and the model tools. Made on first need, made
// anew when it has vanished, removed at normal exit. Throws OsError when it cannot be made.
QString _get_model_temp_dir();

// The exit hook: removes the folder with everything in it, ignoring errors; nothing when none.
void _cleanup_model_temp_dir();

} // namespace kolmo
