// The property order dialog offscreen: the tree it opens with, the one-step moves and the context
// menu, and applying the order to real elements of a loaded library: the template kept, the report,
// a cancel, a failure, and each element filed once however often it is applied.
#include "app/constants.h"
#include "app/error.h"
#include "dialogs/editor_services.h"
#include "dialogs/property_order/property_order_dialog.h"
#include "dialogs/property_order/property_order_tree_widget.h"
#include "support/item_builder.h"
#include "support/widgets/message_box_answers.h"
#include "support/workspace_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace kolmo;
using kolmo::xml::Element;
using kolmo::xml::ElementPtr;

namespace {

// The dialog's results are observed here: the template it hands over lands in kept and each refill
// of the properties panel is counted. The tree, undo, redo, jump and error calls do nothing, so a
// test that depends on one of them needs a different double.
class Editor : public EditorServices {
public:
    // Tests read its list of reindexed element ids and set its reindex hook to make filing fail.
    test::RecordingWorkspace ws;
    QWidget parent;
    // Empty until the dialog passes a template on, which lets a refused apply be told apart from
    // one that kept an empty template.
    std::optional<PropertyOrderTemplate> kept;
    int properties_refreshed = 0;
    LibraryWorkspace& workspace() override { return ws; }
    QWidget* dialog_parent() override { return &parent; }
    void refresh_properties() override { ++properties_refreshed; }
    void _refresh_tree_and_collect(bool) override {}
    void undo_step() override {}
    void redo_step() override {}
    bool jump_to_history_state(std::optional<int>) override { return false; }
    void report_error(const QString&, const QString&) override {}
    void set_property_order_template(const PropertyOrderTemplate& order_template) override { kept = order_template; }
};

// "group[group cell:key,...]" per group row, the key being the tag or else the XML name.
QString tree_of(const PropertyOrderDialog& d) {
    // Column 0 is the group cell, column 2 the tag and column 3 the XML name. A size tagged L
    // gives "Размеры:L", while the colour has no tag and falls back to its name, giving
    // "Разное:Разное|Цвет".
    QStringList out;
    for (int g = 0; g < d.widgets().tree->topLevelItemCount(); ++g) {
        const QTreeWidgetItem* group = d.widgets().tree->topLevelItem(g);
        QStringList rows;
        for (int c = 0; c < group->childCount(); ++c)
            rows << group->child(c)->text(0) + ":" + (group->child(c)->text(2).isEmpty() ? group->child(c)->text(3)
                                                                                            : group->child(c)->text(2));
        out << group->text(0) + "[" + rows.join(",") + "]";
    }
    return out.join(" ");
}

// Joins the values in document order, so the result shows directly whether an element was
// reordered: "c,w,l" as built, "l,w,c" once the default tree order is applied.
QString values_of(const ElementPtr& e) {
    QStringList out;
    for (const ElementPtr& p : test::properties_of(e))
        out << p->get(u"Value");
    return out.join(",");
}

// Elements of a loaded library, each with a colour without a tag and the sizes W and L, in that
// order; the tree then offers L, W and the colour.
struct Library {
    ElementPtr body = Element::create("Body");
    QList<ElementPtr> elements;
    Editor editor;
    // The guids run e1, e2 and so on, and tests look up an element's filed record by them.
    explicit Library(int count = 2) {
        ElementPtr items = body->sub("Items");
        for (int i = 1; i <= count; ++i) {
            const QString guid = "e" + QString::number(i);
            // The properties are listed in the reverse of the order the tree offers, so a first
            // apply has to change every element.
            ElementPtr e = test::make_item(guid, guid, {{"Цвет", "c", {}}, {"Размеры|Ширина", "w", "W"}, {"Размеры|Длина", "l", "L"}});
            e->set("Content", "m.3ds");
            items->append(e);
            elements << e;
        }
        // The libraries are adopted only once the elements sit in the body, so the workspace
        // receives a complete tree.
        test::adopt_libraries(editor.ws, {body});
    }
};

} // namespace

