// Folder creation, renaming and deletion from the element tree, driven through the real prompts
// and boxes, with their effect on the library XML, the rows and the undo history.
#include "library/xml_bytes.h"
#include "main_window/main_elements_tree_widget.h"
#include "dialogs/tree_rows.h"
#include "main_window/element_tree_panel.h"
#include "main_window/xml_param_editor.h"
#include "support/item_builder.h"
#include "support/isolated_user_dirs.h"
#include "support/workspace_access.h"
#include "support/workspace_fixture.h"
#include "support/widgets/scripted_answers.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QtTest>

using namespace kolmo;
using namespace kolmo::test;
using A = ScriptedAnswer;

namespace {

// Every deletion question ends with this text. It brings its own blank line, so a question without
// a caption, as for e4, is just the question followed by this.
const QString CLOSING = QStringLiteral("\n\nДействие можно отменить через Ctrl+Z.");

// Each entry covers a shape that some test relies on: f1 keeps its children in an Items container
// without aType, f2 holds its child directly, e4 has no Caption and e5 has spaces around its own.
// The Body's container already has aType. Changing an entry shifts the counts, texts and parents
// checked further down.
const QString LIB = QStringLiteral(R"(<Stg><Body Caption="Lib"><Items aType="0">
  <Item Guid="f1" Caption="Арматура"><Items>
    <Item Guid="e1" Caption="Кран" Content="kran.3ds"/>
    <Item Guid="e2" Caption="Вентиль" Content="v.3ds"/>
  </Items></Item>
  <Item Guid="f2" Caption="Direct"><Item Guid="e3" Caption="Inside" Content="i.3ds"/></Item>
  <Item Guid="e4" Content="nocaption.3ds"/>
  <Item Guid="e5" Caption=" Пробел " Content="p.3ds"/>
</Items></Body></Stg>)");

// One editor window with LIB loaded. The library is adopted before the rebuild because the rebuild
// fills the guid maps and rows that the helpers below read. row() and elem() look things up afresh
// on each call, so tests call them again after an edit instead of keeping a row pointer that the
// edit may have replaced.
struct Window {
    XMLParamEditor w;
    xml::ElementPtr body = body_of(LIB);
    Window() {
        test::adopt_libraries(w.workspace(), {body}, QStringLiteral("lib.libx"));
        test::access(w.workspace()).rebuild_afresh();
    }
    // An unknown guid gives nullptr, which deletion_is_followed_once uses to tell that a row is
    // gone.
    QTreeWidgetItem* row(const QString& guid) { return w.tree_panel().guid_to_itemwidget().value(guid); }
    xml::ElementPtr elem(const QString& guid) { return w.workspace().guid_to_element().value(guid); }
    // Index 0 is enough because each window holds a single library.
    QTreeWidgetItem* library_row() { return w.tree_panel().tree_elems()->topLevelItem(0); }
};

// The deletion's progress window as it is shown.
class ShownDialogs : public QObject {
public:
    // A filter on the application object sees the events of every widget in the GUI thread, so the
    // dialog is caught without a pointer to it. The object must therefore exist before the action
    // that opens the dialog.
    ShownDialogs() { qApp->installEventFilter(this); }
    ~ShownDialogs() override { qApp->removeEventFilter(this); }
    struct Seen {
        QString title;
        QString label;
        bool close_button = true;
        bool window_modal = false;
        int min_width = 0;
    };
    QList<Seen> seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The values are copied at the moment of showing, since the dialog may be gone by the time
        // the test looks at them. A QMessageBox is also a QDialog; without the exclusion the
        // Yes/No question would be recorded too and the deletion test would count two entries
        // instead of one.
        if (event->type() == QEvent::Show)
            if (auto* d = qobject_cast<QDialog*>(watched); d && !qobject_cast<QMessageBox*>(d)) {
                QLabel* label = d->findChild<QLabel*>();
                seen.append({d->windowTitle(), label ? label->text() : QString(),
                             bool(d->windowFlags() & Qt::WindowCloseButtonHint), d->windowModality() == Qt::WindowModal,
                             d->minimumWidth()});
            }
        // Returning true here would swallow the event and keep it from the dialog; this object
        // only watches.
        return false;
    }
};

