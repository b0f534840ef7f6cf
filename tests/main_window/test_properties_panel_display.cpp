// What the properties panel shows for the selected element: group bars, rows, icons, tooltips,
// conflict marks, the KRVT selector, the expansion kept across elements and the two filters.
#include "app/roles.h"
#include "library/xml_parse.h"
#include "main_window/grouped_properties_delegate.h"
#include "main_window/main_elements_tree_widget.h"
#include "dialogs/tree_rows.h"
#include "main_window/element_tree_panel.h"
#include "main_window/xml_param_editor.h"
#include "main_window/properties_panel.h"
#include "support/widgets/element_tree_rows.h"
#include "support/workspace_fixture.h"
#include "support/isolated_user_dirs.h"
#include "support/item_builder.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTreeWidget>
#include <QtTest>

using namespace kolmo;
using namespace kolmo::test;
using kolmo::xml::ElementPtr;

namespace {

// The word before "info" is the tag proper, the rest describes the editor. The last field is the
// lock: false reads as unlocked in the tooltips, true as locked.
const QString BOOL_TAG = QStringLiteral("Флаг info bool||false");
// The first quoted part pairs labels with stored codes, so a stored "blue" is shown as "Синий".
// The second is the default label, shown when the stored value is empty.
const QString COMBO_TAG = QStringLiteral("Цвет combo \"Красный|red|Синий|blue\" \"Красный\" true");

// A window whose element tree holds a library row, a folder row and the given elements, all in
// one Body with the KRVT catalogue `types` (Item entries of StgContext/types).
struct Panel {
    XMLParamEditor win;
    ElementPtr body;
    QTreeWidgetItem* file_row = nullptr;
    QTreeWidgetItem* folder_row = nullptr;

    // The argument is the inner XML of the types node. An empty array gives a window without any
    // catalogue entries.
    explicit Panel(const QByteArray& types = "<Item id=\"a\" title=\"Шкаф\"/><Item id=\"b\" title=\"Стол\"/>"
                                             "<Item id=\"c\" title=\"Полка\"/>") {
        auto root = xml::parse_xml_bytes("<Stg><Body><StgContext><types>" + types +
                                         "</types></StgContext><Items/></Body></Stg>");
        body = (*root)->find(u"Body");
        // The workspace is given the body before any row refers to it, so the panel can find the
        // catalogue when a row is selected.
        test::hold_as_loaded(win.workspace(), body);
        file_row = add_element_row(win.tree_panel().tree_elems(), body, QStringLiteral("file"));
        // The folder's element is not attached to the body. It exists only so that the row has a
        // node and the kind "folder".
        folder_row = add_element_row(win.tree_panel().tree_elems(), xml::Element::create(QStringLiteral("Item")),
                                     QStringLiteral("folder"), file_row);
    }

    // Does by hand what loading does for an element: puts the node under Items, records its parent
    // and adds a row. The recorded parent is the Body itself, not the Items node in between.
    QTreeWidgetItem* add(const ElementPtr& item) {
        body->find(u"Items")->append(item);
        static_cast<UndoContext&>(win.workspace())._set_xml_parent(item, body);
        return add_element_row(win.tree_panel().tree_elems(), item, QStringLiteral("item"), file_row);
    }

    QTreeWidgetItem* show(const QList<PropFields>& props) {
        // New rows go below file_row and leave the top-level count as it is, so the counter keeps
        // the guids apart: with a count of 1 they run g-1, g-2 and so on.
        QTreeWidgetItem* row = add(make_item(QStringLiteral("g-") + QString::number(win.tree_panel().tree_elems()->topLevelItemCount() + rows++),
                                             QStringLiteral("Элемент"), props));
        // Selecting the row is what makes the window fill the properties panel. Without it the new
        // element would not be shown.
        select_only(win.tree_panel().tree_elems(), row);
        return row;
    }

    QTreeWidget* props() const { return win.properties_panel().tree_props(); }
    int rows = 0;
};

QStringList top_texts(const QTreeWidget* tree) {
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        out << tree->topLevelItem(i)->text(0);
    return out;
}

// "group: name=value [tag]" per property row, in panel order.
QStringList row_lines(const QTreeWidget* tree) {
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* group = tree->topLevelItem(i);
        for (int c = 0; c < group->childCount(); ++c) {
            const QTreeWidgetItem* row = group->child(c);
            // Column 1 is left out because it carries an icon and no text. A row may read
            // "Размеры: Длина=12 [L ]", where the blank before the bracket belongs to the tag.
            out << group->text(0) + QStringLiteral(": ") + row->text(0) + QLatin1Char('=') + row->text(2) +
                       QStringLiteral(" [") + row->text(3) + QLatin1Char(']');
        }
    }
    return out;
}

