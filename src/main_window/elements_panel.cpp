/*
 * Builds the search line and the element tree below it, and sets the tree's columns, selection and
 * drag and drop. No signal is connected here; both widgets are public members for others to use.
 */
#include "main_window/elements_panel.h"

#include "main_window/main_elements_tree_widget.h"
#include "main_window/new_elem_border_delegate.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kolmo {

ElementsPanel::ElementsPanel(XMLParamEditor* main_window)
    : QGroupBox(QStringLiteral("Элементы")), search_le(new QLineEdit()),
      tree_elems(new MainElementsTreeWidget(nullptr, main_window)) {
    search_le->setPlaceholderText(QStringLiteral("Поиск по имени элемента..."));

    tree_elems->setItemDelegate(new NewElemBorderDelegate(tree_elems));
    // Header labels first: they create the two sections the header settings address.
    tree_elems->setHeaderLabels({QStringLiteral("Наименование"), QStringLiteral("GUID")});
    QHeaderView* header = tree_elems->header();
    // Neither column stretches, so each keeps its own width and a narrow view scrolls sideways;
    // the two start at 700 pixels together.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Interactive);
    header->setSectionResizeMode(1, QHeaderView::Interactive);
    header->resizeSection(0, 350);
    header->resizeSection(1, 350);
    tree_elems->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    header->setMinimumSectionSize(50);
    tree_elems->setSortingEnabled(false);
    tree_elems->setToolTip(
        QStringLiteral("Перетащите на папку или библиотеку, чтобы перенести внутрь. Перенос требует подтверждения."));
    // The tree decides every drop itself and rebuilds its rows from the XML after the drag.
    tree_elems->setDragDropMode(QAbstractItemView::InternalMove);
    tree_elems->setDefaultDropAction(Qt::MoveAction);
    tree_elems->setDragEnabled(true);
    tree_elems->setAcceptDrops(true);
    // The tree refuses drops near a row's upper and lower edge, so an insertion line between rows
    // would promise a place that cannot be had.
    tree_elems->setDropIndicatorShown(false);
    tree_elems->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree_elems->setContextMenuPolicy(Qt::CustomContextMenu);

    // Installed on the panel, the layout makes it the parent of both widgets, which were created
    // without one.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(search_le);
    layout->addWidget(tree_elems);
}

} // namespace kolmo
