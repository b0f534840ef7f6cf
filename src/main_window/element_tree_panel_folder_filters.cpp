// Filling the filtered elements from tree rows, and one KRVT type for everything below a folder.
#include "main_window/element_tree_panel.h"
#include "app/constants.h"
#include "dialogs/plain_message_box.h"

#include "dialogs/editor_services.h"
#include "dialogs/guarded_slot.h"

#include "app/error.h"
#include "app/roles.h"
#include "app/text.h"
#include "library/krvt_catalogue.h"
#include "main_window/main_elements_tree_widget.h"
#include "dialogs/tree_rows.h"
#include "workspace/library_workspace.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTreeWidget>

namespace kolmo {

namespace {

const QString FILTERED_PANEL_HINT = QStringLiteral("\n\nРезультаты показаны в панели «Отфильтрованные элементы».");

// Element nodes taken once each, in the order they are met; identity, not Guid, decides.
struct ElementCollector {
    QList<xml::ElementPtr> elements;
    QSet<quint64> taken;
    void take(const xml::ElementPtr& elem) {
        if (elem && !taken.contains(elem->id())) {
            taken.insert(elem->id());
            elements.append(elem);
        }
    }
};

} // namespace

void ElementTreePanel::_filter_folder_contents(const QList<QTreeWidgetItem*>& items) {
    run_guarded(_box_parent(), [&] {
        if (items.isEmpty())
            return;
        const QString search_text = strip(_search_le->text());
        const bool respect_tree_search = !search_text.isEmpty();

        ElementCollector found;
        for (QTreeWidgetItem* row : items) {
            const QString kind = tree_row_kind(row);
            if (kind != ROW_KIND_FOLDER && kind != ROW_KIND_FILE)
                continue;
            // Depth first in row order, so the list reads like the expanded tree.
            QList<QTreeWidgetItem*> stack;
            for (int i = row->childCount() - 1; i >= 0; --i)
                stack.append(row->child(i));
            while (!stack.isEmpty()) {
                QTreeWidgetItem* child = stack.takeLast();
                if (respect_tree_search && child->isHidden())
                    continue;
                const QString child_kind = tree_row_kind(child);
                if (child_kind == ROW_KIND_ITEM) {
                    found.take(tree_row_element(child));
                } else if (child_kind == ROW_KIND_FOLDER) {
                    for (int i = child->childCount() - 1; i >= 0; --i)
                        stack.append(child->child(i));
                }
            }
        }

        if (found.elements.isEmpty()) {
            plain_box::information(
                _box_parent(), QStringLiteral("Информация"),
                QStringLiteral("В выбранных ") + (items.size() > 1 ? QStringLiteral("папках") : QStringLiteral("папке")) +
                    QStringLiteral(" нет элементов для фильтрации") +
                    (respect_tree_search ? QStringLiteral(" по текущему поиску") : QString()));
            return;
        }
        _workspace.set_filter({found.elements});

        QString text = QStringLiteral("Найдено элементов: ") + QString::number(found.elements.size()) + QLatin1Char(' ');
        if (items.size() > 1)
            text += QStringLiteral("из ") + QString::number(items.size()) + QStringLiteral(" папок");
        if (respect_tree_search)
            text += QStringLiteral("\nУчтён поиск: «") + search_text + QStringLiteral("»");
        plain_box::information(_box_parent(), QStringLiteral("Отфильтровано"), text + FILTERED_PANEL_HINT);
    });
}

void ElementTreePanel::_filter_selected_items(const QList<QTreeWidgetItem*>& items) {
    run_guarded(_box_parent(), [&] {
        if (items.isEmpty())
            return;
        ElementCollector found;
        for (QTreeWidgetItem* row : items)
            found.take(tree_row_element(row));
        if (found.elements.isEmpty()) {
            plain_box::information(_box_parent(), QStringLiteral("Информация"),
                                     QStringLiteral("Среди выбранных нет элементов для фильтрации"));
            return;
        }
        _workspace.set_filter({found.elements});
        plain_box::information(_box_parent(), QStringLiteral("Отфильтровано"),
                                 QStringLiteral("Выбрано элементов: ") + QString::number(found.elements.size()) +
                                     FILTERED_PANEL_HINT);
    });
}

void ElementTreePanel::_assign_krvt_type_to_folder(QTreeWidgetItem* item) {
    run_guarded(_box_parent(), [&] {
        if (!item)
            return;
        // The row may be gone once the prompt is over (a change from outside rebuilt the tree): its
        // folder is found again then.
        const xml::ElementPtr folder = tree_row_element(item);
        const QList<KrvtType> types = _collect_krvt_types_for_elem(folder, _workspace._xml_parent_by_id(), _workspace.sources());
        if (types.isEmpty()) {
            plain_box::warning(_box_parent(), QStringLiteral("Ошибка"), QStringLiteral("Нет доступных KRVT типов в этой библиотеке"));
            return;
        }
        QStringList titles;
        for (const KrvtType& type : types)
            titles.append(type.title);
        bool ok = false;
        const QString chosen =
            QInputDialog::getItem(_box_parent(), QStringLiteral("Назначить тип KRVT"),
                                  QStringLiteral("Выберите KRVT тип для всех элементов в папке:"), titles, 0, false, &ok);
        if (!ok)
            return;
        // Equal titles resolve to the earliest of them, whichever the user picked.
        std::optional<int> position;
        for (const KrvtType& type : types)
            if (type.title == chosen) {
                position = type.position;
                break;
            }
        if (!position)
            return;
        // No row: the folder left the libraries meanwhile.
        QTreeWidgetItem* const row_now = tree_key_to_itemwidget().value(folder->id());
        if (!row_now)
            return;

        QList<xml::ElementPtr> written;
        // Every row below, hidden or collapsed ones too: the tree's rows, not the search, decide.
        QList<QTreeWidgetItem*> stack{row_now};
        while (!stack.isEmpty()) {
            QTreeWidgetItem* row = stack.takeLast();
            if (tree_row_kind(row) == ROW_KIND_ITEM)
                if (const xml::ElementPtr elem = tree_row_element(row))
                    written.append(elem);
            for (int i = row->childCount() - 1; i >= 0; --i)
                stack.append(row->child(i));
        }
        // To its report: the changes handed on meanwhile wait for the box's answer.
        const LibraryWorkspace::VerbHold hold(_workspace);
        const qsizetype left = _workspace.set_element_type(written, position);
        QString msg = QStringLiteral("Назначен тип KRVT '") + chosen + QStringLiteral("' для ") +
                      QString::number(written.size() - left) + QStringLiteral(" элемент(ов)");
        msg += skipped_line(LEFT_DOCUMENT_LINE, left);
        plain_box::information(_box_parent(), QStringLiteral("Готово"), msg);
    });
}

} // namespace kolmo