// A flat list in panel order, which is the order of the groups and then of the rows in each. It
// equals the XML order only when the properties are not regrouped.
QList<QTreeWidgetItem*> property_rows(const QTreeWidget* tree) {
    QList<QTreeWidgetItem*> out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        for (int c = 0; c < tree->topLevelItem(i)->childCount(); ++c)
            out << tree->topLevelItem(i)->child(c);
    return out;
}

QStringList combo_texts(const QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

QStringList visible_lines(const QTreeWidget* tree) {
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* group = tree->topLevelItem(i);
        // A child's own hidden flag does not tell that its group is hidden, so the group has to be
        // tested first or its rows would be listed as visible.
        if (group->isHidden())
            continue;
        for (int c = 0; c < group->childCount(); ++c)
            if (!group->child(c)->isHidden())
                out << group->child(c)->text(0);
    }
    return out;
}

} // namespace

class PropertiesPanelDisplayTest : public QObject {
    Q_OBJECT
    IsolatedUserDirs dirs;

private slots:
    void initTestCase() { dirs.apply_to_current_process(); }

    void groups_rows_and_icons() {
        Panel p;
        // Each property stands for one case of splitting the name: with a group, without one, no
        // name at all, two bars, an empty group, an empty name, and a group that differs from
        // another by a trailing blank.
        const QTreeWidgetItem* row = p.show({{QStringLiteral("Размеры|Длина"), QStringLiteral(" 12 "), QStringLiteral("L ")},
                                             {QStringLiteral("Материал"), std::nullopt, std::nullopt},
                                             {QStringLiteral("Размеры|Ширина"), QStringLiteral("True"), BOOL_TAG},
                                             {QStringLiteral("Разное|Цвет"), QStringLiteral("blue"), COMBO_TAG},
                                             {std::nullopt, QStringLiteral("x"), QString()},
                                             {QStringLiteral("A|B|C"), QString(), QString()},
                                             {QStringLiteral("|Пусто"), QString(), QString()},
                                             {QStringLiteral("Хвост|"), QString(), QString()},
                                             {QStringLiteral("Хвост |x"), QString(), QString()}});
        Q_UNUSED(row);
        QTreeWidget* t = p.props();
        // Groups come in the order in which they are first met. "Материал" has no bar and opens
        // "Разное" second, so the later "Разное|Цвет" joins it. "Хвост" and "Хвост " stay two
        // groups, as group names are not trimmed.
        QCOMPARE(top_texts(t), (QStringList{"Размеры", "Разное", "A", "", "Хвост", "Хвост "}));
        // The name is cut at the first bar, so "A|B|C" becomes parameter "B|C" of group "A".
        // Values are trimmed for display, " 12 " to "12", while the tag "L " keeps its blank.
        QCOMPARE(row_lines(t), (QStringList{"Размеры: Длина=12 [L ]", "Размеры: Ширина=Да [" + BOOL_TAG + "]",
                                            "Разное: Материал= []", "Разное: Цвет=Синий [" + COMBO_TAG + "]",
                                            "Разное: (без имени)=x []", "A: B|C= []", ": Пусто= []", "Хвост: = []",
                                            "Хвост : x= []"}));
        const QTreeWidgetItem* group = t->topLevelItem(0);
        QVERIFY(group->data(0, PROPERTY_GROUP_ROW_ROLE).toBool());
        // A group row carries no element, so code that reads an ElementPtr from a row can tell it
        // from a property row.
        QVERIFY(!group->data(0, Qt::UserRole).isValid());
        QVERIFY(group->font(0).bold());
        QCOMPARE(group->sizeHint(0), QSize(0, 24));
        QVERIFY(group->isFirstColumnSpanned());
        QVERIFY(group->flags().testFlag(Qt::ItemIsSelectable));
        QCOMPARE(group->toolTip(0), QStringLiteral("Группа параметров. Нажмите на стрелку, чтобы свернуть или раскрыть; "
                                                   "ПКМ — скопировать всю группу."));

        const QList<QTreeWidgetItem*> rows = property_rows(t);
        // The nodes are taken from the selected tree row and not from a copy. Only index 0 can be
        // compared directly, since grouping moves the later ones: rows[1] is the third property.
        const QList<ElementPtr> xml_props = properties_of(p.win.tree_panel().tree_elems()->selectedItems().first()->data(0, Qt::UserRole).value<ElementPtr>());
        QCOMPARE(rows[0]->data(0, Qt::UserRole).value<ElementPtr>(), xml_props[0]);   // the live node
        QVERIFY(!rows[0]->data(0, PROPERTY_GROUP_ROW_ROLE).toBool());
        QVERIFY(rows[0]->icon(1).isNull());                                            // no editor
        // An icon never reports more than it was asked for and does not grow beyond its pixmap, so
        // asking for 64 by 64 brings out the real 34 by 16. Rows 1 and 3 are the bool and the
        // combo.
        QCOMPARE(rows[1]->icon(1).actualSize(QSize(64, 64)), QSize(34, 16));          // bool: glyph + lock
        QCOMPARE(rows[3]->icon(1).actualSize(QSize(64, 64)), QSize(34, 16));
        QVERIFY(rows[1]->text(1).isEmpty());
        // The item view's own text editing is off for the row.
        QVERIFY(!rows[1]->flags().testFlag(Qt::ItemIsEditable));
        for (int i = 0; i < t->topLevelItemCount(); ++i)
            QVERIFY(t->topLevelItem(i)->isExpanded());
    }

