// The advanced filter from the "Поиск" menu: the dialog, its result applied as the active filter,
// and the filter cleared.
#include "dialogs/plain_message_box.h"
#include "main_window/xml_param_editor.h"
#include "main_window/element_tree_panel.h"
#include "dialogs/guarded_slot.h"

#include "app/error.h"
#include "app/roles.h"
#include "dialogs/advanced_filter/advanced_filter_dialog.h"
#include "main_window/main_elements_tree_widget.h"
#include "params/condition_eval.h"
#include "params/value_queries.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QTreeWidgetItem>

namespace kolmo {

void XMLParamEditor::show_advanced_filter() {
    run_guarded(this, [&] {
        const LibraryWorkspace& ws = *_workspace;
        if (ws.bodies().isEmpty()) {
            plain_box::warning(this, QStringLiteral("Внимание"), QStringLiteral("Сначала загрузите данные"));
            return;
        }
        const QList<ParamTagPair> all_params = collect_all_params_with_tags(ws.params());
        if (all_params.isEmpty()) {
            plain_box::warning(this, QStringLiteral("Внимание"),
                                 QStringLiteral("Не найдено параметров для фильтрации"));
            return;
        }
        AdvancedFilterResult result;
        {
            AdvancedFilterDialog dialog(this, all_params, FilterSource{ws.params(), ws.all_items(), ws.guid_to_element(),
                                                   [&ws](const QString& guid) { return ws.guid_to_path(guid); }});
            if (dialog.exec() != QDialog::Accepted)
                return;
            result = dialog.get_filter_conditions();
        }
        if (result.conditions.isEmpty()) {
            plain_box::warning(this, QStringLiteral("Внимание"), QStringLiteral("Не задано ни одного условия"));
            return;
        }
        apply_advanced_filter(result.conditions, result.use_and_logic);
    });
}

void XMLParamEditor::apply_advanced_filter(const QList<FilterCondition>& conditions, bool use_and_logic) {
    QPointer<QProgressDialog> progress = new QProgressDialog(QStringLiteral("Применение фильтров..."),
                                                             QStringLiteral("Отмена"), 0, 100, this);
    progress->setAttribute(Qt::WA_DeleteOnClose);
    progress->setWindowTitle(QStringLiteral("В процессе"));
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(0);
    // A press of "Отмена" is honoured between the steps: the previous filter then stays.
    auto step = [&](const QString& label, int value) {
        if (!label.isEmpty())
            progress->setLabelText(label);
        progress->setValue(value);
        QApplication::processEvents();
        return progress && !progress->wasCanceled();
    };
    auto close_progress = [&] {
        if (progress)
            progress->close();
    };
    run_guarded_or([&] {
        if (!step({}, 10) || !step(QStringLiteral("Фильтрация элементов..."), 30))
            return close_progress();
        // In document order, so lists, exports and reports read the same on every run.
        QList<xml::ElementPtr> found =
            get_elements_matching_conditions(_workspace->params(), _workspace->all_items(), _workspace->guid_to_element(), conditions, use_and_logic);
        if (!step(QStringLiteral("Построение списка результатов..."), 60) ||
            !step(QStringLiteral("Обновление интерфейса..."), 80))
            return close_progress();
        const ActiveFilter previous = _workspace->filter();
        try {
            _workspace->set_filter({std::move(found), conditions, use_and_logic});
        } catch (...) {
            _workspace->set_filter(previous);
            throw;
        }
        if (progress)
            progress->setValue(100);
        close_progress();
        plain_box::information(this, QStringLiteral("Результат фильтрации"),
                                 QStringLiteral("Найдено элементов: ") + QString::number(_workspace->filtered_elements().size()));
    }, [&](const std::exception& e) {
        close_progress();
        plain_box::critical(this, QStringLiteral("Ошибка"), exception_text(e));
    });
}

void XMLParamEditor::clear_filter() {
    run_guarded(this, [&] {
        _workspace->set_filter({});
        // Every row at every depth, parents before children; only set roles are touched.
        QList<QTreeWidgetItem*> stack;
        for (int i = _tree_panel->tree_elems()->topLevelItemCount() - 1; i >= 0; --i)
            stack.append(_tree_panel->tree_elems()->topLevelItem(i));
        while (!stack.isEmpty()) {
            QTreeWidgetItem* item = stack.takeLast();
            for (int column : {0, 1})
                if (item->data(column, HIGHLIGHT_COLOR_ROLE).isValid())
                    item->setData(column, HIGHLIGHT_COLOR_ROLE, QVariant());
            for (int c = item->childCount() - 1; c >= 0; --c)
                stack.append(item->child(c));
        }
    });
}

} // namespace kolmo
