// The parameter clipboard in the window: the properties panel's context menu, copying a parameter
// or a group, the paste into the current, the filtered or any listed elements with its question,
// in-place result, one undo step and report, and the tag-type set-up in place.
#include "app/error.h"
#include "dialogs/kolmo_tag_definition_dialog.h"
#include "main_window/main_elements_tree_widget.h"
#include "main_window/property_rows.h"
#include "main_window/element_tree_panel.h"
#include "main_window/xml_param_editor.h"
#include "main_window/properties_panel.h"
#include "support/widgets/element_tree_rows.h"
#include "support/workspace_access.h"
#include "support/workspace_fixture.h"
#include "support/isolated_user_dirs.h"
#include "support/item_builder.h"
#include "support/widgets/message_box_answers.h"
#include "support/widgets/modal_driver.h"
#include "support/named_widget.h"
#include "support/synthetic_library.h"
#include "undo/properties_xml_codec.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace kolmo;
using namespace kolmo::test;
using kolmo::xml::ElementPtr;

namespace {

// answering() recognises the paste question by this exact title and sends its chosen button to
// that box alone, so a reworded window title has to be changed here as well.
const QString PASTE_QUESTION_TITLE = QStringLiteral("Вставка и замена параметров");
// Closes every expected question text below. It is kept apart so that the tests spell out just the
// lines that depend on the buffer and the targets.
const QString QUESTION_TAIL = QStringLiteral("\n\nПродолжить? Операцию можно отменить через Ctrl+Z.");

// How the user answers the tag definition dialog: the tag's semantic name, kind and current value;
// nothing cancels it.
struct TagAnswer {
    // Typed into the dialog as the bare semantic name. The stored Tag can be longer: "Высота" with
    // kind "int" ends up as "Высота info int||true".
    QString tag;
    // Looked up among the combo box's item data, such as "int", "bool" or "plain", and not among
    // its visible texts.
    QString kind;
    QString value;
};

// A window with a library row, a folder and two elements: "src" shows the group "Г" (three
// parameters), "Д" and a parameter in a group with an empty title; "dst" holds other parameters.
struct Window {
    // Declared first and therefore destroyed last, so the row pointers below do not outlive the
    // trees that own the rows while the other members are torn down.
    XMLParamEditor win;
    ElementPtr body = xml::Element::create(QStringLiteral("Body"));
    // The row pointers do not own anything. The rows belong to the elements tree, so they are
    // usable just as long as the tree keeps its present contents.
    QTreeWidgetItem* file_row = nullptr;
    QTreeWidgetItem* folder_row = nullptr;
    ElementPtr src;
    ElementPtr dst;
    QTreeWidgetItem* src_row = nullptr;
    QTreeWidgetItem* dst_row = nullptr;
    QStringList menus;   // each menu shown, entries joined by " / "

    // Builds the scene in a fixed order: library body, rows for file and folder, the two items,
    // their parameter index, their rows, and last the selection of "src", which fills the
    // properties panel the copy helpers read.
    Window() {
        // The body is still empty at this point. The items are appended further down, where their
        // parent links and index entries are set up explicitly.
        test::hold_as_loaded(win.workspace(), body);
        file_row = add_element_row(win.tree_panel().tree_elems(), body, QStringLiteral("file"));
        folder_row = add_element_row(win.tree_panel().tree_elems(), xml::Element::create(QStringLiteral("Item")),
                                     QStringLiteral("folder"), file_row);
        // The properties of "Г" stand at positions 0, 1 and 3 with "Д|X" between them, so a group
        // copy has to gather scattered records. Tests rely on position 0 being "Г|A". An empty
        // QString stores an empty Tag, while nullopt gives none.
        src = make_item(QStringLiteral("guid-src"), QStringLiteral("Источник"),
                        {{QStringLiteral("Г|A"), QStringLiteral("1"), QStringLiteral("TA")},
                         {QStringLiteral("Г|B"), QStringLiteral("2"), QString()},
                         {QStringLiteral("Д|X"), QStringLiteral("x"), QStringLiteral("TX")},
                         {QStringLiteral("Г|C"), QStringLiteral("3"), QStringLiteral("TC info int||false")},
                         {QStringLiteral("|E"), QStringLiteral("e"), std::nullopt}});
        // "Г|B" occurs twice on purpose: pasting the group replaces two records with one, which
        // makes the counts of replaced, new and inserted records differ. "Г|Z" is in the same
        // group but not in the source, so it shows what a paste leaves alone.
        dst = make_item(QStringLiteral("guid-dst"), QStringLiteral("Цель"),
                        {{QStringLiteral("Г|B"), QStringLiteral("old"), QString()},
                         {QStringLiteral("Прочее"), QStringLiteral("p"), QStringLiteral("P")},
                         {QStringLiteral("Г|Z"), QStringLiteral("z"), QString()},
                         {QStringLiteral("Г|B"), QStringLiteral("old2"), QString()}});
        for (const ElementPtr& item : {src, dst}) {
            body->append(item);
            static_cast<UndoContext&>(win.workspace())._set_xml_parent(item, body);
        }
        // indexed() reads this index. Without the rebuild, looking up a value that was there
        // before a paste, such as "old" after an undo, would find nothing.
        test::access(win.workspace()).rebuild_parameter_index({src, dst}, [] {});
        src_row = add_element_row(win.tree_panel().tree_elems(), src, QStringLiteral("item"), file_row);
        dst_row = add_element_row(win.tree_panel().tree_elems(), dst, QStringLiteral("item"), file_row);
        // The panel now shows "src", so copy_group() and copy_param() take their rows from it
        // until a test selects another element.
        select_only(win.tree_panel().tree_elems(), src_row);
    }

