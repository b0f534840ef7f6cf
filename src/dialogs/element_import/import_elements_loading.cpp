// The import dialog's table choice and reading: file dialog, CSV and XLSX rows, row processing.
#include "dialogs/element_import/import_elements_dialog.h"
#include "dialogs/file_dialogs.h"

#include "app/error.h"
#include "app/text.h"
#include "dialogs/plain_message_box.h"
#include "dialogs/progress_dialog_sink.h"
#include "app/plain_tooltip.h"
#include "tables/import_csv.h"
#include "tables/import_rows.h"
#include "tables/xlsx_reader.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QProgressDialog>

namespace kolmo {

// A cancelled choice returns before anything is touched, so the table loaded earlier stays.
// _source_dir has to be set before _load_file(), because _process_rows() passes it on with the
// rows.
void ImportElementsDialog::_browse_file() {
    const QString path = get_open_file_name(
        this, QStringLiteral("Выберите файл"),
        QStringLiteral("Таблицы (*.csv *.xlsx);;CSV файлы (*.csv);;Excel файлы (*.xlsx)"));
    if (path.isEmpty())
        return;
    file_name_label->setText(QFileInfo(path).fileName());
    file_name_label->setToolTip(plain_tooltip(path));
    _source_dir = QFileInfo(path).path();
    _load_file(path);
}

void ImportElementsDialog::_load_file(const QString& path) {
    try {
        _rules_data.reset();
        _distribution_mode = QStringLiteral("path");
        // Emits a change only if another mode was chosen, so _distribution_mode is also set by
        // hand above. When it does emit, the handler runs while _parsed_elements still holds the
        // previous table.
        dist_combo->setCurrentIndex(0);
        // The extension is compared in lower case, so "A.CSV" is read as CSV; any other ending
        // goes to the XLSX reader.
        if (kolmo::lower(path).endsWith(u".csv"))
            _parse_csv(path);
        else
            _parse_xlsx(path);
    } catch (const std::exception& e) {
        // No record of this table or the previous one survives a failed load.
        _parsed_elements.clear();
        plain_box::critical(this, QStringLiteral("Ошибка"),
                            QStringLiteral("Не удалось загрузить файл:\n") + exception_text(e));
    }
    // Reached after a failed load too, then with an empty record list.
    _apply_distribution();
    _update_preview();
}

// Old records go first, so an empty table leaves none and shows no error; a reader's exception
// passes to _load_file().
void ImportElementsDialog::_parse_csv(const QString& path) {
    _parsed_elements.clear();
    const tables::SheetTexts rows = tables::read_import_csv(path);
    if (!rows.isEmpty())
        _process_rows(rows);
}

void ImportElementsDialog::_parse_xlsx(const QString& path) {
    _parsed_elements.clear();
    const tables::SheetTexts rows = tables::read_xlsx_active_sheet_texts(path);
    if (!rows.isEmpty())
        _process_rows(rows);
}

void ImportElementsDialog::_process_rows(const tables::SheetTexts& rows) {
    if (rows.isEmpty())
        return;
    QProgressDialog progress(QStringLiteral("Загрузка элементов…"), QStringLiteral("Отмена"), 0, 0, this);
    progress.setWindowTitle(QStringLiteral("В процессе"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    // Without these two settings the dialog would reset and hide itself on reaching the maximum;
    // here it is closed explicitly.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    // The rows after the header row are the steps.
    const qsizetype total = rows.size() - 1;
    progress.setRange(0, int(total));
    progress.setValue(0);
    QApplication::processEvents();
    DialogProgressSink sink(progress);
    try {
        tables::process_import_rows(rows, _source_dir, _existing, _parsed_elements, &sink);
    } catch (...) {
        // Closes the progress window, then hands the same exception to the caller.
        progress.close();
        throw;
    }
    progress.setValue(int(total));
    progress.close();
}

} // namespace kolmo