// The text covers the whole subtree, so equal strings before and after an action show that no
// attribute, child or order changed in it.
QString serialised(const xml::ElementPtr& e) { return QString::fromUtf8(element_bytes(*e)); }

} // namespace

// Each test builds its own window, so no edit or undo history leaks from one slot into the next;
// only the directories object is shared. A test usually hands answer_modals an action and the
// answers to give, then checks the returned list of modals, the XML, the rows and the undo stack.
// A slot ending in _data supplies the rows for the slot of the same name, which runs once per row.
class TestTreeEdits : public QObject {
    Q_OBJECT

    IsolatedUserDirs dirs;

private slots:
    // Qt Test calls this once before the other tests, so the directories are in place before the
    // first XMLParamEditor is built.
    void initTestCase() { dirs.apply_to_current_process(); }
    void folder_is_created_where_the_row_points();
    void folder_prompt_refuses_and_cancels();
    void folder_is_not_created_under_an_element();
    void element_rename_is_one_undo_step_and_reveals_the_row();
    void rename_keeps_unchanged_and_refuses_invalid_names();
    void folder_rename_keeps_tree_state();
    void deletion_question_data();
    void deletion_question();
    void deletion_and_its_undo_keep_identity();
    void deletion_is_followed_once_data();
    void deletion_is_followed_once();
    void answering_no_or_offering_only_libraries_changes_nothing();
    void deletion_reaches_every_items_container();
};

// Where the folder goes depends on how the target holds its children. The library row and f1 use
// their Items container, f2 takes the folder directly, and an empty Body gets a container first.
void TestTreeEdits::folder_is_created_where_the_row_points() {
    Window t;
    // This text matches e1 but not the new folder, so the checks below can tell a kept filter from
    // a cleared one.
    t.w.tree_panel().search_le()->setText(QStringLiteral("Кран"));
    // Taken before the creation and compared afterwards: creating a folder adds no undo step.
    const int steps_before = int(t.w.workspace().undo_manager().undo_stack().size());

    // A library whose Body holds its children in an Items container gets the folder there, last.
    const QList<SeenModal> seen = answer_modals([&] { t.w.tree_panel()._create_folder_under_tree_item(t.library_row()); },
                                                {A::typed(QStringLiteral("  Новая  папка "))});
    // A name accepted at the first try opens one prompt and no message box.
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].title, QStringLiteral("Создать папку"));
    QCOMPARE(seen[0].text, QStringLiteral("Имя папки:"));
    QCOMPARE(seen[0].offered, QStringLiteral("Новая папка"));
    const xml::ElementPtr items = t.body->find(u"Items");
    // The last child is the new one only if it was appended after f1, f2, e4 and e5.
    const xml::ElementPtr folder = items->children().last();
    // Attributes are an ordered list, so this pins both their number and Guid coming before
    // Caption.
    QCOMPARE(folder->attributes().size(), 2);
    QCOMPARE(folder->attributes()[0].first, QStringLiteral("Guid"));
    // The pattern is a lower-case version 4 UUID without braces: the third group starts with 4 and
    // the fourth with 8, 9, a or b.
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                .match(folder->get(u"Guid"))
                .hasMatch());
    // Only the outer spaces are trimmed; the double space between the words stays.
    QCOMPARE(folder->get(u"Caption"), QStringLiteral("Новая  папка"));
    QCOMPARE(folder->childCount(), 1);
    // A new folder starts with an empty container of its own, so its only child is this Items
    // element.
    QCOMPARE(serialised(folder->child(0)), QStringLiteral("<Items aType=\"0\" />"));
    // The parent map skips the container: the folder sits in Items, yet its recorded parent is the
    // Body.
    QCOMPARE(t.w.workspace()._xml_parent_by_id().value(folder->id()), t.body);

    // The new row is current and selected with its ancestors expanded; the search text stayed and
    // hides it, since it does not match.
    QTreeWidgetItem* row = t.w.tree_panel().tree_key_to_itemwidget().value(xml_tree_key(*folder));
    QVERIFY(row);
    // The icon is part of the row text. This childless folder carries 📂, while f1, which has
    // children, carries 📁 in the folder rename test.
    QCOMPARE(row->text(0), QStringLiteral("📂 Новая  папка"));
    QCOMPARE(t.w.tree_panel().tree_elems()->currentItem(), row);
    QVERIFY(row->isSelected());   // selectedItems() leaves hidden rows out
    QVERIFY(t.library_row()->isExpanded());
    QCOMPARE(t.w.tree_panel().search_le()->text(), QStringLiteral("Кран"));
    QVERIFY(row->isHidden());
    QVERIFY(!t.row("e1")->isHidden());
    QCOMPARE(int(t.w.workspace().undo_manager().undo_stack().size()), steps_before);

    // Under a folder that holds its children directly, the folder is appended directly.
    answer_modals([&] { t.w.tree_panel()._create_folder_under_tree_item(t.row("f2")); }, {A::typed(QStringLiteral("Sub"))});
    QCOMPARE(t.elem("f2")->children().last()->get(u"Caption"), QStringLiteral("Sub"));
    // No container may be introduced here, since f2 would then hold e3 directly and the new folder
    // in Items.
    QVERIFY(!t.elem("f2")->find(u"Items"));

    // A container without aType gets it; a Body with neither container nor items gets a new one.
    answer_modals([&] { t.w.tree_panel()._create_folder_under_tree_item(t.row("f1")); }, {A::typed(QStringLiteral("Sub"))});
    QCOMPARE(t.elem("f1")->find(u"Items")->get(u"aType"), QStringLiteral("0"));
    QCOMPARE(t.elem("f1")->find(u"Items")->children().last()->get(u"Caption"), QStringLiteral("Sub"));

    // The constructor has already loaded LIB, and the next call replaces it with a Body that has
    // no children. The body member still points to LIB, so the checks read the Body from the
    // workspace instead.
    Window bare;
    test::adopt_libraries(bare.w.workspace(), {body_of(QStringLiteral("<Stg><Body Caption=\"Empty\"/></Stg>"))});
    test::access(bare.w.workspace()).rebuild_afresh();
    answer_modals([&] { bare.w.tree_panel()._create_folder_under_tree_item(bare.library_row()); }, {A::typed(QStringLiteral("A"))});
    const xml::ElementPtr created = bare.w.workspace().bodies()[0]->find(u"Items");
    QVERIFY(created);
    QCOMPARE(created->get(u"aType"), QStringLiteral("0"));
    // The container holds the new folder and nothing else.
    QCOMPARE(created->childCount(), 1);
    QCOMPARE(bare.library_row()->child(0)->text(0), QStringLiteral("📂 A"));
}

