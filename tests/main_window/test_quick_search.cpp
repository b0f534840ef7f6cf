// The quick search of the element tree: which rows stay shown and expanded for a typed text, and
// the expansion given back when the field is cleared, also across a rebuild.
#include "library/xml_parse.h"
#include "main_window/main_elements_tree_widget.h"
#include "main_window/element_tree_panel.h"
#include "main_window/xml_param_editor.h"
#include "support/isolated_user_dirs.h"
#include "support/workspace_access.h"
#include "support/workspace_fixture.h"

#include <QLineEdit>
#include <QtTest>

using namespace kolmo;

namespace {

// The two blanks inside the caption of cd34-e1, the mixed letter case of the GUIDs and the
// childless folder f4 each serve a query below. The tree's order differs from the document's: the
// expected lists have f2 before cd34-e1 and f4 before f3.
const char* const LIB = R"(<Stg><Body Caption="Трубы"><Items aType="0">
  <Item Guid="AB12-f1" Caption="Арматура"><Items>
    <Item Guid="cd34-e1" Caption="Кран  шаровой" Content="k.3ds"/>
    <Item Guid="f2" Caption="Внутри"><Items><Item Guid="e2" Caption="Глубокий вентиль" Content="v.3ds"/></Items></Item>
  </Items></Item>
  <Item Guid="f3" Caption="Фланцы"><Items><Item Guid="e3" Caption="Фланец" Content="f.3ds"/></Items></Item>
  <Item Guid="f4" Caption="Пустая"><Items/></Item>
</Items></Body></Stg>)";

struct Window {
    XMLParamEditor w;
    Window() {
        auto root = xml::parse_xml_bytes(LIB);
        // The file name is part of what the search reads on the library row; the query "pipes"
        // matches through this argument.
        test::adopt_libraries(w.workspace(), {(*root)->find(u"Body")}, QStringLiteral("pipes.libx"));
        test::access(w.workspace()).rebuild_afresh();
    }
    // Looked up anew on each call, because a row fetched before a rebuild is not the row that
    // stands after it.
    QTreeWidgetItem* row(const QString& guid) { return w.tree_panel().guid_to_itemwidget().value(guid); }
    QTreeWidgetItem* lib() { return w.tree_panel().tree_elems()->topLevelItem(0); }
    void type(const QString& text) { w.tree_panel().search_le()->setText(text); }
    // GUIDs of shown rows ("lib" for the library row), expanded ones marked with "+".
    QStringList shown() {
        // Walks the tree parent first with an explicit stack, so the list comes out in the order
        // the rows have on screen.
        QStringList out;
        QList<QTreeWidgetItem*> stack{lib()};
        while (!stack.isEmpty()) {
            QTreeWidgetItem* r = stack.takeFirst();
            // Prepending from the last child to the first leaves the first one at the front:
            // AB12-f1, f4 and f3 are then taken in that order.
            for (int i = r->childCount() - 1; i >= 0; --i)
                stack.prepend(r->child(i));
            // isHidden is the row's own flag, so rows inside a collapsed folder are listed as
            // well: a plain "AB12-f1" can be followed by "f2+" and "e2".
            if (!r->isHidden())
                out << (r == lib() ? QStringLiteral("lib") : r->text(1)) + (r->isExpanded() ? QStringLiteral("+") : QString());
        }
        return out;
    }
};

} // namespace

class TestQuickSearch : public QObject {
    Q_OBJECT

    test::IsolatedUserDirs dirs;

private slots:
    // Qt Test calls this once before the other slots, so the directories are set before the first
    // editor window is built.
    void initTestCase() { dirs.apply_to_current_process(); }
    void matching_rows_and_their_ancestors_data();
    void matching_rows_and_their_ancestors();
    void clearing_gives_back_the_expansion_from_before();
    void a_rebuild_keeps_the_search_and_its_snapshot();
};