    QTreeWidget* props() const { return win.properties_panel().tree_props(); }
    // Finds a top-level row by its exact title in column 0 and returns null when there is none. An
    // empty title is a valid search and finds the untitled group.
    QTreeWidgetItem* group_row(const QString& title) const {
        for (int i = 0; i < props()->topLevelItemCount(); ++i)
            if (props()->topLevelItem(i)->text(0) == title)
                return props()->topLevelItem(i);
        return nullptr;
    }
    // The name is the part after the bar: "Г|A" is reached as group "Г", name "A". A missing group
    // gives null too, because the loop condition tests the group row first.
    QTreeWidgetItem* param_row(const QString& group, const QString& name) const {
        QTreeWidgetItem* g = group_row(group);
        for (int i = 0; g && i < g->childCount(); ++i)
            if (g->child(i)->text(0) == name)
                return g->child(i);
        return nullptr;
    }
    // A null row just clears the selection, so a helper given a group or parameter that is not
    // shown ends up opening the menu with nothing selected.
    void select_prop_row(QTreeWidgetItem* row) const {
        props()->clearSelection();
        if (row)
            row->setSelected(true);
    }
    // Opens the context menu through its signal and picks the entry of that text (none: dismissed).
    void menu(const QString& pick = QString()) {
        // Replaces the step that would show the menu and wait for a user. The panel keeps this
        // callback after menu() returns, so pick is captured by value; the next menu() call
        // installs a new one.
        win.properties_panel().set_props_context_menu_exec([this, pick](QMenu& m, const QPoint&) -> QAction* {
            QStringList entries;
            QAction* chosen = nullptr;
            for (QAction* a : m.actions()) {
                // Writes the menu down as one comparable string: separators become "---" and
                // disabled entries get " (off)", as in "Вставить параметры (off)".
                entries << (a->isSeparator() ? QStringLiteral("---")
                                             : a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (off)")));
                // The pick is compared with the plain text, without the " (off)" mark. The empty
                // check matters because separators have an empty text and would otherwise match a
                // dismissed menu. With no match the result is null, the same as dismissing.
                if (!pick.isEmpty() && a->text() == pick)
                    chosen = a;
            }
            menus << entries.join(QStringLiteral(" / "));
            return chosen;
        });
        // The position is the same for every call; the tests vary the selection, and the entries
        // follow that and not the point.
        emit props()->customContextMenuRequested(QPoint(3, 3));
    }
    // Leaves the group row selected afterwards, so a test that needs another selection has to make
    // it after copying.
    void copy_group(const QString& title) {
        select_prop_row(group_row(title));
        menu(QStringLiteral("Скопировать группу параметров"));
    }
    void copy_param(const QString& group, const QString& name) {
        select_prop_row(param_row(group, name));
        menu(QStringLiteral("Скопировать параметр"));
    }
    // Descriptions of the commands that can still be undone. An undone step is no longer listed,
    // which is how tests count one step after paste, undo and paste again.
    QStringList steps() const {
        QStringList out;
        for (const CommandPtr& c : win.workspace().undo_manager().undo_stack())
            out << c->get_description();
        return out;
    }
    QString status() const { return win.statusBar()->currentMessage(); }
    QString indexed(const QString& guid, const QString& full_name) const {
        const auto triples = win.workspace().params().find_triples(guid, full_name);
        return triples && !triples->isEmpty() ? triples->first().raw : QStringLiteral("<none>");
    }
};

// The whole element as bytes. Comparing two of these catches changes in attributes, their order
// and child nodes that records() would not show.
QByteArray xml_of(const ElementPtr& item) { return serialize_xml_fragment(*item); }

// "Name=Value" per property, " [Tag]" for a non-empty Tag.
QStringList records(const ElementPtr& item) {
    QStringList out;
    for (const ElementPtr& p : properties_of(item)) {
        QString s = p->get(u"Name") + QLatin1Char('=') + p->get(u"Value");
        if (const auto tag = p->attr(u"Tag"); tag && !tag->isEmpty())
            s += QStringLiteral(" [") + *tag + QLatin1Char(']');
        out << s;
    }
    return out;
}

// Flattens boxes to "title: text", so one list comparison checks how many boxes appeared, in which
// order and what they said.
QStringList titles_and_texts(const QList<SeenBox>& boxes) {
    QStringList out;
    for (const SeenBox& b : boxes)
        out << b.title + QStringLiteral(": ") + b.text;
    return out;
}

// Runs the action and returns the boxes in order of appearance: for a completed paste the question
// comes first and the report second. Boxes with another title get NoButton, meaning no particular
// answer is asked for.
QList<SeenBox> answering(QMessageBox::StandardButton to_question, const std::function<void()>& action) {
    return answer_boxes(action, [to_question](const SeenBox& b) {
        return b.title == PASTE_QUESTION_TITLE ? to_question : QMessageBox::NoButton;
    });
}

// Runs the action; the tag definition dialog is answered with `answer`, message boxes with their
// default button, and every box is recorded.
QList<SeenBox> with_tag_dialog(const std::optional<TagAnswer>& answer, const std::function<void()>& action,
                               QStringList* seeded = nullptr) {
    QList<SeenBox> boxes;
    // The callback runs for each modal window that opens during the action, so a message box
    // raised over or after the dialog is handled by the same code as the dialog.
    drive_modals(action, [&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            // The last field is fixed to NoButton here and says nothing about the box's default
            // button. Tests that check the default button use answering() instead.
            boxes.append({box->windowTitle(), box->text(), box->icon(), box->standardButtons(), QMessageBox::NoButton});
            // A box without a default button is rejected, as Escape would do, so the action is not
            // left waiting on it.
            box->defaultButton() ? box->defaultButton()->click() : box->reject();
            return;
        }
        auto* dialog = qobject_cast<KolmoTagDefinitionDialog*>(modal);
        if (!dialog)
            return;
        // Read before anything is typed, because the setText calls below overwrite what the dialog
        // was opened with. The list receives the tag first and the value second.
        if (seeded)
            *seeded << named<QLineEdit>(*dialog, "base_tag_le")->text() << dialog->_current_value_text();
        // No answer stands for a user who cancels the dialog.
        if (!answer) {
            dialog->reject();
            return;
        }
        named<QLineEdit>(*dialog, "base_tag_le")->setText(answer->tag);
        auto* kinds = named<QComboBox>(*dialog, "type_combo");
        // findData returns -1 for an unknown kind, which would leave the combo box without a
        // choice, so the kinds in the test data must be ones the dialog offers.
        kinds->setCurrentIndex(kinds->findData(answer->kind));
        named<QLineEdit>(*dialog, "current_value_le")->setText(answer->value);
        dialog->accept();
    });
    return boxes;
}

// Fails the n-th re-index of an element after it was armed: an error in the middle of an operation.
class FailingWorkspace : public LibraryWorkspace {
public:
    // How many re-indexes still succeed before the failing one; -1 means disarmed. Arm it after
    // the window is set up, so that re-indexing during the set-up does not use up the count.
    int fail_at = -1;
    void _reindex_single_element(const ElementPtr& element) override {
        // With fail_at = 1 the first call compares 1 with 0, passes and leaves 0; the second call
        // compares 0 with 0, leaves -1 and throws. From then on the calls succeed, so the
        // restoring code can re-index the elements.
        if (fail_at >= 0 && fail_at-- == 0)
            throw Error(QStringLiteral("Сбой индекса"));
        LibraryWorkspace::_reindex_single_element(element);
    }
    // Sends a batch through the override above one element at a time, so the countdown counts
    // elements whichever of the two methods the editor calls.
    void _reindex_elements(const QList<ElementPtr>& elements) override {
        for (const ElementPtr& element : elements)
            _reindex_single_element(element);
    }
};

// An editor running on a FailingWorkspace. The base class owns the workspace through the
// unique_ptr, and this class keeps a typed pointer to it so that a test can arm the failure.
class FailingEditor : public XMLParamEditor {
public:
    // Delegates so that the workspace exists before the base class is constructed and can be
    // handed over to it.
    FailingEditor() : FailingEditor(std::make_unique<FailingWorkspace>()) {}
    FailingWorkspace& failing() { return *failing_; }

private:
    // The parameter hides the accessor of the same name and is empty after the move, so this-> is
    // needed to reach the workspace now held by the base. The cast relies on that being the very
    // object passed in.
    explicit FailingEditor(std::unique_ptr<FailingWorkspace> workspace)
        : XMLParamEditor(std::move(workspace)), failing_(static_cast<FailingWorkspace*>(&this->workspace())) {}
    // Not owned; valid as long as the base class keeps the workspace it was given.
    FailingWorkspace* failing_;
};

} // namespace

