// Changing the selected element's properties from the panel: the lock toggle and the value menu
// in place, add, edit and delete through the dialog and the boxes; each change one undo step.
#include "app/roles.h"
#include "dialogs/edit_property_dialog.h"
#include "dialogs/kolmo_tag_definition_dialog.h"
#include "main_window/main_elements_tree_widget.h"
#include "main_window/element_tree_panel.h"
#include "main_window/xml_param_editor.h"
#include "main_window/properties_panel.h"
#include "params/props_copy_buffer.h"
#include "support/widgets/element_tree_rows.h"
#include "support/workspace_access.h"
#include "support/workspace_fixture.h"
#include "support/isolated_user_dirs.h"
#include "support/item_builder.h"
#include "support/widgets/modal_driver.h"
#include "support/widgets/scripted_answers.h"
#include "support/named_widget.h"
#include "undo/properties_xml_codec.h"
#include "workspace/parameter_edit.h"

#include <QAction>
#include <QComboBox>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QStackedWidget>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTreeWidget>
#include <QtTest>

#include <deque>
#include <variant>

using namespace kolmo;
using namespace kolmo::test;
using kolmo::xml::ElementPtr;

namespace {

// The text after "info" describes the editor as fields split by "|": type, unit, lock. Here the
// type is bool, the unit is empty and the lock field is false. The value menu offers Да and Нет
// for this tag and stores True and False.
const QString BOOL_TAG = QStringLiteral("Флаг info bool||false");
// Each quoted pair is the label shown and the value stored, so picking Красный writes red. The
// quoted word after the pairs is the default label, which the menu marks while the stored value is
// empty.
const QString COMBO_TAG = QStringLiteral("Цвет combo \"Красный|red|Синий|blue\" \"Красный\" true");

// The texts are passed to the dialog as they stand, padding included, so tests can check the
// trimming: " 5 " typed here ends up as "5" in the XML.
struct Fields {   // what a user types into the property dialog
    QString group;
    QString name;
    QString value;
    QString tag;
};

// One answer per modal window, in order: fill the property dialog (or cancel it with nothing),
// or click a button of a message box. Every box shown is recorded.
struct Script {
    // An empty optional means that the property dialog is cancelled, filled fields mean that it is
    // accepted, and a button is the one to press in a message box. The order must be the one in
    // which the windows open.
    std::deque<std::variant<std::optional<Fields>, QMessageBox::StandardButton>> answers;
    QList<ShownBox> boxes;
    QStringList dialog_params;   // parameter field of each dialog as it opened
    // Counts the windows that opened after the answers had run out. A test compares it with 0 to
    // show that no further dialog or box came up.
    int unexpected = 0;

    // Called with the modal window that is open, while the code under test waits inside that
    // window's own event loop. Each path therefore has to close the window, or the tested call
    // would not return.
    void operator()(QWidget* modal) {
        // A window nobody planned for is rejected so that the test goes on and can report the
        // count. A message box is a QDialog too, so this also closes boxes, but their text is not
        // recorded.
        if (answers.empty()) {
            ++unexpected;
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            return;
        }
        // Copied before the pop, because the pop destroys the element that front() refers to.
        auto answer = answers.front();
        answers.pop_front();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            // Title and text are taken before a button is clicked, since the click ends the box.
            boxes.append({box->windowTitle(), box->text()});
            // The static boxes answer with the button clicked, not with the dialog's result.
            const auto* wanted = std::get_if<QMessageBox::StandardButton>(&answer);
            // If the script holds dialog fields where a box appears, Ok is pressed. A box without
            // the wanted button is rejected, so it closes in any case.
            if (QAbstractButton* button = box->button(wanted ? *wanted : QMessageBox::Ok))
                button->click();
            else
                box->reject();
            return;
        }
        auto* dialog = qobject_cast<EditPropertyDialog*>(modal);
        QVERIFY(dialog);
        dialog_params << named<QLineEdit>(*dialog, "param_le")->text();
        // An empty optional and a button answer both end in a reject, so a dialog that meets the
        // wrong kind of answer is cancelled and writes nothing.
        const auto* fields = std::get_if<std::optional<Fields>>(&answer);
        if (!fields || !*fields) {
            dialog->reject();
            return;
        }
        named<QComboBox>(*dialog, "group_cb")->setCurrentText((*fields)->group);
        named<QLineEdit>(*dialog, "param_le")->setText((*fields)->name);
        // The tag goes in before the value, because the value has to be typed into whichever
        // editor the stack shows once the tag is known.
        named<QLineEdit>(*dialog, "tag_le")->setText((*fields)->tag);
        auto* combo = named<QComboBox>(*dialog, "value_combo");
        // A tag with a list of choices is answered through the combo, other tags through the line
        // edit. Writing to the page that is not current would leave the visible editor with its
        // old value.
        if (named<QStackedWidget>(*dialog, "value_stack")->currentWidget() == combo)
            combo->setCurrentText((*fields)->value);
        else
            named<QLineEdit>(*dialog, "value_le")->setText((*fields)->value);
        dialog->accept();
    }
};

// One window with a small element tree: a library row, and under it an empty folder and the
// element guid-1, which is selected. The window itself is not shown, so tests emit the tree's
// signals directly instead of clicking with the mouse.
struct Panel {
    XMLParamEditor win;
    ElementPtr body = xml::Element::create(QStringLiteral("Body"));
    QTreeWidgetItem* file_row = nullptr;
    QTreeWidgetItem* folder_row = nullptr;
    ElementPtr item;
    QTreeWidgetItem* item_row = nullptr;

    // The order matters. The element is put into the body, given its parent and indexed before its
    // row is selected, because the selection is what fills the properties panel and the panel must
    // find a complete element.
    explicit Panel(const QList<PropFields>& props, bool with_properties = true) {
        test::hold_as_loaded(win.workspace(), body);
        file_row = add_element_row(win.tree_panel().tree_elems(), body, QStringLiteral("file"));
        folder_row = add_element_row(win.tree_panel().tree_elems(), xml::Element::create(QStringLiteral("Item")),
                                     QStringLiteral("folder"), file_row);
        item = make_item(QStringLiteral("guid-1"), QStringLiteral("Элемент"), props);
        // Gives an element with no <Properties> child at all, which differs from one whose
        // <Properties> is empty.
        if (!with_properties)
            item->remove(item->find(u"Properties").get());
        body->append(item);
        // The element is built by hand and not loaded, so its parent and its parameters have to be
        // registered here. The index filled on the next line is what indexed() reads.
        static_cast<UndoContext&>(win.workspace())._set_xml_parent(item, body);
        test::access(win.workspace()).rebuild_parameter_index({item}, [] {});
        item_row = add_element_row(win.tree_panel().tree_elems(), item, QStringLiteral("item"), file_row);
        select_only(win.tree_panel().tree_elems(), item_row);
    }

