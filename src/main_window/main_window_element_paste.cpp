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

// The element that receives the paste: a folder row's Item; for a library row, the Body its first
// child row leads to, else the Body of the first library whose file name the row shows.
xml::ElementPtr XMLParamEditor::_paste_target_of_row(const QTreeWidgetItem* item) const {
    xml::ElementPtr target = tree_row_element(item);
    if (tree_row_kind(item) != ROW_KIND_FILE)
        return target;
    if (item->childCount() > 0)
        if (const xml::ElementPtr first = tree_row_element(item->child(0)))
            target = _root_body_for_xml(first, _workspace->_xml_parent_by_id());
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

        std::unique_ptr<QProgressDialog> progress;
        ElementPasteUi ui;
        ui.refuse = [&](const QString& text) { plain_box::warning(this, error, text); };
        ui.confirm = [&](const QString& text) {
            return plain_box::question(this, QStringLiteral("Подтверждение вставки"), text,
                                       QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
        };
        ui.duplicates = [&](const QString& text) {
            const int clicked = plain_box::choose(this, QMessageBox::NoIcon, QStringLiteral("Найдены дубликаты GUID"), text,
                                                  QStringLiteral("Что сделать с дубликатами?"),
                                                  {{QStringLiteral("Пропустить дубликаты"), QMessageBox::RejectRole},
                                                   {QStringLiteral("Добавить с новыми GUID"), QMessageBox::AcceptRole},
                                                   {QStringLiteral("Отмена"), QMessageBox::DestructiveRole}});
            return clicked == 2 ? DuplicateChoice::Cancel
                                : clicked == 1 ? DuplicateChoice::NewGuids : DuplicateChoice::Skip;
        };
        ui.new_guids = [&]() -> std::optional<bool> {
            const int clicked = plain_box::choose(
                this, QMessageBox::NoIcon, QStringLiteral("GUID"),
                QStringLiteral("Сгенерировать новые GUID для вставляемых элементов?"),
                QStringLiteral("• Да — новые уникальные идентификаторы\n• Нет — сохранить оригинальные GUID"),
                {{QStringLiteral("Да"), QMessageBox::YesRole},
                 {QStringLiteral("Нет"), QMessageBox::NoRole},
                 {QStringLiteral("Отмена"), QMessageBox::RejectRole}});
            if (clicked != 0 && clicked != 1)
                return std::nullopt;
            return clicked == 0;
        };
        ui.warning = [&](const QString& title, const QString& text) { plain_box::warning(this, title, text); };
        ui.information = [&](const QString& title, const QString& text) { plain_box::information(this, title, text); };
        ui.open_progress = [&](int maximum) {
            progress = std::make_unique<QProgressDialog>(QStringLiteral("Копирование..."), QStringLiteral("Отмена"), 0,
                                                         maximum, this);
            progress->setWindowTitle(QStringLiteral("В процессе"));
            progress->setWindowModality(Qt::WindowModal);
            progress->setMinimumDuration(0);
        };
        ui.progress_value = [&](int value) {
            progress->setValue(value);
            if (_paste_progress_observer)
                _paste_progress_observer(*progress);
        };
        ui.progress_label = [&](const QString& label) {
            progress->setLabelText(label);
            if (_paste_progress_observer)
                _paste_progress_observer(*progress);
            QCoreApplication::processEvents();
        };
        ui.cancelled = [&] { return progress && progress->wasCanceled(); };
        ui.close_progress = [&] {
            if (progress)
                progress->close();
        };
        _paste_into(*_workspace, *buffer, target, ui);
    });
}

} // namespace kolmo
