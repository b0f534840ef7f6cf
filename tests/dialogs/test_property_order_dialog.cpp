// The property order dialog offscreen: the tree it opens with, the one-step moves, and applying the
// order to real elements of a loaded library, with the template kept and each element filed once.
#include "dialogs/editor_services.h"
#include "dialogs/property_order_dialog.h"
#include "dialogs/property_order_tree_widget.h"
#include "support/item_builder.h"
#include "support/widgets/message_box_answers.h"
#include "support/workspace_fixture.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

using namespace kolmo;
using kolmo::xml::Element;
using kolmo::xml::ElementPtr;

namespace {

// Records what the dialog sends back: the last template in kept, empty until one is set, and the
// number of property refreshes. The remaining actions do nothing.
class Editor : public EditorServices {
public:
    LibraryWorkspace ws;
    QWidget parent;
    std::optional<PropertyOrderTemplate> kept;
    int properties_refreshed = 0;
    LibraryWorkspace& workspace() override { return ws; }
    QWidget* dialog_parent() override { return &parent; }
    QList<xml::ElementPtr> selected_elements() const override { return {}; }
    void refresh_element_tree() override {}
    void refresh_properties() override { ++properties_refreshed; }
    void undo_step() override {}
    void redo_step() override {}
    bool jump_to_history_state(std::optional<int>) override { return false; }
    void report_error(const QString&, const QString&) override {}
    void set_property_order_template(const PropertyOrderTemplate& order_template) override { kept = order_template; }
};

// Flattens the tree into one line for comparison, as in "Размеры[Размеры:L,Размеры:W]". Each row
// gives its first column and then its tag from column 2, or the name from column 3 where the tag
// is empty.
QString tree_of(const PropertyOrderDialog& d) {
    QStringList out;
    for (int g = 0; g < d.tree->topLevelItemCount(); ++g) {
        const QTreeWidgetItem* group = d.tree->topLevelItem(g);
        QStringList rows;
        for (int c = 0; c < group->childCount(); ++c)
            rows << group->child(c)->text(0) + ":" + (group->child(c)->text(2).isEmpty() ? group->child(c)->text(3)
                                                                                            : group->child(c)->text(2));
        out << group->text(0) + "[" + rows.join(",") + "]";
    }
    return out.join(" ");
}

// Joins the values in the order the properties stand in the element, which makes a reordering
// visible as a plain string.
QString values_of(const ElementPtr& e) {
    QStringList out;
    for (const ElementPtr& p : test::properties_of(e))
        out << p->get(u"Value");
    return out.join(",");
}

// Two elements of a loaded library: sizes (tag L, W) and a colour without a tag.
struct Library {
    ElementPtr body = Element::create("Body");
    QList<ElementPtr> elements;
    Editor editor;
    Library() {
        ElementPtr items = body->sub("Items");
        for (const char* guid : {"e1", "e2"}) {
            // The properties are created as c, w, l, which differs from the order the dialog opens
            // with, so applying has something to change.
            ElementPtr e = test::make_item(guid, guid, {{"Цвет", "c", {}}, {"Размеры|Ширина", "w", "W"}, {"Размеры|Длина", "l", "L"}});
            e->set("Content", "m.3ds");
            items->append(e);
            elements << e;
        }
        test::adopt_libraries(editor.ws, {body});
        // The indexes are built from all_items(), so the library has to be adopted first. The
        // later look-up in item_props reads them.
        editor.ws.params()._build_indexes(editor.ws.all_items(), [] {});
    }
};

} // namespace

class TestPropertyOrderDialog : public QObject {
    Q_OBJECT
private slots:
    void the_tree_with_and_without_a_template() {
        Library lib;
        PropertyOrderDialog plain(nullptr, &lib.editor, lib.elements);
        QCOMPARE(plain.windowTitle(), QString("Порядок параметров"));
        QVERIFY(plain.prefer_tag_cb->isChecked());
        // A parameter without a group in its name is shown under "Разное" with the full name
        // "Разное|Цвет". Inside "Размеры" the length comes before the width, although the elements
        // hold them the other way round.
        QCOMPARE(tree_of(plain), QString("Размеры[Размеры:L,Размеры:W] Разное[Разное:Разное|Цвет]"));
        QVERIFY(plain.tree->topLevelItem(0)->isExpanded());
        // The template mixes entries by name and by tag, and includes a group with an empty title
        // and a group without entries.
        const PropertyOrderTemplate kept{{"", {{"name", "Разное|Цвет"}, {"tag", "W"}}}, {"Пусто", {}}};
        PropertyOrderDialog arranged(nullptr, &lib.editor, lib.elements, kept);
        // The template's groups come first and stay even when empty. L isn't in the template, so
        // it follows in its own group, and W isn't repeated there.
        QCOMPARE(tree_of(arranged), QString("[Разное:Разное|Цвет,Разное:W] Пусто[] Размеры[Размеры:L]"));
    }

