// The bulk-edit dialog's renames over a real library in a real window: a parameter renamed from
// its button or its cell, moved to another group, a whole group renamed; their prompts, questions,
// refusals and reports, the summary cells put back, and the one history step each leaves.
#include "dialogs/bulk_edit/bulk_edit_dialog.h"
#include "main_window/xml_param_editor.h"
#include "support/flat_library.h"
#include "support/isolated_user_dirs.h"
#include "support/widgets/bulk_edit_rows.h"
#include "support/widgets/flat_library_window.h"
#include "support/widgets/message_box_answers.h"
#include "support/widgets/modal_driver.h"
#include "support/widgets/scripted_answers.h"
#include "undo/properties_xml_codec.h"

#include <QAbstractItemDelegate>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace kolmo;
using namespace kolmo::test;

namespace {

// The first two elements share the Guid g1, so counts of elements and of properties differ:
// "Размеры|Длина" occurs in three properties but in only two elements, g1 and g2. "Цвет" has no
// group in front and so belongs to the default group.
QList<FlatItem> fixture_items() {
    return {
        {"g1", "Стул", {{"Размеры|Длина", "100", "L"}, {"Размеры|Ширина", "50"}, {"Цвет", "Белый"}}},
        {"g1", "Стул-копия", {{"Размеры|Длина", "100", "L"}}},
        {"g2", "Стол", {{"Размеры|Длина", "200", "L"}}},
    };
}

// The rename question has No as its default button, so a rename goes through only when Yes is
// pressed explicitly.
ScriptedAnswer yes() { return ScriptedAnswer::press(QMessageBox::Yes); }

} // namespace

// Qt Test runs init() before and cleanup() after each test slot, so each test starts from a newly
// loaded library with an empty history. The dialogs are locals of the slots and refer to *win:
// they are gone before cleanup() destroys the window.
class BulkEditRenameTest : public QObject {
    Q_OBJECT

    IsolatedUserDirs dirs;
    QTemporaryDir tmp;
    std::unique_ptr<XMLParamEditor> win;

    // Replaces the window init() made when a test needs other data. Call it before building a
    // dialog, since the old window is destroyed by the assignment. It returns void because QVERIFY
    // needs that.
    void load(const QList<FlatItem>& items) {
        win = flat_library_window(tmp.filePath(QStringLiteral("rename.xml")), items);
        QVERIFY(win);
    }
    // Takes the Properties of each element in document order, so equal lists mean that names,
    // values, tags and their order are all the same. Anything outside Properties is not compared.
    // Each element must have a Properties node, as the result of find() is dereferenced.
    QList<QByteArray> all_bytes() {
        QList<QByteArray> out;
        for (const xml::ElementPtr& e : win->workspace().all_items())
            out << serialize_xml_fragment(*e->find(u"Properties"));
        return out;
    }
    // Names in document order, with repeats kept.
    QStringList names_of(int item) {
        QStringList out;
        for (const xml::ElementPtr& p : win->workspace().all_items()[item]->find(u"Properties")->children())
            out << p->get(u"Name");
        return out;
    }
    QStringList all_names() {
        QStringList out;
        for (int i = 0; i < win->workspace().all_items().size(); ++i)
            out += names_of(i);
        // Sorted so that comparisons don't depend on the order of elements. Repeats stay, which
        // lets count() tell how many properties bear a name.
        out.sort();
        return out;
    }
    const UndoManager& history() { return win->workspace().undo_manager(); }

private slots:
    // Must run before the first window is created, so that no window works with the user's real
    // directories.
    void initTestCase() { dirs.apply_to_current_process(); }
    void init() { load(fixture_items()); }
    void cleanup() { win.reset(); }

