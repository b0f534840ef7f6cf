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

// A folder or element row the deletion takes, with its element.
struct DeletionRow {
    xml::ElementPtr elem;
    QString kind;
};

QList<DeletionRow> deletion_rows(const QList<QTreeWidgetItem*>& items) {
    QList<DeletionRow> rows;
    for (QTreeWidgetItem* row : items) {
        const QString kind = tree_row_kind(row);
        const xml::ElementPtr elem = tree_row_element(row);
        if ((kind == ROW_KIND_FOLDER || kind == ROW_KIND_ITEM) && elem && elem->tag() == u"Item")
            rows.append({elem, kind});
    }
    return rows;
}

// The deletion's own progress window, shown while it lives: the records done, then a busy bar
// while the views are rebuilt.
class DeletionProgressWindow final : public ProgressSink {
public:
    DeletionProgressWindow(QWidget* parent, int count)
        : dialog_(parent), label_(new QLabel(QStringLiteral("Удаление элементов…"))), bar_(new QProgressBar()) {
        dialog_.setWindowTitle(QStringLiteral("В процессе"));
        dialog_.setWindowModality(Qt::WindowModal);
        dialog_.setWindowFlags(dialog_.windowFlags() & ~Qt::WindowCloseButtonHint);
        dialog_.setMinimumWidth(320);
        auto* layout = new QVBoxLayout(&dialog_);
        bar_->setRange(0, std::max(count, 1));
        bar_->setValue(0);
        layout->addWidget(label_);
        layout->addWidget(bar_);
        dialog_.show();
        QCoreApplication::processEvents();
    }
    ~DeletionProgressWindow() override { dialog_.close(); }

    void step(qsizetype done, qsizetype, const QString& text) override {
        bar_->setValue(int(done));
        QCoreApplication::processEvents();
        label_->setText(text);
        bar_->setRange(0, 0);
        QCoreApplication::processEvents();
    }
    bool cancelled() override { return false; }

private:
    QDialog dialog_;
    QLabel* const label_;
    QProgressBar* const bar_;
};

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

        with_one_selection_signal([&] {
            // Null when the folder left the libraries while the name was asked.
            if (const xml::ElementPtr folder = _workspace.add_folder(target, *caption))
                if (QTreeWidgetItem* row = tree_key_to_itemwidget().value(folder->id()))
                    reveal_row(*_tree, row);
        });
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
        // The folder may have left the libraries while the prompt was open.
        if (!new_caption || *new_caption == old_caption || !_workspace.stands(elem))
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
        if (!new_caption || *new_caption == old_caption || !_workspace.stands(elem))
            return;
        with_one_selection_signal([&] {
            _workspace.execute_command(
                std::make_shared<RenameElementCommand>(&_workspace, elem, old_caption, *new_caption, ROW_KIND_ITEM));
            // Also when the step was refused: the element's row is put in front of the user.
            if (QTreeWidgetItem* row = tree_key_to_itemwidget().value(elem->id()))
                reveal_row(*_tree, row);
        });
    });
}

void ElementTreePanel::_delete_tree_items(const QList<QTreeWidgetItem*>& items) {
    // The rows may not outlive a verb the deletion waits for: their elements are taken now.
    QList<DeletionRow> rows;
    run_guarded(_box_parent(), [&] { rows = deletion_rows(items); });
    if (rows.isEmpty())
        return;
    _workspace.after_verbs(this, [this, rows]() mutable {
        run_guarded(_box_parent(), [&] {
            // A change that ran before this one may have taken some away: only those left are asked.
            rows.removeIf([&](const DeletionRow& row) { return !_workspace.stands(row.elem); });
            if (rows.isEmpty())
                return;
            QList<DeletionCandidate> asked;
            for (const DeletionRow& row : rows)
                asked.append({row.kind, row.elem->attr(u"Caption")});
            const DeletionQuestion question = deletion_question(asked);
            if (plain_box::question(_box_parent(), question.title, question.text, QMessageBox::Yes | QMessageBox::No,
                                      QMessageBox::No) != QMessageBox::Yes)
                return;

            const XmlParentMap& parents = _workspace._xml_parent_by_id();
            QList<DeletionRecord> records;
            records.reserve(rows.size());
            for (const DeletionRow& row : rows)
                records.append({row.elem, parents.value(row.elem->id()), _root_body_for_xml(row.elem, parents), row.kind,
                                strip(row.elem->get(u"Caption"))});
            DeletionProgressWindow progress(_box_parent(), int(records.size()));
            _workspace.delete_elements(std::move(records), &progress);
        });
    });
}

} // namespace kolmo