    QTreeWidget* props() const { return win.properties_panel().tree_props(); }
    // Top-level rows are groups and their children are properties. The name "Г|Высота" gives a row
    // Высота under the group Г, and a name without "|" is listed under the group Разное. A fill
    // replaces the rows, so call this again after one and do not keep the pointer.
    QTreeWidgetItem* row(int group, int child) const { return props()->topLevelItem(group)->child(child); }
    // Finds a button by its visible text among the widgets around the properties tree. The result
    // is null if no button has that text, and the tests click it without checking.
    QPushButton* button(const QString& text) const {
        for (QPushButton* b : props()->parentWidget()->findChildren<QPushButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }
    // The element's whole XML, <Properties> included or absent.
    QByteArray xml() const { return serialize_xml_fragment(*item); }
    // Descriptions of the steps that can be undone now. An undone step leaves this list, so its
    // size drops by one with each undo and grows again with a redo.
    QStringList steps() const {
        QStringList out;
        for (const CommandPtr& c : win.workspace().undo_manager().undo_stack())
            out << c->get_description();
        return out;
    }
    QString status() const { return win.statusBar()->currentMessage(); }
    QString indexed(const QString& full_name) const {
        const auto triples = win.workspace().params().find_triples(QStringLiteral("guid-1"), full_name);
        return triples && !triples->isEmpty() ? triples->first().raw : QStringLiteral("<none>");
    }
    // Runs the action with the scripted answers; every answer must be used.
    Script run(const std::function<void()>& action, Script script = {}) {
        // Passed by reference, so the boxes, dialog names and count gathered while the windows run
        // end up in this copy of the script, which is then returned. The caller's own script is
        // left as it was.
        drive_modals(action, std::ref(script));
        return script;
    }
};

// One string for each property, with its attributes in stored order. An attribute that is absent
// leaves no part, while an empty one does: "Name=Вес;Value=7" has no Tag,
// "Name=Прочее;Value=x;Tag=" has an empty one.
QStringList prop_attrs(const ElementPtr& item) {
    QStringList out;
    for (const ElementPtr& p : properties_of(item)) {
        QStringList attrs;
        for (const xml::Attribute& a : p->attributes())
            attrs << a.first + QLatin1Char('=') + a.second;
        out << attrs.join(QLatin1Char(';'));
    }
    return out;
}

// One recorded change of the first property's value, made outside the panel.
void commit_value(Panel& p, const QString& value) {
    // The edit is opened before the attribute is set and committed after it, so that the change
    // lies between the two and becomes a single step that undo can reverse.
    ParameterEdit edit(p.win.workspace(), {p.item}, QStringLiteral("Изменение значения"));
    properties_of(p.item)[0]->set(QStringLiteral("Value"), value);
    QVERIFY(edit.commit());
}

// Each entry converts to one answer, so {fields, QMessageBox::Yes} fills the dialog first and then
// presses Yes in the box that follows.
Script answers(std::initializer_list<std::variant<std::optional<Fields>, QMessageBox::StandardButton>> list) {
    Script s;
    s.answers.assign(list.begin(), list.end());
    return s;
}

// The window, shown, over a loaded library whose element e1 lies in f1 beside the empty folder f2.
struct LoadedTree {
    XMLParamEditor win;
    // Unlike Panel, this tree comes from XML through the normal refresh, so it has real guids for
    // folders and elements. The structural steps rebuild it and look their rows up by guid.
    ElementPtr body = body_of(QStringLiteral(R"(<Stg><Body Caption="Lib"><Items aType="0">
  <Item Guid="f1" Caption="Арматура"><Items aType="0">
    <Item Guid="e1" Caption="Кран" Content="kran.3ds"><Properties aType="0"><Property Name="Г|Высота" Value="5"/></Properties></Item>
  </Items></Item>
  <Item Guid="f2" Caption="Трубы"><Items aType="0"/></Item>
</Items></Body></Stg>)"));
    LoadedTree() {
        adopt_libraries(win.workspace(), {body}, QStringLiteral("lib.libx"));
        // The rows and the guid map that row() reads exist only after this refresh, and the
        // refresh needs the library adopted on the line before.
        win._refresh_tree_and_collect(false);
        win.show();
        // The drop below aims at the position of a row on screen, so the window must really be
        // laid out. qFatal stops the whole run, while a QVERIFY here would just leave the
        // constructor and let the test continue.
        if (!QTest::qWaitForWindowExposed(&win))
            qFatal("window not exposed");
    }
    // Looked up on each call, because a structural step can rebuild the tree and replace its rows.
    // An unknown guid gives null.
    QTreeWidgetItem* row(const QString& guid) const { return win.tree_panel().guid_to_itemwidget().value(guid); }
};

// Makes one structural step from the window with e1 shown in the panel; the count of the panel's
// fills it caused and of the steps in the history.
std::pair<int, int> structural_step_fills(const QString& change) {
    LoadedTree t;
    select_only(t.win.tree_panel().tree_elems(), t.row(QStringLiteral("e1")));
    // Lets any fill still waiting from the load or the selection run now, so that the spy created
    // next counts just the fills of the step itself.
    QCoreApplication::processEvents();
    // A fill clears the tree, which resets its model, so one reset stands for one fill. Patching a
    // row's text in place sends dataChanged instead and is not counted.
    QSignalSpy filled(t.win.properties_panel().tree_props()->model(), &QAbstractItemModel::modelReset);
    ElementTreePanel& panel = t.win.tree_panel();
    if (change == QLatin1String("rename element")) {
        answer_modals([&] { panel._rename_element_item(t.row(QStringLiteral("e1"))); },
                      {ScriptedAnswer::typed(QStringLiteral("Кран 2"))});
    } else if (change == QLatin1String("rename folder")) {
        answer_modals([&] { panel._rename_folder_item(t.row(QStringLiteral("f1"))); },
                      {ScriptedAnswer::typed(QStringLiteral("Арматура 2"))});
    } else if (change == QLatin1String("new folder")) {
        // The new folder goes under f2, away from the shown element, yet the panel is still filled
        // once, because the tree is rebuilt and the selection restored.
        answer_modals([&] { panel._create_folder_under_tree_item(t.row(QStringLiteral("f2"))); },
                      {ScriptedAnswer::typed(QStringLiteral("Новая"))});
    } else {
        // The mime data is empty, so the move rests on the tree's selection, which is e1. The
        // event points at the middle of the row of f2, which makes that folder the target.
        QMimeData mime;
        QDropEvent drop(QPointF(panel.tree_elems()->visualItemRect(t.row(QStringLiteral("f2"))).center()), Qt::MoveAction,
                        &mime, Qt::LeftButton, Qt::NoModifier);
        answer_modals([&] { panel.tree_elems()->_transfer_drop_event(&drop); },
                      {ScriptedAnswer::press(QMessageBox::Yes)});
        // Checks that e1 now has f2 as its parent, since a drop that did nothing would make the
        // counts below meaningless. QVERIFY returns without a value and so cannot be used in a
        // function that returns a pair.
        if (t.win.workspace()._xml_parent_by_id().value(t.win.workspace().guid_to_element().value("e1")->id()) !=
            t.win.workspace().guid_to_element().value("f2"))
            qFatal("the drop moved nothing");
    }
    // Fills put off to the event loop have to run before the count is read, or a second one would
    // go unnoticed.
    QCoreApplication::processEvents();
    return {int(filled.count()), int(t.win.workspace().undo_manager().undo_stack().size())};
}

} // namespace

// Each test builds its own Panel or LoadedTree on the stack, so no window, element or undo history
// passes from one test to the next.
class PropertiesPanelEditsTest : public QObject {
    Q_OBJECT
    IsolatedUserDirs dirs;

private slots:
    // Qt Test runs this slot once before the others, so the directories are in place before the
    // first window is created.
    void initTestCase() { dirs.apply_to_current_process(); }

