/*
 * Shows the workspace's filtered elements as a flat list of caption, GUID and path, and assigns
 * one KRVT type to all of them. The list is redrawn on the workspace's filter_changed signal. Each
 * row carries its element in the user role of column 0, and a single selected row is followed from
 * there, by GUID, into the element tree. The assignment reads the workspace's list and not the
 * rows, groups it by library body and writes at most once per library.
 */
#include "main_window/filtered_elements_panel.h"

#include "app/constants.h"
#include "app/roles.h"
#include "dialogs/column_widths.h"
#include "dialogs/editor_services.h"
#include "dialogs/guarded_slot.h"
#include "dialogs/plain_message_box.h"
#include "library/element_variant.h"
#include "library/krvt_catalogue.h"
#include "library/xml_structure.h"
#include "main_window/element_tree_panel.h"
#include "main_window/main_elements_tree_widget.h"
#include "workspace/library_workspace.h"

#include <QInputDialog>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kolmo {
namespace {

const QString ATTENTION = QStringLiteral("Внимание");

// Null for a missing row, otherwise the element that update_filtered_tree stored in it.
xml::ElementPtr filtered_row_element(const QTreeWidgetItem* row) {
    return row ? element_from_variant(row->data(0, Qt::UserRole)) : nullptr;
}

// The button has no parent yet; the toolbar takes it over when it is added there.
QToolButton* tool_button(const QString& text, const QString& tool_tip) {
    auto* button = new QToolButton();
    button->setText(text);
    button->setToolTip(tool_tip);
    return button;
}

} // namespace

// The services, their workspace and the tree panel are held by reference, so they must outlive
// this panel.
FilteredElementsPanel::FilteredElementsPanel(EditorServices& services, ElementTreePanel& tree_panel)
    : QGroupBox(QStringLiteral("Отфильтрованные элементы (0)")), filtered_tree(new QTreeWidget()),
      export_excel_btn(tool_button(QStringLiteral("Экспорт XLSX"), QStringLiteral("Экспорт отфильтрованных элементов в Excel"))),
      import_excel_btn(tool_button(QStringLiteral("Импорт XLSX"), QStringLiteral("Импорт параметров из Excel"))),
      group_report_btn(tool_button(QStringLiteral("Сводка"), QStringLiteral("Группировка и сводка по параметрам"))),
      _services(services), _workspace(services.workspace()), _tree_panel(tree_panel) {
    filtered_tree->setHeaderLabels({QStringLiteral("Наименование"), QStringLiteral("GUID"), QStringLiteral("Путь")});
    filtered_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    filtered_tree->setUniformRowHeights(true);   // one line each; thousands of rows
    filtered_tree->setContextMenuPolicy(Qt::CustomContextMenu);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(filtered_tree);

    auto* toolbar = new QToolBar();
    toolbar->setIconSize(QSize(16, 16));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolbar->addWidget(export_excel_btn);
    toolbar->addWidget(import_excel_btn);
    toolbar->addSeparator();
    toolbar->addWidget(group_report_btn);
    layout->addWidget(toolbar);

    // Guarded because this runs straight from a click or key press, where no caller could catch an
    // exception; a failure ends in a message box.
    connect(filtered_tree, &QTreeWidget::itemSelectionChanged, this,
            [this] { run_guarded(_box_parent(), [this] { on_filtered_elem_selected(); }); });
    // Unguarded: a refresh that fails is the failure of the change that signalled, which its caller reports.
    connect(&_workspace, &LibraryWorkspace::filter_changed, this, [this] { update_filtered_tree(); });
}

QWidget* FilteredElementsPanel::_box_parent() const { return _services.dialog_parent(); }

void FilteredElementsPanel::on_filtered_elem_selected() {
    // Two or more rows (a Ctrl or Shift click, select all) leave the element tree as it is.
    const QList<QTreeWidgetItem*> rows = filtered_tree->selectedItems();
    if (rows.size() != 1)
        return;
    if (const xml::ElementPtr elem = filtered_row_element(rows.first()))
        select_element_in_main_tree(elem);
}

void FilteredElementsPanel::select_element_in_main_tree(const xml::ElementPtr& target_elem) {
    if (!target_elem)
        return;
    // The look-up goes by GUID, not by element id, so an element whose GUID has no row leaves the
    // tree's current row as it was.
    QTreeWidgetItem* row = _tree_panel.guid_to_itemwidget().value(target_elem->get(u"Guid"));
    if (!row)
        return;
    // The tree's own selection signal then fills the properties panel.
    _tree_panel.tree_elems()->setCurrentItem(row);
    _tree_panel.tree_elems()->scrollToItem(row);
}

void FilteredElementsPanel::_select_all_filtered_elements() { filtered_tree->selectAll(); }

