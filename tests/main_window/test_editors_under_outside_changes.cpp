// The window's editors of the document met by a change from outside in the same turn of the event
// loop: the editor open, its text typed, then the key that ends it and the change posted together,
// in both orders. Nothing may use a row the change took away, nothing may be written into a node
// the change took out of the document, and at the next turn every view shows the document.
#include "dialogs/element_import/import_elements_dialog.h"
#include "dialogs/organize_by_param_dialog.h"
#include "dialogs/property_order/property_order_dialog.h"
#include "dialogs/property_order/property_order_tree_widget.h"
#include "dialogs/tree_rows.h"
#include "library/organization_data.h"
#include "workspace/folder_layout.h"
#include "main_window/element_tree_panel.h"
#include "main_window/filtered_elements_panel.h"
#include "main_window/main_elements_tree_widget.h"
#include "main_window/properties_panel.h"
#include "main_window/property_rows.h"
#include "main_window/xml_param_editor.h"
#include "params/property_order.h"
#include "support/file_bytes.h"
#include "support/isolated_user_dirs.h"
#include "support/item_builder.h"
#include "support/widgets/element_tree_rows.h"
#include "support/widgets/modal_driver.h"
#include "support/workspace_access.h"
#include "support/workspace_fixture.h"
#include "tables/import_record.h"
#include "tables/param_import.h"
#include "undo/delete_elements_command.h"
#include "undo/properties_xml_codec.h"
#include "workspace/library_workspace.h"
#include "workspace/parameter_edit.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <functional>

using namespace kolmo;
using namespace kolmo::test;
using kolmo::xml::ElementPtr;

namespace {

// The tests lean on this shape: Г|Высота is the first property of e1 and e2, f2 is an empty folder
// to move e1 into, and two types are on offer. The Item nodes under types are no elements of the
// library.
const QString LIB = QStringLiteral(R"(<Stg><Body Caption="Lib"><StgContext><types><Item title="T0"/><Item title="T1"/></types></StgContext><Items aType="0">
  <Item Guid="f1" Caption="Арматура"><Items aType="0">
    <Item Guid="e1" Caption="Кран" Content="kran.3ds"><Properties aType="0"><Property Name="Г|Высота" Value="5"/><Property Name="Г|Ширина" Value="3"/></Properties></Item>
    <Item Guid="e2" Caption="Труба" Content="truba.3ds"><Properties aType="0"><Property Name="Г|Высота" Value="7"/></Properties></Item>
  </Items></Item>
  <Item Guid="f2" Caption="Трубы"><Items aType="0"/></Item>
</Items></Body></Stg>)");

// Shares no guid with LIB, so after the replacement a lookup of e1 or f1 cannot find a node of the
// new library by accident.
const QString OTHER_LIB = QStringLiteral(
    R"(<Stg><Body Caption="Other"><Items aType="0"><Item Guid="o1" Caption="Другой" Content="o.3ds"/></Items></Body></Stg>)");

// The order matters: view_name() indexes its list by these values, and the test data loops up to
// FilteredType. A new view goes before it, with its name at the same place in the list.
enum class View { PanelAdd, PanelEdit, PanelDelete, RenameFolder, RenameElement, FolderType, FilteredType };
// FolderLayout must stay last, as both data functions loop up to it, and change_name() follows
// this order.
enum class Change { Undo, Redo, DeletionRedo, UndoElsewhere, ElementImport, XlsxImport, Disconnect, Replace,
                    PropertyOrder, FolderLayout };
// Escape must stay last, as the loop over the endings stops there, and ending_name() follows this
// order.
enum class Ending { Enter, Tab, Focus, Escape };
// The window's dialogs that write into the elements they were opened over, once they are told to.
enum class Dialog { PropertyOrder, FolderLayout, ElementImport };

// Climbs from the node to its topmost parent and asks whether a body of the workspace is met on
// the way. A node cut off anywhere above, or under a body the workspace has dropped, is outside;
// so is a null node, for which the loop does not run.
bool in_document(const LibraryWorkspace& ws, const ElementPtr& node) {
    QSet<const xml::Element*> bodies;
    for (const ElementPtr& body : ws.bodies())
        bodies.insert(body.get());
    for (ElementPtr up = node; up; up = up->parent())
        if (bodies.contains(up.get()))
            return true;
    return false;
}

// Compares by identity, not content. Duplicates fall together in the set, which is why the callers
// compare the list sizes as well.
QSet<const xml::Element*> nodes(const QList<ElementPtr>& list) {
    QSet<const xml::Element*> out;
    for (const ElementPtr& node : list)
        out.insert(node.get());
    return out;
}

// The XML of all bodies in one piece: two such snapshots differ as soon as anything was written
// into a library in between.
QByteArray documents(const LibraryWorkspace& ws) {
    QByteArray out;
    for (const ElementPtr& body : ws.bodies())
        out += serialize_xml_fragment(*body);
    return out;
}

// The watched nodes a change took out of the document, as they were right after it: nothing may
// write into them afterwards.
struct LeftNodes {
    // Runs parallel to `xml`: the text at index i is that of node i when it left.
    QList<ElementPtr> nodes;
    QList<QByteArray> xml;