// Each test builds its own Library and then the dialog on top of it. The order matters: the dialog
// holds a pointer to the library's editor, and as the later local it is destroyed first.
class TestPropertyOrderDialog : public QObject {
    Q_OBJECT
private slots:
    void the_tree_with_and_without_a_template() {
        Library lib;
        // A separate list is passed and then cleared, to prove that the dialog keeps its own list
        // and does not follow the caller's.
        QList<ElementPtr> given = lib.elements;
        PropertyOrderDialog plain(nullptr, &lib.editor, given);
        given.clear();
        QCOMPARE(plain.elements, lib.elements);
        QVERIFY(!plain._template.has_value());
        QCOMPARE(plain.windowTitle(), QString("Порядок параметров"));
        QVERIFY(plain.widgets().prefer_tag_cb->isChecked());
        QCOMPARE(plain.widgets().tree->headerItem()->text(3), QString("Имя в XML"));
        // The sizes come out as L, W although the elements hold W before L, and a name without a
        // group part is listed under "Разное" with that prefix added.
        QCOMPARE(tree_of(plain), QString("Размеры[Размеры:L,Размеры:W] Разное[Разное:Разное|Цвет]"));
        QVERIFY(plain.widgets().tree->topLevelItem(0)->isExpanded());
        QVERIFY(plain.widgets().tree->after_drop_callback);
        // A group row with an empty title: its rows show "Разное".
        const PropertyOrderTemplate kept{{"", {{"name", "Разное|Цвет"}, {"tag", "W"}}}, {"Пусто", {}}};
        PropertyOrderDialog arranged(nullptr, &lib.editor, lib.elements, kept);
        // The template's groups come first in the template's order, an empty one included. L is
        // missing from the template, so it follows in a group of its own; W is not repeated there
        // because the template has already placed it.
        QCOMPARE(tree_of(arranged), QString("[Разное:Разное|Цвет,Разное:W] Пусто[] Размеры[Размеры:L]"));
    }

    void one_step_moves_stay_in_their_level() {
        Library lib;
        PropertyOrderDialog d(nullptr, &lib.editor, lib.elements);
        QTreeWidgetItem* sizes = d.widgets().tree->topLevelItem(0);
        d.widgets().tree->setCurrentItem(sizes->child(0));
        // L is the first row of its group, so a step up has nowhere to go and must not carry it
        // into another group.
        d._move_selected(-1);
        QCOMPARE(tree_of(d), QString("Размеры[Размеры:L,Размеры:W] Разное[Разное:Разное|Цвет]"));
        d.widgets().move_down_btn->click();
        QCOMPARE(tree_of(d), QString("Размеры[Размеры:W,Размеры:L] Разное[Разное:Разное|Цвет]"));
        // L is now the last row of its group, so a step down is ignored instead of crossing into
        // "Разное". Offsets of 2 and 0 leave the tree alone as well.
        d._move_selected(1);
        d._move_selected(2);
        d._move_selected(0);
        QCOMPARE(tree_of(d), QString("Размеры[Размеры:W,Размеры:L] Разное[Разное:Разное|Цвет]"));
        d.widgets().tree->setCurrentItem(sizes);
        sizes->child(0)->setSelected(true);   // only the current row moves
        d._move_selected(1);
        QCOMPARE(tree_of(d), QString("Разное[Разное:Разное|Цвет] Размеры[Размеры:W,Размеры:L]"));
        // The very same item object has to survive the move and stay current, otherwise repeated
        // presses of the button would lose the row.
        QCOMPARE(d.widgets().tree->currentItem(), sizes);
        QVERIFY(sizes->isExpanded());
        // The group is already last among the top-level rows, so this changes nothing.
        d._move_selected(1);
        QCOMPARE(tree_of(d), QString("Разное[Разное:Разное|Цвет] Размеры[Размеры:W,Размеры:L]"));
    }