    void lock_toggle_rewrites_the_tag_and_is_one_step() {
        // The tag has no lock field, which counts as locked. The first click therefore unlocks and
        // appends "|false", and the second locks again by writing "|true" instead of removing the
        // field.
        Panel p({{QStringLiteral("Г|Высота"), QStringLiteral("5"), QStringLiteral("Высота info float|m")}});
        QTreeWidgetItem* row = p.row(0, 0);
        // Column 0 holds the name, 1 the lock icon, 2 the value and 3 the tag text. A click
        // toggles the lock in column 1 and opens the value menu in column 2.
        emit p.props()->itemClicked(row, 1);
        QCOMPARE(p.row(0, 0), row);   // the row is patched in place, the panel not refilled
        QCOMPARE(properties_of(p.item)[0]->get(u"Tag"), QStringLiteral("Высота info float|m|false"));
        QCOMPARE(row->text(3), QStringLiteral("Высота info float|m|false"));
        QCOMPARE(p.steps(), QStringList{"Доступность параметра в KOLMO: Г|Высота — разблокировано"});
        QCOMPARE(p.status(), QStringLiteral("Свойство в KOLMO разблокировано: Высота"));
        // The patch has to renew the tooltip as well as the tag column, because it repeats the tag
        // and spells out the lock state.
        QCOMPARE(row->toolTip(2), QStringLiteral("Группа: Г\nПараметр: Высота\nЗначение: 5\nТег: Высота info float|m|false\n"
                                                 "Редактор KOLMO: float; единица: m; в KOLMO значение разблокировано.\n"
                                                 "Щёлкните по замку в столбце «Тип», чтобы изменить состояние в KOLMO."));
        QVERIFY(!row->icon(1).isNull());
        // The index keeps parameters by name and tag, so the toggle must move the parameter to the
        // bucket of its new tag.
        QVERIFY(p.win.workspace().params().find_tag_bucket(QStringLiteral("Г|Высота"), QStringLiteral("Высота info float|m|false")));

        emit p.props()->itemClicked(row, 1);
        QCOMPARE(properties_of(p.item)[0]->get(u"Tag"), QStringLiteral("Высота info float|m|true"));
        QCOMPARE(p.status(), QStringLiteral("Свойство в KOLMO заблокировано: Высота"));
        QCOMPARE(p.steps().size(), 2);
        // This undo goes straight to the workspace. The property is read again from the element
        // after it, because undo can put another node in the place of the old one.
        QVERIFY(p.win.workspace().undo());
        QCOMPARE(properties_of(p.item)[0]->get(u"Tag"), QStringLiteral("Высота info float|m|false"));

        // Undo through the window shows the restored node in the panel, not the replaced one.
        p.win.undo_action();
        QCOMPARE(properties_of(p.item)[0]->get(u"Tag"), QStringLiteral("Высота info float|m"));
        QCOMPARE(p.row(0, 0)->text(3), QStringLiteral("Высота info float|m"));
        // The row is fetched again since the undo refilled the panel. That the click changes the
        // element's current property shows that the new row is tied to the restored node.
        emit p.props()->itemClicked(p.row(0, 0), 1);
        QCOMPARE(properties_of(p.item)[0]->get(u"Tag"), QStringLiteral("Высота info float|m|false"));
    }

    void lock_toggle_refusals_data() {
        QTest::addColumn<PropFields>("prop");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("group_row");
        QTest::addColumn<bool>("deselect");
        // A property that could be toggled, so each row below that uses it is refused for one
        // reason alone: the wrong column, a group row or the missing selection.
        const PropFields locked{QStringLiteral("Г|Ф"), QStringLiteral("True"), BOOL_TAG};
        QTest::newRow("name column") << locked << 0 << false << false;
        QTest::newRow("tag column") << locked << 3 << false << false;
        QTest::newRow("group row") << locked << 1 << true << false;
        // The tag "Plain" describes no editor and so has no lock field to toggle, even in the
        // right column.
        QTest::newRow("no editor") << PropFields{QStringLiteral("Г|Ф"), QStringLiteral("1"), QStringLiteral("Plain")} << 1
                                   << false << false;
        QTest::newRow("nothing selected in the tree") << locked << 1 << false << true;
    }
    void lock_toggle_refusals() {
        QFETCH(PropFields, prop);
        QFETCH(int, column);
        QFETCH(bool, group_row);
        QFETCH(bool, deselect);
        Panel p({prop});
        QTreeWidgetItem* row = group_row ? p.props()->topLevelItem(0) : p.row(0, 0);
        const QByteArray before = p.xml();
        if (deselect) {
            // The trees disagree: the panel still shows rows of an element no longer selected.
            const QSignalBlocker quiet(p.win.tree_panel().tree_elems()->selectionModel());
            p.win.tree_panel().tree_elems()->selectionModel()->clearSelection();
        }
        emit p.props()->itemClicked(row, column);
        // A refusal has to be silent: the same XML byte for byte, no undo step and no message in
        // the status bar.
        QCOMPARE(p.xml(), before);
        QVERIFY(p.steps().isEmpty());
        QVERIFY(p.status().isEmpty());
    }

    void lock_toggle_with_editor_in_another_attribute_and_empty_tag() {
        Panel p({{QStringLiteral("Г|Ф"), QStringLiteral("1"), QString()}});
        // The editor description sits in the attribute Editor while Tag is empty. The lock is
        // written into the tag, so there is nothing to rewrite and the click must not invent a
        // tag.
        properties_of(p.item)[0]->set(QStringLiteral("Editor"), QStringLiteral("float|m|false"));
        // The attribute was set without a recorded edit, so nothing tells the panel. It is
        // refilled by hand to show the row with its editor.
        p.win.on_elem_selected();
        emit p.props()->itemClicked(p.row(0, 0), 1);
        QVERIFY(p.steps().isEmpty());
        QCOMPARE(properties_of(p.item)[0]->get(u"Tag"), QString());
    }