    // Must be called straight after the change, before anything else can write, or a wrong write
    // would become part of the reference text. When a whole library goes, its body and the watched
    // nodes below it are all recorded.
    void take(const LibraryWorkspace& ws, const QList<ElementPtr>& watched) {
        for (const ElementPtr& node : watched)
            if (!in_document(ws, node)) {
                nodes.append(node);
                xml.append(serialize_xml_fragment(*node));
            }
    }
    void verify_untouched() const {
        // A mismatch leaves only this function; the test is marked as failed and its later checks
        // still run.
        for (qsizetype i = 0; i < nodes.size(); ++i)
            QCOMPARE(serialize_xml_fragment(*nodes[i]), xml[i]);
    }
};

// One window with LIB loaded, made anew for each data row. The accessors look things up by guid at
// each call, so they give the node or row that stands there now, or null once the guid is gone.
struct Window {
    XMLParamEditor w;
    ElementPtr body = body_of(LIB);
    // A member because apply() hands its address to the workspace. The path names f1 by its
    // caption, so the imported element belongs in that folder.
    tables::ImportedElementData imported;

    Window() {
        adopt_libraries(w.workspace(), {body}, QStringLiteral("lib.libx"));
        imported.name = QStringLiteral("Импортированный");
        imported.guid = QStringLiteral("n1");
        imported.lib_path = QStringLiteral("Арматура");
    }
    LibraryWorkspace& ws() { return w.workspace(); }
    ElementPtr elem(const QString& guid) { return ws().guid_to_element().value(guid); }
    QTreeWidget* tree() { return w.tree_panel().tree_elems(); }
    QTreeWidgetItem* row(const QString& guid) { return w.tree_panel().guid_to_itemwidget().value(guid); }
    QTreeWidget* props() { return w.properties_panel().tree_props(); }

    // Writes the first property, Г|Высота in both elements. The ParameterEdit is opened before the
    // write and committed after it, which gives prepare() a step to undo.
    void change_value(const QString& guid, const QString& value) {
        const ElementPtr e = elem(guid);
        ParameterEdit edit(ws(), {e}, QStringLiteral("Изменение значения"));
        properties_of(e)[0]->set(QStringLiteral("Value"), value);
        QVERIFY(edit.commit());
    }

    // The history the change needs, made before the editor opens.
    void prepare(Change change) {
        // Must run before the test looks up its nodes. The changes that fall to the default need
        // no history and start from LIB as it was read.
        switch (change) {
        case Change::Undo:
            change_value(QStringLiteral("e1"), QStringLiteral("6"));
            break;
        // Takes Высота of e1 from 5 to 6 and back to 5, so that the redo in apply() sets 6 under
        // the open editor.
        case Change::Redo:
            change_value(QStringLiteral("e1"), QStringLiteral("6"));
            QVERIFY(ws().undo());
            break;
        // Deletes e1 and brings it back. The editor can then open on e1, and the redo takes that
        // element away from under it.
        case Change::DeletionRedo: {
            const ElementPtr e1 = elem(QStringLiteral("e1"));
            QVERIFY(ws().delete_elements({{e1, elem(QStringLiteral("f1")), body, ROW_KIND_ITEM, QStringLiteral("Кран")}}));
            QVERIFY(ws().undo());
            break;
        }
        // Touches e2 (7 to 8) while the editors work on e1 or f1, so the undo changes the document
        // without changing what is being edited.
        case Change::UndoElsewhere:
            change_value(QStringLiteral("e2"), QStringLiteral("8"));
            break;
        default:
            break;
        }
    }