    void one_step_moves_stay_in_their_level() {
        Library lib;
        PropertyOrderDialog d(nullptr, &lib.editor, lib.elements);
        QTreeWidgetItem* sizes = d.tree->topLevelItem(0);
        d.tree->setCurrentItem(sizes->child(0));
        // The first row can't go up, so the order stays as it was.
        d._move_selected(-1);
        QCOMPARE(tree_of(d), QString("Размеры[Размеры:L,Размеры:W] Разное[Разное:Разное|Цвет]"));
        d._move_selected(1);
        QCOMPARE(tree_of(d), QString("Размеры[Размеры:W,Размеры:L] Разное[Разное:Разное|Цвет]"));
        // L is now last in its group. Neither a step of 1 nor one of 2 moves it on, and it doesn't
        // cross into the next group.
        d._move_selected(1);
        d._move_selected(2);
        QCOMPARE(tree_of(d), QString("Размеры[Размеры:W,Размеры:L] Разное[Разное:Разное|Цвет]"));
        d.tree->setCurrentItem(sizes);
        // A group moves together with its rows and stays the current item, so the next move acts
        // on it again.
        d._move_selected(1);
        QCOMPARE(tree_of(d), QString("Разное[Разное:Разное|Цвет] Размеры[Размеры:W,Размеры:L]"));
        QCOMPARE(d.tree->currentItem(), sizes);
        QCOMPARE(sizes->childCount(), 2);
    }

    // Applying puts the properties in the tree's order, keeps the template, reports the count, and
    // after any number of applies files every element's parameters once.
    void applying_reorders_and_files_once() {
        Library lib;
        PropertyOrderDialog d(nullptr, &lib.editor, lib.elements);
        // The click opens a message box that would wait for an answer, so it has to run inside
        // answer_boxes.
        QList<test::SeenBox> boxes = test::answer_boxes([&] { d.apply_btn->click(); });
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, QString("Готово"));
        QCOMPARE(boxes[0].text, QString("Порядок применён к 2 элементам из 2"));
        // The element held c, w, l; the tree's order turns that into l, w, c.
        QCOMPARE(values_of(lib.elements[0]), QString("l,w,c"));
        QVERIFY(lib.editor.kept.has_value());
        QCOMPARE(lib.editor.kept->size(), 2);
        QCOMPARE(lib.editor.properties_refreshed, 1);
        // The order already matches on the second apply, so the count is 0 of 2: it counts
        // elements changed, not elements visited.
        boxes = test::answer_boxes([&] { d.apply_btn->click(); });
        QCOMPARE(boxes[0].text, QString("Порядок применён к 0 элементам из 2"));
        const ItemRecord* record = lib.editor.ws.params().item_props.find("e1");
        QVERIFY(record);
        // Each look-up must give one entry after two applies; filing an element again without
        // removing its old entries would give more.
        for (const QString& name : {QString("Размеры|Длина"), QString("Размеры|Ширина"), QString("Разное|Цвет")})
            QCOMPARE(record->find(name)->size(), 1);
    }

    void refusals_data() {
        QTest::addColumn<bool>("no_elements");
        QTest::addColumn<QString>("text");
        QTest::newRow("no elements") << true << "Нет элементов для применения";
        QTest::newRow("empty order") << false << "Порядок пуст";
    }
    void refusals() {
        QFETCH(bool, no_elements);
        QFETCH(QString, text);
        Library lib;
        PropertyOrderDialog d(nullptr, &lib.editor, no_elements ? QList<ElementPtr>{} : lib.elements);
        // An element list alone would fill the tree, so the empty order has to be made by clearing
        // it.
        if (!no_elements)
            d.tree->clear();
        const QList<test::SeenBox> boxes = test::answer_boxes([&] { d.apply_btn->click(); });
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, QString("Внимание"));
        QCOMPARE(boxes[0].text, text);
        // A refused apply must not hand a template to the editor, or the order kept there would be
        // replaced.
        QVERIFY(!lib.editor.kept.has_value());
    }
};

// The dialogs and the editor's parent widget need the QApplication this main creates.
QTEST_MAIN(TestPropertyOrderDialog)
#include "test_property_order_dialog.moc"