    // The lines of a tooltip depend on the case. The stored value appears when the shown text
    // differs by more than outer blanks, the editor lines when the tag describes an editor, and
    // the last hint for editors with a choice.
    void tooltips_data() {
        QTest::addColumn<PropFields>("prop");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("bool stored True")
            << PropFields{QStringLiteral("Г|Флаг"), QStringLiteral("True"), BOOL_TAG}
            << QStringLiteral("Группа: Г\nПараметр: Флаг\nЗначение: Да\nХранится в библиотеке: True\nТег: ") + BOOL_TAG +
                   QStringLiteral("\nРедактор KOLMO: логическое значение (Да/Нет); в KOLMO значение разблокировано.\n"
                                  "Щёлкните по замку в столбце «Тип», чтобы изменить состояние в KOLMO.\n"
                                  "Щёлкните по значению, чтобы выбрать другой вариант.");
        // Trimming alone does not count as a difference: "  дуб " is shown as "дуб" without a line
        // about the stored value.
        QTest::newRow("plain value with blanks")
            << PropFields{QStringLiteral("Материал"), QStringLiteral("  дуб "), QStringLiteral("M")}
            << QStringLiteral("Группа: Разное\nПараметр: Материал\nЗначение: дуб\nТег: M");
        // Name, value and tag are all absent, and each gets its placeholder. The group falls back
        // to "Разное".
        QTest::newRow("all absent")
            << PropFields{}
            << QStringLiteral("Группа: Разное\nПараметр: (без имени)\nЗначение: (пусто)\nТег: (пусто)");
        // A string editor has no list to choose from, so the hint about clicking the value is
        // missing, unlike for bool and combo.
        QTest::newRow("string editor ends with the lock hint")
            << PropFields{QStringLiteral("Г|Код"), QStringLiteral("7"), QStringLiteral("Код info string||true")}
            << QStringLiteral("Группа: Г\nПараметр: Код\nЗначение: 7\nТег: Код info string||true\n"
                              "Редактор KOLMO: string; в KOLMO значение заблокировано.\n"
                              "Щёлкните по замку в столбце «Тип», чтобы изменить состояние в KOLMO.");
        // The default label is shown although nothing is stored, so the stored line is present and
        // ends right after its colon.
        QTest::newRow("combo default for an empty value")
            << PropFields{QStringLiteral("Г|Цвет"), QString(), COMBO_TAG}
            << QStringLiteral("Группа: Г\nПараметр: Цвет\nЗначение: Красный\nХранится в библиотеке: \nТег: ") + COMBO_TAG +
                   QStringLiteral("\nРедактор KOLMO: выпадающий список; в KOLMO значение заблокировано.\n"
                                  "Щёлкните по замку в столбце «Тип», чтобы изменить состояние в KOLMO.\n"
                                  "Щёлкните по значению, чтобы выбрать другой вариант.");
    }
    void tooltips() {
        QFETCH(PropFields, prop);
        QFETCH(QString, tooltip);
        Panel p;
        p.show({prop});
        const QTreeWidgetItem* row = property_rows(p.props()).first();
        // The tooltip is the same in each of the four columns, wherever the pointer rests on the
        // row.
        for (int column = 0; column < 4; ++column)
            QCOMPARE(row->toolTip(column), tooltip);
    }

