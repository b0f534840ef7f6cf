// "Характеристики выбранного элемента": the element of the selected entry, and its copy menu.
#include "dialogs/bulk_edit/bulk_edit_dialog.h"

#include "app/constants.h"
#include "app/text.h"
#include "dialogs/editor_services.h"
#include "library/codepoint_order.h"
#include "params/editor_glyphs.h"
#include "params/value_conversion.h"
#include "workspace/library_workspace.h"

#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QClipboard>
#include <QColor>
#include <QFont>
#include <QGroupBox>
#include <QMenu>
#include <QTreeWidget>

#include <algorithm>

namespace kolmo {

namespace {

// Puts the title in column 0 of the tree's four columns: name, type, value, tag.
QTreeWidgetItem* group_row(const QString& title) {
    auto* item = new QTreeWidgetItem(QStringList{title, QString(), QString(), QString()});
    QFont bold = item->font(0);
    bold.setBold(true);
    item->setFont(0, bold);
    // A group title is no entry: a selected one would enter the copied rows.
    item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
    return item;
}

// Writes an item and then its children, two spaces deeper per level, as name, value and tag with
// tabs between. Column 1 is left out because it carries an icon and no text. A child at depth 1
// gives "  Width", tab, "120", tab, "mm".
void collect_all(const QTreeWidgetItem* item, int depth, QStringList& lines) {
    lines.append(QString(depth * 2, QLatin1Char(' ')) + item->text(0) + QLatin1Char('\t') + item->text(2) +
                 QLatin1Char('\t') + item->text(3));
    for (int i = 0; i < item->childCount(); ++i)
        collect_all(item->child(i), depth + 1, lines);
}

} // namespace

// Rebuilds the tree from nothing: the main group, then the other attributes, then the properties
// by group. A null element hides the whole box instead.
void BulkEditDialog::show_element_details(const xml::ElementPtr& elem) {
    if (!elem) {
        clear_element_details();
        return;
    }
    details_tree->clear();
    const QString caption = elem->get(u"Caption");
    const QString guid = elem->get(u"Guid");
    QTreeWidgetItem* main = group_row(QStringLiteral("Основные"));
    auto detail = [](QTreeWidgetItem* parent, const QString& label, const QString& value) {
        parent->addChild(new QTreeWidgetItem(QStringList{label, QString(), value, QString()}));
    };
    if (!caption.isEmpty())
        detail(main, QStringLiteral("Наименование"), caption);
    if (!guid.isEmpty()) {
        detail(main, QStringLiteral("GUID"), guid);
        if (const QString path = services_.workspace().guid_to_path(guid); !path.isEmpty())
            detail(main, QStringLiteral("Путь"), path);
    }
    details_tree->addTopLevelItem(main);
    // Expanding works only on an item that is already in a tree, so it follows addTopLevelItem
    // here and for the other groups.
    main->setExpanded(true);

    // Caption and Guid already stand in the main group. Attributes with a blank value are skipped,
    // but the others are shown unstripped.
    QList<xml::Attribute> attributes;
    for (const xml::Attribute& a : elem->attributes())
        if (a.first != u"Caption" && a.first != u"Guid" && !strip(a.second).isEmpty())
            attributes.append(a);
    if (!attributes.isEmpty()) {
        std::stable_sort(attributes.begin(), attributes.end(),
                         [](const xml::Attribute& a, const xml::Attribute& b) { return codepoint_less(a.first, b.first); });
        QTreeWidgetItem* attrs = group_row(QStringLiteral("Атрибуты"));
        for (const xml::Attribute& a : attributes)
            detail(attrs, a.first, a.second);
        details_tree->addTopLevelItem(attrs);
        attrs->setExpanded(true);
    }

    const xml::ElementPtr props = elem->find(u"Properties");
    if (!props) {
        auto* none = new QTreeWidgetItem(QStringList{QStringLiteral("Параметры отсутствуют"), QString(), QString(), QString()});
        none->setForeground(0, QBrush(QColor(0x88, 0x88, 0x88)));
        details_tree->addTopLevelItem(none);
    } else {
        QHash<QString, QTreeWidgetItem*> groups;
        for (const xml::ElementPtr& prop : props->children()) {
            if (prop->tag() != u"Property")
                continue;
            const QString name = prop->get(u"Name");
            QString group = NO_GROUP_TITLE;
            QString param = name.isEmpty() ? QStringLiteral("(без имени)") : name;
            // The first bar separates group from parameter: "Size|Width|Outer" gives the group
            // "Size" and the parameter "Width|Outer". A name without a bar goes under
            // NO_GROUP_TITLE.
            if (const qsizetype bar = name.indexOf(QLatin1Char('|')); !name.isEmpty() && bar >= 0) {
                group = name.left(bar);
                param = name.mid(bar + 1);
            }
            // The reference is to the hash's own slot, so the row created below is found again by
            // the next property of the same group. Groups therefore appear in the order in which
            // the properties first name them, and the tree owns the rows.
            QTreeWidgetItem*& row = groups[group];
            if (!row) {
                row = group_row(group);
                details_tree->addTopLevelItem(row);
                row->setExpanded(true);
            }
            auto* item = new QTreeWidgetItem(QStringList{
                param, QString(), _kolmo_display_value(prop->get(u"Value"), std::nullopt, prop), prop->get(u"Tag")});
            const std::optional<KolmoValueEditorSpec> spec = _property_editor_spec(prop);
            // Icon and tooltip are set separately, so a spec that has no icon still gets its
            // description.
            if (const QIcon icon = _kolmo_editor_icon(spec); !icon.isNull())
                item->setIcon(1, icon);
            if (spec)
                item->setToolTip(1, _kolmo_editor_description(spec));
            row->addChild(item);
        }
    }
    // Shows the box alone; whether the tree inside is visible depends on the box's check mark.
    details_group->setVisible(true);
}

void BulkEditDialog::clear_element_details() {
    if (!details_group)
        return;
    details_tree->clear();
    details_group->hide();
}

// Offers three ways to copy the details and puts the result on the clipboard, one line per row.
// Dismissing the menu leaves the clipboard as it was.
void BulkEditDialog::_on_details_tree_context_menu(const QPoint& pos) {
    QMenu menu(this);
    QAction* copy_value = menu.addAction(QStringLiteral("Копировать значение"));
    copy_value->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    QAction* copy_row = menu.addAction(QStringLiteral("Копировать строку"));
    QAction* copy_all = menu.addAction(QStringLiteral("Копировать всё"));
    const QList<QTreeWidgetItem*> selected = details_tree->selectedItems();
    copy_value->setEnabled(!selected.isEmpty());
    copy_row->setEnabled(!selected.isEmpty());
    const QPoint global = details_tree->viewport()->mapToGlobal(pos);
    // When _exec_details_menu is set it stands in for the modal menu. It has to return one of this
    // menu's actions, or null for a dismissed menu.
    QAction* chosen = _exec_details_menu ? _exec_details_menu(menu, global) : menu.exec(global);
    if (!chosen)
        return;
    QStringList lines;
    if (chosen == copy_value) {
        if (selected.isEmpty())
            return;
        // Without a current column the value column is meant.
        const int column = details_tree->currentColumn() < 0 ? 2 : details_tree->currentColumn();
        // The current column is read from every selected row, whichever cells were clicked; rows
        // that are blank there add no line.
        for (const QTreeWidgetItem* item : selected)
            if (!strip(item->text(column)).isEmpty())
                lines.append(item->text(column));
    } else if (chosen == copy_row) {
        for (const QTreeWidgetItem* item : selected) {
            QStringList fields;
            // Blank cells are dropped rather than kept as empty fields: "Width", "", "120", "mm"
            // becomes three fields, so positions in the copied line don't correspond to columns.
            for (int c = 0; c < details_tree->columnCount(); ++c)
                if (const QString t = strip(item->text(c)); !t.isEmpty())
                    fields.append(t);
            lines.append(fields.join(QLatin1Char('\t')));
        }
    } else if (chosen == copy_all) {
        // Takes the whole tree, group titles included, whatever is selected.
        for (int i = 0; i < details_tree->topLevelItemCount(); ++i)
            collect_all(details_tree->topLevelItem(i), 0, lines);
    } else {
        return;
    }
    QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}

} // namespace kolmo
