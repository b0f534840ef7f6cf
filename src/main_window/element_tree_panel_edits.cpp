// Folder creation, renaming and deletion of folders and elements from the element tree.
#include "main_window/element_tree_panel.h"
#include "dialogs/plain_message_box.h"
#include "dialogs/guarded_slot.h"

#include "app/error.h"
#include "app/progress_sink.h"
#include "app/text.h"
#include "library/deletion_question.h"
#include "library/windows_name.h"
#include "library/xml_structure.h"
#include "main_window/main_elements_tree_widget.h"
#include "dialogs/tree_rows.h"
#include "undo/rename_element_command.h"
#include "workspace/library_workspace.h"

#include <QCoreApplication>
#include <QDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace kolmo {

namespace {

// Makes the row current (replacing the selection), selected and visible.
void reveal_row(QTreeWidget& tree, QTreeWidgetItem* row) {
    ElementTreePanel::_expand_item_and_parents(row);
    tree.setCurrentItem(row);
    row->setSelected(true);
    tree.scrollToItem(row);
}

} // namespace

std::optional<QString> ElementTreePanel::_prompt_valid_caption(const QString& title, const QString& label,
                                                             const QString& default_text) {
    QString offer = default_text;
    for (;;) {
        bool ok = false;
        const QString entered = QInputDialog::getText(_box_parent(), title, label, QLineEdit::Normal, offer, &ok);
        if (!ok)
            return std::nullopt;
        const QString caption = strip(entered);
        const std::optional<QString> problem = _validate_windows_name(caption);
        if (!problem)
            return caption;
        plain_box::warning(_box_parent(), title, *problem);
        offer = caption;
    }
}

void ElementTreePanel::_create_folder_under_tree_item(QTreeWidgetItem* item) {
    run_guarded(_box_parent(), [&] {
        if (!item)
            return;
        const QString kind = tree_row_kind(item);
        if (kind != ROW_KIND_FOLDER && kind != ROW_KIND_FILE)
            return;
        const xml::ElementPtr target = tree_row_element(item);
        if (!target)
            return;
        const std::optional<QString> caption = _prompt_valid_caption(
            QStringLiteral("Создать папку"), QStringLiteral("Имя папки:"), QStringLiteral("Новая папка"));
        if (!caption)
            return;

        const xml::ElementPtr folder = _workspace.add_folder(target, *caption);
        if (QTreeWidgetItem* row = tree_key_to_itemwidget().value(folder->id()))
            reveal_row(*_tree, row);
    });
}

void ElementTreePanel::_rename_folder_item(QTreeWidgetItem* item) {
    run_guarded(_box_parent(), [&] {
        if (!item || tree_row_kind(item) != ROW_KIND_FOLDER)
            return;
        const xml::ElementPtr elem = tree_row_element(item);
        if (!elem)
            return;
        const QString old_caption = elem->get(u"Caption");
        const std::optional<QString> new_caption = _prompt_valid_caption(
            QStringLiteral("Переименовать папку"), QStringLiteral("Новое имя папки:"), old_caption);
        if (!new_caption || *new_caption == old_caption)
            return;
        _workspace.execute_command(
            std::make_shared<RenameElementCommand>(&_workspace, elem, old_caption, *new_caption, ROW_KIND_FOLDER));
    });
}

void ElementTreePanel::_rename_element_item(QTreeWidgetItem* item) {
    run_guarded(_box_parent(), [&] {
        if (!item || tree_row_kind(item) != ROW_KIND_ITEM)
            return;
        const xml::ElementPtr elem = tree_row_element(item);
        if (!elem || elem->tag() != u"Item")
            return;
        const QString old_caption = elem->get(u"Caption");
        const std::optional<QString> new_caption = _prompt_valid_caption(
            QStringLiteral("Переименовать элемент"), QStringLiteral("Новое имя элемента:"), old_caption);
        if (!new_caption || *new_caption == old_caption)
            return;
        _workspace.execute_command(
            std::make_shared<RenameElementCommand>(&_workspace, elem, old_caption, *new_caption, ROW_KIND_ITEM));
        // Also when the step was refused: the element's row is put in front of the user.
        if (QTreeWidgetItem* row = tree_key_to_itemwidget().value(elem->id()))
            reveal_row(*_tree, row);
    });
}

void ElementTreePanel::_delete_tree_items(const QList<QTreeWidgetItem*>& items) {
    run_guarded(_box_parent(), [&] {
        struct Candidate {
            xml::ElementPtr elem;
            QString kind;
        };
        QList<Candidate> valid_items;
        QList<DeletionCandidate> asked;
        for (QTreeWidgetItem* row : items) {
            const QString kind = tree_row_kind(row);
            const xml::ElementPtr elem = tree_row_element(row);
            if ((kind != ROW_KIND_FOLDER && kind != ROW_KIND_ITEM) || !elem || elem->tag() != u"Item")
                continue;
            valid_items.append({elem, kind});
            asked.append({kind, elem->attr(u"Caption")});
        }
        if (valid_items.isEmpty())
            return;

        const DeletionQuestion question = deletion_question(asked);
        if (plain_box::question(_box_parent(), question.title, question.text, QMessageBox::Yes | QMessageBox::No,
                                  QMessageBox::No) != QMessageBox::Yes)
            return;

        QList<DeletionRecord> records;
        records.reserve(valid_items.size());
        for (const Candidate& c : valid_items)
            records.append({c.elem, _workspace._xml_parent_by_id().value(c.elem->id()), _root_body_for_xml(c.elem, _workspace._xml_parent_by_id()),
                            c.kind, strip(c.elem->get(u"Caption"))});
        const int count = int(records.size());

        QDialog progress(_box_parent());
        progress.setWindowTitle(QStringLiteral("В процессе"));
        progress.setWindowModality(Qt::WindowModal);
        progress.setWindowFlags(progress.windowFlags() & ~Qt::WindowCloseButtonHint);
        progress.setMinimumWidth(320);
        auto* layout = new QVBoxLayout(&progress);
        auto* label = new QLabel(QStringLiteral("Удаление элементов…"));
        auto* bar = new QProgressBar();
        bar->setRange(0, std::max(count, 1));
        bar->setValue(0);
        layout->addWidget(label);
        layout->addWidget(bar);
        progress.show();
        const auto close_progress = qScopeGuard([&progress] { progress.close(); });
        QCoreApplication::processEvents();

        // All records done, then a busy bar while the views are rebuilt.
        class DeletionProgress final : public ProgressSink {
        public:
            DeletionProgress(QLabel* label, QProgressBar* bar) : label_(label), bar_(bar) {}
            void step(qsizetype done, qsizetype, const QString& text) override {
                bar_->setValue(int(done));
                QCoreApplication::processEvents();
                label_->setText(text);
                bar_->setRange(0, 0);
                QCoreApplication::processEvents();
            }
            bool cancelled() override { return false; }

        private:
            QLabel* label_;
            QProgressBar* bar_;
        } deletion_progress(label, bar);
        _workspace.delete_elements(std::move(records), &deletion_progress);
    });
}

} // namespace kolmo
