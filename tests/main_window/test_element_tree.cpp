// The element tree as the window builds it from loaded libraries: rows, display order, element
// indexes, tree keys and the state kept across rebuilds, and the order of a selection.
#include "app/roles.h"
#include "main_window/element_tree_row.h"
#include "main_window/main_elements_tree_widget.h"
#include "dialogs/tree_rows.h"
#include "main_window/element_tree_panel.h"
#include "main_window/tree_row_builder.h"
#include "main_window/xml_param_editor.h"
#include "support/item_builder.h"
#include "support/isolated_user_dirs.h"
#include "support/workspace_fixture.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QtTest>

using namespace kolmo;
using kolmo::test::body_of;

namespace {

// Texts of a row and its descendants, one line each, indented by depth.
void outline(const QTreeWidgetItem* row, int depth, QStringList& out) {
    // The indent is two spaces per level, so a row at depth 2 starts with four; a row placed under
    // the wrong parent therefore changes the text and fails the comparison.
    out << QString(depth * 2, QLatin1Char(' ')) + row->text(0) + QStringLiteral(" | ") + row->text(1);
    for (int i = 0; i < row->childCount(); ++i)
        outline(row->child(i), depth + 1, out);
}

// Walks the top-level rows in display order and lets the recursive overload add each subtree
// before the next one, so the list reads like the tree on screen.
QStringList outline(const QTreeWidget* tree) {
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        outline(tree->topLevelItem(i), 0, out);
    return out;
}

// Everything a row shows or carries, with its rows below, one line each.
void describe(const QTreeWidgetItem* row, int depth, QStringList& out) {
    // The element's id goes into the line, not just its texts, so two rows that look alike but
    // stand for different elements still compare as different. A row without an element leaves
    // that field blank.
    const xml::ElementPtr elem = tree_row_element(row);
    out << QStringLiteral("%1%2 | %3 | %4 | %5 | %6 | %7 | %8 | %9")
               .arg(QString(depth * 2, QLatin1Char(' ')), row->text(0), row->text(1), tree_row_kind(row),
                    QString::number(int(row->flags())), row->font(0).bold() ? QStringLiteral("bold") : QString(),
                    row->toolTip(0), elem ? QString::number(elem->id()) : QString(),
                    row->data(0, NEW_ELEMENT_ROLE).toBool() ? QStringLiteral("new") : QString());
    // Children are written after their parent in display order, which makes the finished list
    // sensitive to order and nesting as well as to content.
    for (int i = 0; i < row->childCount(); ++i)
        describe(row->child(i), depth + 1, out);
}

// Looks the row up in the panel's current GUID map on each call. Tests call it again after a
// rebuild instead of keeping a row pointer from before; a GUID that is not in the map gives null.
QTreeWidgetItem* row_of(XMLParamEditor& w, const QString& guid) { return w.tree_panel().guid_to_itemwidget().value(guid); }

// One library with eight Item elements, seven of them with a GUID. Five carry a model and count as
// elements (e1, e2, e3, e4 and the one without a GUID); three are folders (f1, f2, f3). The model
// is named in turn by a Content attribute, a Content child and ModelFileName, and f3 has both
// forms of Content filled with spaces only. The counts asserted below follow from this text, so a
// change here moves them.
const QString PIPES = QStringLiteral(R"(<Stg><Body Caption="Трубы"><Items aType="0">
  <Item Guid="f1" Caption="Арматура"><Items aType="0">
    <Item Guid="e1" Caption="Кран" Content="kran.3ds"/>
    <Item Guid="f2" Caption="Пустая"><Items aType="0"/></Item>
  </Items></Item>
  <Item Guid="e2" Caption="Труба"><Content>truba.3ds</Content></Item>
  <Item Guid="e3" Caption="Отвод" ModelFileName="otvod.3ds">
    <Item Guid="e4" Caption="Вложенный" Content="v.3ds"/>
  </Item>
  <Item Caption="Без GUID" Content="x.3ds"/>
  <Item Guid="f3" Caption="Пробелы" Content="   "><Content>  </Content></Item>
</Items></Body></Stg>)");

} // namespace

// Each test function builds its own XMLParamEditor, so no tree or index state passes from one test
// to the next. The only shared member is the directory setup.
class TestElementTree : public QObject {
    Q_OBJECT

    test::IsolatedUserDirs dirs;

private slots:
    // Qt Test runs this once before the first test function, so the directories are in force
    // before an editor window is constructed.
    void initTestCase() { dirs.apply_to_current_process(); }
    void rows_carry_texts_kinds_flags_and_indexes();
    void children_are_shown_in_caption_order();
    void library_names_and_captions_data();
    // Qt Test pairs this slot with the one of the same name ending in _data and runs it once for
    // each row added there.
    void library_names_and_captions();
    void repeated_guid_leads_to_the_later_row();
    void tree_state_survives_a_rebuild_by_keys();
    void state_follows_a_moved_element();
    void selection_is_reduced_to_outermost_rows_in_tree_order();
    void very_deep_nesting_builds_and_searches();
    void new_elements_are_marked_in_both_columns();
    void tree_key_texts_find_exactly_their_rows();
    void a_restored_selection_is_one_change();
    void rows_walked_alone_equal_rows_from_the_index_walk();
    void element_rows_answer_and_change_as_plain_rows_data();
    void element_rows_answer_and_change_as_plain_rows();
};

