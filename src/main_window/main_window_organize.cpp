// "Правка" → "Раскладка по папкам...": the organize dialog over the filtered elements and the run
// of its plan.
#include "main_window/xml_param_editor.h"

#include "app/error.h"
#include "dialogs/guarded_slot.h"
#include "dialogs/organize_by_param_dialog.h"
#include "dialogs/plain_message_box.h"
#include "dialogs/progress_dialog_sink.h"
#include "workspace/folder_layout.h"

#include <QApplication>
#include <QProgressDialog>

namespace kolmo {

void XMLParamEditor::show_organize_by_param_dialog() {
    run_guarded(this, [this] {
        const QString title = QStringLiteral("Внимание");
        if (_workspace->filtered_elements().isEmpty()) {
            plain_box::warning(this, title, QStringLiteral("Сначала отфильтруйте элементы"));
            return;
        }
        if (const qsizetype loaded = _workspace->bodies().size(); loaded > 1) {
            plain_box::warning(this, title,
                               QStringLiteral("Раскладка по папкам работает только когда загружена одна библиотека.\n\n"
                                              "Сейчас загружено библиотек: %1\n\n"
                                              "Закройте лишние библиотеки и повторите попытку.")
                                   .arg(loaded));
            return;
        }
        OrganizationData data;
        {
            OrganizeByParamDialog dialog(this, _workspace->filtered_elements(), this);
            if (dialog.exec() != QDialog::Accepted)
                return;
            data = dialog.get_organization_data();
        }
        if (!data.simple_mode && data.tags.isEmpty()) {
            plain_box::warning(this, title, QStringLiteral("Добавьте хотя бы один уровень раскладки"));
            return;
        }
        _execute_organize_by_param(data);
    });
}

void XMLParamEditor::_execute_organize_by_param(const OrganizationData& data) {
    if (const std::optional<QString> refusal = folder_layout_refusal(data)) {
        plain_box::warning(this, QStringLiteral("Ошибка"), *refusal);
        return;
    }
    // To its report: the changes handed on meanwhile wait for the box's answer.
    const LibraryWorkspace::VerbHold hold(*_workspace);
    QProgressDialog progress(QStringLiteral("Раскладка элементов..."), QStringLiteral("Отмена"), 0,
                             int(data.elements.size()), this);
    progress.setWindowTitle(QStringLiteral("В процессе"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    DialogProgressSink steps(progress);
    // Whatever happens, the moves made stay and the indexes follow them once.
    FolderLayoutReport report;
    QString failure;
    try {
        report = _workspace->apply_folder_layout(data, &steps);
    } catch (const std::exception& e) {
        failure = exception_text(e);
    }
    progress.close();
    if (!failure.isEmpty())
        plain_box::critical(this, QStringLiteral("Ошибка"), failure);
    else
        plain_box::information(this, QStringLiteral("Раскладка завершена"), folder_layout_report_text(report));
}

} // namespace kolmo