    void krvt_selector_data() {
        QTest::addColumn<QByteArray>("types");
        QTest::addColumn<std::optional<QString>>("type");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("current");
        const QByteArray three = "<Item id=\"a\" title=\"Шкаф\"/><Item id=\"b\" title=\"Стол\"/><Item id=\"c\" title=\"Полка\"/>";
        const QStringList all{"— нет типа —", "Шкаф", "Стол", "Полка"};
        // Type is a position in the catalogue counted from 0, and the entry for no type comes
        // first in the list. Type "2" is therefore "Полка" at list index 3.
        QTest::newRow("position 2") << three << std::optional<QString>("2") << all << 3;
        // The entry without a title is not listed but keeps its position. "Полка" still answers to
        // Type "2", now at list index 2, so list index and Type must not be derived from each
        // other by arithmetic.
        QTest::newRow("untitled entry still counts")
            << QByteArray("<Item id=\"a\" title=\"Шкаф\"/><Item id=\"b\"/><Item id=\"c\" title=\"Полка\"/>")
            << std::optional<QString>("2") << QStringList{"— нет типа —", "Шкаф", "Полка"} << 2;
        // Type is matched as text and not as a number: "02" and " 2" find no entry and fall back
        // to index 0.
        QTest::newRow("leading zero") << three << std::optional<QString>("02") << all << 0;
        QTest::newRow("leading blank") << three << std::optional<QString>(" 2") << all << 0;
        // A position outside the catalogue also selects the first entry, and the odd value stays
        // in the XML.
        QTest::newRow("beyond the catalogue") << three << std::optional<QString>("9") << all << 0;
        QTest::newRow("no Type") << three << std::optional<QString>() << all << 0;
        QTest::newRow("no catalogue") << QByteArray() << std::optional<QString>("0") << QStringList{"— нет типа —"} << 0;
    }
    void krvt_selector() {
        QFETCH(QByteArray, types);
        QFETCH(std::optional<QString>, type);
        QFETCH(QStringList, entries);
        QFETCH(int, current);
        Panel p(types);
        ElementPtr item = make_item(QStringLiteral("g"), QStringLiteral("E"));
        // With no value the attribute is not set at all, which differs from an empty one: attr()
        // must then still give nullopt after the refill.
        if (type)
            item->set(QStringLiteral("Type"), *type);
        select_only(p.win.tree_panel().tree_elems(), p.add(item));
        QCOMPARE(combo_texts(p.win.properties_panel().krvt_type_combo()), entries);
        QCOMPARE(p.win.properties_panel().krvt_type_combo()->currentIndex(), current);
        QCOMPARE(item->attr(u"Type"), type);   // the refill never writes
        // The flag that marks a refill has to be off again by the time the selection has been
        // handled.
        QVERIFY(!p.win.properties_panel().krvt_updating());
    }