    void value_menu_data() {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("entries");   // "label" or "label*" when marked
        // Position of the menu entry to pick, or -1 to close the menu without a choice.
        QTest::addColumn<int>("pick");
        QTest::addColumn<QString>("written");       // empty: nothing written
        QTest::addColumn<QString>("display");
        // The stored " True " still marks Да, so the padding is ignored when the current entry is
        // looked up.
        QTest::newRow("bool true marks Да") << BOOL_TAG << " True " << QStringList{"Да*", "Нет"} << 1 << "False" << "Нет";
        QTest::newRow("bool Да marks Да and becomes True") << BOOL_TAG << "Да" << QStringList{"Да*", "Нет"} << 0 << "True" << "Да";
        // The stored "true" marks Да but is not taken as equal to "True", so picking the marked
        // entry writes the proper spelling and makes a step. With " True " in a row below, the
        // same pick writes nothing.
        QTest::newRow("letter case counts") << BOOL_TAG << "true" << QStringList{"Да*", "Нет"} << 0 << "True" << "Да";
        // A value that matches no choice leaves both entries unmarked, and a pick replaces it.
        QTest::newRow("1 marks nothing") << BOOL_TAG << "1" << QStringList{"Да", "Нет"} << 1 << "False" << "Нет";
        QTest::newRow("same value writes nothing") << BOOL_TAG << " True " << QStringList{"Да*", "Нет"} << 0 << "" << "";
        // The mark for an empty value comes from the default in the tag. The XML is still empty,
        // so picking that same entry does write red.
        QTest::newRow("combo default marked for empty") << COMBO_TAG << "" << QStringList{"Красный*", "Синий"} << 0
                                                        << "red" << "Красный";
        QTest::newRow("dismissed") << COMBO_TAG << "blue" << QStringList{"Красный", "Синий*"} << -1 << "" << "";
    }
    void value_menu() {
        QFETCH(QString, tag);
        QFETCH(QString, stored);
        QFETCH(QStringList, entries);
        QFETCH(int, pick);
        QFETCH(QString, written);
        QFETCH(QString, display);
        Panel p({{QStringLiteral("Г|Выбор"), stored, tag}});
        QStringList shown;
        // Stands in for showing the menu: it gets the finished menu and returns the chosen action,
        // or null for a dismissed one. This lets the test read the entries and their marks without
        // a real popup.
        p.win.properties_panel().set_value_menu_exec([&](QMenu& menu, const QPoint&) -> QAction* {
            for (QAction* a : menu.actions())
                shown << a->text() + (a->isChecked() ? QStringLiteral("*") : QString());
            return pick < 0 ? nullptr : menu.actions().at(pick);
        });
        QTreeWidgetItem* row = p.row(0, 0);
        const QByteArray before = p.xml();
        emit p.props()->itemClicked(row, 2);
        QCOMPARE(p.row(0, 0), row);   // the row is patched in place, the panel not refilled
        QCOMPARE(shown, entries);
        // An empty expected value covers both the dismissed menu and a pick equal to what is
        // stored. Neither may leave a trace in the XML, the history or the status bar.
        if (written.isEmpty()) {
            QCOMPARE(p.xml(), before);
            QVERIFY(p.steps().isEmpty());
            QVERIFY(p.status().isEmpty());
            return;
        }
        QCOMPARE(properties_of(p.item)[0]->get(u"Value"), written);
        QCOMPARE(p.indexed(QStringLiteral("Г|Выбор")), written);
        // The panel shows the label while the XML and the index hold the stored value: Красный
        // here, red in the two checks above. The step and the status message use the label as
        // well.
        QCOMPARE(row->text(2), display);
        QCOMPARE(p.steps(), QStringList{"Изменение значения: Г|Выбор — " + display});
        QCOMPARE(p.status(), "Значение параметра изменено: " + display);
        const QStringList lines = row->toolTip(0).split('\n');
        QCOMPARE(lines.size(), 7);
        // The tooltip is where the user can see the raw stored value, since the value column shows
        // its label.
        QCOMPARE(lines[3], "Хранится в библиотеке: " + written);
        QCOMPARE(lines[6], QStringLiteral("Щёлкните по значению, чтобы выбрать другой вариант."));
        QVERIFY(p.win.workspace().undo());
        // Undo restores the exact old text, so " True " comes back with its spaces and not as a
        // tidied True.
        QCOMPARE(properties_of(p.item)[0]->get(u"Value"), stored);
    }

    void value_menu_only_for_lists_and_stale_rows_write_nothing() {
        Panel p({{QStringLiteral("Г|Текст"), QStringLiteral("a"), QStringLiteral("Т info string||false")},
                 {QStringLiteral("Г|Флаг"), QStringLiteral("True"), BOOL_TAG}});
        int menus = 0;
        p.win.properties_panel().set_value_menu_exec([&](QMenu& menu, const QPoint&) -> QAction* {
            ++menus;
            return menu.actions().last();
        });
        // Three clicks that must not open a menu: the value of a free text property, the name
        // column of a flag, and a group row.
        emit p.props()->itemClicked(p.row(0, 0), 2);   // string editor
        emit p.props()->itemClicked(p.row(0, 1), 0);
        emit p.props()->itemClicked(p.props()->topLevelItem(0), 2);
        QCOMPARE(menus, 0);
        // The row's property left the element since the fill: the pick is not written.
        const ElementPtr flag = properties_of(p.item)[1];
        // Removed directly and without a recorded edit, so the panel keeps its old row. The menu
        // still opens for it, and the pick has to notice that the node no longer belongs to the
        // element.
        p.item->find(u"Properties")->remove(flag.get());
        emit p.props()->itemClicked(p.row(0, 1), 2);
        QCOMPARE(menus, 1);
        // The last entry is Нет, so a write to the detached node would have turned this into
        // False.
        QCOMPARE(flag->get(u"Value"), QStringLiteral("True"));
        QVERIFY(p.steps().isEmpty());
    }

    void panel_refilled_while_the_menu_is_open() {
        Panel p({{QStringLiteral("Г|Флаг"), QStringLiteral("True"), BOOL_TAG}});
        // Refilled: the pick lands on the row that now shows the property.
        p.win.properties_panel().set_value_menu_exec([&](QMenu& menu, const QPoint&) -> QAction* {
            // This deletes the clicked row while its click handler is still waiting for the menu.
            // The handler must find the row again afterwards, as the old pointer is dangling.
            p.win.on_elem_selected();
            return menu.actions().last();
        });
        emit p.props()->itemClicked(p.row(0, 0), 2);
        QCOMPARE(properties_of(p.item)[0]->get(u"Value"), QStringLiteral("False"));
        QCOMPARE(p.row(0, 0)->text(2), QStringLiteral("Нет"));
        // Another element selected meanwhile: nothing is written.
        p.win.properties_panel().set_value_menu_exec([&](QMenu& menu, const QPoint&) -> QAction* {
            // The selection moves to a folder before the pick returns. The pick is Да, so a write
            // to the earlier element would change its False back to True.
            select_only(p.win.tree_panel().tree_elems(), p.folder_row);
            return menu.actions().first();
        });
        emit p.props()->itemClicked(p.row(0, 0), 2);
        QCOMPARE(properties_of(p.item)[0]->get(u"Value"), QStringLiteral("False"));
        // Counts the pick from the first half and shows that the second added no step.
        QCOMPARE(p.steps().size(), 1);
    }