void TestElementTree::rows_carry_texts_kinds_flags_and_indexes() {
    XMLParamEditor w;
    const xml::ElementPtr body = body_of(PIPES);
    // The path has a directory in front, yet rows, tooltips, paths and keys below show only
    // pipes.libx.
    test::adopt_libraries(w.workspace(), {body}, QStringLiteral("C:\\Libs\\pipes.libx"));
    w._refresh_tree_and_collect(false);

    // The order differs from the document: e2 comes before e3 in the XML, but Труба is shown after
    // Отвод. The folder signs differ too: f1 has contents and gets 📁, while f2 and f3 have no rows
    // below them and get 📂.
    QCOMPARE(outline(w.tree_panel().tree_elems()), (QStringList{
                                        QStringLiteral("📄 Трубы (pipes.libx) | pipes.libx"),
                                        QStringLiteral("  📁 Арматура | f1"),
                                        QStringLiteral("    Кран | e1"),
                                        QStringLiteral("    📂 Пустая | f2"),
                                        QStringLiteral("  Без GUID | "),
                                        QStringLiteral("  Отвод | e3"),
                                        QStringLiteral("    Вложенный | e4"),
                                        QStringLiteral("  📂 Пробелы | f3"),
                                        QStringLiteral("  Труба | e2"),
                                    }));
    QTreeWidgetItem* lib = w.tree_panel().tree_elems()->topLevelItem(0);
    QCOMPARE(tree_row_kind(lib), ROW_KIND_FILE);
    QCOMPARE(tree_row_element(lib), body);
    QCOMPARE(lib->toolTip(0), QStringLiteral("pipes.libx\nТрубы"));
    QCOMPARE(lib->toolTip(1), lib->toolTip(0));
    QVERIFY(lib->font(0).bold());
    // A library row takes drops but cannot be dragged itself; folders do both, and items can only
    // be dragged.
    QVERIFY(lib->flags() & Qt::ItemIsDropEnabled);
    QVERIFY(!(lib->flags() & Qt::ItemIsDragEnabled));

    QTreeWidgetItem* folder = row_of(w, "f1");
    QCOMPARE(tree_row_kind(folder), ROW_KIND_FOLDER);
    QVERIFY(folder->font(0).bold());
    QVERIFY(folder->flags() & Qt::ItemIsDropEnabled);
    QVERIFY(folder->flags() & Qt::ItemIsDragEnabled);
    // e3 names a model file, so it stays an item although e4 lies below it. Having children does
    // not make a row a folder, nor does lacking them prevent it, as f3 shows.
    QTreeWidgetItem* elem = row_of(w, "e3");
    QCOMPARE(tree_row_kind(elem), ROW_KIND_ITEM);
    QVERIFY(!elem->font(0).bold());
    QVERIFY(elem->flags() & Qt::ItemIsDragEnabled);
    QVERIFY(!(elem->flags() & Qt::ItemIsDropEnabled));

    // Elements only, in tree order, GUID or not; folders are found by GUID but are not elements.
    QStringList items;
    for (const auto& e : w.workspace().all_items())
        items << e->get(u"Caption");
    // The list follows the displayed order, depth first: e1 inside f1 comes first, and e4 directly
    // after its owner e3. The folders f1, f2 and f3 are left out.
    QCOMPARE(items, (QStringList{"Кран", "Без GUID", "Отвод", "Вложенный", "Труба"}));
    // Seven of the eight Item elements have a GUID; the eighth is in the tree and in all_items but
    // cannot be reached through this map.
    QCOMPARE(w.workspace().guid_to_element().size(), 7);
    // A path starts at the library name and ends with the element's own caption, without the
    // folder signs that the row texts carry.
    QCOMPARE(w.workspace().guid_to_path("e4"), QStringLiteral("pipes.libx > Отвод > Вложенный"));
    QCOMPARE(w.workspace().guid_to_path("f2"), QStringLiteral("pipes.libx > Арматура > Пустая"));
    QCOMPARE(w.workspace().guid_to_element().value("e1"), tree_row_element(row_of(w, "e1")));

    // Logical parents are owners, never the Items container.
    QCOMPARE(w.workspace()._xml_parent_by_id().value(w.workspace().guid_to_element().value("f1")->id()), body);
    QCOMPARE(w.workspace()._xml_parent_by_id().value(w.workspace().guid_to_element().value("e1")->id()), w.workspace().guid_to_element().value("f1"));
    // e4 is a direct child of e3 with no Items between them, while e1 sits in a container; both
    // forms must yield the owning Item.
    QCOMPARE(w.workspace()._xml_parent_by_id().value(w.workspace().guid_to_element().value("e4")->id()), w.workspace().guid_to_element().value("e3"));
    // One entry for each Item, including the one without a GUID, because this map is keyed by
    // element id. The Body has no entry of its own.
    QCOMPARE(w.workspace()._xml_parent_by_id().size(), 8);

    // Keys: the library row under its file key and its Body's key; every other row under its own.
    QCOMPARE(w.tree_panel().tree_key_to_itemwidget().value("file::pipes.libx"), lib);
    QCOMPARE(w.tree_panel().tree_key_to_itemwidget().value(xml_tree_key(*body)), lib);
    QCOMPARE(w.tree_panel()._make_tree_key(lib), std::optional<QString>("file::pipes.libx"));
    // An element row's key is derived from its element, so it works for rows without a GUID and
    // does not depend on caption or place.
    QCOMPARE(w.tree_panel()._make_tree_key(elem), std::optional<QString>(xml_tree_key(*w.workspace().guid_to_element().value("e3"))));
    // Eight Item rows with one key each, plus the library row counted twice, for its file key and
    // for its Body's key: 8 + 2 = 10.
    QCOMPARE(w.tree_panel().tree_key_to_itemwidget().size(), 10);
    QCOMPARE(w.tree_panel()._make_tree_key(nullptr), std::nullopt);
    // This row belongs to no tree and carries neither an element nor a kind, so there is nothing
    // to form a key from; the answer is an empty optional, not an empty string.
    QTreeWidgetItem stray(QStringList{"x", "y"});
    QCOMPARE(w.tree_panel()._make_tree_key(&stray), std::nullopt);

    // Without preserved state the tree comes back fully expanded.
    QVERIFY(folder->isExpanded());
    QVERIFY(lib->isExpanded());
}

