// The element paste of the tree menu's "Вставить": the clicked folder or library row resolved to its
// target, then the paste of the core with the window's boxes and progress dialog.
#include "main_window/xml_param_editor.h"

#include "dialogs/plain_message_box.h"
#include "library/xml_structure.h"
#include "dialogs/guarded_slot.h"
#include "dialogs/tree_rows.h"
#include "workspace/element_paste.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <QTreeWidgetItem>

#include <memory>

namespace kolmo {

namespace {

// The paste's questions as the window's boxes, its progress as a window-modal dialog.
class WindowPasteUi : public ElementPasteUi {
public:
    // The observer is held by reference, so it must outlive this object. The window's member
    // passed below does, as the paste runs within one call.
    WindowPasteUi(QWidget* parent, const XMLParamEditor::PasteProgressObserver& observer)
        : parent_(parent), observer_(observer) {}

    void refuse(const QString& text) override { plain_box::warning(parent_, QStringLiteral("Ошибка"), text); }
    // Yes is the preselected button, and an answer other than Yes counts as a refusal.
    bool confirm(const QString& text) override {
        return plain_box::question(parent_, QStringLiteral("Подтверждение вставки"), text,
                                   QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
    }
    DuplicateChoice duplicates(const QString& text) override {
        // The result is read as a position in this button list: 0 skips, 1 adds with new GUIDs, 2
        // cancels. Reordering the buttons means changing the numbers below; a value other than 1
        // or 2 ends as Skip.
        const int clicked = plain_box::choose(parent_, QMessageBox::NoIcon, QStringLiteral("Найдены дубликаты GUID"), text,
                                              QStringLiteral("Что сделать с дубликатами?"),
                                              {{QStringLiteral("Пропустить дубликаты"), QMessageBox::RejectRole},
                                               {QStringLiteral("Добавить с новыми GUID"), QMessageBox::AcceptRole},
                                               {QStringLiteral("Отмена"), QMessageBox::DestructiveRole}});
        return clicked == 2 ? DuplicateChoice::Cancel : clicked == 1 ? DuplicateChoice::NewGuids : DuplicateChoice::Skip;
    }
    // Three outcomes share one optional: true for new GUIDs, false for the original ones, and
    // nullopt when the user backs out, so the caller must test for a value before reading the
    // bool.
    std::optional<bool> new_guids() override {
        const int clicked = plain_box::choose(
            parent_, QMessageBox::NoIcon, QStringLiteral("GUID"),
            QStringLiteral("Сгенерировать новые GUID для вставляемых элементов?"),
            QStringLiteral("• Да — новые уникальные идентификаторы\n• Нет — сохранить оригинальные GUID"),
            {{QStringLiteral("Да"), QMessageBox::YesRole},
             {QStringLiteral("Нет"), QMessageBox::NoRole},
             {QStringLiteral("Отмена"), QMessageBox::RejectRole}});
        if (clicked != 0 && clicked != 1)
            return std::nullopt;
        return clicked == 0;
    }
    void warning(const QString& title, const QString& text) override { plain_box::warning(parent_, title, text); }
    void information(const QString& title, const QString& text) override {
        plain_box::information(parent_, title, text);
    }
    void open_progress(int maximum) override {
        progress_ = std::make_unique<QProgressDialog>(QStringLiteral("Копирование..."), QStringLiteral("Отмена"), 0,
                                                      maximum, parent_);
        progress_->setWindowTitle(QStringLiteral("В процессе"));
        progress_->setWindowModality(Qt::WindowModal);
        // Zero replaces Qt's default delay of a few seconds, so the dialog appears even for a
        // short paste.
        progress_->setMinimumDuration(0);
    }
    // Needs the dialog made by open_progress, as progress_label does. For a modal dialog setValue
    // also processes events, which is how a click on Cancel gets through.
    void progress_value(int value) override {
        progress_->setValue(value);
        if (observer_)
            observer_(*progress_);
    }
    void progress_label(const QString& label) override {
        progress_->setLabelText(label);
        if (observer_)
            observer_(*progress_);
        // setLabelText processes no events itself; without this call a new label might stay
        // unpainted and a Cancel click unnoticed until the next value.
        QCoreApplication::processEvents();
    }
    // Before open_progress there is no dialog, and the answer is false.
    bool cancelled() override { return progress_ && progress_->wasCanceled(); }
    void close_progress() override {
        if (progress_)
            progress_->close();
    }

private:
    QWidget* parent_;
    const XMLParamEditor::PasteProgressObserver& observer_;
    std::unique_ptr<QProgressDialog> progress_;
};

} // namespace

// The element that receives the paste: a folder row's Item; for a library row, the Body its first
// child row leads to, else the Body of the first library whose file name the row shows.
xml::ElementPtr XMLParamEditor::_paste_target_of_row(const QTreeWidgetItem* item) const {
    // For a folder row this is already the answer. For a library row it is a fallback, kept when
    // the row has no first child with an element.
    xml::ElementPtr target = tree_row_element(item);
    if (tree_row_kind(item) != ROW_KIND_FILE)
        return target;
    if (item->childCount() > 0)
        if (const xml::ElementPtr first = tree_row_element(item->child(0)))
            target = _root_body_for_xml(first, _workspace->_xml_parent_by_id());
    // When neither route gave an element, the file name in column 1 is tried. The first library of
    // that name wins, and with no match the null target goes back to the caller.
    if (!target) {
        const QString filename = item->text(1);
        for (const SourceMetaPtr& meta : _workspace->sources())
            if (meta->filename == filename)
                return meta->body;
    }
    return target;
}

void XMLParamEditor::_paste_tree_items(QTreeWidgetItem* item) {
    run_guarded(this, [&] {
        const QString error = QStringLiteral("Ошибка");
        // The checks run in order, and the first that fails ends the paste with its own message
        // before a target is looked up.
        if (!copy_buffer_) {
            plain_box::warning(this, error, PASTE_BUFFER_ABSENT);
            return;
        }
        if (!item) {
            plain_box::warning(this, error, PASTE_NO_ROW);
            return;
        }
        const QString kind = tree_row_kind(item);
        if (kind != ROW_KIND_FOLDER && kind != ROW_KIND_FILE) {
            plain_box::warning(this, error, PASTE_WRONG_ROW);
            return;
        }
        const xml::ElementPtr target = _paste_target_of_row(item);
        // The buffer stays alive through the paste even if something replaced it meanwhile.
        const std::shared_ptr<const CopyBuffer> buffer = copy_buffer_;

        WindowPasteUi ui(this, _paste_progress_observer);
        // Both ui and the buffer's holder are locals that live until this call returns; an
        // exception from it goes to run_guarded.
        _paste_into(*_workspace, *buffer, target, ui);
    });
}

} // namespace kolmo