    void add_refusals_data() {
        QTest::addColumn<QString>("select");   // "none", "folder", "file", "item"
        // No fields means that the refusal has to come before the property dialog opens. With
        // fields, the script answers the dialog first and then the box.
        QTest::addColumn<std::optional<Fields>>("fields");
        QTest::addColumn<ShownBox>("box");
        const Fields ok{QString(), QStringLiteral("Новый"), QStringLiteral("1"), QString()};
        QTest::newRow("nothing selected") << "none" << std::optional<Fields>() << ShownBox{"Внимание", "Сначала выберите элемент"};
        QTest::newRow("folder") << "folder" << std::optional<Fields>() << ShownBox{"Внимание", "Нельзя добавлять параметры к папкам"};
        QTest::newRow("library") << "file" << std::optional<Fields>() << ShownBox{"Внимание", "Нельзя добавлять параметры к файлам"};
        QTest::newRow("row without element") << "noelem" << std::optional<Fields>(ok)
                                             << ShownBox{"Внимание", "Выбранный узел не является элементом"};
        QTest::newRow("not an Item") << "body" << std::optional<Fields>(ok)
                                     << ShownBox{"Внимание", "Параметры можно добавлять только к элементам <Item>"};
        // The name consists of two spaces, so it is trimmed before it is checked for being empty.
        QTest::newRow("blank parameter") << "item" << std::optional<Fields>(Fields{"Г", "  ", "1", ""})
                                         << ShownBox{"Внимание", "Параметр обязателен"};
        // Without a tag there is nothing but the name to go by, and Г|Длина is there already. With
        // the tag "Other", as in the next row, the same name gets a different message because it
        // belongs to the tag L.
        QTest::newRow("existing name, no tag") << "item" << std::optional<Fields>(Fields{"Г", "Длина", "3", ""})
                                               << ShownBox{"Параметр не добавлен", "параметр «Г|Длина» уже существует"};
        QTest::newRow("name under another tag") << "item" << std::optional<Fields>(Fields{"Г", "Длина", "3", "Other"})
                                                << ShownBox{"Параметр не добавлен",
                                                            "имя «Г|Длина» уже занято параметром с другим тегом"};
        // The tag W belongs to Г|Ширина, whose value is 2. The typed 9 differs from it, and two
        // filled values cannot be merged, so both are listed in the message. If the old value were
        // empty, a takeover would be offered instead.
        QTest::newRow("tag holds another value") << "item" << std::optional<Fields>(Fields{"", "Ш", "9", "W"})
                                                 << ShownBox{"Параметр не добавлен",
                                                             "тег «W» уже содержит другое заполненное значение: 2, 9"};
    }
    void add_refusals() {
        QFETCH(QString, select);
        QFETCH(std::optional<Fields>, fields);
        QFETCH(ShownBox, box);
        Panel p({{QStringLiteral("Г|Длина"), QStringLiteral("1"), QStringLiteral("L")},
                 {QStringLiteral("Г|Ширина"), QStringLiteral("2"), QStringLiteral("W")}});
        if (select == u"none")
            p.win.tree_panel().tree_elems()->clearSelection();
        else if (select == u"folder")
            select_only(p.win.tree_panel().tree_elems(), p.folder_row);
        else if (select == u"file")
            select_only(p.win.tree_panel().tree_elems(), p.file_row);
        else if (select == u"noelem")
            select_only(p.win.tree_panel().tree_elems(), add_element_row(p.win.tree_panel().tree_elems(), nullptr, QStringLiteral("item")));
        else if (select == u"body")
            select_only(p.win.tree_panel().tree_elems(), add_element_row(p.win.tree_panel().tree_elems(), p.body, QStringLiteral("item")));
        // Taken after the selection is set up, so that the comparison covers just what the button
        // did.
        const QByteArray before = p.xml();
        // The single Ok also tells an early refusal from a late one: if the property dialog opened
        // first, it would be cancelled by that answer, no box would be recorded and the comparison
        // would fail.
        Script s = fields ? answers({fields, QMessageBox::Ok}) : answers({QMessageBox::Ok});
        s = p.run([&] { p.button(QStringLiteral("Добавить"))->click(); }, s);
        QCOMPARE(s.boxes, QList<ShownBox>{box});
        QCOMPARE(s.unexpected, 0);
        QCOMPARE(p.xml(), before);
        // For the row "not an Item" the selected element is the body itself, so p.xml() would not
        // show a <Properties> added there.
        QVERIFY(!p.body->find(u"Properties"));
        QVERIFY(p.steps().isEmpty());
    }

    void add_a_new_property() {
        Panel p({{QStringLiteral("Размеры|Ширина"), QStringLiteral("2"), QStringLiteral("W")}});
        // Collapsed before the add so that the check further down can show that the refill keeps a
        // group closed instead of opening it.
        p.props()->topLevelItem(0)->setExpanded(false);
        Script s = p.run([&] { p.win.properties_panel().add_property(); },
                         answers({Fields{QStringLiteral("Размеры"), QStringLiteral("Длина"), QStringLiteral(" 5 "), QStringLiteral("L")}}));
        QVERIFY(s.boxes.isEmpty());
        QCOMPARE(prop_attrs(p.item), (QStringList{"Name=Размеры|Ширина;Value=2;Tag=W", "Name=Размеры|Длина;Value=5;Tag=L"}));
        QCOMPARE(p.steps(), QStringList{"Добавление параметра: Размеры|Длина"});
        QCOMPARE(p.status(), QStringLiteral("В историю добавлено: Добавление параметра: Размеры|Длина"));
        QCOMPARE(p.props()->topLevelItem(0)->childCount(), 2);
        QVERIFY(!p.props()->topLevelItem(0)->isExpanded());
        QCOMPARE(p.indexed(QStringLiteral("Размеры|Длина")), QStringLiteral("5"));

        // "Разное" as the group and no tag: the bare name, only Name and Value.
        p.run([&] { p.win.properties_panel().add_property(); }, answers({Fields{QStringLiteral("Разное"), QStringLiteral("Вес"), QStringLiteral("7"), QString()}}));
        QCOMPARE(prop_attrs(p.item).last(), QStringLiteral("Name=Вес;Value=7"));
        // Cancel changes nothing.
        const QByteArray before = p.xml();
        s = p.run([&] { p.win.properties_panel().add_property(); }, answers({std::optional<Fields>()}));
        QCOMPARE(p.xml(), before);
        // The name field opens empty on each add and does not carry over the name typed the time
        // before.
        QCOMPARE(s.dialog_params, QStringList{QString()});
    }

    void add_to_an_element_without_properties() {
        Panel p({}, false);
        // Refused first: no <Properties> may be left behind.
        p.run([&] { p.win.properties_panel().add_property(); }, answers({Fields{QString(), QString(), QString(), QString()}, QMessageBox::Ok}));
        QVERIFY(!p.item->find(u"Properties"));
        p.run([&] { p.win.properties_panel().add_property(); }, answers({Fields{QString(), QStringLiteral("П"), QStringLiteral("1"), QStringLiteral("T")}}));
        const ElementPtr props = p.item->find(u"Properties");
        QVERIFY(props);
        // The container is created on the first successful add, as the last child of the element.
        // It shares the step of the property, so one undo takes back both.
        QCOMPARE(p.item->children().last(), props);
        QCOMPARE(props->get(u"aType"), QStringLiteral("0"));
        QCOMPARE(prop_attrs(p.item), QStringList{"Name=П;Value=1;Tag=T"});
        QCOMPARE(p.steps().size(), 1);
    }

    void add_takes_over_the_property_of_its_tag() {
        // The first property has the tag W and no value, which makes it free to take over. The
        // second has an empty tag and must stay untouched.
        Panel p({{QStringLiteral("Размеры|Ширина"), QString(), QStringLiteral("W")},
                 {QStringLiteral("Прочее"), QStringLiteral("x"), QString()}});
        const QString question_text = QStringLiteral("Тег «W info int||true» уже используется параметром «Размеры|Ширина».\n\n"
                                                     "Существующая запись будет перенесена под новое имя, заполненное значение "
                                                     "сохранится, совместимые дубли будут удалены. Продолжить?");
        // "W info int||true" counts as the same tag as "W", so tags are matched by the part before
        // the editor description.
        const Fields fields{QStringLiteral("Размеры"), QStringLiteral("Длина"), QStringLiteral("4"), QStringLiteral("W info int||true")};
        Script s = p.run([&] { p.win.properties_panel().add_property(); }, answers({fields, QMessageBox::No}));
        QCOMPARE(s.boxes, (QList<ShownBox>{{"Тег уже существует", question_text}}));
        // Answering No leaves the old name, the empty value and the short tag as they were.
        QCOMPARE(prop_attrs(p.item).first(), QStringLiteral("Name=Размеры|Ширина;Value=;Tag=W"));
        s = p.run([&] { p.win.properties_panel().add_property(); }, answers({fields, QMessageBox::Yes}));
        // The existing node is renamed in its place at the front, with the typed value 4 and the
        // full tag. No second property is added, so the list still has two entries.
        QCOMPARE(prop_attrs(p.item), (QStringList{"Name=Размеры|Длина;Value=4;Tag=W info int||true", "Name=Прочее;Value=x;Tag="}));
        QCOMPARE(p.steps(), QStringList{"Добавление параметра: Размеры|Длина"});
    }

