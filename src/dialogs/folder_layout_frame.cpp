/*
 * Fills a dialog supplied by the caller with a preview on the left, the caller's setting groups on
 * the right and the buttons below. The one function returns pointers to the tree and the
 * statistics label, both still empty: it does not run refresh itself, only ties it to the button.
 * The layouts put the widgets under the dialog, which deletes them, so the returned pointers last
 * no longer than it does.
 */
#include "dialogs/folder_layout_frame.h"

#include "dialogs/guarded_slot.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

namespace kolmo {

FolderLayoutPreview build_folder_layout_frame(QDialog& dialog, const FolderLayoutFrameSpec& spec,
                                              std::function<void()> refresh) {
    auto* main_layout = new QVBoxLayout(&dialog);
    auto* header = new QLabel(spec.header);
    header->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14px;"));
    main_layout->addWidget(header);

    auto* splitter = new QSplitter(Qt::Horizontal);
    auto* left_widget = new QWidget;
    auto* left_layout = new QVBoxLayout(left_widget);
    left_layout->setContentsMargins(0, 0, 0, 0);
    auto* preview_group = new QGroupBox(QStringLiteral("Предпросмотр структуры"));
    auto* preview_layout = new QVBoxLayout(preview_group);
    auto* refresh_btn = new QPushButton(QStringLiteral("🔄 Обновить предпросмотр"));
    // The callback is kept in the connection and runs on later clicks, so whatever it refers to
    // must live as long as the dialog.
    QObject::connect(refresh_btn, &QPushButton::clicked, &dialog,
                     [&dialog, refresh = std::move(refresh)] { run_guarded(&dialog, refresh); });
    preview_layout->addWidget(refresh_btn);
    FolderLayoutPreview preview;
    preview.tree = new QTreeWidget;
    preview.tree->setHeaderLabels({QStringLiteral("Папка / Элемент"), QStringLiteral("Кол-во")});
    // A tree's header stretches its last column by default. That is turned off so that the names
    // take the spare width and the counts stay as wide as their contents.
    preview.tree->header()->setStretchLastSection(false);
    preview.tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    preview.tree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    preview_layout->addWidget(preview.tree);
    // Folder and element names come from the data: plain text only. The line wraps, so that its
    // figures never widen the preview at the cost of the level rows beside it.
    preview.stats = new QLabel;
    preview.stats->setTextFormat(Qt::PlainText);
    preview.stats->setWordWrap(true);
    preview.stats->setStyleSheet(QStringLiteral("color: #569cd6; padding: 4px;"));
    preview_layout->addWidget(preview.stats);
    left_layout->addWidget(preview_group);
    splitter->addWidget(left_widget);

    auto* right_widget = new QWidget;
    auto* right_layout = new QVBoxLayout(right_widget);
    right_layout->setContentsMargins(0, 0, 0, 0);
    // Adding a group makes it a child of right_widget, which owns it from then on.
    for (QWidget* group : spec.settings)
        right_layout->addWidget(group);
    right_layout->addStretch();
    splitter->addWidget(right_widget);
    // The sizes act as proportions when they do not add up to the real width: 600 and 400 in an
    // 800 pixel splitter come out near 480 and 320.
    splitter->setSizes(spec.splitter_sizes);
    main_layout->addWidget(splitter, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(spec.accept_text);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    main_layout->addWidget(buttons);
    return preview;
}

} // namespace kolmo