void TestTreeEdits::folder_prompt_refuses_and_cancels() {
    Window t;
    const QString before = serialised(t.body);
    // A refused name comes back trimmed in the next prompt; cancelling it creates nothing.
    const QList<SeenModal> seen = answer_modals([&] { t.w.tree_panel()._create_folder_under_tree_item(t.row("f1")); },
                                                {A::typed(QStringLiteral("  a:b  ")), A::press(QMessageBox::Ok),
                                                 A::typed(QStringLiteral("end.")), A::press(QMessageBox::Ok), A::cancel()});
    // The sequence is prompt, box, prompt, box, prompt: each refusal adds a message box and a
    // fresh prompt, and the fifth modal is the one cancelled.
    QCOMPARE(seen.size(), 5);
    QCOMPARE(seen[1].kind, QStringLiteral("box"));
    QCOMPARE(seen[1].title, QStringLiteral("Создать папку"));
    // The message quotes the offending character, not the whole name as the reserved-name message
    // does.
    QCOMPARE(seen[1].text, QStringLiteral("Имя содержит запрещённый символ: ':'"));
    QCOMPARE(seen[2].offered, QStringLiteral("a:b"));
    QCOMPARE(seen[3].text, QStringLiteral("Имя не может оканчиваться точкой (.)"));
    QCOMPARE(seen[4].offered, QStringLiteral("end."));
    QCOMPARE(serialised(t.body), before);
}

void TestTreeEdits::folder_is_not_created_under_an_element() {
    Window t;
    const QString before = serialised(t.body);
    // The script is empty because an element row must return before any prompt opens.
    const QList<SeenModal> seen = answer_modals([&] { t.w.tree_panel()._create_folder_under_tree_item(t.row("e1")); }, {});
    QVERIFY(seen.isEmpty());
    // A null row is ignored as well, and this call runs without any scripted answer at hand.
    t.w.tree_panel()._create_folder_under_tree_item(nullptr);
    QCOMPARE(serialised(t.body), before);
}