    void rename_from_the_button() {
        BulkEditDialog dlg(*win, win->workspace().filtered_elements());
        // Two rows of different groups: a single rename needs one row, and a group rename needs
        // rows of one group, so both buttons are off.
        select_overview_rows(dlg, {"Размеры|Длина", "Цвет"});
        QVERIFY(!dlg.widgets().rename_selected_btn->isEnabled());
        QVERIFY(!dlg.widgets().rename_selected_group_btn->isEnabled());
        select_overview_rows(dlg, {"Размеры|Длина"});
        QVERIFY(dlg.widgets().rename_selected_btn->isEnabled());
        const QList<QByteArray> before = all_bytes();

        // Unchanged (blanks around it): nothing more is shown.
        QList<SeenModal> seen = answer_modals([&] { dlg.widgets().rename_selected_btn->click(); }, {ScriptedAnswer::typed(" Длина ")});
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].title, QStringLiteral("Переименовать атрибут"));
        QCOMPARE(seen[0].text, QStringLiteral("Группа: Размеры\nНовое название атрибута:"));
        QCOMPARE(seen[0].offered, QStringLiteral("Длина"));

        // One answer is scripted but two modals are seen: the prompt that takes the typed text,
        // then the refusal, which is recorded and closed without an answer of its own.
        seen = answer_modals([&] { dlg.widgets().rename_selected_btn->click(); }, {ScriptedAnswer::typed("А|Б")});
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen[1].title, QStringLiteral("Недопустимое имя"));
        QCOMPARE(seen[1].text, QStringLiteral("Название атрибута не должно содержать символ «|»: он разделяет группу и название."));
        // Blanks are trimmed before the check, so two spaces count as an empty name.
        seen = answer_modals([&] { dlg.widgets().rename_selected_btn->click(); }, {ScriptedAnswer::typed("  ")});
        QCOMPARE(seen[1].text, QStringLiteral("Имя параметра не может быть пустым"));

        select_overview_rows(dlg, {"Размеры|Длина"});
        // Three modals in order: the prompt, the question answered with Yes, and the report, which
        // needs no scripted answer.
        seen = answer_modals([&] { dlg.widgets().rename_selected_btn->click(); }, {ScriptedAnswer::typed("Глубина"), yes()});
        QCOMPARE(seen.size(), 3);
        QCOMPARE(seen[1].title, QStringLiteral("Переименовать атрибут"));
        QCOMPARE(seen[1].default_button, QMessageBox::No);
        // Three properties in two elements, because the two g1 elements count once. Nothing is
        // merged, as no element had "Размеры|Глубина" before.
        QCOMPARE(seen[1].text, QStringLiteral("«Размеры|Длина» → «Размеры|Глубина»\n\nБудет затронуто элементов: 2\nБудет "
                                              "переименовано свойств: 3\nБудет объединено совместимых записей с одинаковым "
                                              "тегом: 0\n\nЗаполненные значения будут сохранены. Продолжить?"));
        QCOMPARE(seen[2].title, QStringLiteral("Готово"));
        QCOMPARE(seen[2].text, QStringLiteral("Переименовано свойств: 3\nЗатронуто элементов: 2\nОбъединено записей: 0"));
        QCOMPARE(history().undo_stack().last()->get_description(),
                 QStringLiteral("Переименование параметра: Размеры|Длина → Размеры|Глубина (2 элементов)"));
        QVERIFY(overview_row(dlg, "Размеры|Глубина"));
        QVERIFY(!overview_row(dlg, "Размеры|Длина"));
        // The selection follows the renamed row, and the entries show its occurrences.
        QCOMPARE(dlg.widgets().params_table->selectedItems(), QList<QTreeWidgetItem*>{overview_row(dlg, "Размеры|Глубина")});
        // Entries are counted per occurrence, so there are three here and not the two elements of
        // the report.
        QCOMPARE(dlg.state().current_entries.size(), 3);
        QCOMPARE(all_names().count(QStringLiteral("Размеры|Глубина")), 3);
        // Both elements of the shared Guid come back with one undo.
        QVERIFY(win->workspace().undo());
        QCOMPARE(all_bytes(), before);
    }

    // A row of the default group holds the Names written with "Разное|" in front as well: its
    // rename finds them, and each keeps the way it was written.
    void default_group_written_both_ways() {
        load({{"s1", "С", {{"Разное|Параметр 03", "1"}}}, {"s2", "Т", {{"Параметр 03", "2"}}}});
        BulkEditDialog dlg(*win, win->workspace().filtered_elements());
        QTreeWidgetItem* row = overview_row(dlg, "Параметр 03");
        QVERIFY(row);
        // Column 5 holds the number of occurrences: both spellings fall into this one row, hence
        // 2.
        QCOMPARE(row->text(5), QStringLiteral("2"));
        select_overview_rows(dlg, {"Параметр 03"});
        const QList<SeenModal> seen =
            answer_modals([&] { dlg.widgets().rename_selected_btn->click(); }, {ScriptedAnswer::typed("Параметр 04"), yes()});
        QCOMPARE(seen.size(), 3);
        QCOMPARE(seen[2].text, QStringLiteral("Переименовано свойств: 2\nЗатронуто элементов: 2\nОбъединено записей: 0"));
        // The prefixed name keeps its "Разное|" and the bare one stays bare.
        QCOMPARE(all_names(), (QStringList{"Параметр 04", "Разное|Параметр 04"}));
        QCOMPARE(overview_row(dlg, "Параметр 04")->text(5), QStringLiteral("2"));
    }

    void move_to_another_group_in_place() {
        BulkEditDialog dlg(*win, win->workspace().filtered_elements());
        dlg.show();
        QTreeWidgetItem* item = overview_row(dlg, "Размеры|Ширина");
        dlg.widgets().params_table->setCurrentItem(item, 0);
        // Column 0 is the group cell: text committed there changes the group and keeps the
        // parameter's own name.
        dlg.widgets().params_table->editItem(item, 0);
        auto* editor = dlg.widgets().params_table->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        // The blanks are trimmed, and "Разное" is the default group, so the moved name is written
        // with no prefix: "Размеры|Ширина" becomes "Ширина".
        editor->setText(QStringLiteral(" Разное "));
        QList<SeenModal> seen = answer_modals(
            [&] {
                // What Enter in the editor does: commit, then close.
                emit dlg.widgets().params_table->itemDelegate()->commitData(editor);
                emit dlg.widgets().params_table->itemDelegate()->closeEditor(editor);
                // Lets events posted by the commit run while the scripted answers are still in
                // force.
                QTest::qWait(20);
            },
            {yes()});
        // The cell's text stands in for the name prompt, so the question comes first and a single
        // Yes is enough.
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen[0].title, QStringLiteral("Изменить группу атрибута"));
        QVERIFY(seen[0].text.startsWith(QStringLiteral("«Размеры|Ширина» → «Ширина»")));
        QVERIFY(all_names().contains(QStringLiteral("Ширина")));
        QVERIFY(overview_row(dlg, "Ширина"));
    }

    void summary_cells_are_put_back_and_data_renewal_renames_nothing() {
        // "Б" occurs twice with values x and y and no tag, which gives the summary texts checked
        // below: count 2, two variants, no tag.
        load({{"s1", "С", {{" Г |А", "1"}, {"Б", "x"}, {"Б", "y"}}}});
        BulkEditDialog dlg(*win, win->workspace().filtered_elements());
        QTreeWidgetItem* item = overview_row(dlg, "Б");
        item->setText(5, QStringLiteral("99"));
        // No event loop runs between setText() and this check, so the cell has to be put back
        // synchronously, while the item's change is being signalled.
        QCOMPARE(item->text(5), QStringLiteral("2"));
        item->setText(3, QStringLiteral("что-то"));
        QCOMPARE(item->text(3), QStringLiteral("РАЗНЫЕ* (2 вариантов)"));
        item->setText(4, QStringLiteral("т"));
        QCOMPARE(item->text(4), QStringLiteral("(без тега)"));
        // The group " Г " shows with its blanks; renewing the rows' data starts no rename.
        QVERIFY(boxes_shown_by([&] { dlg.update_table_user_data(); }).isEmpty());
        // Covers the three cell edits above as well: none of them may leave a history step.
        QVERIFY(!history().can_undo());
    }

    void rename_a_whole_group() {
        BulkEditDialog dlg(*win, win->workspace().filtered_elements());
        select_overview_rows(dlg, {"Размеры|Длина", "Размеры|Ширина"});
        // Both rows are of the group "Размеры", which is what enables the button for several rows.
        QVERIFY(dlg.widgets().rename_selected_group_btn->isEnabled());
        const QList<QByteArray> before = all_bytes();
        // The name is unchanged, so the prompt is the only modal.
        QList<SeenModal> seen = answer_modals([&] { dlg.widgets().rename_selected_group_btn->click(); }, {ScriptedAnswer::typed("Размеры")});
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].title, QStringLiteral("Переименовать группу целиком"));
        QCOMPARE(seen[0].text, QStringLiteral("Новое название группы:"));
        QCOMPARE(seen[0].offered, QStringLiteral("Размеры"));
        seen = answer_modals([&] { dlg.widgets().rename_selected_group_btn->click(); }, {ScriptedAnswer::typed("Нет такой|")});
        QCOMPARE(seen[1].text, QStringLiteral("Название группы не должно содержать символ «|»."));

        seen = answer_modals([&] { dlg.widgets().rename_selected_group_btn->click(); }, {ScriptedAnswer::typed(" Габариты "), yes()});
        QCOMPARE(seen.size(), 3);
        // Two attributes, but four properties: three of "Длина" and one of "Ширина". The elements
        // are again two, g1 counted once.
        QCOMPARE(seen[1].text, QStringLiteral("«Размеры» → «Габариты»\n\nАтрибутов в группе: 2\nЗатронуто элементов: 2\n"
                                              "Переименовано будет свойств: 4\nСовместимых записей с одинаковым тегом будет "
                                              "объединено: 0\n\nПри слиянии заполненное значение переносится в пустую целевую "
                                              "запись.\nПродолжить?"));
        QCOMPARE(seen[2].text,
                 QStringLiteral("Группа переименована. Атрибутов: 2, элементов: 2.\nОбъединено записей с одинаковым тегом: 0."));
        QCOMPARE(history().undo_stack().last()->get_description(), QStringLiteral("Переименование группы: Размеры → Габариты (2 элементов)"));
        // "Цвет" lies outside the group and keeps its name.
        QCOMPARE(all_names(), (QStringList{"Габариты|Длина", "Габариты|Длина", "Габариты|Длина", "Габариты|Ширина", "Цвет"}));
        QCOMPARE(dlg.widgets().params_table->selectedItems().size(), 2);
        QVERIFY(overview_row(dlg, "Габариты|Длина")->isSelected() && overview_row(dlg, "Габариты|Ширина")->isSelected());
        // One undo takes back all four renamed properties, so the group rename is a single history
        // step.
        QVERIFY(win->workspace().undo());
        QCOMPARE(all_bytes(), before);

        // Not found, and declined: nothing.
        QCOMPARE(boxes_shown_by([&] { dlg.rename_parameter_group_all(QStringLiteral("Нет"), QStringLiteral("Да")); }),
                 (QList<ShownBox>{{"Нет изменений", "Группа «Нет» не найдена."}}));
        // Called directly, so there is no name prompt. The question is not answered with Yes, and
        // the data stays as it was.
        answer_boxes([&] { dlg.rename_parameter_group_all(QStringLiteral("Размеры"), QStringLiteral("Х")); });
        QCOMPARE(all_bytes(), before);
        // The undo above took the only step off this stack, and neither the unknown group nor the
        // declined question added one.
        QCOMPARE(history().undo_stack().size(), 0);
    }

    void group_conflicts_refuse_everything() {
        // In c1 the rename would turn "Г|А" into a second "Х|А" beside the one with value 2. In c2
        // "Г|Б" could become "Х|Б" without a clash, so c2 shows whether the refusal covers
        // elements with no conflict.
        load({{"c1", "К1", {{"Г|А", "1"}, {"Х|А", "2"}}}, {"c2", "К2", {{"Г|Б", "1"}}}});
        BulkEditDialog dlg(*win, win->workspace().filtered_elements());
        const QList<QByteArray> before = all_bytes();
        const QList<ShownBox> boxes = boxes_shown_by([&] { dlg.rename_parameter_group_all(QStringLiteral("Г"), QStringLiteral("Х")); });
        // The conflict is found before anything is asked: the refusal is the only box, with no
        // question ahead of it.
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, QStringLiteral("Конфликт групп"));
        QCOMPARE(boxes[0].text, QStringLiteral("Переименование полностью отменено: обнаружены несовместимые значения или имена в 1 "
                                               "элементах.\n\n• К1 (c1) — после переноса повторится имя «Х|А» с другим тегом\n\n"
                                               "Ни один элемент не изменён."));
        // Compares both elements, so a partial rename that changed only c2 would fail here.
        QCOMPARE(all_bytes(), before);
    }
};

// Supplies main() with the application object the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(BulkEditRenameTest)
#include "test_bulk_edit_rename.moc"
