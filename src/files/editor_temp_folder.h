#pragma once
#include "files/held_folder.h"
#include "files/model_file_read.h"

#include <QByteArray>
#include <QString>

#include <expected>

// The editor's own temporary folder: one "kolmo_models_*" folder per run in the system temporary
// folder, holding the copies of archived models for the preview, the model files staged for archives,
// the previews of the model tools and the workbooks' private folders. It is made exclusively, for this
// user alone (0700), in a temporary folder that is this user's or root's and, where others may write to
// it, has the sticky bit; from then on it is held open, and every file of it is made, read and removed
// through that folder, never found again by its name. Made on first need, made anew when it has gone
// (a cleaner of the temporary folder took it), removed at normal exit. A refusal or failure throws
// Error with the Russian text naming the folder refused and why.
namespace kolmo {

// The folder, held; judged again at each call (the temporary folder holding it, and its own owner
// and mode through its descriptor): one given to another owner or opened to others since is refused.
HeldFolder _editor_temp_folder();

// Tests only: its path, the folder made or judged as _editor_temp_folder does.
QString _get_model_temp_dir();

// A new file of the folder named stem + a number + suffix, created exclusively (a name taken, a link
// too, passes to the next number) and holding the bytes; its path. Not flushed to disk: until a save,
// which flushes what it writes, nothing of the user's depends on it. A failed write removes it.
QString _write_editor_temp_file(const QString& stem, const QString& suffix, const QByteArray& data);

// Whether path names a file directly in a temporary folder of this run's: the one held now or one
// gone since (whose name another may have taken by now).
bool _names_editor_temp_file(const QString& path);

// Whether a file (no link) stands at path directly in the folder as it is now.
bool _holds_editor_temp_file(const QString& path);

// The bytes of such a file, opened through the folder without following a link and bounded as a model
// file; a missing file has the missing-file text, anything but a regular file is refused.
std::expected<QByteArray, ModelReadFailure> _read_editor_temp_file(const QString& path);

// Removes such a file through the folder; false when it is not one of the folder's or is gone.
bool _remove_editor_temp_file(const QString& path);

// The exit hook: removes the folder with everything in it from the temporary folder held since it
// was made, as remove_owned_folder does (so not in a temporary folder others may write to without the
// sticky bit), ignoring errors; nothing when none, or when its name holds another entry by now.
void _cleanup_model_temp_dir();

// How the folders of editors with this service folder begin: "kolmo_models_", a tag of the service
// folder's path and "_". Editors of other users or homes sharing the temporary folder have other tags.
QString _editor_temp_folder_prefix();

// Removes the folders that earlier runs left behind (a run that was killed never removes its own):
// those of this service folder's tag except the current one, each as remove_owned_folder does (links
// under such a name, files and other users' entries left alone; nothing at all in a temporary folder
// the editor would not keep its own in: another user's, or one others may write to without the sticky
// bit), errors ignored. Only the holder of
// the single-instance lock may call it: another editor's folder is in use.
void _remove_stale_editor_temp_folders();

} // namespace kolmo