    // The change itself, as the workspace makes it for the command that asks for it.
    void apply(Change change) {
        switch (change) {
        case Change::Undo:
        // The two differ only in what prepare() put on the undo stack: a value of e1 or one of e2.
        case Change::UndoElsewhere:
            QVERIFY(ws().undo());
            break;
        case Change::Redo:
        case Change::DeletionRedo:
            QVERIFY(ws().redo());
            break;
        case Change::ElementImport:
            QCOMPARE(ws().add_imported_elements({&imported}, body, {}, ws().sources().first(), nullptr).added, 1);
            break;
        // Removes Г|Высота from e1, the very property that the panel's edit and delete views have
        // open. The old value is read from the node itself, so the operation fits whatever value
        // stands there.
        case Change::XlsxImport: {
            tables::ImportOp op;
            op.op = tables::ImportOp::Kind::Delete;
            op.elem = elem(QStringLiteral("e1"));
            op.prop = properties_of(op.elem)[0];
            op.group = QStringLiteral("Г");
            op.param = QStringLiteral("Высота");
            op.old_value = op.prop->get(u"Value");
            tables::ImportPlan plan;
            plan.ops = {op};
            ws().apply_parameter_import(plan, nullptr);
            break;
        }
        case Change::Disconnect:
            QVERIFY(ws().disconnect_library(body));
            break;
        case Change::Replace:
            adopt_libraries(ws(), {body_of(OTHER_LIB)}, QStringLiteral("other.libx"));
            break;
        // The reverse of the order in LIB, so e1 really is reordered and the count is 1.
        case Change::PropertyOrder: {
            const QList<OrderEntry> order{{ORDER_KIND_NAME, QStringLiteral("Г|Ширина"), QStringLiteral("Г")},
                                          {ORDER_KIND_NAME, QStringLiteral("Г|Высота"), QStringLiteral("Г")}};
            QCOMPARE(ws().apply_property_order({elem(QStringLiteral("e1"))}, OrderPositions(order), false, nullptr)
                         .reordered,
                     1);
            break;
        }
        // Moves e1 from f1 to f2. The element changes its parent but stays in the document, so an
        // editor open on it must still be able to write.
        case Change::FolderLayout: {
            OrganizationData data;
            data.elements = {elem(QStringLiteral("e1"))};
            data.simple_mode = true;
            data.target_folder = elem(QStringLiteral("f2"));
            data.target_meta = ws().sources().first();
            QCOMPARE(ws().apply_folder_layout(data, nullptr).moved, 1);
            break;
        }
        }
    }
};

// What the user has typed into the open editor, and the widgets its ending uses.
struct OpenEditor {
    QWidget* editor = nullptr;    // where the keys go
    QAbstractButton* ok = nullptr;   // what a click moves the focus to and presses
};

// Gives null for a dialog without a button box or without an Ok button; the caller treats that as
// an editor it does not know.
QAbstractButton* ok_of(QWidget* dialog) {
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    return buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr;
}

// Fills in the open editor without ending it. If a widget is missing or the editor is in an
// unexpected state, the result is empty and the test fails instead of sending keys nowhere.
OpenEditor type_into(View view, QWidget* modal) {
    switch (view) {
    case View::PanelAdd:
    case View::PanelEdit: {
        auto* param = modal->findChild<QLineEdit*>(QStringLiteral("param_le"));
        auto* value = modal->findChild<QLineEdit*>(QStringLiteral("value_le"));
        auto* stack = modal->findChild<QStackedWidget*>(QStringLiteral("value_stack"));
        if (!param || !value || !stack)
            return {};
        if (view == View::PanelAdd)
            param->setText(QStringLiteral("Новый"));
        // The value's editor is one page of a stack. With another page in front, the text would go
        // into a field the user does not see.
        if (stack->currentWidget() != value)
            return {};
        // 9 occurs nowhere in LIB or in the prepared history, so an accepted edit is sure to alter
        // the document.
        value->setText(QStringLiteral("9"));
        value->setFocus();
        return {value, ok_of(modal)};
    }
    // There is nothing to type here: the question box itself takes the keys, and its Yes button
    // stands in for Ok.
    case View::PanelDelete: {
        auto* box = qobject_cast<QMessageBox*>(modal);
        return box ? OpenEditor{box, box->button(QMessageBox::Yes)} : OpenEditor{};
    }
    case View::RenameFolder:
    case View::RenameElement: {
        auto* line = modal->findChild<QLineEdit*>();
        if (!line)
            return {};
        line->setText(QStringLiteral("Новое имя"));
        line->setFocus();
        return {line, ok_of(modal)};
    }
    case View::FolderType:
    case View::FilteredType: {
        auto* combo = modal->findChild<QComboBox*>();
        if (!combo || combo->count() < 2)
            return {};
        combo->setCurrentIndex(1);
        combo->setFocus();
        return {combo, ok_of(modal)};
    }
    }
    return {};
}

// Posted, not sent, so that the keys wait in the event queue together with the change. The queue
// owns the events, hence the plain new, and Qt drops those whose receiver is deleted first.
void post_key(QWidget* to, Qt::Key key) {
    QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
    QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
}

void post_ending(const OpenEditor& open, Ending ending) {
    switch (ending) {
    case Ending::Enter:
        post_key(open.editor, Qt::Key_Return);
        break;
    // Tab only moves the focus on, so a Return to the dialog's window follows to end it.
    case Ending::Tab:
        post_key(open.editor, Qt::Key_Tab);
        post_key(open.editor->window(), Qt::Key_Return);
        break;
    // Press and release at the same point inside the button make up a click. The release reports
    // no held buttons, as the left one has just gone up.
    case Ending::Focus: {
        const QPointF at = QRectF(open.ok->rect()).center();
        const QPointF global = open.ok->mapToGlobal(at);
        QCoreApplication::postEvent(open.ok, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                             Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(open.ok, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                                             Qt::NoButton, Qt::NoModifier));
        break;
    }
    case Ending::Escape:
        post_key(open.editor, Qt::Key_Escape);
        break;
    }
}

// Every row of the element tree shows an element of the document, each element of the document
// has its row, and an element's row shows its caption.
void verify_tree(Window& t) {
    QList<ElementPtr> shown;
    QList<QTreeWidgetItem*> stack;
    // Pushed in reverse, here and for the children below, so that the stack gives the rows back
    // from top to bottom.
    for (int i = t.tree()->topLevelItemCount() - 1; i >= 0; --i)
        stack.append(t.tree()->topLevelItem(i));
    while (!stack.isEmpty()) {
        QTreeWidgetItem* row = stack.takeLast();
        const ElementPtr e = tree_row_element(row);
        QVERIFY(e);
        QVERIFY(in_document(t.ws(), e));
        if (tree_row_kind(row) == ROW_KIND_ITEM)
            QCOMPARE(row->text(0), e->get(u"Caption"));
        // A file row is left out of the count, because the walk over the document below collects
        // the Item nodes only.
        if (tree_row_kind(row) != ROW_KIND_FILE)
            shown.append(e);
        for (int c = row->childCount() - 1; c >= 0; --c)
            stack.append(row->child(c));
    }
    // A second list, taken from the document without the tree's help. It goes down through Items
    // and Item alone, so the type entries under StgContext stay out; for the untouched LIB it
    // finds four nodes: f1, e1, e2 and f2.
    QList<ElementPtr> items;
    for (const ElementPtr& body : t.ws().bodies()) {
        QList<ElementPtr> walk{body};
        while (!walk.isEmpty()) {
            const ElementPtr node = walk.takeLast();
            for (const ElementPtr& child : node->children())
                if (child->tag() == u"Items" || child->tag() == u"Item") {
                    if (child->tag() == u"Item")
                        items.append(child);
                    walk.append(child);
                }
        }
    }
    // Equal sets show that nothing is missing or foreign; equal sizes show that no element has two
    // rows.
    QCOMPARE(nodes(shown), nodes(items));
    QCOMPARE(shown.size(), items.size());
}

// The panel shows the properties the first selected element holds now, in their order.
void verify_panel(Window& t) {
    // With no selection, or with a row selected that is no element, the expected list stays empty
    // and the panel must have no rows.
    const QList<QTreeWidgetItem*> selected = t.tree()->selectedItems();
    const ElementPtr elem = selected.isEmpty() ? nullptr : tree_row_element(selected.first());
    QList<ElementPtr> expected;
    if (elem && tree_row_kind(selected.first()) == ROW_KIND_ITEM)
        expected = properties_of(elem);
    QList<ElementPtr> rows;
    // The top level of the panel holds groups; the properties are the rows one level below.
    for (int g = 0; g < t.props()->topLevelItemCount(); ++g)
        for (int c = 0; c < t.props()->topLevelItem(g)->childCount(); ++c) {
            QTreeWidgetItem* row = t.props()->topLevelItem(g)->child(c);
            const ElementPtr prop = _row_element(row);
            rows.append(prop);
            QVERIFY(prop);
            // Checks only that an empty value shows as empty and a filled one as filled, not the
            // text itself.
            QCOMPARE(row->text(2).isEmpty(), prop->get(u"Value").isEmpty());
        }
    QCOMPARE(rows.size(), expected.size());
    QCOMPARE(nodes(rows), nodes(expected));
}

// Looks only for rows whose element has left the document. It does not ask for a complete list,
// and an empty one passes.
void verify_filtered(Window& t) {
    QTreeWidget* list = t.w.filtered_group().filtered_tree;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        QVERIFY(in_document(t.ws(), tree_row_element(list->topLevelItem(i))));
}

QString view_name(View v) {
    static const QStringList names{"свойства: добавление", "свойства: правка", "свойства: удаление",
                                   "дерево: имя папки", "дерево: имя элемента", "дерево: тип KRVT папки",
                                   "отфильтрованные: тип KRVT"};
    return names[int(v)];
}

QString change_name(Change c) {
    static const QStringList names{"отмена", "повтор", "повтор удаления", "отмена другого элемента",
                                   "импорт элементов", "импорт XLSX", "отключение библиотеки",
                                   "замена библиотек", "порядок параметров", "раскладка по папкам"};
    return names[int(c)];
}

QString dialog_name(Dialog d) {
    static const QStringList names{"порядок параметров", "раскладка по папкам", "импорт элементов"};
    return names[int(d)];
}

// Sets the dialog up to change e1 and returns what ends it: "Применить" of the property order, the
// dialog's own acceptance of the folder layout (into f2, by itself), "Импортировать" of the table
// `csv` (one new element under f1).
std::function<void()> set_up(Dialog dialog, QWidget* modal, const QString& csv) {
    if (dialog == Dialog::ElementImport) {
        auto* import = qobject_cast<ImportElementsDialog*>(modal);
        if (!import)
            return {};
        import->mutable_state()._source_dir = QFileInfo(csv).path();
        import->_load_file(csv);
        import->_update_structure_tree();
        // The returned function runs later, from the event queue. The QPointer makes it do nothing
        // if the change has closed the dialog in the meantime.
        return [button = QPointer<QPushButton>(import->widgets().import_btn)] {
            if (button)
                button->click();
        };
    }
    if (dialog == Dialog::PropertyOrder) {
        auto* order = qobject_cast<PropertyOrderDialog*>(modal);
        if (!order)
            return {};
        QTreeWidget* tree = order->widgets().tree;
        QTreeWidgetItem* width = nullptr;
        // Finds Ширина, which stands second in e1, so that one move up puts it before Высота and
        // leaves something to apply.
        walk_tree_rows(tree, [&](QTreeWidgetItem* row) {
            if (row->text(1) == QStringLiteral("Ширина"))
                width = row;
        });
        if (!width)
            return {};
        // The row has to be current before the click, as it is the one the button is meant to
        // move.
        tree->setCurrentItem(width);
        order->widgets().move_up_btn->click();
        return [button = QPointer<QPushButton>(order->widgets().apply_btn)] {
            if (button)
                button->click();
        };
    }
    auto* layout = qobject_cast<OrganizeByParamDialog*>(modal);
    if (!layout)
        return {};
    layout->widgets().mode_simple_rb->setChecked(true);
    QTreeWidgetItem* target = nullptr;
    // Looks for the caption inside the text, so additions to it do no harm. Труба, the element e2,
    // differs in its last letter and does not match.
    walk_tree_rows(layout->widgets().target_tree, [&](QTreeWidgetItem* row) {
        if (row->text(0).contains(QStringLiteral("Трубы")))
            target = row;
    });
    if (!target)
        return {};
    layout->widgets().target_tree->setCurrentItem(target);
    return [dialog = QPointer<QDialog>(layout)] {
        if (dialog)
            dialog->accept();
    };
}

QString ending_name(Ending e) {
    static const QStringList names{"Enter", "Tab", "фокус", "Escape"};
    return names[int(e)];
}

} // namespace