    void edit_updates_in_place() {
        Panel p({{QStringLiteral("Г|Длина"), QStringLiteral("1"), QStringLiteral("L")},
                 {QStringLiteral("Г|Ширина"), QStringLiteral("2"), QStringLiteral("W")}});
        p.props()->setCurrentItem(p.row(0, 0));
        // A double click and the button Редактировать lead to the same dialog. The fields typed
        // here test three conversions at once: the group Разное gives a bare name, " 3 " is
        // trimmed and the empty tag is dropped.
        Script s = p.run([&] { emit p.props()->itemDoubleClicked(p.row(0, 0), 0); },
                         answers({Fields{QStringLiteral("Разное"), QStringLiteral("Длина"), QStringLiteral(" 3 "), QString()}}));
        QCOMPARE(s.dialog_params, QStringList{"Длина"});
        // An empty tag drops the attribute.
        QCOMPARE(prop_attrs(p.item), (QStringList{"Name=Длина;Value=3", "Name=Г|Ширина;Value=2;Tag=W"}));
        QCOMPARE(p.steps(), QStringList{"Редактирование параметра: Длина"});
        // The XML now holds the bare name Длина, but the index files it under the group Разное, so
        // the full name has to be used to find it.
        QCOMPARE(p.indexed(QStringLiteral("Разное|Длина")), QStringLiteral("3"));

        // Ok without a change: no step, but the panel is rebuilt.
        QCOMPARE(p.row(1, 0)->text(0), QStringLiteral("Ширина"));
        p.props()->setCurrentItem(p.row(1, 0));
        p.row(1, 0)->setText(1, QStringLiteral("old"));   // rows are never reused
        s = p.run([&] { p.button(QStringLiteral("Редактировать"))->click(); },
                  answers({Fields{QStringLiteral("Г"), QStringLiteral("Ширина"), QStringLiteral("2"), QStringLiteral("W")}}));
        QCOMPARE(s.unexpected, 0);
        QCOMPARE(p.steps().size(), 1);
        // The text put into column 1 by hand is gone, which proves that the row was made anew even
        // though the edit changed nothing.
        QVERIFY(p.row(1, 0)->text(1).isEmpty());
        QVERIFY(p.props()->selectedItems().isEmpty());
    }

    void edit_refusals_and_merges() {
        Panel p({{QStringLiteral("Г|Длина"), QStringLiteral("1"), QStringLiteral("L")},
                 {QStringLiteral("Г|Ширина"), QString(), QStringLiteral("W")},
                 {QStringLiteral("Г|Высота"), QStringLiteral("5"), QStringLiteral("H")}});
        const QByteArray before = p.xml();
        // Edits the first property with the given fields, answers the boxes that follow and
        // returns them. The row is made current on each call because a refill may have dropped the
        // selection.
        auto edit_first = [&](const Fields& f, std::initializer_list<std::variant<std::optional<Fields>, QMessageBox::StandardButton>> rest) {
            p.props()->setCurrentItem(p.row(0, 0));
            Script s;
            s.answers.push_back(std::optional<Fields>(f));
            s.answers.insert(s.answers.end(), rest.begin(), rest.end());
            return p.run([&] { p.win.properties_panel().edit_property(); }, s).boxes;
        };
        // The name is taken by a property with the tag H, while the edited one keeps L, so they
        // cannot be the same parameter.
        QCOMPARE(edit_first({"Г", "Высота", "1", "L"}, {QMessageBox::Ok}),
                 (QList<ShownBox>{{"Параметр не изменён", "имя «Г|Высота» уже занято параметром с другим тегом"}}));
        // The reverse case: the name stays and the tag H is already used with the value 5. The
        // edited property has 1, so merging would lose one of the two.
        QCOMPARE(edit_first({"Г", "Длина", "1", "H"}, {QMessageBox::Ok}),
                 (QList<ShownBox>{{"Параметр не изменён", "тег «H» уже содержит другое заполненное значение: 5, 1"}}));
        QCOMPARE(edit_first({"Г", "", "1", "L"}, {QMessageBox::Ok}), (QList<ShownBox>{{"Внимание", "Параметр обязателен"}}));
        const QString merge = QStringLiteral("Тег «w» уже используется параметром «Г|Ширина».\n\nЗаполненное значение будет "
                                             "перенесено в целевую запись, а повторный параметр удалён. Продолжить?");
        // The typed "w" matches the tag W, so letter case is ignored. Г|Ширина has no value, which
        // makes a merge possible, but only after the user agrees.
        QCOMPARE(edit_first({"Г", "Длина", "1", "w"}, {QMessageBox::No}), (QList<ShownBox>{{"Объединить одинаковый тег", merge}}));
        QCOMPARE(p.xml(), before);
        QVERIFY(p.steps().isEmpty());

        edit_first({"Г", "Длина", "1", "w"}, {QMessageBox::Yes});
        // The edited property keeps its value 1 and takes the tag as typed, while the empty
        // Г|Ширина is gone. Both changes belong to one step, so a single undo below restores the
        // XML byte for byte.
        QCOMPARE(prop_attrs(p.item), (QStringList{"Name=Г|Длина;Value=1;Tag=w", "Name=Г|Высота;Value=5;Tag=H"}));
        QCOMPARE(p.steps(), QStringList{"Редактирование параметра: Г|Длина"});
        QVERIFY(p.win.workspace().undo());
        QCOMPARE(p.xml(), before);
    }

    void edit_needs_the_element_tree_selection() {
        Panel p({{QStringLiteral("Г|Длина"), QStringLiteral("1"), QStringLiteral("L")}});
        p.props()->setCurrentItem(p.row(0, 0));
        {
            const QSignalBlocker quiet(p.win.tree_panel().tree_elems()->selectionModel());
            // A current row in the panel is not enough: the element to edit comes from the
            // selection in the element tree. The signals are blocked so that the panel keeps its
            // row.
            p.win.tree_panel().tree_elems()->selectionModel()->clearSelection();
        }
        const QByteArray before = p.xml();
        Script s = p.run([&] { p.win.properties_panel().edit_property(); },
                         answers({Fields{QStringLiteral("Г"), QStringLiteral("Длина"), QStringLiteral("2"), QStringLiteral("L")},
                                  QMessageBox::Ok}));
        QCOMPARE(s.boxes, (QList<ShownBox>{{"Внимание", "Сначала выберите элемент"}}));
        QCOMPARE(p.xml(), before);
    }

    void edit_ignores_hidden_and_group_rows() {
        Panel p({{QStringLiteral("Г|Длина"), QStringLiteral("1"), QStringLiteral("L")}});
        // A group row stands for no property, so edit has nothing to open even though the row is
        // current.
        p.props()->setCurrentItem(p.props()->topLevelItem(0));
        Script s = p.run([&] { p.win.properties_panel().edit_property(); });
        QVERIFY(s.dialog_params.isEmpty());
        p.props()->setCurrentItem(p.row(0, 0));
        // The filter text matches no property, so the row is hidden while it can still be the
        // current one. Edit must not act on a row the user cannot see.
        p.win.properties_panel().param_filter_le()->setText(QStringLiteral("нет"));
        s = p.run([&] { p.win.properties_panel().edit_property(); });
        QVERIFY(s.dialog_params.isEmpty());
        // The script is empty, so any window that opened would have been counted here.
        QCOMPARE(s.unexpected, 0);
    }