    void krvt_selector_writes_type() {
        Panel p;
        ElementPtr item = make_item(QStringLiteral("g"), QStringLiteral("E"));
        select_only(p.win.tree_panel().tree_elems(), p.add(item));
        // List index 2 is "Стол", the second catalogue entry, so the Type written is its position
        // "1".
        p.win.properties_panel().krvt_type_combo()->setCurrentIndex(2);
        QCOMPARE(item->attr(u"Type"), std::optional<QString>("1"));
        // Each entry carries its id, title and position as data, so the Type can be read from
        // there instead of being computed from the list index.
        const QVariantMap record = p.win.properties_panel().krvt_type_combo()->currentData().toMap();
        QCOMPARE(record.value("id").toString(), QStringLiteral("b"));
        QCOMPARE(record.value("title").toString(), QStringLiteral("Стол"));
        QCOMPARE(record.value("type").toString(), QStringLiteral("1"));
        // Choosing the first entry removes the attribute instead of storing an empty text.
        p.win.properties_panel().krvt_type_combo()->setCurrentIndex(0);
        QVERIFY(!item->hasAttribute(u"Type"));
        // Two changes were made through the selector and neither has become an undo step.
        QVERIFY(!p.win.workspace().undo_manager().can_undo());

        // A folder shows "—" alone; choosing in it writes nothing anywhere.
        select_only(p.win.tree_panel().tree_elems(), p.folder_row);
        QCOMPARE(combo_texts(p.win.properties_panel().krvt_type_combo()), QStringList{"—"});
        QCOMPARE(p.props()->topLevelItemCount(), 0);
        // Nothing selected: the panel empties, the selector keeps what it showed.
        select_only(p.win.tree_panel().tree_elems(), p.add(item));
        p.win.tree_panel().tree_elems()->clearSelection();
        QCOMPARE(p.props()->topLevelItemCount(), 0);
        // The entry for no type plus three titles: the list of the element shown last is still
        // there.
        QCOMPARE(p.win.properties_panel().krvt_type_combo()->count(), 4);
        // The selector can still be operated with nothing selected, and the element it last
        // belonged to must not be touched.
        p.win.properties_panel().krvt_type_combo()->setCurrentIndex(3);
        QVERIFY(!item->hasAttribute(u"Type"));
    }

    void expansion_follows_the_group_name() {
        Panel p;
        p.show({{QStringLiteral("Геометрия|Длина"), QStringLiteral("1"), QString()}});
        // Closes the only group, so its state can be looked for in the next element.
        p.props()->topLevelItem(0)->setExpanded(false);
        // The same group comes second here and holds another parameter. Only the name links it to
        // the one that was closed.
        QTreeWidgetItem* second = p.show({{QStringLiteral("Прочее|Цвет"), QString(), QString()},
                                          {QStringLiteral("Геометрия|Ширина"), QString(), QString()}});
        QCOMPARE(top_texts(p.props()), (QStringList{"Прочее", "Геометрия"}));
        QVERIFY(p.props()->topLevelItem(0)->isExpanded());
        // Row 1 is closed because of its name; had the state been kept by position, row 0 would be
        // the closed one.
        QVERIFY(!p.props()->topLevelItem(1)->isExpanded());
        // After an empty panel every group opens again.
        select_only(p.win.tree_panel().tree_elems(), p.folder_row);
        select_only(p.win.tree_panel().tree_elems(), second);
        QVERIFY(p.props()->topLevelItem(1)->isExpanded());
        // Several selected rows: the first reported one is shown.
        QTreeWidgetItem* third = p.add(make_item(QStringLiteral("t"), QStringLiteral("T"), {{QStringLiteral("Третий"), {}, {}}}));
        // Adds to the selection without clearing it, so two rows are now selected.
        third->setSelected(true);
        QCOMPARE(p.win.tree_panel().tree_elems()->selectedItems().first(), second);
        QCOMPARE(top_texts(p.props()), (QStringList{"Прочее", "Геометрия"}));
    }