class TestEditorsUnderOutsideChanges : public QObject {
    Q_OBJECT

    IsolatedUserDirs dirs;

private slots:
    // Every combination is a row of its own: 7 views × 10 changes × 4 endings × 2 orders make 560.
    void editor_meets_outside_change_data() {
        QTest::addColumn<View>("view");
        QTest::addColumn<Change>("change");
        QTest::addColumn<Ending>("ending");
        QTest::addColumn<bool>("keys_first");
        for (int v = 0; v <= int(View::FilteredType); ++v)
            for (int c = 0; c <= int(Change::FolderLayout); ++c)
                for (int e = 0; e <= int(Ending::Escape); ++e)
                    for (const bool keys_first : {false, true})
                        QTest::addRow("%s × %s × %s × %s", qPrintable(view_name(View(v))),
                                      qPrintable(change_name(Change(c))), qPrintable(ending_name(Ending(e))),
                                      keys_first ? "клавиши первыми" : "изменение первым")
                            << View(v) << Change(c) << Ending(e) << keys_first;
    }

    // The command under test blocks in its editor's event loop. The second function given to
    // drive_modals() meets that editor, types, and queues the ending and the change; the checks
    // come after the command has returned.
    void editor_meets_outside_change() {
        QFETCH(View, view);
        QFETCH(Change, change);
        QFETCH(Ending, ending);
        QFETCH(bool, keys_first);

        Window t;
        // Comes before the nodes are looked up, since an undo in it may bring elements back; the
        // watched nodes must be those in the document when the editor opens.
        t.prepare(change);
        const ElementPtr e1 = t.elem(QStringLiteral("e1"));
        QVERIFY(e1);
        // Watches every level from the body down to a single property, because a change may take
        // out only a part: the XLSX import removes the property and leaves e1 where it is.
        const QList<ElementPtr> watched{t.body, t.elem(QStringLiteral("f1")), e1, t.elem(QStringLiteral("e2")),
                                        e1->find(u"Properties"), properties_of(e1)[0]};
        select_only(t.tree(), t.row(view == View::RenameFolder || view == View::FolderType ? QStringLiteral("f1")
                                                                                            : QStringLiteral("e1")));
        // Lets the panel catch up with the selection, since its first property row is taken right
        // below.
        QCoreApplication::processEvents();
        if (view == View::PanelEdit || view == View::PanelDelete) {
            QTreeWidgetItem* prop_row = t.props()->topLevelItem(0)->child(0);
            t.props()->setCurrentItem(prop_row);
            prop_row->setSelected(true);
        }
        if (view == View::FilteredType) {
            t.ws().set_filter({{e1}});
            QCOMPARE(t.w.filtered_group().filtered_tree->topLevelItemCount(), 1);
        }
        // The node the editor writes into: the property itself for edit and delete, the folder for
        // the folder views, and e1 for the rest. Adding a property belongs to the last group, as
        // it needs only the element.
        const ElementPtr named = view == View::PanelEdit || view == View::PanelDelete ? properties_of(e1)[0]
                                 : view == View::RenameFolder || view == View::FolderType
                                     ? t.elem(QStringLiteral("f1"))
                                     : e1;

        // Filled in by the change when it runs.
        bool changed = false;
        bool named_stays = false;
        QByteArray documents_after_change;
        LeftNodes left;
        // The state is recorded in the same call as the change, so no write of the editor can slip
        // in between and hide in the snapshot.
        const auto make_change = [&] {
            t.apply(change);
            changed = true;
            named_stays = in_document(t.ws(), named);
            documents_after_change = documents(t.ws());
            left.take(t.ws(), watched);
        };

        bool returned = false;
        bool editor_seen = false;
        QPointer<QWidget> editor_window;
        drive_modals(
            [&] {
                switch (view) {
                case View::PanelAdd:
                    t.w.properties_panel().add_property();
                    break;
                case View::PanelEdit:
                    t.w.properties_panel().edit_property();
                    break;
                case View::PanelDelete:
                    t.w.properties_panel().delete_property();
                    break;
                case View::RenameFolder:
                    t.w.tree_panel()._rename_folder_item(t.row(QStringLiteral("f1")));
                    break;
                case View::RenameElement:
                    t.w.tree_panel()._rename_element_item(t.row(QStringLiteral("e1")));
                    break;
                case View::FolderType:
                    t.w.tree_panel()._assign_krvt_type_to_folder(t.row(QStringLiteral("f1")));
                    break;
                case View::FilteredType:
                    t.w.filtered_group()._assign_krvt_type_to_filtered();
                    break;
                }
                returned = true;
            },
            [&](QWidget* modal) {
                // The first modal widget is the editor; whatever follows is closed at once, or the
                // command would wait for an answer and never return.
                if (editor_seen) {
                    // What the program says afterwards (a refusal, a report) is only read.
                    if (auto* box = qobject_cast<QMessageBox*>(modal))
                        box->done(QMessageBox::Ok);
                    else if (auto* dialog = qobject_cast<QDialog*>(modal))
                        dialog->reject();
                    return;
                }
                editor_seen = true;
                editor_window = modal;
                const OpenEditor open = type_into(view, modal);
                if (!open.editor || !open.ok) {
                    QFAIL("the editor is not as expected");
                    return;
                }
                // The queued call and the posted keys share the thread's event queue and come out
                // in the order they went in. Placing the change before or after the ending
                // therefore decides which of the two is met first.
                if (!keys_first)
                    QMetaObject::invokeMethod(qApp, make_change, Qt::QueuedConnection);
                post_ending(open, ending);
                if (keys_first)
                    QMetaObject::invokeMethod(qApp, make_change, Qt::QueuedConnection);
            });
        QVERIFY(editor_seen);
        // The change came while the command that opened the editor still ran.
        QVERIFY(changed);
        QVERIFY(returned);

        left.verify_untouched();
        // Measured from right after the change, so a difference is the editor's work. That holds
        // with the keys first too: they end the editor's loop, and the command is expected to
        // write only once the change has run.
        const bool written = documents(t.ws()) != documents_after_change;
        // Deleting Высота by import must block an edit of it, as its node is gone, but not the
        // adding of a property, as e1 stays. Tab is left open where the node stays: the Return
        // after it acts on whichever button is then the default.
        if (!named_stays || ending == Ending::Escape)
            QVERIFY(!written);
        else if (ending != Ending::Tab)
            QVERIFY(written);

        // The views may catch up a turn later than the change; the second pass takes in what the
        // first one queued.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        verify_tree(t);
        verify_panel(t);
        verify_filtered(t);
    }