    void delete_property() {
        // Two properties with equal name, value and tag, so a delete that searched by content
        // could not tell them apart and might remove the wrong one.
        Panel p({{QStringLiteral("Г|Длина"), QStringLiteral("1"), QStringLiteral("L")},
                 {QStringLiteral("Г|Длина"), QStringLiteral("1"), QStringLiteral("L")}});
        const QByteArray before = p.xml();
        Script s = p.run([&] { p.button(QStringLiteral("Удалить"))->click(); }, answers({QMessageBox::Ok}));
        QCOMPARE(s.boxes, (QList<ShownBox>{{"Внимание", "Сначала выберите свойство"}}));

        p.props()->setCurrentItem(p.row(0, 1));
        QTreeWidgetItem* selected = p.row(0, 1);
        s = p.run([&] { p.win.properties_panel().delete_property(); }, answers({QMessageBox::No}));
        QCOMPARE(s.boxes, (QList<ShownBox>{{"Удалить?", "Удалить выбранное?"}}));
        QCOMPARE(p.xml(), before);
        // The pointer taken before the question is still usable, because answering No does not
        // refill the panel.
        QVERIFY(selected->isSelected());

        // Group row only: asked, nothing removed, no step, panel rebuilt.
        p.props()->setCurrentItem(p.props()->topLevelItem(0));
        p.run([&] { p.win.properties_panel().delete_property(); }, answers({QMessageBox::Yes}));
        QCOMPARE(p.xml(), before);
        QVERIFY(p.steps().isEmpty());

        // Of two equal properties only the selected node goes.
        const ElementPtr second = properties_of(p.item)[1];
        const ElementPtr first = properties_of(p.item)[0];
        // Makes the second of the two equal rows current. The node at index 0 must survive, and
        // the comparison below is with that very node and not with one that looks the same.
        p.props()->setCurrentItem(p.row(0, 1));
        p.run([&] { p.win.properties_panel().delete_property(); }, answers({QMessageBox::Yes}));
        QCOMPARE(properties_of(p.item), QList<ElementPtr>{first});
        QCOMPARE(p.steps(), QStringList{"Удаление параметров (1)"});
        QCOMPARE(p.status(), QStringLiteral("В историю добавлено: Удаление параметров (1)"));
        QCOMPARE(p.props()->topLevelItem(0)->childCount(), 1);

        // The last one: an empty <Properties> stays; undo brings it back.
        p.props()->setCurrentItem(p.row(0, 0));
        p.run([&] { p.win.properties_panel().delete_property(); }, answers({QMessageBox::Yes}));
        QVERIFY(p.item->find(u"Properties"));
        QVERIFY(properties_of(p.item).isEmpty());
        // The last property has gone from the index as well, so nothing of the name remains there
        // although the empty container stays in the XML.
        QCOMPARE(p.indexed(QStringLiteral("Г|Длина")), QStringLiteral("<none>"));
        QVERIFY(p.win.workspace().undo());
        QCOMPARE(properties_of(p.item).size(), 1);
        Q_UNUSED(second);
    }

    // A committed change of the shown element's parameters, from anywhere, refills the panel: the
    // new values, with the group rows' expansion and the selected and current property kept. A
    // change of another element leaves the rows as they are.
    void a_committed_change_of_the_shown_element_refills_the_panel() {
        Panel p({{QStringLiteral("Г|Высота"), QStringLiteral("5"), QString()},
                 {QStringLiteral("Г|Ширина"), QStringLiteral("3"), QString()},
                 {QStringLiteral("Д|Цвет"), QStringLiteral("красный"), QString()}});
        // One group is closed and one stays open, and the current row is the second in its group,
        // so none of these states would come back by default.
        p.props()->topLevelItem(1)->setExpanded(false);
        p.props()->setCurrentItem(p.row(0, 1));
        {
            ParameterEdit edit(p.win.workspace(), {p.item}, QStringLiteral("Изменение значения"));
            properties_of(p.item)[0]->set(QStringLiteral("Value"), QStringLiteral("6"));
            QVERIFY(edit.commit());
        }
        QCOMPARE(p.row(0, 0)->text(2), QStringLiteral("5"));   // refilled once control is back in the event loop
        QCoreApplication::processEvents();
        QCOMPARE(p.row(0, 0)->text(2), QStringLiteral("6"));
        QVERIFY(p.props()->topLevelItem(0)->isExpanded());
        QVERIFY(!p.props()->topLevelItem(1)->isExpanded());
        // Compared with the row fetched now, because the refill made new rows. The kept selection
        // belongs to the property and not to the old item.
        QCOMPARE(p.props()->currentItem(), p.row(0, 1));
        QCOMPARE(p.props()->selectedItems(), QList<QTreeWidgetItem*>{p.row(0, 1)});

        const ElementPtr other =
            make_item(QStringLiteral("guid-2"), QStringLiteral("Другой"), {{QStringLiteral("Г|Высота"), QStringLiteral("1"), QString()}});
        p.body->append(other);
        // A mark on the row itself: a refill would create a new row without it, so finding it
        // later proves that no refill took place.
        p.row(0, 0)->setData(0, Qt::UserRole + 77, QStringLiteral("прежняя строка"));
        {
            ParameterEdit edit(p.win.workspace(), {other}, QStringLiteral("Изменение значения"));
            properties_of(other)[0]->set(QStringLiteral("Value"), QStringLiteral("2"));
            QVERIFY(edit.commit());
        }
        QCoreApplication::processEvents();
        QCOMPARE(p.row(0, 0)->data(0, Qt::UserRole + 77).toString(), QStringLiteral("прежняя строка"));
    }

    // A change of the shown element from outside, then in the same turn a lock or a value of the
    // panel's own: that one patches its row, and the refill the outside change asked for still runs.
    void own_patch_keeps_an_outside_refill_data() {
        QTest::addColumn<int>("column");
        QTest::newRow("lock") << 1;
        QTest::newRow("value menu") << 2;
    }
    void own_patch_keeps_an_outside_refill() {
        QFETCH(int, column);
        Panel p({{QStringLiteral("Г|Высота"), QStringLiteral("5"), QStringLiteral("Высота info float|m")},
                 {QStringLiteral("Г|Выбор"), QStringLiteral("True"), BOOL_TAG},
                 {QStringLiteral("Г|Ширина"), QStringLiteral("3"), QString()}});
        // Picks the second entry, which is Нет for the flag, so a value that starts as True really
        // changes.
        p.win.properties_panel().set_value_menu_exec([](QMenu& menu, const QPoint&) { return menu.actions().at(1); });
        {
            ParameterEdit edit(p.win.workspace(), {p.item}, QStringLiteral("Изменение значения"));
            properties_of(p.item)[2]->set(QStringLiteral("Value"), QStringLiteral("4"));
            // The refill asked for by this commit is still pending when the click comes. No events
            // are processed in between, so both changes fall into the same turn.
            QVERIFY(edit.commit());
        }
        // Column 1 clicks the lock of the first property, column 2 the value of the flag in the
        // second row.
        emit p.props()->itemClicked(p.row(0, column == 1 ? 0 : 1), column);
        QCOMPARE(p.steps().size(), 2);
        QCoreApplication::processEvents();
        // The panel's own patch does not touch this row, so the new 4 can come only from the
        // refill asked for by the outside change.
        QCOMPARE(p.row(0, 2)->text(2), QStringLiteral("4"));
        // The clicked row shows its new state after the refill too, and the other one is as it was
        // at the start.
        QCOMPARE(p.row(0, 0)->text(3), column == 1 ? QStringLiteral("Высота info float|m|false") : QStringLiteral("Высота info float|m"));
        QCOMPARE(p.row(0, 1)->text(2), column == 2 ? QStringLiteral("Нет") : QStringLiteral("Да"));
    }