// Lets a test data column carry the optional answer through QVariant. It has to stand outside the
// unnamed namespace and before the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(std::optional<TagAnswer>)

class PropsClipboardTest : public QObject {
    Q_OBJECT
    IsolatedUserDirs dirs;

private slots:
    // Qt Test runs this once before the first test, so the redirected user directories are in
    // force before a window is created.
    void initTestCase() { dirs.apply_to_current_process(); }

    void menu_follows_the_selection_and_the_buffer_data() {
        QTest::addColumn<QString>("select");   // "none", "param", "group", "untitled"
        QTest::addColumn<bool>("copied");
        QTest::addColumn<QString>("entries");
        // The paste entry carries the buffer's label in brackets, so its text changes with what
        // was copied and has no label while the buffer is empty.
        const QString paste_on = QStringLiteral("Вставить параметры (Д|X)");
        QTest::newRow("nothing selected") << "none" << false << "Вставить параметры (off)";
        QTest::newRow("nothing selected, buffer") << "none" << true << paste_on;
        QTest::newRow("parameter row")
            << "param" << false << "Настроить тип тега… / --- / Скопировать параметр / --- / Вставить параметры (off)";
        QTest::newRow("group row") << "group" << true << "Скопировать группу параметров / --- / " + paste_on;
        QTest::newRow("group row with an empty title") << "untitled" << false << "Вставить параметры (off)";
    }
    void menu_follows_the_selection_and_the_buffer() {
        QFETCH(QString, select);
        QFETCH(bool, copied);
        // The order matters: the copy moves the selection, so the selection under test is made
        // afterwards.
        Window w;
        if (copied)
            w.copy_param(QStringLiteral("Д"), QStringLiteral("X"));
        w.select_prop_row(select == u"param"      ? w.param_row(QStringLiteral("Г"), QStringLiteral("A"))
                          : select == u"group"    ? w.group_row(QStringLiteral("Г"))
                          : select == u"untitled" ? w.group_row(QString())
                                                  : nullptr);
        const QByteArray before = xml_of(w.src);
        // Dismisses the menu without a choice. Opening it alone must change neither the element
        // nor whether a buffer exists. The last entry in menus is compared because copying has
        // already recorded one.
        w.menu();
        QTEST(w.menus.last(), "entries");
        QCOMPARE(xml_of(w.src), before);
        QCOMPARE(w.win.properties_panel().props_copy_buffer().has_value(), copied);
    }