void FilteredElementsPanel::_assign_krvt_type_to_filtered() {
    const QList<xml::ElementPtr>& filtered = _workspace.filtered_elements();
    if (filtered.isEmpty()) {
        plain_box::warning(_box_parent(), ATTENTION, QStringLiteral("Нет отфильтрованных элементов"));
        return;
    }
    // Libraries in the order their first element appears; one catalogue look-up each.
    const XmlParentMap& parents = _workspace._xml_parent_by_id();
    // The groups keep their own element pointers, so they do not depend on the filter list staying
    // the same while the type dialog is open.
    QList<std::pair<xml::ElementPtr, QList<xml::ElementPtr>>> groups;
    // Body id to position in groups. Elements from libraries A, B, A give A=0 and B=1, and the
    // groups A with the first and third element and B with the second.
    QHash<quint64, qsizetype> group_of_body;
    for (const xml::ElementPtr& elem : filtered) {
        if (!elem)
            continue;
        // An element without a library body joins no group, so the report's counts leave it out.
        const xml::ElementPtr body = _root_body_for_xml(elem, parents);
        if (!body)
            continue;
        auto it = group_of_body.constFind(body->id());
        if (it == group_of_body.cend()) {
            // The size before the append is the position the new group is about to get.
            it = group_of_body.insert(body->id(), groups.size());
            groups.append({body, {}});
        }
        groups[*it].second.append(elem);
    }
    if (groups.isEmpty()) {
        plain_box::warning(_box_parent(), QStringLiteral("Ошибка"), QStringLiteral("Не удалось определить библиотеки элементов"));
        return;
    }
    // One list of types over all loaded sources, so the chosen title may be absent from some of
    // the libraries written below.
    const QList<KrvtMergedType> types = _collect_all_krvt_types(_workspace.sources());
    if (types.isEmpty()) {
        plain_box::warning(_box_parent(), QStringLiteral("Ошибка"),
                           QStringLiteral("Нет доступных KRVT типов в загруженных библиотеках"));
        return;
    }
    QStringList titles;
    for (const KrvtMergedType& type : types)
        titles.append(type.title);
    bool ok = false;
    const QString chosen = QInputDialog::getItem(
        _box_parent(), QStringLiteral("Назначить тип KRVT"),
        QStringLiteral("Выберите KRVT тип для всех отфильтрованных элементов (") + QString::number(filtered.size()) +
            QStringLiteral("):"),
        titles, 0, false, &ok);
    // Cancelling leaves every element as it was: nothing has been written up to here.
    if (!ok || chosen.isEmpty())
        return;

    // One write per library, then the report: what the views do after each write must not take the
    // next library away, and the changes handed on meanwhile wait for the box's answer.
    const LibraryWorkspace::VerbHold hold(_workspace);
    qsizetype written = 0;
    qsizetype skipped = 0;
    qsizetype left = 0;
    for (const auto& [body, elements] : std::as_const(groups)) {
        // The same title can stand at a different position in each catalogue, so it is looked up
        // per library. The first element stands for its whole group, which is never empty: a group
        // is created only when an element is about to be added to it.
        const std::optional<int> position =
            _find_krvt_type_index_by_title(elements.first(), chosen, parents, _workspace.sources());
        if (!position) {
            // A library without the chosen type is passed over as a whole, and the others are
            // still written.
            skipped += elements.size();
            continue;
        }
        // The return value is the number of elements not written because they are no longer in the
        // document: 10 elements with 3 gone add 7 to written and 3 to left.
        const qsizetype gone = _workspace.set_element_type(elements, position);
        written += elements.size() - gone;
        left += gone;
    }
    QString msg = QStringLiteral("Назначен тип KRVT '") + chosen + QStringLiteral("' для ") + QString::number(written) +
                  QStringLiteral(" элемент(ов)");
    if (skipped > 0)
        msg += QStringLiteral("\nПропущено (тип не найден в библиотеке): ") + QString::number(skipped);
    msg += skipped_line(LEFT_DOCUMENT_LINE, left);
    plain_box::information(_box_parent(), QStringLiteral("Готово"), msg);
}

void FilteredElementsPanel::update_filtered_tree() {
    // Updates stay off while the old rows go and the new ones come in, so the half-filled list is
    // not painted. They must be switched on again below, or the list stays frozen.
    filtered_tree->setUpdatesEnabled(false);
    filtered_tree->clear();
    setTitle(QStringLiteral("Отфильтрованные элементы (") + QString::number(_workspace.filtered_elements().size()) +
                             QLatin1Char(')'));
    QList<QTreeWidgetItem*> rows;
    rows.reserve(_workspace.filtered_elements().size());
    for (const xml::ElementPtr& elem : _workspace.filtered_elements()) {
        // A null element still gets a row, with empty caption and GUID, which keeps the number of
        // rows equal to the number in the title.
        const QString guid = elem ? elem->get(u"Guid") : QString();
        auto* row = new QTreeWidgetItem(
            QStringList{elem ? elem->get(u"Caption") : QString(), guid, _workspace.guid_to_path(guid)});
        row->setData(0, Qt::UserRole, element_variant(elem));
        rows.append(row);
    }
    // The rows are built outside the tree and added in one call, which spares the view an
    // insertion per row.
    filtered_tree->addTopLevelItems(rows);
    fit_columns_to_contents(filtered_tree);
    filtered_tree->setUpdatesEnabled(true);
    highlight_filtered_elements();
}

// Takes the highlight off the element tree's rows and sets none, whatever the name suggests.
void FilteredElementsPanel::highlight_filtered_elements() {
    // The list only ever holds rows of the current tree: every rebuild empties it.
    for (QTreeWidgetItem* row : std::as_const(_tree_panel.highlighted_items())) {
        // An invalid QVariant stands for no colour; both columns were marked, so both are reset.
        row->setData(0, HIGHLIGHT_COLOR_ROLE, QVariant());
        row->setData(1, HIGHLIGHT_COLOR_ROLE, QVariant());
    }
    // Emptied through the panel's own list, so the next call does not go over the same rows again.
    _tree_panel.highlighted_items() = {};
}

} // namespace kolmo
