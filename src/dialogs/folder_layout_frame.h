#pragma once
#include <QList>
#include <QString>

#include <functional>

class QDialog;
class QLabel;
class QTreeWidget;
class QWidget;

namespace kolmo {

// What the frame of a folder-layout dialog is made of besides its preview.
struct FolderLayoutFrameSpec {
    QString header;                 // the bold line at the top
    QString accept_text;            // the OK button's text
    QList<QWidget*> settings;       // the dialog's own groups, top to bottom, right of the preview
    QList<int> splitter_sizes;      // preview and settings
};

// The preview of the frame: the folder tree ("Папка / Элемент", "Кол-во") and the statistics line.
struct FolderLayoutPreview {
    QTreeWidget* tree = nullptr;
    QLabel* stats = nullptr;
};

// Lays out the frame the dialogs that lay elements out into folders share: the header; a splitter
// with "Предпросмотр структуры" (the "🔄 Обновить предпросмотр" button over the tree and the
// statistics line) on the left and the settings above a stretch on the right; OK and Cancel below.
// The refresh button runs refresh and reports a failure in a box over the dialog.
FolderLayoutPreview build_folder_layout_frame(QDialog& dialog, const FolderLayoutFrameSpec& spec,
                                              std::function<void()> refresh);

} // namespace kolmo