    void copying_fills_the_buffer_and_nothing_else() {
        Window w;
        QVERIFY(!w.win.properties_panel().btn_paste_props()->isEnabled());
        const QByteArray before = xml_of(w.src);
        // An attribute beyond Name, Value and Tag shows that the copy takes the full attribute
        // list. It is written straight to the node, so the panel is refreshed by hand, and it is
        // removed again before the comparison with the earlier XML.
        properties_of(w.src)[0]->set(QStringLiteral("Extra"), QStringLiteral("e"));
        w.win.on_elem_selected();
        w.copy_param(QStringLiteral("Г"), QStringLiteral("A"));
        QVERIFY(w.win.properties_panel().props_copy_buffer());
        QCOMPARE(w.win.properties_panel().props_copy_buffer()->props,
                 (QList<PropertyAttributes>{{{"Name", "Г|A"}, {"Value", "1"}, {"Tag", "TA"}, {"Extra", "e"}}}));
        QCOMPARE(w.win.properties_panel().props_copy_buffer()->kind, QStringLiteral("parameter"));
        QVERIFY(w.win.properties_panel().btn_paste_props()->isEnabled());
        // Copying is not an edit: it adds no undo step and puts no message in the status bar.
        QVERIFY(w.steps().isEmpty());
        QVERIFY(w.status().isEmpty());
        properties_of(w.src)[0]->removeAttribute(u"Extra");
        QCOMPARE(xml_of(w.src), before);

        // Rows hidden by the value filter are copied too.
        w.win.properties_panel().value_filter_le()->setText(QStringLiteral("2"));
        // The filter "2" matches the value of "Г|B" and hides "Г|A", yet the group copy below
        // still takes all three records.
        QVERIFY(w.param_row(QStringLiteral("Г"), QStringLiteral("A"))->isHidden());
        w.copy_group(QStringLiteral("Г"));
        QCOMPARE(w.win.properties_panel().props_copy_buffer()->label, QStringLiteral("группа «Г» (3 пар.)"));
        QCOMPARE(w.win.properties_panel().props_copy_buffer()->group_name, QStringLiteral("Г"));
        QCOMPARE(w.win.properties_panel().props_copy_buffer()->props.size(), 3);
        // The third record is "Г|C" although "Д|X" stands before it in the element: records keep
        // the element's order with other groups left out. Index 0 is the Name attribute.
        QCOMPARE(w.win.properties_panel().props_copy_buffer()->props[2][0].second, QStringLiteral("Г|C"));
        w.win.properties_panel().value_filter_le()->clear();

        // A group row without parameter rows leaves the buffer as it was.
        w.props()->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("Пусто")}));
        w.copy_group(QStringLiteral("Пусто"));
        QCOMPARE(w.win.properties_panel().props_copy_buffer()->label, QStringLiteral("группа «Г» (3 пар.)"));

        // A parameter after a group: no group name is left over.
        w.copy_param(QStringLiteral("Д"), QStringLiteral("X"));
        QCOMPARE(w.win.properties_panel().props_copy_buffer()->kind, QStringLiteral("parameter"));
        // group_name is optional and must be reset by a parameter copy, or the buffer would still
        // carry "Г" from the copy before.
        QVERIFY(!w.win.properties_panel().props_copy_buffer()->group_name);
        w.menu();
        QCOMPARE(w.menus.last(), "Настроить тип тега… / --- / Скопировать параметр / --- / Вставить параметры (Д|X)");
    }

    // Follows one paste from question to undo. The buffer holds A, B and C of "Г", and the target
    // has B twice: two records are replaced, A and C are new, so two are new and three are
    // inserted.
    void group_paste_into_the_current_element() {
        Window w;
        w.copy_group(QStringLiteral("Г"));
        select_only(w.win.tree_panel().tree_elems(), w.dst_row);
        const QByteArray before = xml_of(w.dst);
        const QByteArray src_before = xml_of(w.src);
        // Goes through the button, so the path from the panel to the selected element is covered
        // too, not just the paste itself.
        const QList<SeenBox> boxes = answering(QMessageBox::Yes, [&] { w.win.properties_panel().btn_paste_props()->click(); });
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[0].title, PASTE_QUESTION_TITLE);
        QCOMPARE(boxes[0].text, "Буфер: группа «Г» (3 пар.)\nКуда: текущий элемент\nВыбрано элементов: 1\n"
                                "Группа уже существует: в 1 элементах\n"
                                "Совпадающие параметры будут заменены: в 1 элементах\nЗаменяемых записей: 2\n"
                                "Новых записей: 2\nДругие параметры существующей группы останутся без изменений." +
                                    QUESTION_TAIL);
        QCOMPARE(boxes[0].icon, QMessageBox::Question);
        QCOMPARE(boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
        // No is the default, so pressing Enter by mistake does not paste.
        QCOMPARE(boxes[0].default_button, QMessageBox::No);
        QCOMPARE(titles_and_texts({boxes[1]}),
                 QStringList{"Готово: Обработано элементов: 1\nВставлено записей: 3\n"
                             "Заменено существующих записей: 2\nПропущено из-за тегов: 0"});
        QCOMPARE(boxes[1].icon, QMessageBox::Information);

        // Г|B takes the place of its first record; Г|Z, not in the buffer, stays; the rest is added.
        QCOMPARE(records(w.dst), (QStringList{"Г|B=2", "Прочее=p [P]", "Г|Z=z", "Г|A=1 [TA]", "Г|C=3 [TC info int||false]"}));
        QCOMPARE(xml_of(w.src), src_before);
        QCOMPARE(w.steps(), QStringList{"Вставка/замена группа «Г» (3 пар.) в 1 элементов"});
        QCOMPARE(w.status(), QStringLiteral("В историю добавлено: Вставка/замена группа «Г» (3 пар.) в 1 элементов"));
        QCOMPARE(w.indexed(QStringLiteral("guid-dst"), QStringLiteral("Г|A")), QStringLiteral("1"));
        QCOMPARE(w.indexed(QStringLiteral("guid-dst"), QStringLiteral("Г|B")), QStringLiteral("2"));
        // The rows are Г|B, Г|Z, Г|A and Г|C; the second "Г|B" is gone.
        QCOMPARE(w.group_row(QStringLiteral("Г"))->childCount(), 4);   // the panel shows the new records

        // Undo brings back both "Г|B" records and the index with them: "old" is the first of the
        // two, and "Г|A" is no longer known for this element.
        QVERIFY(w.win.workspace().undo());
        QCOMPARE(xml_of(w.dst), before);
        QCOMPARE(w.indexed(QStringLiteral("guid-dst"), QStringLiteral("Г|A")), QStringLiteral("<none>"));
        QCOMPARE(w.indexed(QStringLiteral("guid-dst"), QStringLiteral("Г|B")), QStringLiteral("old"));

        // The same buffer again, now from the menu's paste entry.
        QCOMPARE(w.win.properties_panel().props_copy_buffer()->props.size(), 3);
        // Clears the selection in the properties panel but not in the elements tree, so "dst" is
        // still the target while the menu offers just the paste entry.
        w.select_prop_row(nullptr);
        answering(QMessageBox::Yes, [&] { w.menu(QStringLiteral("Вставить параметры (группа «Г» (3 пар.))")); });
        QCOMPARE(records(w.dst).first(), QStringLiteral("Г|B=2"));
        // One step, not two: the first paste was undone and has left the stack.
        QCOMPARE(w.steps().size(), 1);
    }

    void paste_creates_missing_properties_and_undo_removes_them() {
        Window w;
        // find() returns an owning pointer that lives until the end of the statement, so the raw
        // pointer passed to remove() is valid during the call.
        w.dst->remove(w.dst->find(u"Properties").get());
        // With "Tail" as the last child, the check further down shows that a newly made
        // "Properties" goes after the existing children.
        w.dst->sub(QStringLiteral("Tail"));
        const QByteArray before = xml_of(w.dst);
        w.copy_param(QStringLiteral("Г"), QStringLiteral("B"));
        bool recorded = false;
        const QList<SeenBox> boxes =
            answering(QMessageBox::Yes, [&] { recorded = w.win.properties_panel()._paste_props_to_elements({w.dst}, QStringLiteral("сюда")); });
        QVERIFY(recorded);
        // Compared with the group paste, the lines on an existing group and on replaced records
        // are missing because there are none, and the note on the group's other parameters is
        // missing because the buffer holds a single parameter.
        QCOMPARE(boxes[0].text, "Буфер: Г|B\nКуда: сюда\nВыбрано элементов: 1\nНовых записей: 1" + QUESTION_TAIL);
        const ElementPtr props = w.dst->find(u"Properties");
        QVERIFY(props);
        QCOMPARE(w.dst->children().last(), props);
        QCOMPARE(props->get(u"aType"), QStringLiteral("0"));
        // Stored with an empty Tag, pasted without one.
        QCOMPARE(properties_of(w.dst)[0]->attributes(), (QList<xml::Attribute>{{"Name", "Г|B"}, {"Value", "2"}}));
        QVERIFY(w.win.workspace().undo());
        // Undo removes the created "Properties" node as well, not just the record inside it.
        QCOMPARE(xml_of(w.dst), before);
    }

    void declined_question_changes_nothing_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("No") << false;
        QTest::newRow("Escape") << true;
    }
    // Starts result at true, so the false checked below has to come from the paste. Two elements
    // are passed, yet the question is asked once for the whole list.
    void declined_question_changes_nothing() {
        QFETCH(bool, escape);
        Window w;
        w.copy_group(QStringLiteral("Г"));
        const QByteArray before = xml_of(w.dst);
        bool result = true;
        int questions = 0;
        drive_modals([&] { result = w.win.properties_panel()._paste_props_to_elements({w.dst, w.src}, QStringLiteral("выбранные")); },
                     [&](QWidget* modal) {
                         auto* box = qobject_cast<QMessageBox*>(modal);
                         // A failing QVERIFY leaves just this lambda, not the test; the count of
                         // questions checked afterwards is what covers the rest.
                         QVERIFY(box);
                         ++questions;
                         escape ? box->reject() : box->button(QMessageBox::No)->click();
                     });
        QVERIFY(!result);
        // One box in all: after a refusal no report follows.
        QCOMPARE(questions, 1);
        QCOMPARE(xml_of(w.dst), before);
        QVERIFY(w.steps().isEmpty());
        QVERIFY(w.status().isEmpty());
    }

    void refusals_of_the_current_element_data() {
        QTest::addColumn<QString>("buffer");   // "none", "empty", "group"
        QTest::addColumn<QString>("select");   // "none", "folder+item", "file", "noelem", "two items"
        QTest::addColumn<QStringList>("boxes");
        // The buffer is checked before the selection, so this text is expected even in the row
        // where nothing is selected.
        const QString empty_text = QStringLiteral("Внимание: Буфер параметров пуст. Сначала скопируйте параметр или группу.");
        QTest::newRow("no buffer before no selection") << "none" << "none" << QStringList{empty_text};
        QTest::newRow("an empty record is no buffer") << "empty" << "two items" << QStringList{empty_text};
        QTest::newRow("no selection") << "group" << "none" << QStringList{"Внимание: Сначала выберите элемент в дереве"};
        QTest::newRow("folder first")
            << "group" << "folder+item" << QStringList{"Внимание: Нельзя добавлять параметры к папкам/файлам"};
        QTest::newRow("library row") << "group" << "file" << QStringList{"Внимание: Нельзя добавлять параметры к папкам/файлам"};
        // A row that carries no element is passed over silently, so no box is expected.
        QTest::newRow("row without an element") << "group" << "noelem" << QStringList{};
    }
    void refusals_of_the_current_element() {
        QFETCH(QString, buffer);
        QFETCH(QString, select);
        Window w;
        if (buffer == u"group")
            w.copy_group(QStringLiteral("Г"));
        else if (buffer == u"empty")
            w.win.properties_panel().set_props_copy_buffer(PropsCopyBuffer{});
        QTreeWidget* tree = w.win.tree_panel().tree_elems();
        tree->clearSelection();
        if (select == u"folder+item") {
            w.folder_row->setSelected(true);
            w.dst_row->setSelected(true);
            // The refusal depends on the first selected row, so the test first makes sure that
            // this is the folder and not the item.
            QCOMPARE(tree->selectedItems().first(), w.folder_row);
        } else if (select == u"file") {
            select_only(tree, w.file_row);
        } else if (select == u"noelem") {
            select_only(tree, add_element_row(tree, nullptr, QStringLiteral("item")));
        } else if (select == u"two items") {
            w.dst_row->setSelected(true);
            w.src_row->setSelected(true);
        }
        // Both elements are captured because in some rows both are selected.
        const QByteArray src = xml_of(w.src), dst = xml_of(w.dst);
        QTEST(titles_and_texts(answering(QMessageBox::Yes, [&] { w.win.properties_panel()._paste_props_to_current(); })), "boxes");
        QCOMPARE(xml_of(w.src), src);
        QCOMPARE(xml_of(w.dst), dst);
        QVERIFY(w.steps().isEmpty());
    }

    // The order of selectedItems() is not assumed: the receiver is worked out from the row the
    // tree reports first, and the other element must stay byte for byte the same.
    void only_the_first_selected_row_receives_the_paste() {
        Window w;
        w.copy_param(QStringLiteral("Д"), QStringLiteral("X"));
        w.win.tree_panel().tree_elems()->clearSelection();
        w.dst_row->setSelected(true);
        w.src_row->setSelected(true);
        const QTreeWidgetItem* first = w.win.tree_panel().tree_elems()->selectedItems().first();
        const ElementPtr receiver = first == w.dst_row ? w.dst : w.src;
        const ElementPtr other = receiver == w.dst ? w.src : w.dst;
        const QByteArray other_before = xml_of(other);
        const QList<SeenBox> boxes = answering(QMessageBox::Yes, [&] { w.win.properties_panel()._paste_props_to_current(); });
        // Two rows are selected, but the question speaks of one element.
        QVERIFY(boxes[0].text.contains(QStringLiteral("\nВыбрано элементов: 1\n")));
        QVERIFY(records(receiver).contains(QStringLiteral("Д|X=x [TX]")));
        QCOMPARE(xml_of(other), other_before);
    }

    void refusals_of_a_list_of_elements_data() {
        QTest::addColumn<QString>("copy");       // "none", or the parameter "group|name"
        QTest::addColumn<QString>("targets");    // "body", "conflicting"
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("no buffer") << "none" << "body"
                                   << QStringList{"Внимание: Буфер параметров пуст. Сначала скопируйте параметр или группу."};
        QTest::newRow("no Item among the objects") << "Г|A" << "body"
                                                   << QStringList{"Внимание: Среди выбранных объектов нет элементов."};
        QTest::newRow("every record refused for its tag")
            << "Г|A" << "conflicting"
            << QStringList{"Вставка невозможна: Все вставляемые параметры конфликтуют с тегами других параметров. "
                           "Изменения не выполнены."};
    }
    void refusals_of_a_list_of_elements() {
        QFETCH(QString, copy);
        QFETCH(QString, targets);
        Window w;
        // Splits "Г|A" into "Г" and "A". The second call has no end index, so a name containing
        // further bars would stay whole.
        if (copy != u"none")
            w.copy_param(copy.section('|', 0, 0), copy.section('|', 1));
        // The tag "ta info int" has the key "ta", which clashes with the copied "TA": case and the
        // type part after the name do not count. The parameter name differs, so this is a clash
        // and not a replacement.
        const ElementPtr conflicting = make_item(QStringLiteral("guid-c"), QStringLiteral("К"),
                                                 {{QStringLiteral("Другое"), QString(), QStringLiteral("ta info int")}});
        // For "body" the list holds the library root, a null pointer and a "Properties" node, none
        // of which is an item. The other list names the refusing element twice.
        const QList<ElementPtr> elements = targets == u"body" ? QList<ElementPtr>{w.body, nullptr, w.body->find(u"Item")->find(u"Properties")}
                                                              : QList<ElementPtr>{conflicting, conflicting};
        const QByteArray before = xml_of(conflicting);
        bool result = true;
        // The expected list has a single box, which shows that the refusal comes in place of the
        // question and not after it.
        QTEST(titles_and_texts(answering(QMessageBox::Yes, [&] { result = w.win.properties_panel()._paste_props_to_elements(elements, "x"); })),
              "boxes");
        QVERIFY(!result);
        QCOMPARE(xml_of(conflicting), before);
        QVERIFY(w.steps().isEmpty());
    }

    void paste_into_the_filtered_elements() {
        Window w;
        // Refusals first, the buffer before the list.
        QCOMPARE(titles_and_texts(answering(QMessageBox::Yes, [&] { w.win.properties_panel()._paste_props_to_filtered(); })),
                 QStringList{"Внимание: Буфер параметров пуст"});
        w.copy_group(QStringLiteral("Д"));
        // A filter result holding just a null pointer counts as an empty list.
        w.win.workspace().set_filter({{nullptr}});
        QCOMPARE(titles_and_texts(answering(QMessageBox::Yes, [&] { w.win.properties_panel()._paste_props_to_filtered(); })),
                 QStringList{"Внимание: Нет отфильтрованных элементов"});

        // One element listed twice receives the paste once; a refused target counts as selected.
        const ElementPtr refusing = make_item(QStringLiteral("guid-r"), QStringLiteral("R"),
                                              {{QStringLiteral("Иное"), QString(), QStringLiteral("tx")}});
        const QByteArray refusing_before = xml_of(refusing);
        // Four entries make two targets: the null is dropped and "dst" counts once. "dst" takes
        // the record; the other element already uses the key "tx" under another name, so one
        // element is processed and one record is skipped.
        w.win.workspace().set_filter({{w.dst, nullptr, w.dst, refusing}});
        const QList<SeenBox> boxes = answering(QMessageBox::Yes, [&] { w.win.properties_panel()._paste_props_to_filtered(); });
        QCOMPARE(titles_and_texts(boxes),
                 (QStringList{"Вставка и замена параметров: Буфер: группа «Д» (1 пар.)\nКуда: все отфильтрованные элементы\n"
                              "Выбрано элементов: 2\nНовых записей: 1\n"
                              "Другие параметры существующей группы останутся без изменений.\n"
                              "Пропущено из-за занятых тегов: 1" + QUESTION_TAIL,
                              "Готово: Обработано элементов: 1\nВставлено записей: 1\n"
                              "Заменено существующих записей: 0\nПропущено из-за тегов: 1"}));
        // Exactly one record, although the element was listed twice.
        QCOMPARE(records(w.dst).filter(QStringLiteral("Д|X")), QStringList{"Д|X=x [TX]"});
        QCOMPARE(xml_of(refusing), refusing_before);
        QCOMPARE(w.steps(), QStringList{"Вставка/замена группа «Д» (1 пар.) в 1 элементов"});
    }

    void buffer_outlives_edits_undo_and_loads() {
        Window w;
        w.copy_param(QStringLiteral("Г"), QStringLiteral("A"));
        // A copy by value, taken before the source changes, so that the comparisons below do not
        // compare the buffer with itself.
        const PropsCopyBuffer copied = *w.win.properties_panel().props_copy_buffer();
        // The source is edited, its edit undone, then the property deleted.
        const ElementPtr source = properties_of(w.src)[0];
        // The snapshot has to be taken before the edit; recording compares against it afterwards
        // and makes the undo step.
        const auto before = test::access(w.win.workspace())._capture_parameter_snapshots({w.src});
        source->set(QStringLiteral("Value"), QStringLiteral("99"));
        QVERIFY(test::access(w.win.workspace())._record_parameter_change(before, QStringLiteral("правка")));
        QVERIFY(w.win.workspace().undo());
        // The property is looked up again instead of using source, so the deletion does not depend
        // on undo having kept the same node.
        w.src->find(u"Properties")->remove(properties_of(w.src)[0].get());
        QCOMPARE(w.win.properties_panel().props_copy_buffer()->props, copied.props);
        QCOMPARE(w.win.properties_panel().props_copy_buffer()->label, copied.label);

        QTemporaryDir tmp;
        const QString path = tmp.filePath(QStringLiteral("other.libx"));
        SyntheticLibraryOptions options;
        options.elements = 3;
        options.parameters = 2;
        options.folders = 1;
        QVERIFY(write_synthetic_libx(path, options));
        drive_modals([&] { w.win._load_xml_path(path); }, [](QWidget*) {});
        QCOMPARE(w.win.workspace().sources().size(), 1);
        QCOMPARE(w.win.properties_panel().props_copy_buffer()->props, copied.props);
        QVERIFY(w.win.properties_panel().btn_paste_props()->isEnabled());

        const ElementPtr loaded = w.win.workspace().all_items().first();
        // The rows held by Window belong to the earlier contents, so the row of a loaded element
        // is looked up by its Guid.
        select_only(w.win.tree_panel().tree_elems(), w.win.tree_panel().guid_to_itemwidget().value(loaded->get(u"Guid")));
        answering(QMessageBox::Yes, [&] { w.win.properties_panel().btn_paste_props()->click(); });
        QVERIFY(records(loaded).contains(QStringLiteral("Г|A=1 [TA]")));
        QCOMPARE(w.indexed(loaded->get(u"Guid"), QStringLiteral("Г|A")), QStringLiteral("1"));
        // The undone edit is off the stack, so the paste is the one step there.
        QCOMPARE(w.steps().size(), 1);
    }

    // The elements are set up so that a failure can be seen in both: "a" has a value to be
    // replaced, from "0" to "7", and "b" has no parameters and would get a new one.
    void error_after_confirmation_puts_everything_back() {
        FailingEditor win;
        const ElementPtr body = xml::Element::create(QStringLiteral("Body"));
        const ElementPtr a = make_item(QStringLiteral("ga"), QStringLiteral("A"), {{QStringLiteral("Г|A"), QStringLiteral("0"), QString()}});
        const ElementPtr b = make_item(QStringLiteral("gb"), QStringLiteral("B"), {});
        body->append(a);
        body->append(b);
        test::hold_as_loaded(win.workspace(), body);
        test::access(win.workspace()).rebuild_parameter_index({a, b}, [] {});
        // The buffer is filled by hand because no element row is selected here to copy from.
        PropsCopyBuffer buf;
        buf.props = {{{"Name", "Г|A"}, {"Value", "7"}}};
        buf.label = QStringLiteral("Г|A");
        buf.kind = QStringLiteral("parameter");
        win.properties_panel().set_props_copy_buffer(buf);
        const QByteArray a_before = xml_of(a), b_before = xml_of(b);
        win.failing().fail_at = 1;   // the second element fails
        bool result = true;
        const QList<SeenBox> boxes = answering(QMessageBox::Yes, [&] { result = win.properties_panel()._paste_props_to_elements({a, b}, "x"); });
        QVERIFY(!result);
        // The question and then the error. The closing report must not appear for a paste that was
        // rolled back.
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(titles_and_texts({boxes[1]}), QStringList{"Ошибка: Сбой индекса"});
        // "a" had gone through its re-index before "b" failed, so its XML has to be restored and
        // not merely left alone.
        QCOMPARE(xml_of(a), a_before);
        QCOMPARE(xml_of(b), b_before);
        QVERIFY(win.workspace().undo_manager().undo_stack().isEmpty());
        const auto indexed = win.workspace().params().find_triples(QStringLiteral("ga"), QStringLiteral("Г|A"));
        QVERIFY(indexed && !indexed->isEmpty());
        // The index must be back at "0" too; "7" here would mean that the XML was restored but
        // searches still saw the pasted value.
        QCOMPARE(indexed->first().raw, QStringLiteral("0"));
    }

    void tag_type_set_up_data() {
        QTest::addColumn<PropFields>("prop");       // the set-up property "Г|A"
        QTest::addColumn<std::optional<TagAnswer>>("answer");
        QTest::addColumn<QString>("tag");           // expected afterwards
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("boxes");
        // Blanks around the value and the tag separate two things: the dialog is opened with
        // trimmed texts, while the stored texts keep their blanks unless something is really
        // changed.
        const PropFields plain{QStringLiteral("Г|A"), QStringLiteral(" 5 "), QStringLiteral(" TA ")};
        QTest::newRow("new kind and value")
            << plain << std::optional<TagAnswer>({"Высота", "int", "12"}) << "Высота info int||true" << "12" << QStringList{};
        QTest::newRow("cancelled") << plain << std::optional<TagAnswer>() << " TA " << " 5 " << QStringList{};
        // "TA" and "5" equal the stored texts once those are trimmed, so accepting counts as no
        // change and the blanks are not tidied away.
        QTest::newRow("accepted unchanged, surrounding blanks only")
            << plain << std::optional<TagAnswer>({"TA", "plain", "5"}) << " TA " << " 5 " << QStringList{};
        // The key is compared and reported in lower case: the answer "TX" meets the tag of "Д|X"
        // and is named as "tx". Nothing is written, not even the new value.
        QTest::newRow("key of another property")
            << plain << std::optional<TagAnswer>({"TX", "bool", "Да"}) << " TA " << " 5 "
            << QStringList{"Тег уже используется: Смысловой тег «tx» уже назначен параметру «Д|X» этого элемента."};
        // The tag stays "tc" and just the value would go from 5 to 6, but "Г|C" holds the same key
        // in "TC info int||false", so the change is refused as a whole.
        QTest::newRow("value only, key shared with another property")
            << PropFields{QStringLiteral("Г|A"), QStringLiteral("5"), QStringLiteral("tc")}
            << std::optional<TagAnswer>({"tc", "plain", "6"}) << "tc" << "5"
            << QStringList{"Тег уже используется: Смысловой тег «tc» уже назначен параметру «Г|C» этого элемента."};
    }
    void tag_type_set_up() {
        QFETCH(PropFields, prop);
        QFETCH(std::optional<TagAnswer>, answer);
        QFETCH(QString, tag);
        QFETCH(QString, value);
        Window w;
        const ElementPtr target = properties_of(w.src)[0];
        target->set(QStringLiteral("Value"), *prop.value);
        target->set(QStringLiteral("Tag"), *prop.tag);
        // The value and tag were written straight to the node, so the panel is refreshed before
        // its row is selected and the XML is captured as the starting state.
        w.win.on_elem_selected();
        w.select_prop_row(w.param_row(QStringLiteral("Г"), QStringLiteral("A")));
        const QByteArray before = xml_of(w.src);
        QStringList seeded;
        const QList<SeenBox> boxes = with_tag_dialog(answer, [&] { w.menu(QStringLiteral("Настроить тип тега…")); }, &seeded);
        QCOMPARE(seeded, (QStringList{prop.tag->trimmed(), prop.value->trimmed()}));
        QTEST(titles_and_texts(boxes), "boxes");
        QCOMPARE(target->get(u"Tag"), tag);
        QCOMPARE(target->get(u"Value"), value);
        // Taken from the XML and not from the test data. It decides whether an undo step and a
        // status message are expected; both must be missing when nothing changed.
        const bool changed = xml_of(w.src) != before;
        QCOMPARE(w.steps(), changed ? QStringList{"Настройка типа тега: Г|A"} : QStringList{});
        QCOMPARE(w.status(), changed ? QStringLiteral("В историю добавлено: Настройка типа тега: Г|A") : QString());
        if (!changed)
            return;
        QCOMPARE(properties_of(w.src)[0], target);   // in place, other attributes kept
        QCOMPARE(w.indexed(QStringLiteral("guid-src"), QStringLiteral("Г|A")), value);
        // Column 3 of the panel shows the tag as stored, type part included.
        QCOMPARE(w.param_row(QStringLiteral("Г"), QStringLiteral("A"))->text(3), tag);
        // A successful change rebuilds the view without a selected row.
        QVERIFY(w.props()->selectedItems().isEmpty());
        QVERIFY(w.win.workspace().undo());
        QCOMPARE(xml_of(w.src), before);
    }

    void tag_type_set_up_error_puts_the_element_back() {
        FailingEditor win;
        const ElementPtr body = xml::Element::create(QStringLiteral("Body"));
        const ElementPtr item = make_item(QStringLiteral("g"), QStringLiteral("E"), {{QStringLiteral("Г|A"), QStringLiteral("1"), QStringLiteral("T")}});
        body->append(item);
        test::access(win.workspace()).rebuild_parameter_index({item}, [] {});
        select_only(win.tree_panel().tree_elems(), add_element_row(win.tree_panel().tree_elems(), item, QStringLiteral("item")));
        const QByteArray before = xml_of(item);
        // With 0 the very next re-index throws, by which time the tag and value have been changed.
        // It is set after the selection so that the set-up cannot trigger it.
        win.failing().fail_at = 0;
        // Calls the set-up directly with the property node, without the menu. with_tag_dialog()
        // also closes the error box that follows the dialog.
        const QList<SeenBox> boxes = with_tag_dialog(TagAnswer{"Новый", "plain", "2"},
                                                     [&] { win.properties_panel()._configure_property_tag_type(properties_of(item)[0]); });
        QCOMPARE(titles_and_texts(boxes), QStringList{"Ошибка: Сбой индекса"});
        QCOMPARE(xml_of(item), before);
        QVERIFY(win.workspace().undo_manager().undo_stack().isEmpty());
        // The panel shows the element's nodes again, not the replaced ones.
        QCOMPARE(_row_element(win.properties_panel().tree_props()->topLevelItem(0)->child(0)), properties_of(item)[0]);
    }
};

// Provides main() with a QApplication, which the widgets need. The generated moc file is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(PropsClipboardTest)
#include "test_props_clipboard.moc"