    void conflict_marks_data() {
        // The colours and notes are listed per property. An empty colour means no mark, and its
        // row keeps the usual tooltip.
        QTest::addColumn<QList<PropFields>>("props");
        QTest::addColumn<QStringList>("colors");
        QTest::addColumn<QStringList>("notes");   // "" keeps the descriptive tooltip
        QTest::newRow("distinct keys") << QList<PropFields>{{"A", "1", "X"}, {"B", "1", "Y"}} << QStringList{"", ""}
                                       << QStringList{"", ""};
        // A blank, an empty and an absent tag would all give the same empty key, and that key is
        // left out of the comparison.
        QTest::newRow("blank tags never conflict")
            << QList<PropFields>{{"A", "1", " "}, {"B", "1", QString()}, {"C", "1", std::nullopt}}
            << QStringList{"", "", ""} << QStringList{"", "", ""};
        const QString tag_note = "Конфликт: Tag='длина' назначен нескольким параметрам (вхождений: 2)";
        // The key is the tag without its editor description, trimmed and in lower case. " ДЛИНА
        // info float|m|false" becomes "длина" and meets "Длина". The values 1 and 2 differ, so it
        // is the weaker conflict.
        QTest::newRow("case, blanks and editor description share a key")
            << QList<PropFields>{{"A", "1", "Длина"}, {"B", "2", " ДЛИНА info float|m|false"}}
            << QStringList{"#ab8a72", "#ab8a72"} << QStringList{tag_note, tag_note};
        // " Red " and "red" are equal once trimmed and lowered, so A and C form a full conflict
        // counted as 2. B shares just the tag and is counted with all 3. The stronger mark wins
        // where both apply.
        QTest::newRow("three with two equal values")
            << QList<PropFields>{{"A", " Red ", "T"}, {"B", "blue", "t"}, {"C", "red", "T"}}
            << QStringList{"#ef5350", "#ab8a72", "#ef5350"}
            << QStringList{"Полный конфликт Tag+Value: Tag='t', Value='red' (вхождений: 2)",
                           "Конфликт: Tag='t' назначен нескольким параметрам (вхождений: 3)",
                           "Полный конфликт Tag+Value: Tag='t', Value='red' (вхождений: 2)"};
        // The label "Синий" is turned into its code "blue" through the combo tag of A before the
        // comparison, so it equals the plain "blue" of B.
        QTest::newRow("label and stored code mean the same")
            << QList<PropFields>{{"A", "Синий", COMBO_TAG}, {"B", "blue", "цвет"}}
            << QStringList{"#ef5350", "#ef5350"}
            << QStringList{"Полный конфликт Tag+Value: Tag='цвет', Value='blue' (вхождений: 2)",
                           "Полный конфликт Tag+Value: Tag='цвет', Value='blue' (вхождений: 2)"};
        // An empty and an absent value count as the same value, unlike empty tags, and so make a
        // full conflict.
        QTest::newRow("both empty") << QList<PropFields>{{"A", QString(), "K"}, {"B", std::nullopt, "K"}}
                                    << QStringList{"#ef5350", "#ef5350"}
                                    << QStringList{"Полный конфликт Tag+Value: Tag='k', Value='' (вхождений: 2)",
                                                   "Полный конфликт Tag+Value: Tag='k', Value='' (вхождений: 2)"};
    }
    void conflict_marks() {
        QFETCH(QList<PropFields>, props);
        QFETCH(QStringList, colors);
        QFETCH(QStringList, notes);
        Panel p;
        p.show(props);
        const QList<QTreeWidgetItem*> rows = property_rows(p.props());
        QCOMPARE(rows.size(), colors.size());
        // None of the names has a bar, so the rows share one group and keep the order of the
        // properties. That lets one index serve rows, colours and notes.
        for (qsizetype i = 0; i < rows.size(); ++i)
            for (int column = 0; column < 4; ++column) {
                // A row without a mark has no data under this role, and an invalid variant also
                // reads as an empty string.
                QCOMPARE(rows[i]->data(column, HIGHLIGHT_COLOR_ROLE).toString(), colors[i]);
                if (notes[i].isEmpty())
                    QVERIFY(rows[i]->toolTip(column).startsWith(QStringLiteral("Группа: ")));
                else
                    QCOMPARE(rows[i]->toolTip(column), notes[i]);
            }
        // The marks belong to property rows; a group bar gets none even when rows inside it
        // conflict.
        for (int i = 0; i < p.props()->topLevelItemCount(); ++i)
            QVERIFY(!p.props()->topLevelItem(i)->data(0, HIGHLIGHT_COLOR_ROLE).isValid());
    }