void TestTreeEdits::element_rename_is_one_undo_step_and_reveals_the_row() {
    Window t;
    // With f2 collapsed and e5 current, the expansion and the selection found after the rename can
    // only come from the rename itself.
    t.w.tree_panel().tree_elems()->collapseAll();
    t.row("f2")->setExpanded(false);
    t.library_row()->setExpanded(true);
    t.w.tree_panel().tree_elems()->setCurrentItem(t.row("e5"));

    const QList<SeenModal> seen = answer_modals([&] { t.w.tree_panel()._rename_element_item(t.row("e3")); },
                                                {A::typed(QStringLiteral("  Новое  имя  "))});
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].title, QStringLiteral("Переименовать элемент"));
    QCOMPARE(seen[0].text, QStringLiteral("Новое имя элемента:"));
    QCOMPARE(seen[0].offered, QStringLiteral("Inside"));
    QCOMPARE(t.elem("e3")->get(u"Caption"), QStringLiteral("Новое  имя"));
    QCOMPARE(t.w.workspace().undo_manager().undo_stack().size(), 1);
    // The description holds the kind, the old caption and the trimmed new one. Folders use the
    // word folder in the same place.
    QCOMPARE(t.w.workspace().undo_manager().undo_stack()[0]->get_description(),
             QStringLiteral("Переименование item: Inside → Новое  имя"));

    // Looked up after the rename, so that the check uses the row now in the tree.
    QTreeWidgetItem* row = t.row("e3");
    QCOMPARE(row->text(0), QStringLiteral("Новое  имя"));
    QCOMPARE(t.w.tree_panel().tree_elems()->currentItem(), row);
    QCOMPARE(t.w.tree_panel().tree_elems()->selectedItems(), (QList<QTreeWidgetItem*>{row}));
    QVERIFY(t.row("f2")->isExpanded());
    QVERIFY(t.library_row()->isExpanded());
    // The path starts with the file name given at adoption and goes on with captions, so it has to
    // follow the rename.
    QCOMPARE(t.w.workspace().guid_to_path("e3"), QStringLiteral("lib.libx > Direct > Новое  имя"));

    QVERIFY(t.w.workspace().undo());
    QCOMPARE(t.elem("e3")->get(u"Caption"), QStringLiteral("Inside"));

    // A caption with spaces around it, confirmed as offered, is trimmed and so renamed.
    answer_modals([&] { t.w.tree_panel()._rename_element_item(t.row("e5")); }, {A::typed(QStringLiteral(" Пробел "))});
    QCOMPARE(t.elem("e5")->get(u"Caption"), QStringLiteral("Пробел"));
}

void TestTreeEdits::rename_keeps_unchanged_and_refuses_invalid_names() {
    Window t;
    // The unchanged caption: no step.
    answer_modals([&] { t.w.tree_panel()._rename_element_item(t.row("e1")); }, {A::typed(QStringLiteral("Кран"))});
    // The typed name equals the stored caption after trimming, so nothing is recorded. For e5 the
    // same confirmation does rename, because its stored caption has outer spaces.
    QVERIFY(t.w.workspace().undo_manager().undo_stack().isEmpty());
    // A reserved device name is refused with the whole name quoted; then letter case alone renames.
    const QList<SeenModal> seen =
        answer_modals([&] { t.w.tree_panel()._rename_folder_item(t.row("f1")); },
                      {A::typed(QStringLiteral("com1.txt")), A::press(QMessageBox::Ok), A::typed(QStringLiteral("арматура"))});
    QCOMPARE(seen.size(), 3);
    QCOMPARE(seen[0].title, QStringLiteral("Переименовать папку"));
    QCOMPARE(seen[0].text, QStringLiteral("Новое имя папки:"));
    QCOMPARE(seen[1].title, QStringLiteral("Переименовать папку"));
    QCOMPARE(seen[1].text, QStringLiteral("Имя 'com1.txt' зарезервировано в Windows"));
    QCOMPARE(seen[2].offered, QStringLiteral("com1.txt"));
    QCOMPARE(t.elem("f1")->get(u"Caption"), QStringLiteral("арматура"));
    // The refused com1.txt leaves no step; only the accepted name does.
    QCOMPARE(t.w.workspace().undo_manager().undo_stack().size(), 1);
    QCOMPARE(t.w.workspace().undo_manager().undo_stack()[0]->get_description(),
             QStringLiteral("Переименование folder: Арматура → арматура"));
    // Kinds that do not fit are ignored without a prompt.
    QVERIFY(answer_modals([&] { t.w.tree_panel()._rename_folder_item(t.row("e1")); }, {}).isEmpty());
    QVERIFY(answer_modals([&] { t.w.tree_panel()._rename_element_item(t.row("f1")); }, {}).isEmpty());
    // A library row is neither a folder nor an element for these two methods.
    QVERIFY(answer_modals([&] { t.w.tree_panel()._rename_element_item(t.library_row()); }, {}).isEmpty());
}

