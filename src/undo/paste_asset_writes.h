#pragma once
// The files of an element paste written into its target library at once, before the paste is
// recorded. They go the way undo and redo of the paste step move them later (the same names, the
// same place below Content, the same archive rewrite), so its undo takes out exactly these files.
#include "files/held_folder.h"
#include "undo/paste_elements_command.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace kolmo {

class UndoContext;

// Appends the assets to the archive at target_path: every old entry carried over with its stored
// data, in order (a name the load repaired under its repair, in UTF-8), then the assets deflated,
// dated 1980-01-01 00:00:00, flags exactly 0x0800. The comment is the archive's own, else
// fallback_comment, else the default one. Written into a temporary file beside the target and put in
// place through the safe replacement; the context's libraries of that file take its new signature.
// Throws with the failure's message; the target is then unchanged and no temporary file is left.
void _write_paste_assets_to_libx(const QString& target_path, const QList<PasteAsset>& assets,
                                 const QByteArray& fallback_comment, UndoContext* context);

struct FolderAssetWrites {
    QList<PasteAsset> written;   // in order, as given
    QString first_failure;       // empty when every file that was free got written
};

// Writes each asset as a new file below the folder library's Content folder (found in any letter
// case, else created), resolved and confined as undo finds it. Anything already at a path is left
// alone and not listed; a file that fails is removed again and listed nowhere. library_folder: the
// folder the target was read in, held since its open.
FolderAssetWrites _write_paste_assets_to_folder(const QString& target_path, const QList<PasteAsset>& assets,
                                                const std::optional<HeldFolder>& library_folder = std::nullopt);

// Why none of the assets may go into the folder library: the text of the first one whose place below
// Content is refused (a link that leads out of it gives "Файл выходит за пределы папки Content"), or
// nothing when each has its place.
std::optional<QString> _paste_folder_refusal(const QString& target_path, const QList<PasteAsset>& assets);

} // namespace kolmo