    // Each change of the shown element fills the panel once, also after control is back in the
    // event loop: the fill from the selection that follows it (add, edit, delete, the parameter
    // paste, the tag-type command, undo, redo and a jump, and the structural steps made in the
    // window, whose rebuild restores the selection quietly) or, for the lock and the value menu,
    // none at all: they patch their own row.
    void each_change_fills_the_panel_once_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("fills");
        // Size of the undo list at the end, including the step that the history cases make
        // beforehand.
        QTest::addColumn<int>("steps");
        QTest::newRow("lock") << "lock" << 0 << 1;
        QTest::newRow("value menu") << "value menu" << 0 << 1;
        for (const char* change : {"add", "edit", "delete", "paste", "tag type"})
            QTest::newRow(change) << QString::fromLatin1(change) << 1 << 1;
        // The prepared step is undone, so none is left. Redo puts it back and ends with one, and
        // the jump goes to the state before the first step.
        QTest::newRow("undo") << "undo" << 1 << 0;
        QTest::newRow("redo") << "redo" << 1 << 1;
        QTest::newRow("jump") << "jump" << 1 << 0;
        QTest::newRow("rename element") << "rename element" << 1 << 1;
        QTest::newRow("rename folder") << "rename folder" << 1 << 1;
        QTest::newRow("drop onto another folder") << "drop" << 1 << 1;
        // Making a folder leaves no step in the history here, but the tree is rebuilt and the
        // panel filled all the same.
        QTest::newRow("new folder") << "new folder" << 1 << 0;
    }
    void each_change_fills_the_panel_once() {
        QFETCH(QString, change);
        QFETCH(int, fills);
        QFETCH(int, steps);
        // These steps need a loaded tree with folders and a visible window, so they run on
        // LoadedTree in the helper and not on Panel.
        if (QStringList{"rename element", "rename folder", "drop", "new folder"}.contains(change)) {
            QCOMPARE(structural_step_fills(change), std::make_pair(fills, steps));
            return;
        }
        Panel p({{QStringLiteral("Г|Высота"), QStringLiteral("5"), QStringLiteral("Высота info float|m")},
                 {QStringLiteral("Г|Выбор"), QStringLiteral("True"), BOOL_TAG}});
        p.win.properties_panel().set_value_menu_exec([](QMenu& menu, const QPoint&) { return menu.actions().at(1); });
        const bool history = change == QLatin1String("undo") || change == QLatin1String("redo") ||
                             change == QLatin1String("jump");
        // Undo, redo and jump need something in the history. The events are processed afterwards,
        // so the fill caused by this preparation is over before the spy starts counting.
        if (history) {
            commit_value(p, QStringLiteral("6"));
            if (change == QLatin1String("redo"))
                p.win.undo_action();
            QCoreApplication::processEvents();
        }
        p.props()->setCurrentItem(p.row(0, 0));
        QSignalSpy filled(p.props()->model(), &QAbstractItemModel::modelReset);
        Script s;
        if (change == QLatin1String("lock")) {
            emit p.props()->itemClicked(p.row(0, 0), 1);
            // With zero fills expected, a click that did nothing would also give the right count.
            // The text shows that the row was in fact patched.
            QCOMPARE(p.row(0, 0)->text(3), QStringLiteral("Высота info float|m|false"));
        } else if (change == QLatin1String("value menu")) {
            emit p.props()->itemClicked(p.row(0, 1), 2);
            QCOMPARE(p.row(0, 1)->text(2), QStringLiteral("Нет"));
        } else if (change == QLatin1String("add")) {
            s = p.run([&] { p.win.properties_panel().add_property(); },
                      answers({Fields{QStringLiteral("Г"), QStringLiteral("Вес"), QStringLiteral("7"), QString()}}));
        } else if (change == QLatin1String("edit")) {
            s = p.run([&] { p.win.properties_panel().edit_property(); },
                      answers({Fields{QStringLiteral("Г"), QStringLiteral("Высота"), QStringLiteral("6"),
                                      QStringLiteral("Высота info float|m")}}));
        } else if (change == QLatin1String("delete")) {
            s = p.run([&] { p.win.properties_panel().delete_property(); }, answers({QMessageBox::Yes}));
        } else if (change == QLatin1String("paste")) {
            // The copied property is new to the element, so the paste adds it. The script answers
            // two boxes, first Yes and then Ok.
            const ElementPtr weight = xml::Element::create(QStringLiteral("Property"));
            weight->set(QStringLiteral("Name"), QStringLiteral("Г|Вес"));
            weight->set(QStringLiteral("Value"), QStringLiteral("7"));
            p.win.properties_panel().set_props_copy_buffer(_props_buffer_for_parameter(*weight));
            s = p.run([&] { p.win.properties_panel()._paste_props_to_current(); },
                      answers({QMessageBox::Yes, QMessageBox::Ok}));
        } else if (change == QLatin1String("tag type")) {
            drive_modals([&] { p.win.properties_panel()._configure_property_tag_type(properties_of(p.item)[0]); },
                         [](QWidget* modal) {
                             auto* dialog = qobject_cast<KolmoTagDefinitionDialog*>(modal);
                             QVERIFY(dialog);
                             // The value is changed from 5 to 8 so that accepting the dialog has
                             // something to record.
                             named<QLineEdit>(*dialog, "current_value_le")->setText(QStringLiteral("8"));
                             dialog->accept();
                         });
        } else if (change == QLatin1String("undo")) {
            p.win.undo_action();
        } else if (change == QLatin1String("redo")) {
            p.win.redo_action();
        } else {
            // No step given means the state before the first one, so the whole history is undone
            // in one go.
            QVERIFY(p.win._jump_to_history_state(std::nullopt));
        }
        // A commit asks for a refill that runs later in the event loop. Without this call a
        // second, superfluous fill would happen after the count and stay hidden.
        QCoreApplication::processEvents();
        QCOMPARE(s.unexpected, 0);
        QCOMPARE(p.steps().size(), steps);
        QCOMPARE(filled.count(), fills);
    }

    void delete_of_a_stale_row_removes_nothing() {
        Panel p({{QStringLiteral("Г|Длина"), QStringLiteral("1"), QStringLiteral("L")}});
        p.props()->setCurrentItem(p.row(0, 0));
        // The property was replaced since the fill.
        const ElementPtr props = p.item->find(u"Properties");
        const ElementPtr old = properties_of(p.item)[0];
        props->remove(old.get());
        // The copy has the same name, value and tag but is another node. Delete goes by the node
        // behind the selected row, so it finds nothing to remove and makes no step.
        props->append(old->deepCopy());
        p.run([&] { p.win.properties_panel().delete_property(); }, answers({QMessageBox::Yes}));
        QCOMPARE(properties_of(p.item).size(), 1);
        QVERIFY(p.steps().isEmpty());
        // The panel has one row again, now for the node that is really in the element.
        QCOMPARE(p.props()->topLevelItem(0)->childCount(), 1);
    }
};

// Creates the application object and runs the slots. The include after it is needed because a
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(PropertiesPanelEditsTest)
#include "test_properties_panel_edits.moc"
