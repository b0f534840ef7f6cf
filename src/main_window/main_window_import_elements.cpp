// "Загрузка" → "Добавить элементы из CSV/XLSX...": the dialog over the one loaded library, then the
// new elements, their folders and files, and one rebuild of the indexes. Not an undo step.
#include "main_window/xml_param_editor.h"

#include "app/constants.h"
#include "app/error.h"
#include "dialogs/element_import/import_elements_dialog.h"
#include "dialogs/plain_message_box.h"
#include "dialogs/progress_dialog_sink.h"
#include "tables/import_insertion.h"

#include <QApplication>
#include <QProgressDialog>

#include <optional>

namespace kolmo {

namespace {

// The insertion's steps on the bar; a stage told without a total shows a busy bar under its label.
class ImportProgress final : public DialogProgressSink {
public:
    explicit ImportProgress(QProgressDialog& dialog) : DialogProgressSink(dialog), dialog_(dialog) {}
    void step(qsizetype done, qsizetype total, const QString& label) override {
        // With the minimum at 0, a maximum of 0 is Qt's form of a busy bar. The base class then
        // handles the step as usual.
        if (total == 0)
            dialog_.setMaximum(0);
        DialogProgressSink::step(done, total, label);
    }

private:
    QProgressDialog& dialog_;
};

} // namespace

void XMLParamEditor::_show_import_elements_dialog() {
    const QList<SourceMetaPtr>& sources = _workspace->sources();
    if (sources.isEmpty()) {
        plain_box::warning(this, QStringLiteral("Внимание"),
                           QStringLiteral("Сначала загрузите библиотеку, в которую будут добавлены элементы."));
        return;
    }
    if (sources.size() > 1) {
        plain_box::warning(this, QStringLiteral("Внимание"),
                           QStringLiteral("Импорт элементов доступен только при одной загруженной библиотеке.\n\n"
                                          "Закройте лишние библиотеки и повторите попытку."));
        return;
    }
    // The dialog stays on the stack after exec, so the choices made in it can still be read below.
    ImportElementsDialog dialog(this, sources, _workspace->all_items(), _workspace->pending_libx_files());
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QList<tables::ImportedElementData> elements = dialog.get_elements_to_import();
    const SourceMetaPtr target_meta = dialog.get_target_meta();
    // Acceptance alone is not enough: without elements or a target library the command ends
    // silently.
    if (elements.isEmpty() || !target_meta)
        return;
    _import_new_elements(elements, dialog.state().target_body, dialog.state().files_to_copy, target_meta);
}

void XMLParamEditor::_import_new_elements(const QList<tables::ImportedElementData>& elements,
                                          const xml::ElementPtr& target_body,
                                          const QList<tables::FileToCopy>& files_to_copy,
                                          const SourceMetaPtr& target_meta) {
    // The caller above does not check the target body, so this is where a null one ends the
    // import, without a message.
    if (elements.isEmpty() || !target_body || !target_meta)
        return;
    // To its report: the changes handed on meanwhile wait for the box's answer.
    const LibraryWorkspace::VerbHold hold(*_workspace);
    const qsizetype total = elements.size();
    QProgressDialog progress(QStringLiteral("Добавление элементов… 0%"), QStringLiteral("Отмена"), 0, int(total), this);
    progress.setWindowTitle(QStringLiteral("В процессе"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    // Auto-reset and auto-close would hide the dialog as soon as the value reached the maximum,
    // although a later stage may still report. Both are off, and close() is called explicitly
    // after the insertion.
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.setValue(0);
    // Lets the dialog paint before the insertion takes over the thread.
    QApplication::processEvents();

    // The records are pointers into elements, which must stay alive and unchanged until the
    // insertion returns.
    QList<const tables::ImportedElementData*> records;
    records.reserve(total);
    for (const tables::ImportedElementData& e : elements)
        records.append(&e);
    LibraryWorkspace::ImportedElements imported;
    // The handler just stores the error text, so that the progress dialog is closed before a
    // message box opens, on failure as on success.
    std::optional<QString> failure;
    try {
        ImportProgress sink(progress);
        imported = _workspace->add_imported_elements(records, target_body, files_to_copy, target_meta, &sink);
    } catch (const std::exception& e) {
        failure = exception_text(e);
    }
    progress.close();
    if (failure) {
        plain_box::critical(this, QStringLiteral("Ошибка"), *failure);
        return;
    }
    // The library was closed or replaced while the dialog was open: nothing went into it.
    if (imported.left > 0) {
        plain_box::warning(this, QStringLiteral("Импорт элементов"),
                           QStringLiteral("Добавлено элементов: 0\n") + LEFT_TARGET_LINE + QString::number(imported.left));
        return;
    }
    // Counted after the insertion, so it covers what is pending for this path now, earlier files
    // included. The bool result adds 0 or 1: of five pending files, two that belong to the path
    // give 2.
    qsizetype pending = 0;
    for (const PendingArchiveFile& file : _workspace->pending_libx_files())
        pending += _pending_belongs_to(file, target_meta->path);
    plain_box::information(this, QStringLiteral("Готово"),
                           tables::import_report_text(imported.added, target_meta->is_libx, pending, imported.not_copied));
}

} // namespace kolmo
