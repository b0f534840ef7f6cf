#pragma once
#include <QString>

namespace kolmo {

// The model temporary folder: one "kolmo_models_*" folder per run in the system temporary folder,
// holding copies of archived models for the preview and the model tools. Made on first need, made
// anew when it has vanished, removed at normal exit. Throws OsError when it cannot be made.
QString _get_model_temp_dir();

// The exit hook: removes the folder with everything in it, ignoring errors; nothing when none.
void _cleanup_model_temp_dir();

// How the folders of editors with this service folder begin: "kolmo_models_", a tag of the service
// folder's path and "_". Editors of other users or homes sharing the temporary folder have other tags.
QString _model_temp_dir_prefix();

// Removes the folders that earlier runs left behind (a run that was killed never removes its own):
// those of this service folder's tag except the current one, links under such a name left alone,
// errors ignored. Only the holder of the single-instance lock may call it: another editor's folder is
// in use.
void _remove_stale_model_temp_dirs();

} // namespace kolmo