    void group_bars_take_theme_colours_data() {
        QTest::addColumn<QVariant>("theme");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("separator");
        QTest::newRow("light") << QVariant("light") << QColor("#d8d6c5") << QColor("#c5c2ad");
        QTest::newRow("dark") << QVariant("dark") << QColor("#3d4652") << QColor("#515d6b");
        QTest::newRow("unset") << QVariant() << QColor("#3d4652") << QColor("#515d6b");
        // The theme name is compared with its case, and whatever is not exactly "light" gets the
        // dark colours, an unset property included.
        QTest::newRow("Light is not light") << QVariant("Light") << QColor("#3d4652") << QColor("#515d6b");
    }
    void group_bars_take_theme_colours() {
        QFETCH(QVariant, theme);
        QFETCH(QColor, background);
        QFETCH(QColor, separator);
        // The property belongs to the application and outlives the panel, so the old value is kept
        // and put back at the end for the tests that follow.
        const QVariant saved = qApp->property("ui_theme");
        qApp->setProperty("ui_theme", theme);
        Panel p;
        // The tags "T" and "t" share a key while the values differ. This gives the rows the weaker
        // conflict mark, whose outline is checked further down.
        p.show({{QStringLiteral("Г|П"), QStringLiteral("1"), QStringLiteral("T")},
                {QStringLiteral("Г|Q"), QStringLiteral("2"), QStringLiteral("t")}});
        QVERIFY(qobject_cast<GroupedPropertiesDelegate*>(p.props()->itemDelegate()));
        QAbstractItemDelegate* delegate = p.props()->itemDelegate();
        const QModelIndex group = p.props()->model()->index(0, 0);

        // As high as a group bar, 24 pixels, so the last row of the image, y = 23, is where the
        // separator is expected.
        QImage image(120, 24, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QStyleOptionViewItem option;
        option.initFrom(p.props());
        option.rect = image.rect();
        {
            // The inner block ends the painter before any pixel is read.
            QPainter painter(&image);
            delegate->paint(&painter, option, group);
        }
        // The point near the corner should be plain background, away from the text; the second one
        // lies on the bottom line.
        QCOMPARE(image.pixelColor(2, 2), background);
        QCOMPARE(image.pixelColor(60, 23), separator);

        // Selected: the palette's highlight, the separator stays the theme's.
        option.state |= QStyle::State_Selected;
        {
            QPainter painter(&image);
            delegate->paint(&painter, option, group);
        }
        QCOMPARE(image.pixelColor(2, 2), option.palette.highlight().color());
        QCOMPARE(image.pixelColor(60, 23), separator);

        // A marked property cell: an outline along its edges, one pixel in from right and bottom.
        image.fill(Qt::white);
        // The state is cleared again, or the property cell would be painted as selected.
        option.state &= ~QStyle::State_Selected;
        {
            QPainter painter(&image);
            delegate->paint(&painter, option, p.props()->model()->index(0, 3, group));
        }
        // Left edge, right edge and bottom edge of a 120 by 24 image: x = 0, x = 119 and y = 23.
        QCOMPARE(image.pixelColor(0, 10), QColor("#ab8a72"));
        QCOMPARE(image.pixelColor(119, 10), QColor("#ab8a72"));
        QCOMPARE(image.pixelColor(60, 23), QColor("#ab8a72"));
        qApp->setProperty("ui_theme", saved);
    }

    void filters_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("visible");
        QTest::addColumn<QStringList>("groups");   // group rows shown
        // Each row gives both filter texts, then the parameters and the groups expected to stay
        // visible. A group with no visible parameter is expected to be hidden with them.
        QTest::newRow("both empty") << "" << "" << QStringList{"Длина", "Флаг", "Цвет", "Вес"}
                                    << QStringList{"Размеры", "Разное"};
        QTest::newRow("capitals find lower case") << "ДЛИ" << "" << QStringList{"Длина"} << QStringList{"Размеры"};
        QTest::newRow("group names are not searched") << "Размеры" << "" << QStringList{} << QStringList{};
        // Bool values are searched as shown: "да" finds "Да", while the stored "True" in the next
        // case finds nothing.
        QTest::newRow("value filter tests the label") << "" << "да" << QStringList{"Флаг"} << QStringList{"Размеры"};
        QTest::newRow("stored value is not the label") << "" << "True" << QStringList{} << QStringList{};
        QTest::newRow("tags are not searched") << "" << "Т1" << QStringList{} << QStringList{};
        // The letter "в" occurs in "Цвет" and "Вес", and "1" in the values "12" and "1". Only
        // "Вес" passes both.
        QTest::newRow("both must match") << "в" << "1" << QStringList{"Вес"} << QStringList{"Разное"};
        // The texts are not trimmed: a single blank has to occur in the name, and "12 " does not
        // match the value "12".
        QTest::newRow("a blank is a condition") << " " << "" << QStringList{} << QStringList{};
        QTest::newRow("trailing blank must occur") << "" << "12 " << QStringList{} << QStringList{};
    }
    void filters() {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(QStringList, visible);
        QFETCH(QStringList, groups);
        Panel p;
        p.show({{QStringLiteral("Размеры|Длина"), QStringLiteral("12"), QStringLiteral("Т1")},
                {QStringLiteral("Размеры|Флаг"), QStringLiteral("True"), BOOL_TAG},
                {QStringLiteral("Цвет"), QStringLiteral("красный"), QStringLiteral("Т2")},
                {QStringLiteral("Вес"), QStringLiteral("1"), QString()}});
        // Closes "Разное" beforehand, so that the test can tell whether filtering opened it.
        p.props()->topLevelItem(1)->setExpanded(false);
        // Setting the text applies the filter at once; no further call is needed before the rows
        // are read.
        p.win.properties_panel().param_filter_le()->setText(name);
        p.win.properties_panel().value_filter_le()->setText(value);
        QCOMPARE(visible_lines(p.props()), visible);
        QStringList shown_groups;
        for (int i = 0; i < p.props()->topLevelItemCount(); ++i)
            if (!p.props()->topLevelItem(i)->isHidden())
                shown_groups << p.props()->topLevelItem(i)->text(0);
        QCOMPARE(shown_groups, groups);
        // Shown groups open while filtering, never close; hidden groups still count for the dialog.
        QCOMPARE(p.props()->topLevelItem(1)->isExpanded(), groups.contains("Разное") && (!name.isEmpty() || !value.isEmpty()));
        // Groups are collected whether visible or not, so both names come back even when the
        // filter hides every row.
        QCOMPARE(p.win.properties_panel().collect_groups(), (QSet<QString>{"Размеры", "Разное"}));

        // Clearing shows everything again; a refill ignores the texts.
        p.win.properties_panel().param_filter_le()->clear();
        p.win.properties_panel().value_filter_le()->clear();
        QCOMPARE(visible_lines(p.props()).size(), 4);
        // The text stays in the field and matches nothing, yet after the refill below all four
        // rows are visible: the filter acts when its text changes, not when the panel is filled.
        p.win.properties_panel().param_filter_le()->setText(QStringLiteral("нет такого"));
        p.win.on_elem_selected();
        QCOMPARE(visible_lines(p.props()).size(), 4);
    }

