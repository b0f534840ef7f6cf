// The parameter template export and the change log workbook of the XLSX exchange.
#include "main_window/xml_param_editor.h"
#include "dialogs/guarded_slot.h"

#include "app/error.h"
#include "dialogs/plain_message_box.h"
#include "dialogs/xlsx_save_boxes.h"
#include "tables/cancelled.h"
#include "tables/change_log_workbook.h"
#include "tables/param_template.h"

namespace kolmo {

QWidget* XMLParamEditor::_fd_parent() { return this; }

// Exports the elements of the current filter. The path is asked for before the progress object
// exists, so a cancelled choice leaves nothing to close.
void XMLParamEditor::export_elements_to_xlsx() {
    if (_workspace->filtered_elements().isEmpty()) {
        plain_box::show(this, QMessageBox::Warning, QStringLiteral("Внимание"), QStringLiteral("Сначала примените фильтр для выбора элементов"));
        return;
    }
    const QString path = ask_xlsx_save_path(_fd_parent(), QStringLiteral("Экспорт элементов в XLSX"));
    if (path.isEmpty())
        return;
    XlsxExportProgress progress(this, QStringLiteral("Обработка элемента %1/%2…"), QStringLiteral("Сохранение файла…"));
    run_guarded_or([&] {
        const auto result = tables::write_param_template(path, _workspace->filtered_elements(), progress);
        // Closed before the box, so that the progress is gone by the time the result is shown.
        progress.close();
        plain_box::show(this, QMessageBox::Information, QStringLiteral("Готово"),
                 QStringLiteral("Экспортировано %1 элементов\nПараметров в таблице: %2\nВсе ячейки имеют текстовый формат, лист защищён.")
                     .arg(result.elements)
                     .arg(result.params));
    }, [&](const std::exception& e) {
        // An exception skips the close in the block above, so the failure path needs one of its
        // own.
        progress.close();
        // A cancel arrives as an exception like any failure. It is told apart by its type, so that
        // the user's own choice is reported as information and not as an export error.
        if (const auto* cancelled = dynamic_cast<const tables::Cancelled*>(&e))
            plain_box::show(this, QMessageBox::Information, QStringLiteral("Экспорт отменён"), cancelled->message());
        else
            plain_box::show(this, QMessageBox::Critical, QStringLiteral("Ошибка экспорта"), exception_text(e));
    });
}

// Called from inside the import's guarded block. A failed write goes to the handler given here, so
// it is reported as a failure of the report and not as one of the import, which has already been
// applied.
void XMLParamEditor::_save_import_changelog(const QList<ChangeRecord>& records) {
    QWidget* parent = _fd_parent();
    // Checked before the path is asked for, so that no workbook without records is written.
    if (records.isEmpty()) {
        plain_box::show(parent, QMessageBox::Information, QStringLiteral("Отчёт"), QStringLiteral("Нет изменений для сохранения."));
        return;
    }
    const QString path = ask_xlsx_save_path(parent, QStringLiteral("Сохранить отчёт об изменениях"));
    if (path.isEmpty())
        return;
    run_guarded_or([&] {
        tables::write_change_log(path, records);
        plain_box::show(parent, QMessageBox::Information, QStringLiteral("Отчёт сохранён"),
                 QStringLiteral("Подробный отчёт об изменениях успешно сохранён в формате XLSX."));
    }, [&](const std::exception& e) {
        plain_box::show(parent, QMessageBox::Critical, QStringLiteral("Ошибка сохранения отчёта"), exception_text(e));
    });
}

} // namespace kolmo