// Unlike an element rename, a folder rename does not move the current row to the renamed one: e2
// stays current and f1 stays expanded.
void TestTreeEdits::folder_rename_keeps_tree_state() {
    Window t;
    t.w.tree_panel().tree_elems()->collapseAll();
    t.library_row()->setExpanded(true);
    t.row("f1")->setExpanded(true);
    t.w.tree_panel().tree_elems()->setCurrentItem(t.row("e2"));
    answer_modals([&] { t.w.tree_panel()._rename_folder_item(t.row("f1")); }, {A::typed(QStringLiteral("Краны"))});
    QCOMPARE(t.row("f1")->text(0), QStringLiteral("📁 Краны"));
    QVERIFY(t.row("f1")->isExpanded());
    // e2 is looked up again, so the check holds even if the rename has replaced the rows.
    QCOMPARE(t.w.tree_panel().tree_elems()->currentItem(), t.row("e2"));
}

// Each row gives the guids to delete and the title and text expected in the question. A single
// object is named by its caption, while several are only counted by kind.
void TestTreeEdits::deletion_question_data() {
    QTest::addColumn<QStringList>("guids");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("one folder") << QStringList{"f1"} << "Удалить папку"
                                << QStringLiteral("Удалить папку и всё содержимое?\n\nАрматура") + CLOSING;
    QTest::newRow("one element without caption") << QStringList{"e4"} << "Удалить элемент"
                                                 << QStringLiteral("Удалить элемент?") + CLOSING;
    QTest::newRow("caption as stored") << QStringList{"e5"} << "Удалить элемент"
                                       << QStringLiteral("Удалить элемент?\n\n Пробел ") + CLOSING;
    // e1 lies inside f1 and is still counted: f1 and f2 make 2 folders, and e1, e4 and e5 make 3
    // elements.
    QTest::newRow("folders and elements") << QStringList{"f1", "e1", "f2", "e4", "e5"} << "Удалить элементы"
                                          << QStringLiteral("Удалить выбранные объекты?\n\nпапок: 2, элементов: 3") + CLOSING;
    // A kind with no objects is left out of the text instead of being shown as zero.
    QTest::newRow("elements only") << QStringList{"e1", "e2"} << "Удалить элементы"
                                   << QStringLiteral("Удалить выбранные объекты?\n\nэлементов: 2") + CLOSING;
    QTest::newRow("folders only") << QStringList{"f1", "f2"} << "Удалить элементы"
                                  << QStringLiteral("Удалить выбранные объекты?\n\nпапок: 2") + CLOSING;
    // The empty guid stands for the library row. Once it is dropped one element remains, so the
    // wording for a single object is used.
    QTest::newRow("a library row is dropped") << QStringList{"", "e1"} << "Удалить элемент"
                                              << QStringLiteral("Удалить элемент?\n\nКран") + CLOSING;
}

void TestTreeEdits::deletion_question() {
    QFETCH(QStringList, guids);
    QFETCH(QString, title);
    QFETCH(QString, text);
    Window t;
    QList<QTreeWidgetItem*> rows;
    for (const QString& g : guids)
        rows << (g.isEmpty() ? t.library_row() : t.row(g));
    const QString before = serialised(t.body);
    // No Yes is scripted, so the question is only recorded and the library must stay as it was.
    const QList<SeenModal> seen = answer_modals([&] { t.w.tree_panel()._delete_tree_items(rows); }, {});
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].title, title);
    QCOMPARE(seen[0].text, text);
    QCOMPARE(seen[0].buttons, QMessageBox::Yes | QMessageBox::No);
    // No is the default button, so pressing Enter by habit does not delete.
    QCOMPARE(seen[0].default_button, QMessageBox::No);
    QCOMPARE(serialised(t.body), before);
}