    // No menu over the empty area; over a row its two entries move the current row.
    void the_context_menu_moves_the_current_row() {
        Library lib;
        PropertyOrderDialog d(nullptr, &lib.editor, lib.elements);
        d.resize(1050, 680);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // The current row is the group "Разное", while the menu is later opened over W in the
        // other group. That difference shows which of the two rows the entries act on.
        d.widgets().tree->setCurrentItem(d.widgets().tree->topLevelItem(1));
        QStringList shown;
        // The menu runs its own event loop and blocks the call that opens it, so the answer has to
        // be queued beforehand and fires inside that loop.
        auto pick_up = [&] {
            QTimer::singleShot(0, &d, [&] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                // The timer can also fire with no popup open, for instance the one queued ahead of
                // the call over the empty area, and then it must leave the list untouched.
                if (!menu)
                    return;
                for (QAction* a : menu->actions())
                    shown << a->text();
                // Return triggers the active entry, so the first one, the move up, is made active
                // before the key is sent.
                menu->setActiveAction(menu->actions().value(0));
                QTest::keyClick(menu, Qt::Key_Return);
            });
        };
        pick_up();
        // The dialog is tall enough for its few rows to end well above this point, five pixels
        // from the bottom of the viewport.
        d._on_tree_context_menu(QPoint(5, d.widgets().tree->viewport()->height() - 5));
        QVERIFY(shown.isEmpty());
        QCOMPARE(tree_of(d), QString("Размеры[Размеры:L,Размеры:W] Разное[Разное:Разное|Цвет]"));
        pick_up();
        d._on_tree_context_menu(d.widgets().tree->visualItemRect(d.widgets().tree->topLevelItem(0)->child(1)).center());
        QCOMPARE(shown, (QStringList{"Переместить вверх", "Переместить вниз"}));
        // "Разное" went up although the pointer was over W, and the sizes kept their order: the
        // entries follow the current row, not the row under the pointer.
        QCOMPARE(tree_of(d), QString("Разное[Разное:Разное|Цвет] Размеры[Размеры:L,Размеры:W]"));
    }

    // Applying puts the properties in the tree's order, keeps the template, reports the count, and
    // after any number of applies files every element's parameters once; unticking the box matches
    // by name alone.
    void applying_reorders_and_files_once() {
        Library lib;
        PropertyOrderDialog d(nullptr, &lib.editor, lib.elements);
        QList<test::SeenBox> boxes = test::answer_boxes([&] { d.widgets().apply_btn->click(); });
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, QString("Готово"));
        QCOMPARE(boxes[0].text, QString("Порядок применён к 2 элементам из 2"));
        QCOMPARE(values_of(lib.elements[0]), QString("l,w,c"));
        QVERIFY(lib.editor.kept.has_value());
        // A parameter with a tag is stored by that tag, one without by its full name. The later
        // apply by name depends on this.
        QCOMPARE(*lib.editor.kept, (PropertyOrderTemplate{{"Размеры", {{"tag", "L"}, {"tag", "W"}}}, {"Разное", {{"name", "Разное|Цвет"}}}}));
        QCOMPARE(lib.editor.properties_refreshed, 1);
        // The elements already stand in this order, so the count of changed ones is 0 of 2. The
        // panel is refilled all the same, as the counter shows.
        boxes = test::answer_boxes([&] { d.widgets().apply_btn->click(); });
        QCOMPARE(boxes[0].text, QString("Порядок применён к 0 элементам из 2"));
        QCOMPARE(lib.editor.properties_refreshed, 2);
        const ItemRecord* record = lib.editor.ws.params().item_props.find("e1");
        QVERIFY(record);
        // Two applies have run by now. The caption comes first and the parameters follow in the
        // new order, each name with a single entry, so filing again replaces the old entries and
        // does not add to them.
        QCOMPARE(record->keys(), (std::vector<QString>{CAPTION_PARAM_NAME, "Размеры|Длина", "Размеры|Ширина", "Разное|Цвет"}));
        for (const QString& name : {QString("Размеры|Длина"), QString("Размеры|Ширина"), QString("Разное|Цвет")})
            QCOMPARE(record->find(name)->size(), 1);

        // The colour, W, L: the sizes are listed by tag only, so by name they are unplaced and keep
        // their order after the colour.
        d.widgets().tree->setCurrentItem(d.widgets().tree->topLevelItem(1));
        d._move_selected(-1);
        // The colour's group has just moved up, so index 1 is now the sizes group and its first
        // row is L. Moving it down leaves the tree as colour, W, L.
        d.widgets().tree->setCurrentItem(d.widgets().tree->topLevelItem(1)->child(0));
        d._move_selected(1);
        d.widgets().prefer_tag_cb->setChecked(false);
        boxes = test::answer_boxes([&] { d.widgets().apply_btn->click(); });
        QCOMPARE(boxes[0].text, QString("Порядок применён к 2 элементам из 2"));
        // The first apply left l, w, c. By name only the colour is found and goes to the front,
        // giving c, l, w; matching by tag would have given c, w, l.
        QCOMPARE(values_of(lib.elements[1]), QString("c,l,w"));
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
        if (!no_elements)
            for (int g = 0; g < d.widgets().tree->topLevelItemCount(); ++g)
                for (int c = 0; c < d.widgets().tree->topLevelItem(g)->childCount(); ++c) {
                    // Both key cells of every row are blanked. The tag gets a space and not an
                    // empty text, so a tag of whitespace has to count as missing too.
                    d.widgets().tree->topLevelItem(g)->child(c)->setText(2, " ");
                    d.widgets().tree->topLevelItem(g)->child(c)->setText(3, QString());
                }
        const QList<test::SeenBox> boxes = test::answer_boxes([&] { d.widgets().apply_btn->click(); });
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, QString("Внимание"));
        QCOMPARE(boxes[0].text, text);
        // A refusal comes before any work: no template is handed over and the properties keep the
        // order they were built in.
        QVERIFY(!lib.editor.kept.has_value());
        QCOMPARE(values_of(lib.elements[0]), QString("c,w,l"));
    }

    // A cancel made while the first element's events are processed: that element is reordered and
    // filed again, the others stay, the template is kept, and the panel is not refilled.
    void a_cancel_keeps_what_was_done() {
        Library lib(3);
        PropertyOrderDialog d(nullptr, &lib.editor, lib.elements);
        // Queued before the click, the timer fires when the apply first processes events. By then
        // the progress dialog exists as a child of this dialog and can be found and cancelled.
        QTimer::singleShot(0, &d, [&] {
            if (auto* progress = d.findChild<QProgressDialog*>())
                progress->cancel();
        });
        const QList<test::SeenBox> boxes = test::answer_boxes([&] { d.widgets().apply_btn->click(); });
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, QString("Отменено"));
        QCOMPARE(boxes[0].text, QString("Отменено пользователем"));
        QCOMPARE(values_of(lib.elements[0]), QString("l,w,c"));
        QCOMPARE(values_of(lib.elements[1]), QString("c,w,l"));
        QCOMPARE(values_of(lib.elements[2]), QString("c,w,l"));
        // Exactly one id is recorded, so the elements after the cancel were neither reordered nor
        // filed.
        QCOMPARE(lib.editor.ws.reindexed, QList<quint64>{lib.elements[0]->id()});
        // Index 0 holds the caption, so index 1 is the first real parameter. The length there
        // shows that the record was filed after the reordering.
        QCOMPARE(lib.editor.ws.params().item_props.find("e1")->keys().at(1), QString("Размеры|Длина"));
        QVERIFY(lib.editor.kept.has_value());
        QCOMPARE(lib.editor.properties_refreshed, 0);
    }

    void a_failure_is_reported() {
        Library lib;
        PropertyOrderDialog d(nullptr, &lib.editor, lib.elements);
        // The error is thrown from the filing step, inside the apply, so the dialog itself has to
        // catch it and report it.
        lib.editor.ws.reindex_hook = [](const ElementPtr&) { throw Error(QStringLiteral("Индекс <недоступен>")); };
        const QList<test::SeenBox> boxes = test::answer_boxes([&] { d.widgets().apply_btn->click(); });
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, QString("Ошибка"));
        QCOMPARE(boxes[0].text, QString("Индекс <недоступен>"));
        // The message contains angle brackets. Shown as rich text they could be taken for a tag
        // and vanish, so the box has to use plain text.
        QCOMPARE(boxes[0].text_format, Qt::PlainText);
        QCOMPARE(lib.editor.properties_refreshed, 0);
    }
};

QTEST_MAIN(TestPropertyOrderDialog)
#include "test_property_order_dialog.moc"