// Covers what sorting by caption has to settle: digits, Latin and Cyrillic letters, upper and
// lower case, a missing caption, a folder among items, and an Item placed directly under Body
// instead of inside Items.
void TestElementTree::children_are_shown_in_caption_order() {
    XMLParamEditor w;
    test::adopt_libraries(w.workspace(), {body_of(QStringLiteral(R"(<Stg><Body Caption="L"><Items>
      <Item Caption="б" Content="1"/><Item Caption="А" Content="1"/><Item Content="1" Guid="none"/>
      <Item Caption="в" Content="1"/><Item Caption="ё" Content="1"/><Item Caption="я"/>
      <Item Caption="10" Content="1"/><Item Caption="9" Content="1"/><Item Caption="Z" Content="1"/>
      </Items><Item Caption="а" Content="1"/></Body></Stg>)"))});
    w._refresh_tree_and_collect(false);
    QStringList order;
    QTreeWidgetItem* lib = w.tree_panel().tree_elems()->topLevelItem(0);
    // The item without a caption is recognised by its GUID in column 1 and written as a dash, so
    // the expectation does not depend on the text shown for it.
    for (int i = 0; i < lib->childCount(); ++i)
        order << (lib->child(i)->text(1) == u"none" ? QStringLiteral("-") : lib->child(i)->text(0));
    // Captions compare character by character, not as numbers or by alphabet: 10 precedes 9
    // because 1 is less than 9, and ё (U+0451) follows я (U+044F). The folder sign takes no part,
    // since я stands between в and ё with its sign in front. An item without a caption goes last.
    QCOMPARE(order, (QStringList{"10", "9", "Z", "А", "а", "б", "в", "📂 я", "ё", "-"}));
}

void TestElementTree::library_names_and_captions_data() {
    QTest::addColumn<QStringList>("bodies");
    QTest::addColumn<QString>("loaded_file_path");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("tips");

    // Яблоки stands first in the XML although Арматура would sort before it, so this row fails if
    // the caption is taken from the sorted children.
    QTest::newRow("caption from the first Items/Item in document order")
        << QStringList{R"(<Stg><Body Caption="  "><Items><Item Caption="Яблоки"/><Item Caption=" Арматура "/></Items></Body></Stg>)"}
        << "/libs/pipes.libx" << QStringList{"📄 Яблоки (pipes.libx)"} << QStringList{"pipes.libx\nЯблоки"};
    // With neither a caption nor an item to borrow one from, the file name stands alone, without
    // the parentheses or the second tooltip line.
    QTest::newRow("blank caption and no items")
        << QStringList{R"(<Stg><Body Caption="  "><Items/></Body></Stg>)"} << "/libs/pipes.libx"
        << QStringList{"📄 pipes.libx"} << QStringList{"pipes.libx"};
    // Only the first item is consulted: its blank caption ends the search and Later is not used.
    // The library then falls back to the default name.
    QTest::newRow("first item blank, later one not")
        << QStringList{R"(<Stg><Body><Items><Item Caption=" "/><Item Caption="Later"/></Items></Body></Stg>)"}
        << "" << QStringList{"📄 Библиотека"} << QStringList{"Библиотека"};
    // The number is added when several libraries would share the default name; the single library
    // in the row above has none. Distinct names also keep their file keys distinct.
    QTest::newRow("several bodies without names are numbered")
        << QStringList{"<Stg><Body/></Stg>", "<Stg><Body/></Stg>"} << ""
        << QStringList{"📄 Библиотека #1", "📄 Библиотека #2"} << QStringList{"Библиотека #1", "Библиотека #2"};
}

void TestElementTree::library_names_and_captions() {
    QFETCH(QStringList, bodies);
    QFETCH(QString, loaded_file_path);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, tips);
    XMLParamEditor w;
    QList<xml::ElementPtr> parsed;
    for (const QString& b : bodies)
        parsed.append(body_of(b));
    test::adopt_libraries(w.workspace(), parsed, loaded_file_path);
    w._refresh_tree_and_collect(false);
    // The count is compared first, so the loop below does not ask for a top-level row that is not
    // there.
    QCOMPARE(w.tree_panel().tree_elems()->topLevelItemCount(), rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        QTreeWidgetItem* lib = w.tree_panel().tree_elems()->topLevelItem(i);
        QCOMPARE(lib->text(0), rows[i]);
        QCOMPARE(lib->toolTip(0), tips[i]);
        // Column 1 holds the library's plain name, and the file key is built from exactly that
        // text, so numbered libraries such as Библиотека #2 are found too.
        QCOMPARE(w.tree_panel().tree_key_to_itemwidget().value(file_tree_key(lib->text(1))), lib);
    }
}

// The same GUID occurs in folders A and B. Both elements stay in the tree and in all_items, but
// each map by GUID holds one entry, and it is the later one. Element, row and path must agree on
// it, or a lookup would show one element and edit another.
void TestElementTree::repeated_guid_leads_to_the_later_row() {
    XMLParamEditor w;
    test::adopt_libraries(w.workspace(), {body_of(R"(<Stg><Body><Items>
      <Item Caption="A"><Items><Item Guid="g" Caption="first" Content="1"/></Items></Item>
      <Item Caption="B"><Items><Item Guid="g" Caption="second" Content="1"/></Items></Item>
      </Items></Body></Stg>)")});
    w._refresh_tree_and_collect(false);
    QCOMPARE(w.workspace().all_items().size(), 2);
    QCOMPARE(w.workspace().guid_to_element().value("g")->get(u"Caption"), QStringLiteral("second"));
    QCOMPARE(w.tree_panel().guid_to_itemwidget().value("g")->text(0), QStringLiteral("second"));
    QCOMPARE(w.workspace().guid_to_path("g"), QStringLiteral("Библиотека > B > second"));
}

void TestElementTree::tree_state_survives_a_rebuild_by_keys() {
    XMLParamEditor w;
    test::adopt_libraries(w.workspace(), {body_of(PIPES)}, QStringLiteral("pipes.libx"));
    w._refresh_tree_and_collect(false);
    // Starts from everything collapsed, because the first refresh leaves the tree expanded and a
    // rebuild that merely expanded all rows could otherwise pass for a restored state.
    w.tree_panel().tree_elems()->collapseAll();
    // An expanded folder inside a collapsed one stays so; a multiple selection and a current row
    // outside it come back as they were.
    row_of(w, "f1")->setExpanded(false);
    row_of(w, "f2")->setExpanded(true);
    row_of(w, "e3")->setExpanded(true);
    w.tree_panel().tree_elems()->clearSelection();
    row_of(w, "e1")->setSelected(true);
    row_of(w, "e2")->setSelected(true);
    // NoUpdate moves the current row to f3 without touching the selection; setCurrentItem would
    // select f3 and drop e1 and e2.
    w.tree_panel().tree_elems()->selectionModel()->setCurrentIndex(w.tree_panel().tree_elems()->indexFromItem(row_of(w, "f3")),
                                                    QItemSelectionModel::NoUpdate);

    w._refresh_tree_and_collect(true);
    QVERIFY(!row_of(w, "f1")->isExpanded());
    QVERIFY(row_of(w, "f2")->isExpanded());
    QVERIFY(row_of(w, "e3")->isExpanded());
    // The library row was collapsed by collapseAll and not opened since, so its state must come
    // back through its key like that of any other row.
    QVERIFY(!w.tree_panel().tree_elems()->topLevelItem(0)->isExpanded());
    QStringList selected;
    for (QTreeWidgetItem* r : w.tree_panel().tree_elems()->selectedItems())
        selected << r->text(1);
    // Sorted because the test asks which rows are selected, not in which order selectedItems
    // returns them.
    selected.sort();
    QCOMPARE(selected, (QStringList{"e1", "e2"}));
    QCOMPARE(w.tree_panel().tree_elems()->currentItem(), row_of(w, "f3"));

    // An empty tree captures nothing and restoring that changes nothing.
    XMLParamEditor empty;
    const TreeState s = empty.tree_panel()._capture_tree_state();
    QVERIFY(s.expanded.isEmpty() && s.selected.isEmpty() && !s.current_key);
    // Asks for the state to be preserved while there is none, so capture and restore both run on
    // an empty tree.
    empty._refresh_tree_and_collect(true);
    QCOMPARE(empty.tree_panel().tree_elems()->topLevelItemCount(), 0);
    QVERIFY(empty.tree_panel().tree_key_to_itemwidget().isEmpty() && empty.workspace().all_items().isEmpty());
}

// Tree keys are made from the element and not from its position, so an element moved to another
// folder before the rebuild is still found as the current and selected row. No path is given for
// the library; the state works without one.
void TestElementTree::state_follows_a_moved_element() {
    XMLParamEditor w;
    test::adopt_libraries(w.workspace(), {body_of(PIPES)});
    w._refresh_tree_and_collect(false);
    w.tree_panel().tree_elems()->collapseAll();
    w.tree_panel().tree_elems()->setCurrentItem(row_of(w, "e4"));
    const xml::ElementPtr moved = w.workspace().guid_to_element().value("e4");
    // Moves e4 from under e3 into the empty folder f2, in the XML only; the rows change at the
    // refresh that follows.
    QVERIFY(static_cast<UndoContext&>(w.workspace())._move_item_xml(moved, w.workspace().guid_to_element().value("f2")));
    w._refresh_tree_and_collect(true);
    QTreeWidgetItem* row = row_of(w, "e4");
    QCOMPARE(row->parent(), row_of(w, "f2"));
    QCOMPARE(w.tree_panel().tree_elems()->currentItem(), row);
    QVERIFY(row->isSelected());
    // f2 was 📂 while empty and has to change to 📁 now that it holds e4, so the sign is worked out
    // anew at each rebuild.
    QCOMPARE(row_of(w, "f2")->text(0), QStringLiteral("📁 Пустая"));
}

// In the first check e4 drops out because its parent e3 is also chosen. The rest are put in tree
// order whatever order they were given in: e3 (Отвод) before e2 (Труба), then o1 from the second
// library.
void TestElementTree::selection_is_reduced_to_outermost_rows_in_tree_order() {
    XMLParamEditor w;
    test::adopt_libraries(w.workspace(), {body_of(PIPES), body_of(R"(<Stg><Body><Items><Item Guid="o1" Caption="Other" Content="1"/></Items></Body></Stg>)")});
    w._refresh_tree_and_collect(false);
    QTreeWidgetItem* lib1 = w.tree_panel().tree_elems()->topLevelItem(0);
    const auto guids = [](const QList<QTreeWidgetItem*>& rows) {
        QStringList out;
        for (auto* r : rows)
            out << r->text(1);
        return out;
    };
    // Element with its grandparent folder (the folder between not chosen): only the grandparent.
    QCOMPARE(guids(w.tree_panel()._ordered_tree_selection({row_of(w, "o1"), row_of(w, "e4"), row_of(w, "e2"), row_of(w, "e3")})),
             (QStringList{"e3", "e2", "o1"}));
    // The filter alone also drops e4 but leaves the given order, so e2 stays before e3 here,
    // whereas _ordered_tree_selection would swap them.
    QCOMPARE(guids(w.tree_panel()._filter_top_level_selected({row_of(w, "e2"), row_of(w, "e4"), row_of(w, "e3")})),
             (QStringList{"e2", "e3"}));
    // A chosen library row covers everything below it at any depth: e1 is two levels down, and f1
    // between them is not chosen.
    QCOMPARE(w.tree_panel()._ordered_tree_selection({row_of(w, "e1"), lib1}), (QList<QTreeWidgetItem*>{lib1}));
    QVERIFY(w.tree_panel()._ordered_tree_selection({}).isEmpty());
    // Hidden rows count by their place among all siblings.
    row_of(w, "f1")->setHidden(true);
    // f1 is hidden and passed second, yet it comes out first because it is the first child of the
    // library.
    QCOMPARE(guids(w.tree_panel()._ordered_tree_selection({row_of(w, "e2"), row_of(w, "f1")})), (QStringList{"f1", "e2"}));
}

void TestElementTree::very_deep_nesting_builds_and_searches() {
    const xml::ElementPtr body = xml::Element::create("Body");
    xml::ElementPtr parent = body;
    // Paths hold every ancestor, so the depth is kept where their total size stays small.
    for (int i = 0; i < 3000; ++i) {
        // Item i has i + 1 item captions on its path, so 3000 levels already give 3000 × 3001 / 2,
        // about 4.5 million parts over all paths. Doubling the depth would quadruple that.
        const xml::ElementPtr item = xml::Element::create("Item");
        item->set("Guid", QString::number(i));
        item->set("Caption", QStringLiteral("x"));
        parent->append(item);
        parent = item;
    }
    XMLParamEditor w;
    test::adopt_libraries(w.workspace(), {body});
    // Building, indexing and restoring state all run over the 3000 levels here, so a walk that
    // used much stack for each level could overflow at this point.
    w._refresh_tree_and_collect(true);
    QCOMPARE(w.workspace().guid_to_element().size(), 3000);
    // GUIDs count from 0, so item 2 is the third level and its path has three captions after the
    // library name.
    QCOMPARE(w.workspace().guid_to_path("2"), QStringLiteral("Библиотека > x > x > x"));
    // The search has to be finished when setText returns, since the checks follow at once without
    // running the event loop.
    w.tree_panel().search_le()->setText(QStringLiteral("2999"));
    QVERIFY(!row_of(w, "2999")->isHidden());
    // Item 0 is the outermost ancestor of the match and must be open for the match to be seen;
    // clearing the field has to undo that expansion.
    QVERIFY(row_of(w, "0")->isExpanded());
    w.tree_panel().search_le()->clear();
    QVERIFY(!row_of(w, "0")->isExpanded());
}

void TestElementTree::new_elements_are_marked_in_both_columns() {
    XMLParamEditor w;
    test::adopt_libraries(w.workspace(), {body_of(PIPES)});
    w._refresh_tree_and_collect(false);
    static_cast<UndoContext&>(w.workspace())._mark_new_elem_ids({w.workspace().guid_to_element().value("e1")->id(), w.workspace().guid_to_element().value("f2")->id()}, true);
    // The set holds row pointers, and a rebuild makes new rows. It is filled here so that the
    // check at the end can prove the rebuild empties it.
    w.tree_panel().highlighted_items() = {row_of(w, "e2")};
    w._refresh_tree_and_collect(true);
    for (const char* g : {"e1", "f2"})
        for (int c = 0; c < 2; ++c)
            QCOMPARE(row_of(w, g)->data(c, NEW_ELEMENT_ROLE), QVariant(true));
    // Unmarked rows must hold no value at all for the role, not a stored false, hence isValid
    // instead of toBool.
    QVERIFY(!row_of(w, "e2")->data(0, NEW_ELEMENT_ROLE).isValid());
    QVERIFY(!w.tree_panel().tree_elems()->topLevelItem(0)->data(0, NEW_ELEMENT_ROLE).isValid());
    QVERIFY(w.tree_panel().highlighted_items().isEmpty());
}

void TestElementTree::tree_key_texts_find_exactly_their_rows() {
    XMLParamEditor w;
    test::adopt_libraries(w.workspace(), {body_of(PIPES)}, QStringLiteral("pipes.libx"));
    w._refresh_tree_and_collect(false);
    const TreeKeyRows& keys = w.tree_panel().tree_key_to_itemwidget();
    // Every row is found by the key it gives.
    walk_tree_rows(w.tree_panel().tree_elems(), [&](QTreeWidgetItem* row) {
        // This is the round trip that restoring state relies on: row to key, then key to row. The
        // library row has two keys but gives only its file key.
        const std::optional<QString> key = w.tree_panel()._make_tree_key(row);
        QVERIFY(key);
        QCOMPARE(keys.value(*key), row);
    });
    const xml::ElementPtr e3 = w.workspace().guid_to_element().value("e3");
    // The map also answers to the bare element id, without building the key text first.
    QCOMPARE(keys.value(e3->id()), row_of(w, "e3"));
    // Only the exact key texts name a row.
    const QString id = QString::number(e3->id());
    // Near misses of real keys. A leading zero, a plus sign or a space would pass a lenient number
    // parser, and 18446744073709551616 is 2 to the 64th, one more than quint64 can hold. If it
    // wrapped it would become 0, which is why id 0 is also checked below. File keys must match in
    // case and spacing as well.
    const QStringList unknown{"xml::0" + id, "xml::+" + id, "xml:: " + id, "xml::" + id + " ", "xml::", "xml::-1",
                              "xml::18446744073709551616", "XML::" + id, id, "file::", "file::PIPES.libx",
                              "file:: pipes.libx", "pipes.libx", "", "xml::" + id + "x"};
    for (const QString& key : unknown)
        QVERIFY2(!keys.value(key), qPrintable(key));
    QVERIFY(!keys.value(quint64(0)));
}

// Selecting rows one by one during the restore would emit itemSelectionChanged for each of them,
// six times for the second set. The test compares the signal counts for one row and for six
// instead of requiring a fixed number.
void TestElementTree::a_restored_selection_is_one_change() {
    XMLParamEditor w;
    test::adopt_libraries(w.workspace(), {body_of(PIPES)});
    w._refresh_tree_and_collect(false);
    QSignalSpy changes(w.tree_panel().tree_elems(), &QTreeWidget::itemSelectionChanged);
    // However many rows are selected, the rebuild changes the selection as often (the views and
    // the properties panel follow each change).
    QList<qsizetype> counts;
    for (const QStringList& chosen : {QStringList{"e1"}, QStringList{"e1", "e2", "e3", "e4", "f2", "f3"}}) {
        w.tree_panel().tree_elems()->clearSelection();
        for (const QString& guid : chosen)
            row_of(w, guid)->setSelected(true);
        // Setting up the selection has emitted signals of its own; they are dropped so that only
        // those of the rebuild are counted.
        changes.clear();
        w._refresh_tree_and_collect(true);
        counts << changes.size();
        QStringList selected;
        for (QTreeWidgetItem* r : w.tree_panel().tree_elems()->selectedItems()) {
            QVERIFY(r->isSelected());
            selected << r->text(1);
        }
        selected.sort();
        QStringList expected = chosen;
        expected.sort();
        QCOMPARE(selected, expected);
    }
    // The first count belongs to one selected row and the second to six, with e4 nested under e3
    // among them.
    QCOMPARE(counts[1], counts[0]);
}

void TestElementTree::rows_walked_alone_equal_rows_from_the_index_walk() {
    XMLParamEditor w;
    // The same text is parsed twice, so every GUID occurs in both libraries and the rows must be
    // told apart by element and not by GUID.
    test::adopt_libraries(w.workspace(), {body_of(PIPES), body_of(PIPES)});
    w._refresh_tree_and_collect(false);
    static_cast<UndoContext&>(w.workspace())._mark_new_elem_ids({w.workspace().guid_to_element().value("e4")->id()}, true);
    const QList<BodyWithName> libraries = w.workspace().libraries_to_show();
    const QList<ShownElement>& walk = w.workspace().element_walk();
    QCOMPARE(libraries.size(), 2);
    QList<ShownElement> second_only;
    // A walk that covers only the second library makes the builder take one library from the given
    // list and work out the other itself.
    append_library_walk(libraries[1].first, second_only);
    // The rows returned by build_tree_rows belong to no tree, so they are described and then
    // deleted here, children included. The row pointers left in maps are dangling afterwards;
    // callers may read only sizes and keys from it.
    const auto rows_of = [&](const QList<ShownElement>& given, TreeRowMaps& maps) {
        const QList<QTreeWidgetItem*> rows = build_tree_rows(libraries, given, w.workspace()._new_elem_ids(), maps);
        QStringList out;
        for (QTreeWidgetItem* row : rows) {
            describe(row, 0, out);
            delete row;
        }
        return out;
    };
    TreeRowMaps from_walk;
    const QStringList expected = rows_of(walk, from_walk);
    // Makes sure the marked element really shows up in the expected text; without a mark in it,
    // the comparisons below could not notice one being lost.
    QVERIFY(expected.join('\n').contains(QStringLiteral("new")));
    // The index's walk, none at all, or one that holds only the second library: the same rows.
    const QList<ShownElement> none;
    for (const QList<ShownElement>* given : std::initializer_list<const QList<ShownElement>*>{&walk, &second_only, &none}) {
        TreeRowMaps maps;
        QCOMPARE(rows_of(*given, maps), expected);
        QCOMPARE(maps.key_to_row.size(), from_walk.key_to_row.size());
        QCOMPARE(maps.guid_to_row.keys().size(), from_walk.guid_to_row.keys().size());
    }
}

namespace {

// One edit the UI may make to a row, applied alike to any QTreeWidgetItem.
void apply_edit(QTreeWidgetItem* row, const QString& edit, const xml::ElementPtr& other) {
    // An edit name that no branch knows leaves the row as it is, which serves the unchanged case.
    // Both rows of a pair get the same edit through the QTreeWidgetItem interface.
    if (edit == "text0")
        row->setText(0, QStringLiteral("Новое имя"));
    else if (edit == "same text0")
        row->setText(0, row->text(0));
    else if (edit == "text1")
        row->setText(1, QStringLiteral("g9"));
    else if (edit == "edit role")
        row->setData(0, Qt::EditRole, QStringLiteral("Правка"));
    else if (edit == "text and back") {
        // Two real changes that end at the first text: the final contents equal the start, so only
        // the number of signals shows whether both were reported.
        const QString was = row->text(0);
        row->setText(0, QStringLiteral("Другое"));
        row->setText(0, was);
    } else if (edit == "element")
        row->setData(0, Qt::UserRole, element_variant(other));
    else if (edit == "kind")
        row->setData(1, Qt::UserRole, ROW_KIND_ITEM);
    else if (edit == "new mark cleared")
        row->setData(0, NEW_ELEMENT_ROLE, QVariant());
    else if (edit == "new mark false")
        row->setData(1, NEW_ELEMENT_ROLE, false);
    else if (edit == "highlight") {
        // Sets a colour in one column and an invalid value in the other, where no colour was
        // stored before.
        row->setData(0, HIGHLIGHT_COLOR_ROLE, QColor(Qt::yellow));
        row->setData(1, HIGHLIGHT_COLOR_ROLE, QVariant());
    } else if (edit == "check state")
        row->setCheckState(0, Qt::Checked);
    else if (edit == "font and tooltip") {
        row->setFont(1, QFont(QStringLiteral("Serif")));
        row->setToolTip(0, QStringLiteral("подсказка"));
    } else if (edit == "column 2")
        row->setText(2, QStringLiteral("третий"));
}

// Everything a model reader gets from the row, role by role and column by column.
QStringList answers(const QTreeWidget& tree, const QTreeWidgetItem* row) {
    QStringList out;
    for (int column = 0; column < 3; ++column) {
        // The index is looked up among the top-level rows, so the row passed in has to be a
        // top-level row of this tree. The const_cast is needed only because indexOfTopLevelItem
        // takes a non-const pointer.
        const QModelIndex index = tree.model()->index(tree.indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(row)), column);
        for (const int role : {int(Qt::DisplayRole), int(Qt::EditRole), int(Qt::UserRole), NEW_ELEMENT_ROLE,
                               HIGHLIGHT_COLOR_ROLE, int(Qt::CheckStateRole), int(Qt::FontRole), int(Qt::ToolTipRole),
                               int(Qt::DecorationRole)}) {
            const QVariant value = row->data(column, role);
            const QVariant by_model = index.isValid() ? index.data(role) : value;
            // toString gives nothing useful for an element held in a variant, so such values are
            // written by element id.
            const xml::ElementPtr elem = element_from_variant(value);
            out << QStringLiteral("%1/%2: %3 %4 %5 %6")
                       .arg(column)
                       .arg(role)
                       .arg(value.metaType().name() ? value.metaType().name() : "-",
                            elem ? QString::number(elem->id()) : value.toString(),
                            value == by_model || elem == element_from_variant(by_model) ? QStringLiteral("=") : QStringLiteral("model differs"))
                       .arg(role == int(Qt::FontRole) ? value.value<QFont>().toString() : QString());
        }
        out << QStringLiteral("%1: %2 | %3").arg(column).arg(row->text(column), row->toolTip(column));
    }
    QMap<int, QVariant> roles = tree.model()->itemData(tree.model()->index(tree.indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(row)), 0));
    // An ElementTreeRow answers some roles from its members, so add_own_roles merges them into the
    // map taken from the model. The type check comes first because the static_cast is valid only
    // for rows of that class.
    if (row->type() == ElementTreeRow::RowType)
        static_cast<const ElementTreeRow*>(row)->add_own_roles(0, roles);
    // Only the role number and the type name are written, as the values are covered above. QMap
    // iterates by ascending key, so both lists come out in the same order.
    for (auto it = roles.cbegin(); it != roles.cend(); ++it)
        out << QStringLiteral("item data %1: %2").arg(it.key()).arg(QString::fromLatin1(it.value().metaType().name()));
    return out;
}

} // namespace

void TestElementTree::element_rows_answer_and_change_as_plain_rows_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("folder");
    // Fourteen edits for an item and for a folder give 28 runs. The folder runs differ in kind and
    // text and start with a bold font, so they begin with one more role set.
    for (const bool folder : {false, true})
        for (const char* edit : {"", "text0", "same text0", "text1", "edit role", "text and back", "element", "kind",
                                 "new mark cleared", "new mark false", "highlight", "check state", "font and tooltip",
                                 "column 2"})
            QTest::addRow("%s %s", folder ? "folder" : "item", *edit ? edit : "unchanged") << QString(edit) << folder;
}

// A row that answers from its members must read, change and signal exactly as a QTreeWidgetItem
// holding the same values does, before and after the UI sets anything.
void TestElementTree::element_rows_answer_and_change_as_plain_rows() {
    QFETCH(QString, edit);
    QFETCH(bool, folder);
    // The first Item in the library, which is f1 with the caption Арматура. It serves the item
    // runs as well, since kind and texts are passed to the row explicitly.
    const xml::ElementPtr elem = body_of(PIPES)->find(u"Items")->find(u"Item");
    const xml::ElementPtr other = xml::Element::create(QStringLiteral("Item"));
    // Each row gets a tree of its own, so each model's signals can be counted apart. Three columns
    // are set because one edit writes to column 2, beyond the two that the rows fill at first.
    QTreeWidget own_tree;
    QTreeWidget plain_tree;
    for (QTreeWidget* tree : {&own_tree, &plain_tree})
        tree->setColumnCount(3);
    const QString text0 = folder ? folder_row_text(QStringLiteral("Арматура"), true) : QStringLiteral("Арматура");
    auto* own = new ElementTreeRow(elem, folder ? ElementTreeRow::Kind::Folder : ElementTreeRow::Kind::Item, text0,
                                   QStringLiteral("f1"), true);
    auto* plain = new QTreeWidgetItem(QStringList{text0, QStringLiteral("f1")});
    // The plain row is given by hand, role by role, what the other one receives through its
    // constructor. A value that ElementTreeRow starts to carry has to be added here too, or the
    // first comparison fails.
    plain->setData(0, Qt::UserRole, element_variant(elem));
    plain->setData(1, Qt::UserRole, folder ? ROW_KIND_FOLDER : ROW_KIND_ITEM);
    for (int c = 0; c < 2; ++c)
        plain->setData(c, NEW_ELEMENT_ROLE, true);
    if (folder) {
        QFont bold;
        bold.setBold(true);
        own->setFont(0, bold);
        plain->setFont(0, bold);
    }
    // The trees take ownership of the rows, and the model lookups in answers need the rows to be
    // in a tree.
    own_tree.addTopLevelItem(own);
    plain_tree.addTopLevelItem(plain);
    // Compared before the edit as well, so a failure after it can be put down to the edit and not
    // to the starting values.
    QCOMPARE(answers(own_tree, own), answers(plain_tree, plain));

    // The spies are created after the rows are set up and inserted, so they count only what the
    // edit causes.
    QSignalSpy own_changes(own_tree.model(), &QAbstractItemModel::dataChanged);
    QSignalSpy plain_changes(plain_tree.model(), &QAbstractItemModel::dataChanged);
    apply_edit(own, edit, other);
    apply_edit(plain, edit, other);
    QCOMPARE(answers(own_tree, own), answers(plain_tree, plain));
    // The count has to match even when nothing ends up different: same text0 writes the value
    // already held, and a QTreeWidgetItem does not report such a write.
    QCOMPARE(own_changes.size(), plain_changes.size());
    // Sorting reads the same texts.
    QTreeWidgetItem own_probe(QStringList{QStringLiteral("Б")});
    // Either result is fine as long as both rows give the same one; the probe is shared, so a
    // difference can come only from the rows.
    QCOMPARE(*own < own_probe, *plain < own_probe);
}

// The tests create widgets, and QTEST_MAIN supplies the application object they need. The moc
// include after it is required because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_MAIN(TestElementTree)
#include "test_element_tree.moc"
