// The paste batch's files in a folder library: written into or removed from its Content folder,
// all or nothing.
#include "undo/paste_elements_command.h"

#include "app/error.h"
#include "library/content_folder.h"
#include "undo/paste_asset_writes.h"
#include "undo/paste_assets_internal.h"
#include "undo/undo_context.h"

#include <QFileInfo>

#include <algorithm>

namespace kolmo {

FolderAssetWrites _write_paste_assets_to_folder(const QString& target_path, const QList<PasteAsset>& assets,
                                                const std::optional<HeldFolder>& library_folder) {
    FolderAssetWrites out;
    const ContentFolder content(paste_content_root(target_path), library_folder);
    for (const PasteAsset& asset : assets) {
        try {
            const QString path = paste_disk_asset_path(target_path, asset.name);
            if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
                continue;   // never written over
            content.create_file(path, asset.data);
            out.written.append(asset);
        } catch (const std::exception& e) {
            if (out.first_failure.isEmpty())
                out.first_failure = exception_text(e);
        }
    }
    return out;
}

std::optional<QString> _paste_folder_refusal(const QString& target_path, const QList<PasteAsset>& assets) {
    try {
        for (const PasteAsset& asset : assets)
            paste_disk_asset_path(target_path, asset.name);
    } catch (const std::exception& e) {
        return exception_text(e);
    }
    return std::nullopt;
}

namespace {

struct ChangedFile {
    QString path;
    QByteArray data;
};

qsizetype depth_of(const QString& path) { return path.count(QLatin1Char('/')); }

// Removes the folders the removals left empty, deepest first, up to the content root (kept). The
// file system's refusal to remove a folder that still holds something ends that climb.
void remove_emptied_folders(QList<ChangedFile> removed, const ContentFolder& content) {
    std::stable_sort(removed.begin(), removed.end(),
                     [](const ChangedFile& a, const ChangedFile& b) { return depth_of(a.path) > depth_of(b.path); });
    for (const ChangedFile& file : removed)
        content.remove_empty_folders(file.path);
}

} // namespace

bool PasteElementsCommand::_set_disk_assets(bool present) {
    QList<ChangedFile> changed;
    const ContentFolder content(paste_content_root(target_path_),
                                context_ ? context_->_held_library_folder(target_path_) : std::nullopt);
    try {
        for (const PasteAsset& asset : std::as_const(assets_)) {
            // Looked at from the folder held, as the write goes: never through a link laid meanwhile.
            const QString path = _disk_asset_path(asset.name);
            if (present && !content.holds_file(path)) {
                content.create_file(path, asset.data);
                changed.append({path, asset.data});
            } else if (!present && content.remove_file(path)) {
                changed.append({path, asset.data});
            }
        }
        if (!present)
            remove_emptied_folders(changed, content);
        return true;
    } catch (...) {
        for (qsizetype i = changed.size() - 1; i >= 0; --i) {
            try {
                if (!present)
                    content.create_file(changed[i].path, changed[i].data);
                else
                    content.remove_file(changed[i].path);
            } catch (...) {
            }
        }
        return false;
    }
}

} // namespace kolmo