    void collect_groups_of_an_empty_panel() {
        Panel p;
        p.show({});
        // An element without properties still offers the default group, although the panel has no
        // group row.
        QCOMPARE(p.win.properties_panel().collect_groups(), QSet<QString>{"Разное"});
    }

    // Goes through adoption and a real rebuild of the tree instead of hand-made rows, to show that
    // the panel works with the row kinds and parent links made there.
    void rows_of_a_loaded_library() {
        XMLParamEditor win;
        auto root = xml::parse_xml_bytes(R"(<Stg><Body Caption="Б"><StgContext><types><Item id="a" title="Шкаф"/>
            <Item id="b" title="Стол"/></types></StgContext><Items aType="0">
              <Item Guid="f1" Caption="Папка"><Items aType="0">
                <Item Guid="e1" Caption="Кран" Type="1" Content="k.3ds"><Properties aType="0">
                  <Property Name="Размеры|Длина" Value="10" Tag="L"/></Properties></Item>
              </Items></Item>
            </Items></Body></Stg>)");
        test::adopt_libraries(win.workspace(), {(*root)->find(u"Body")}, QStringLiteral("lib.xml"));
        // The rows are made by this rebuild, so the guid map can be asked only after it.
        win._refresh_tree_and_collect(false);
        QTreeWidgetItem* e1 = win.tree_panel().guid_to_itemwidget().value("e1");
        QVERIFY(e1);
        select_only(win.tree_panel().tree_elems(), e1);
        QCOMPARE(tree_row_kind(e1), ROW_KIND_ITEM);
        QCOMPARE(row_lines(win.properties_panel().tree_props()), QStringList{"Размеры: Длина=10 [L]"});
        // Type "1" is the second catalogue entry counted from 0.
        QCOMPARE(win.properties_panel().krvt_type_combo()->currentText(), QStringLiteral("Стол"));
        select_only(win.tree_panel().tree_elems(), win.tree_panel().guid_to_itemwidget().value("f1"));
        QCOMPARE(win.properties_panel().tree_props()->topLevelItemCount(), 0);
        QCOMPARE(combo_texts(win.properties_panel().krvt_type_combo()), QStringList{"—"});
        // The top-level row stands for the library itself; like a folder it leaves the panel
        // without properties.
        select_only(win.tree_panel().tree_elems(), win.tree_panel().tree_elems()->topLevelItem(0));
        QCOMPARE(win.properties_panel().tree_props()->topLevelItemCount(), 0);
    }
};

// Q_OBJECT is used in a class declared in this .cpp, so the generated moc file has to be included
// at its end.
QTEST_MAIN(PropertiesPanelDisplayTest)
#include "test_properties_panel_display.moc"