void TestTreeEdits::deletion_and_its_undo_keep_identity() {
    Window t;
    // These pointers are taken before the deletion. Comparing them after undo shows that the same
    // objects return, not copies rebuilt from XML.
    const xml::ElementPtr folder = t.elem("f1");
    const xml::ElementPtr inner = t.elem("e1");
    const xml::ElementPtr direct = t.elem("e3");
    // The filter mixes an element that goes with its folder (e2), one deleted itself and listed
    // twice (e3), and one that survives (e5). Only e5 may be left, so both entries of e3 have to
    // go.
    t.w.workspace().set_filter({{t.elem("e2"), direct, t.elem("e5"), direct}});
    t.w.tree_panel().tree_elems()->collapseAll();
    t.library_row()->setExpanded(true);

    // Created before the deletion, because it records only dialogs shown while it exists.
    ShownDialogs dialogs;
    // e1 lies inside f1, so the three selected rows come down to two deletions, f1 and e3, which
    // is the 2 in the undo description.
    answer_modals([&] { t.w.tree_panel()._delete_tree_items(t.w.tree_panel()._ordered_tree_selection({t.row("e1"), t.row("e3"), t.row("f1")})); },
                  {A::press(QMessageBox::Yes)});
    QCOMPARE(dialogs.seen.size(), 1);
    QCOMPARE(dialogs.seen[0].title, QStringLiteral("В процессе"));
    QCOMPARE(dialogs.seen[0].label, QStringLiteral("Удаление элементов…"));
    QVERIFY(!dialogs.seen[0].close_button);
    QVERIFY(dialogs.seen[0].window_modal);
    QCOMPARE(dialogs.seen[0].min_width, 320);
    QVERIFY(!t.w.workspace().guid_to_element().contains("f1"));
    QVERIFY(!t.w.workspace().guid_to_element().contains("e1"));
    QVERIFY(!t.w.workspace().guid_to_element().contains("e3"));
    QVERIFY(!t.elem("f2")->find(u"Item"));
    // e1 went only as part of f1, yet its own entry in the parameters must go too.
    QVERIFY(!t.w.workspace().params().item_props.contains("e1"));
    QCOMPARE(t.w.workspace().filtered_elements(), (QList<xml::ElementPtr>{t.elem("e5")}));
    QCOMPARE(t.w.workspace().undo_manager().undo_stack().size(), 1);
    QCOMPARE(t.w.workspace().undo_manager().undo_stack()[0]->get_description(), QStringLiteral("Удаление 2 элементов"));
    QVERIFY(t.library_row()->isExpanded());

    // Undo puts the very same elements back under their parents; redo takes them away again.
    QVERIFY(t.w.workspace().undo());
    QCOMPARE(t.elem("f1"), folder);
    QCOMPARE(t.elem("e1"), inner);
    QCOMPARE(t.elem("e3"), direct);
    QCOMPARE(direct->parent(), t.elem("f2"));
    // The restored folder is recorded under the Body again, not under the Items element that holds
    // it.
    QCOMPARE(t.w.workspace()._xml_parent_by_id().value(folder->id()), t.body);
    QCOMPARE(t.row("e1")->parent(), t.row("f1"));
    QVERIFY(t.w.workspace().redo());
    QVERIFY(!t.w.workspace().guid_to_element().contains("f1"));
    // Redo detaches the same object that undo brought back.
    QVERIFY(!folder->parent());
}

// The deletion runs as a step of the workspace's history: the rows follow its signal once, and
// undo brings the rows back with nothing else called. A refused one (its element moved away behind
// the rows' back) records nothing and rebuilds the rows once.
void TestTreeEdits::deletion_is_followed_once_data() {
    QTest::addColumn<bool>("refused");
    QTest::newRow("deleted") << false;
    QTest::newRow("refused") << true;
}