void TestQuickSearch::matching_rows_and_their_ancestors_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("shown");
    // The leading blanks are dropped, while the two inner ones must meet the caption's two; the
    // next row has one and finds nothing.
    QTest::newRow("upper case finds lower, inner spaces count")
        << "  КРАН  ШАР" << QStringList{"lib+", "AB12-f1+", "cd34-e1"};
    QTest::newRow("one space does not match two") << "кран шар" << QStringList{};
    QTest::newRow("part of a GUID in either case") << "CD34" << QStringList{"lib+", "AB12-f1+", "cd34-e1"};
    // A matching folder does not bring its contents along: cd34-e1 stays hidden and the folder
    // gets no "+".
    QTest::newRow("upper-case GUID by its lower case") << "ab12-F1" << QStringList{"lib+", "AB12-f1"};
    QTest::newRow("a GUID's dash and digits alone") << "2-f" << QStringList{"lib+", "AB12-f1"};
    QTest::newRow("deep match expands the way down") << "вентиль" << QStringList{"lib+", "AB12-f1+", "f2+", "e2"};
    QTest::newRow("library file name alone") << "pipes" << QStringList{"lib"};
    QTest::newRow("folder matching alone is collapsed") << "фланцы" << QStringList{"lib+", "f3"};
    // "флан" begins both "Фланцы" and "Фланец", so f3 is expanded for the match below it; "фланцы"
    // in the row before fits the folder alone.
    QTest::newRow("folder and element below") << "флан" << QStringList{"lib+", "f3+", "e3"};
    QTest::newRow("folder sign is part of the text") << "📂" << QStringList{"lib+", "f4"};
    QTest::newRow("nothing") << "нет такого" << QStringList{};
}

void TestQuickSearch::matching_rows_and_their_ancestors() {
    QFETCH(QString, query);
    QFETCH(QStringList, shown);
    Window t;
    t.type(QStringLiteral("вентиль"));   // an earlier run leaves nothing behind
    t.type(query);
    QCOMPARE(t.shown(), shown);
}

void TestQuickSearch::clearing_gives_back_the_expansion_from_before() {
    Window t;
    t.lib()->setExpanded(true);
    t.row("f3")->setExpanded(true);
    t.row("f2")->setExpanded(true);   // inside the collapsed f1
    const QStringList before = t.shown();
    QCOMPARE(before, (QStringList{"lib+", "AB12-f1", "f2+", "e2", "cd34-e1", "f4", "f3+", "e3"}));

    t.type(QStringLiteral("кран"));
    // f4 is the probe for the snapshot: if "кр" took a new one, f4 would be in it and come back
    // expanded after the search.
    t.row("f4")->setExpanded(true);     // by hand during the search
    t.type(QStringLiteral("кр"));        // narrowing takes no new snapshot
    QVERIFY(t.w.tree_panel().tree_search_active());
    t.type(QStringLiteral("   "));       // white space only ends the search
    QVERIFY(!t.w.tree_panel().tree_search_active());
    QVERIFY(t.w.tree_panel().tree_search_expanded_before().isEmpty());
    QCOMPARE(t.shown(), before);
    QVERIFY(!t.row("f4")->isExpanded());

    // An empty text while idle shows everything and changes no expansion.
    t.row("AB12-f1")->setHidden(true);
    t.w.tree_panel().on_search_text_changed(QString());
    QCOMPARE(t.shown(), before);
}

void TestQuickSearch::a_rebuild_keeps_the_search_and_its_snapshot() {
    Window t;
    t.lib()->setExpanded(true);
    t.row("f3")->setExpanded(true);
    t.type(QStringLiteral("вентиль"));
    test::access(t.w.workspace()).rebuild(ParamIndexUpdate::rebuild());
    QCOMPARE(t.w.tree_panel().search_le()->text(), QStringLiteral("вентиль"));
    QCOMPARE(t.shown(), (QStringList{"lib+", "AB12-f1+", "f2+", "e2"}));
    t.w.tree_panel().search_le()->clear();
    // lib and f3 return as they were before the search. f1 and f2, which the search had expanded,
    // come back collapsed, so the snapshot outlived the rebuild and was not retaken from the
    // searched tree.
    QCOMPARE(t.shown(), (QStringList{"lib+", "AB12-f1", "f2", "e2", "cd34-e1", "f4", "f3+", "e3"}));

    // The rebuild of all views ends a search.
    t.type(QStringLiteral("вентиль"));
    t.w._rebuild_everything();
    QVERIFY(t.w.tree_panel().search_le()->text().isEmpty());
    QVERIFY(!t.w.tree_panel().tree_search_active());
    // Eight rows are the library row and the seven items of LIB, so nothing stays hidden.
    QCOMPARE(t.shown().size(), 8);
}

QTEST_MAIN(TestQuickSearch)
#include "test_quick_search.moc"