    // 3 dialogs × 10 changes give 30 rows. There is no choice of order here: the change always
    // comes first.
    void dialog_meets_outside_change_data() {
        QTest::addColumn<Dialog>("dialog");
        QTest::addColumn<Change>("change");
        for (const Dialog d : {Dialog::PropertyOrder, Dialog::FolderLayout, Dialog::ElementImport})
            for (int c = 0; c <= int(Change::FolderLayout); ++c)
                QTest::addRow("%s × %s", qPrintable(dialog_name(d)), qPrintable(change_name(Change(c)))) << d << Change(c);
    }

    // The change, then the dialog told to write, in one turn: it writes into the elements as they
    // stand now, none that left the libraries. (Its command lets the events through while it runs,
    // under its progress; the window, blocked by the dialog, sends none then.)
    void dialog_meets_outside_change() {
        QFETCH(Dialog, dialog);
        QFETCH(Change, change);

        QTemporaryDir tmp;
        const QString csv = tmp.filePath(QStringLiteral("t.csv"));
        // One record with an empty model column, placed by its path in the folder Арматура.
        QVERIFY(write_file(csv, "Имя;Модель;Путь\nНовый;;Арматура\n"));
        Window t;
        t.prepare(change);
        const ElementPtr e1 = t.elem(QStringLiteral("e1"));
        const QList<ElementPtr> watched{t.body, t.elem(QStringLiteral("f1")), e1, t.elem(QStringLiteral("e2")),
                                        e1->find(u"Properties")};
        // Puts e1 and e2 into the filtered list, so that verify_filtered() has rows to check if
        // the change leaves them there.
        t.ws().set_filter({{e1, t.elem(QStringLiteral("e2"))}});
        QCoreApplication::processEvents();

        bool changed = false;
        bool e1_stays = false;
        LeftNodes left;
        const auto make_change = [&] {
            t.apply(change);
            changed = true;
            e1_stays = in_document(t.ws(), e1);
            left.take(t.ws(), watched);
        };

        bool dialog_seen = false;
        drive_modals(
            [&] {
                if (dialog == Dialog::PropertyOrder)
                    t.w.show_property_order();
                else if (dialog == Dialog::FolderLayout)
                    t.w.show_organize_by_param_dialog();
                else
                    t.w._show_import_elements_dialog();
            },
            [&](QWidget* modal) {
                // Later message boxes are answered with Ok. Another kind of modal widget is left
                // alone, unlike in the editor test, where it is rejected.
                if (dialog_seen) {
                    if (auto* box = qobject_cast<QMessageBox*>(modal))
                        box->done(QMessageBox::Ok);
                    return;
                }
                dialog_seen = true;
                // Worked from the dialog's own event loop, so that the boxes it opens reach this
                // handler too.
                QTimer::singleShot(0, modal, [&, modal] {
                    // The dialog is set up while the document is still as it was, so what it holds
                    // is already out of date when it is told to write.
                    const std::function<void()> end = set_up(dialog, modal, csv);
                    if (!end) {
                        modal->close();
                        QFAIL("the dialog is not as expected");
                        return;
                    }
                    // Queued back to back, so the dialog is told to write straight after the
                    // change, before a later turn could bring it up to date.
                    QMetaObject::invokeMethod(qApp, make_change, Qt::QueuedConnection);
                    QMetaObject::invokeMethod(qApp, end, Qt::QueuedConnection);
                    // Applying is not relied on to close this dialog, so a close is queued behind
                    // it; without one the command might never return. The QPointer covers a dialog
                    // that is already gone.
                    if (dialog == Dialog::PropertyOrder)
                        QMetaObject::invokeMethod(
                            qApp, [modal = QPointer<QWidget>(modal)] { if (modal) modal->close(); },
                            Qt::QueuedConnection);
                });
            });
        QVERIFY(dialog_seen);
        QVERIFY(changed);

        left.verify_untouched();
        // An element that left is not laid out back into the library.
        QCOMPARE(in_document(t.ws(), e1), e1_stays);

        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        verify_tree(t);
        verify_panel(t);
        verify_filtered(t);
    }
};

QTEST_MAIN(TestEditorsUnderOutsideChanges)
#include "test_editors_under_outside_changes.moc"
