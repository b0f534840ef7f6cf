#pragma once
#include <QString>

namespace kolmo {

// The model temporary folder: one "kolmo_models_*" folder per run in the system temporary folder,
// made exclusively and for this user alone (mode 0700), holding copies of archived models for the
// preview and the model tools and the model files staged for archives. Made on first need, made
// anew when it has vanished, removed at normal exit. Throws OsError when it cannot be made.
QString _get_model_temp_dir();

// A new model file's name pattern in that folder, for QTemporaryFile: "kolmo_model_XXXXXX.3ds" there.
// The folder is made as _get_model_temp_dir makes it, and throws as it does.
QString _model_temp_file_pattern();

// The exit hook: removes the folder with everything in it, as remove_owned_folder does (so not in a
// temporary folder others may write to without the sticky bit), ignoring errors; nothing when none.
void _cleanup_model_temp_dir();

// How the folders of editors with this service folder begin: "kolmo_models_", a tag of the service
// folder's path and "_". Editors of other users or homes sharing the temporary folder have other tags.
QString _model_temp_dir_prefix();

// Removes the folders that earlier runs left behind (a run that was killed never removes its own):
// those of this service folder's tag except the current one, each as remove_owned_folder does (links
// under such a name, files and other users' entries left alone; nothing at all in a temporary folder
// others may write to without the sticky bit), errors ignored. Only the holder of
// the single-instance lock may call it: another editor's folder is in use.
void _remove_stale_model_temp_dirs();

} // namespace kolmo