void TestTreeEdits::deletion_is_followed_once() {
    QFETCH(bool, refused);
    Window t;
    // Held here so that the element survives being taken out of its parent and can be compared
    // after undo.
    const xml::ElementPtr e1 = t.elem("e1");
    if (refused) {
        // The XML changes without a rebuild, so the row of e1 still sits under f1 while the
        // element is already in f2. That mismatch is what makes the deletion refuse.
        e1->parent()->remove(e1.get());
        t.elem("f2")->append(e1);
    }
    // Both signals feed one counter. A deletion that emitted either of them twice, or one of each,
    // would give 2 and fail.
    int rebuilds = 0;
    const auto count = [&] { ++rebuilds; };
    connect(&t.w.workspace(), &LibraryWorkspace::structure_changed, &t.w, count);
    connect(&t.w.workspace(), &LibraryWorkspace::elements_removed, &t.w, count);
    const QList<SeenModal> seen =
        answer_modals([&] { t.w.tree_panel()._delete_tree_items({t.row("e1")}); }, {A::press(QMessageBox::Yes)});
    QCOMPARE(seen.size(), 1);
    QCOMPARE(rebuilds, 1);
    QCOMPARE(t.w.workspace().undo_manager().undo_stack().size(), refused ? 0 : 1);
    QCOMPARE(t.w.workspace().undo_manager().journal().size(), refused ? 0 : 1);
    // The row is gone after a real deletion and present after a refused one.
    QCOMPARE(bool(t.row("e1")), refused);
    if (refused) {
        // The rebuild shows e1 where the XML now has it, under f2.
        QCOMPARE(t.row("e1")->parent(), t.row("f2"));
        return;
    }
    t.w.undo_action();
    // One for the deletion and one for the undo.
    QCOMPARE(rebuilds, 2);
    QCOMPARE(t.elem("e1"), e1);
    QCOMPARE(t.row("e1")->parent(), t.row("f1"));
    QCOMPARE(t.w.workspace().undo_manager().redo_stack().size(), 1);
}

// Answering No closes the question without effect. A selection that holds only a library row, or
// nothing, does not even raise the question.
void TestTreeEdits::answering_no_or_offering_only_libraries_changes_nothing() {
    Window t;
    const QString before = serialised(t.body);
    answer_modals([&] { t.w.tree_panel()._delete_tree_items({t.row("e1")}); }, {A::press(QMessageBox::No)});
    QVERIFY(answer_modals([&] { t.w.tree_panel()._delete_tree_items({t.library_row()}); }, {}).isEmpty());
    QVERIFY(answer_modals([&] { t.w.tree_panel()._delete_tree_items({}); }, {}).isEmpty());
    QCOMPARE(serialised(t.body), before);
    QVERIFY(t.w.workspace().undo_manager().undo_stack().isEmpty());
}

// The Body has two Items containers, with b in the second. A lookup through find alone would see
// just the first and miss b, so the deletion has to go through all of them.
void TestTreeEdits::deletion_reaches_every_items_container() {
    XMLParamEditor w;
    const xml::ElementPtr body = body_of(R"(<Stg><Body><Items><Item Guid="a" Caption="A" Content="1"/></Items>
        <Items><Item Guid="b" Caption="B" Content="1"/></Items></Body></Stg>)");
    test::adopt_libraries(w.workspace(), {body});
    test::access(w.workspace()).rebuild_afresh();
    // Kept so that its parent can be checked after the deletion, when the guid map no longer holds
    // it.
    const xml::ElementPtr b = w.workspace().guid_to_element().value("b");
    answer_modals([&] { w.tree_panel()._delete_tree_items({w.tree_panel().guid_to_itemwidget().value("b")}); }, {A::press(QMessageBox::Yes)});
    QVERIFY(!b->parent());
    QVERIFY(!w.workspace().guid_to_element().contains("b"));
    QCOMPARE(w.workspace().undo_manager().undo_stack().size(), 1);
    // Undo puts it back once, into the first container.
    QVERIFY(w.workspace().undo());
    QCOMPARE(b->parent(), body->find(u"Items"));
    // The single step is already undone, so a second undo has nothing to do and returns false.
    QVERIFY(!w.workspace().undo());
    // The count covers the whole Body: a and b make 2, and a second copy of b would make 3.
    QCOMPARE(body->iter(u"Item").size(), 2);
}

// QTEST_MAIN supplies main() with an application object, which the widgets need. The moc file is
// included below because the Q_OBJECT class is defined in this source file; ShownDialogs needs no
// moc, as it only overrides a virtual method.
QTEST_MAIN(TestTreeEdits)
#include "test_tree_edits.moc"
