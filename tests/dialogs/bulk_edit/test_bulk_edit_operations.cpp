// The bulk-edit dialog's parameter operations over a real library in a real window: deleting,
// creating, merging and de-duplicating a parameter across the filtered elements, their questions,
// refusals and reports, the one history step each leaves and its undo back to the exact bytes.
#include "app/error.h"
#include "dialogs/bulk_edit/bulk_edit_dialog.h"
#include "dialogs/dedupe_options_dialog.h"
#include "dialogs/parameter_merge_dialog.h"
#include "main_window/element_tree_panel.h"
#include "main_window/xml_param_editor.h"
#include "support/flat_library.h"
#include "support/isolated_user_dirs.h"
#include "support/widgets/bulk_edit_rows.h"
#include "support/widgets/flat_library_window.h"
#include "support/widgets/message_box_answers.h"
#include "support/widgets/modal_driver.h"
#include "support/widgets/stub_editor_services.h"
#include "support/workspace_fixture.h"
#include "undo/properties_xml_codec.h"
#include "workspace/param_entries_table_model.h"
#include "workspace/parameter_edit.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

using namespace kolmo;
using namespace kolmo::test;

namespace {

// "Цвет" in g1 and "Разное|Цвет" in g2 count as one parameter: a name with no group before the "|"
// belongs to group "Разное". g3 has no <Properties> at all, so operations that write to it must
// first make that node and their undo must take it away again.
QList<FlatItem> fixture_items() {
    return {
        {"g1", "Стул", {{"Размеры|Длина", "100", "L"}, {"Цвет", "Белый", "C"}, {"Флаг", "True", "F info bool"}}},
        {"g2", "Стол", {{"Размеры|Длина", "200", "L"}, {"Разное|Цвет", "Белый", "C"}}},
        {"g3", "Шкаф", {}, false},
    };
}

// Runs the action; message boxes are recorded and answered, any other modal dialog is handed to
// `on_dialog` with the number of times it was handed over before.
QList<SeenBox> drive(const std::function<void()>& action, const std::function<void(QDialog*, int)>& on_dialog,
                     const std::function<QMessageBox::StandardButton(const SeenBox&)>& answer = {}) {
    QList<SeenBox> boxes;
    // Counts the non-message dialogs handed over, so on_dialog gets 0 for the first one. Message
    // boxes in between do not advance it.
    int dialog_calls = 0;
    drive_modals(action, [&](QWidget* modal) {
        // QMessageBox is itself a QDialog, so it has to be tested before the general case below,
        // or every box would go to on_dialog unrecorded and unanswered.
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            // Title and text are all that is filled in here. An `answer` callback used with
            // drive() cannot decide by the box's buttons or default button.
            SeenBox s;
            s.title = box->windowTitle();
            s.text = box->text();
            boxes.append(s);
            // NoButton means "no opinion" and leads to the box's own default below.
            // QMessageBox::button() also gives null for a button the box does not have, so `yes`
            // can be passed even where a plain report will appear.
            const QMessageBox::StandardButton chosen = answer ? answer(s) : QMessageBox::NoButton;
            QAbstractButton* b = chosen != QMessageBox::NoButton ? box->button(chosen) : nullptr;
            if (!b)
                b = box->defaultButton() ? box->defaultButton() : box->escapeButton();
            // A box with neither a default nor an escape button is rejected, so the modal loop
            // still ends and the test does not hang.
            b ? b->click() : box->reject();
            return;
        }
        // A dialog that stays open after a refusal can be handed over again and then counts as a
        // new call; merge_asks_for_the_target relies on this.
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            on_dialog(dialog, dialog_calls++);
    });
    return boxes;
}

// Agrees to every question. In drive(), a report with no Yes button falls back to its default
// button.
QMessageBox::StandardButton yes(const SeenBox&) { return QMessageBox::Yes; }

} // namespace

// Each test gets a new window from init(), so checks on the history's size count that test's own
// steps alone. The dialogs are locals built on *win and are gone before cleanup() resets it.
class BulkEditOperationsTest : public QObject {
    Q_OBJECT

    IsolatedUserDirs dirs;
    // Declared before `win`, so it is destroyed after it and the folder with the library file
    // outlives the window.
    QTemporaryDir tmp;
    std::unique_ptr<XMLParamEditor> win;

    // Replaces the current window. The new one is built before the assignment destroys the old
    // one, and both use the same file path, so nothing may keep elements or dialogs of the old
    // window across a call.
    void load(const QList<FlatItem>& items) {
        // The filtered elements in the fixture's order, whatever order the index keeps.
        win = flat_library_window(tmp.filePath(QStringLiteral("ops.xml")), items, FilteredOrder::Guid);
        // A failure here returns from load() alone, not from its caller. For init() that is
        // enough, since QtTest does not run a test function whose init() has failed.
        QVERIFY(win);
    }
    // Looks the element up anew on each call, so it follows the index. An element that was deleted
    // can be reached only through a pointer taken earlier.
    xml::ElementPtr elem(const QString& guid) { return win->workspace().guid_to_element().value(guid); }
    // The guid must still be in the index. For an element that may have been deleted, hold its
    // pointer and call bytes_of().
    QByteArray bytes(const QString& guid) { return bytes_of(elem(guid)); }
    // Finds <Properties> afresh each time, so it reads the right node even after an undo has put a
    // new one in place. An element without the node gives an empty array.
    static QByteArray bytes_of(const xml::ElementPtr& element) {
        const xml::ElementPtr props = element->find(u"Properties");
        return props ? serialize_xml_fragment(*props) : QByteArray();
    }
    const UndoManager& history() { return win->workspace().undo_manager(); }

private slots:
    // Runs once, before the first init() makes a window, so the user directories are already
    // redirected when any window starts.
    void initTestCase() { dirs.apply_to_current_process(); }
    void init() { load(fixture_items()); }
    void cleanup() { win.reset(); }

    // The delete button works for exactly one selected row. Answering No must leave both the
    // overview and the history as they were, and answering Yes must give one undoable step for all
    // the elements.
    void delete_follows_the_selection_and_asks() {
        BulkEditDialog dlg(*win, win->workspace().filtered_elements());
        QVERIFY(dlg.widgets().merge_btn->isEnabled());
        QVERIFY(!dlg.widgets().delete_selected_btn->isEnabled());
        select_overview_rows(dlg, {"Размеры|Длина", "Цвет"});
        QVERIFY(!dlg.widgets().delete_selected_btn->isEnabled());
        // Calls the request directly, past the disabled button: with two rows selected the method
        // itself must decline, and without showing a box.
        QVERIFY(boxes_shown_by([&] { dlg.request_selected_parameter_delete(); }).isEmpty());
        select_overview_rows(dlg, {"Цвет"});
        QVERIFY(dlg.widgets().delete_selected_btn->isEnabled());
        // Taken before either answer, so the undo at the end is compared with the state from
        // before the deletion.
        const QByteArray g1 = bytes("g1"), g2 = bytes("g2");

        QList<SeenBox> boxes = answer_boxes([&] { dlg.widgets().delete_selected_btn->click(); },
                                            [](const SeenBox&) { return QMessageBox::No; });
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, QStringLiteral("Удалить параметр"));
        // The question names group 'Разное' although g1 stores the bare name "Цвет": the text uses
        // the parameter's display group, not the stored string.
        QCOMPARE(boxes[0].text, QStringLiteral("Удалить параметр 'Цвет' из группы 'Разное' у всех элементов?"));
        QVERIFY(overview_row(dlg, "Цвет"));
        QVERIFY(!history().can_undo());

        boxes = answer_boxes([&] { dlg.widgets().delete_selected_btn->click(); }, yes);
        // Two boxes, the question and then the report. The 2 elements in the report are g1 with
        // "Цвет" and g2 with "Разное|Цвет".
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[1].title, QStringLiteral("Готово"));
        QCOMPARE(boxes[1].text, QStringLiteral("Параметр удален из 2 элементов."));
        QVERIFY(!overview_row(dlg, "Цвет"));
        // The deleted row was the current one, so the state must drop its pointer to it and the
        // entries table must empty; otherwise later actions would work on a row that no longer
        // exists.
        QVERIFY(!dlg.state().current_parent_item);
        QCOMPARE(dlg.state().model->rowCount(), 0);
        QCOMPARE(history().undo_stack().size(), 1);
        QCOMPARE(history().undo_stack().last()->get_description(),
                 QStringLiteral("Массовое удаление параметра: Разное → Цвет (2 записей)"));
        // The parameter index has to follow the deletion too, under the grouped spelling that g2
        // used.
        QVERIFY(!win->workspace().params().find_triples("g2", QStringLiteral("Разное|Цвет")));
        // Undone through the workspace while the dialog is still open. One step must restore both
        // elements byte for byte.
        QVERIFY(win->workspace().undo());
        QCOMPARE(bytes("g1"), g1);
        QCOMPARE(bytes("g2"), g2);
    }

    void new_value_field_follows_the_tag_data() {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("tooltip");
        const QString code = QStringLiteral(" В библиотеку записывается внутренний код пункта.");
        // A tag with a host list offers just that list and takes its first item as the current
        // value. The yes/no tag in the next row has an extra "not chosen" item in front, so there
        // the field starts with no value picked.
        QTest::newRow("host list") << "ThroughParamsNode" << QStringList{"Нет", "Да"} << "Нет"
                                   << "Редактор KOLMO: выпадающий список; в KOLMO значение заблокировано по умолчанию." + code;
        QTest::newRow("yes/no") << "F info bool" << QStringList{"— не выбрано —", "Да", "Нет"} << "— не выбрано —"
                                << "Редактор KOLMO: логическое значение (Да/Нет); в KOLMO значение заблокировано по умолчанию." + code;
        // A scalar tag gives an empty list and free text. Its tooltip takes the type and the unit
        // from the tag, here int and m, and has no note about an internal code, because there are
        // no list items to translate.
        QTest::newRow("scalar") << "W info int|m|false" << QStringList{} << ""
                                << "Редактор KOLMO: int; единица: m; в KOLMO значение разблокировано.";
        QTest::newRow("none") << "" << QStringList{} << "" << "";
    }
    void new_value_field_follows_the_tag() {
        QFETCH(QString, tag);
        QFETCH(QStringList, items);
        QFETCH(QString, current);
        QFETCH(QString, tooltip);
        BulkEditDialog dlg(*win, win->workspace().filtered_elements());
        QVERIFY(dlg.widgets().create_group->isEnabled());
        // Setting the text is the only trigger: the value field's items, current text and tooltip
        // must all follow from the tag field's change signal.
        dlg.widgets().new_tag_le->setText(tag);
        QCOMPARE(combo_items(dlg.widgets().new_value_le), items);
        QCOMPARE(dlg.widgets().new_value_le->currentText(), current);
        QCOMPARE(dlg.widgets().new_value_le->toolTip(), tooltip);
    }

    // Goes through the whole life of a creation: refused without a name, declined at the question,
    // accepted, then undone. After each stage it checks what must have stayed the same as well as
    // what changed.
    void create_asks_applies_and_undoes() {
        BulkEditDialog dlg(*win, win->workspace().filtered_elements());
        QCOMPARE(boxes_shown_by([&] { dlg.widgets().create_btn->click(); }),
                 (QList<ShownBox>{{"Ошибка", "Имя параметра обязательно"}}));
        const QByteArray g1 = bytes("g1");
        dlg.widgets().new_group_cb->setEditText(QStringLiteral("Новая"));
        // The spaces around the name are trimmed for the operation, which uses "Новая|П", while
        // the field keeps them as typed after a No.
        dlg.widgets().new_param_le->setText(QStringLiteral(" П "));
        dlg.widgets().new_tag_le->setText(QStringLiteral("N info bool"));
        // The boolean tag has just filled the list with "not chosen", "Да" and "Нет", so index 1
        // exists only because the tag was set first.
        dlg.widgets().new_value_le->setCurrentIndex(1);   // "Да"

        QList<SeenBox> boxes = answer_boxes([&] { dlg.widgets().create_btn->click(); });   // the default: No
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, QStringLiteral("Создать параметр"));
        QCOMPARE(boxes[0].default_button, QMessageBox::No);
        // All three elements count as new, g3 included, since none of them has this name or this
        // tag. That leaves 0 to move and 0 duplicates to collapse.
        QCOMPARE(boxes[0].text, QStringLiteral("Параметр: Новая|П\nТег: N info bool\n\nБудет создано: 3\nБудет безопасно "
                                               "перенесено/заполнено: 0\nБудет схлопнуто совместимых дублей: 0\n\nЗаполненные "
                                               "значения сохраняются. Продолжить?"));
        QCOMPARE(dlg.widgets().new_param_le->text(), QStringLiteral(" П "));
        QVERIFY(!history().can_undo());
        // Planning the creation must not already add an empty <Properties> to g3; the node may
        // appear only after a Yes.
        QVERIFY(!elem("g3")->find(u"Properties"));

        boxes = answer_boxes([&] { dlg.widgets().create_btn->click(); }, yes);
        QCOMPARE(boxes.last().title, QStringLiteral("Готово"));
        QCOMPARE(boxes.last().text,
                 QStringLiteral("Создано новых записей: 3\nПеренесено или заполнено существующих: 0\nЗатронуто элементов: 3"));
        // "Да" in the field is stored as "True". g3 had no <Properties>, so the new entry is its
        // first child.
        QCOMPARE(elem("g3")->find(u"Properties")->children().first()->attributes(),
                 (QList<xml::Attribute>{{"Name", "Новая|П"}, {"Value", "True"}, {"Tag", "N info bool"}}));
        QCOMPARE(history().undo_stack().last()->get_description(), QStringLiteral("Создание/перенос параметра: Новая|П (3 элементов)"));
        QVERIFY(dlg.widgets().new_param_le->text().isEmpty());
        QVERIFY(dlg.widgets().new_tag_le->text().isEmpty());
        // With the tag cleared the value list is empty again, as for a blank tag. The group stays,
        // so another parameter can be created in it straight away.
        QCOMPARE(dlg.widgets().new_value_le->count(), 0);
        QCOMPARE(dlg.widgets().new_group_cb->currentText(), QStringLiteral("Новая"));
        QVERIFY(overview_row(dlg, "Новая|П"));

        QVERIFY(win->workspace().undo());
        QCOMPARE(bytes("g1"), g1);
        // The undo has to remove the <Properties> node that the creation added to g3, not just
        // empty it.
        QVERIFY(!elem("g3")->find(u"Properties"));
    }

    void overview_after_an_operation_is_a_fresh_one() {
        // The operations read again only the rows they touched; what they show must be what a
        // full refresh shows, also after the entries side changed values behind the rows' backs.
        BulkEditDialog dlg(*win, win->workspace().filtered_elements());
        // What is shown has to be read before refresh_table(), which rebuilds the rows. Each call
        // therefore also leaves the overview fresh, and the next operation starts from correct
        // rows.
        auto matches_refresh = [&] {
            const QStringList shown = overview_shown(dlg);
            dlg.refresh_table();
            const QStringList fresh = overview_shown(dlg);
            // Prints both lists, because the returned bool alone would not tell which row was
            // stale.
            if (shown != fresh)
                qWarning().noquote() << shown.join('\n') << "\n--- expected\n" << fresh.join('\n');
            return shown == fresh;
        };
        dlg.widgets().new_group_cb->setEditText(QStringLiteral("Размеры"));
        dlg.widgets().new_param_le->setText(QStringLiteral("Ширина"));
        dlg.widgets().new_tag_le->setText(QStringLiteral("C"));   // "Цвет"'s own tag and value: its entries are taken over
        dlg.widgets().new_value_le->setEditText(QStringLiteral("Белый"));
        answer_boxes([&] { dlg.widgets().create_btn->click(); }, yes);
        QVERIFY(overview_row(dlg, "Размеры|Ширина"));
        QVERIFY(matches_refresh());

        // The mass change turns the values 100 and 200 of "Размеры|Длина" into 300, and the rename
        // after it touches a different parameter. There is no matches_refresh() between the two,
        // as its refresh would hide a row the mass change had left stale.
        select_overview_rows(dlg, {"Размеры|Длина"});
        dlg.widgets().mass_value_le->setEditText(QStringLiteral("300"));
        answer_boxes([&] { dlg.apply_mass(2, QStringLiteral("all")); }, yes);
        answer_boxes([&] { dlg._rename_parameter_full_name(QStringLiteral("Флаг"), QStringLiteral("Признак"), QString()); }, yes);
        QVERIFY(overview_row(dlg, "Признак"));
        QVERIFY(matches_refresh());

        // Dropping the "Размеры" prefix moves the row to another group as well as renaming it, so
        // the old group's rows have to be right afterwards too.
        answer_boxes([&] { dlg._rename_parameter_full_name(QStringLiteral("Размеры|Длина"), QStringLiteral("Длина"), QString()); }, yes);
        QVERIFY(overview_row(dlg, "Длина"));
        QVERIFY(matches_refresh());

        // g1 has both parameters and g2 only "Длина", so the merge joins entries in one element
        // and merely renames in the other.
        select_overview_rows(dlg, {"Длина", "Признак"});
        drive([&] { dlg.widgets().merge_btn->click(); }, [](QDialog* d, int) {
            auto* merge = qobject_cast<ParameterMergeDialog*>(d);
            merge->widgets().group_combo->setEditText(QStringLiteral("Итог"));
            merge->widgets().param_name_combo->setEditText(QStringLiteral("Всё"));
            merge->widgets().tag_combo->setEditText(QStringLiteral("L"));
            merge->accept();
        }, yes);
        QVERIFY(overview_row(dlg, "Итог|Всё"));
        QVERIFY(matches_refresh());

        // Renaming into "Разное" makes the row findable by its bare name, the way the parameters
        // of that group are looked up throughout these tests.
        answer_boxes([&] { dlg.rename_parameter_group_all(QStringLiteral("Итог"), QStringLiteral("Разное")); }, yes);
        QVERIFY(overview_row(dlg, "Всё"));
        QVERIFY(matches_refresh());
    }

    // One conflict is enough to stop the creation for every element. g3 has no conflict and could
    // take the parameter, yet it must stay without <Properties> too.
    void create_refuses_on_any_conflict() {
        BulkEditDialog dlg(*win, win->workspace().filtered_elements());
        const QByteArray g1 = bytes("g1");
        dlg.widgets().new_group_cb->setEditText(QStringLiteral("Размеры"));
        dlg.widgets().new_param_le->setText(QStringLiteral("Длина"));
        dlg.widgets().new_tag_le->setText(QStringLiteral("X"));
        const QList<SeenBox> boxes = answer_boxes([&] { dlg.widgets().create_btn->click(); }, yes);
        // A single box although `yes` would agree to a question: the conflict is found while
        // planning, and the question is never asked.
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, QStringLiteral("Создание отменено"));
        QCOMPARE(boxes[0].text, QStringLiteral("Нельзя гарантировать уникальность тегов и сохранность значений. Ни один элемент "
                                               "не изменён.\n\n• Стул (g1) — имя «Размеры|Длина» уже занято другим тегом\n"
                                               "• Стол (g2) — имя «Размеры|Длина» уже занято другим тегом"));
        QCOMPARE(bytes("g1"), g1);
        QVERIFY(!elem("g3")->find(u"Properties"));
        QVERIFY(!history().can_undo());
        // The form keeps its text after a refusal, so the user can correct the tag without typing
        // the name again.
        QCOMPARE(dlg.widgets().new_param_le->text(), QStringLiteral("Длина"));
    }

    // Takes the merge through too few rows, a cancelled dialog, a blank name refused inside the
    // dialog, and at last a merge that goes through and is undone.
    void merge_asks_for_the_target() {
        BulkEditDialog dlg(*win, win->workspace().filtered_elements());
        select_overview_rows(dlg, {"Размеры|Длина"});
        QCOMPARE(boxes_shown_by([&] { dlg.widgets().merge_btn->click(); }),
                 (QList<ShownBox>{{"Внимание", "Выберите минимум 2 параметра для объединения"}}));
        select_overview_rows(dlg, {"Размеры|Длина", "Цвет"});
        const QByteArray g1 = bytes("g1");

        // Cancelled: nothing.
        drive([&] { dlg.widgets().merge_btn->click(); }, [](QDialog* d, int) { d->reject(); });
        QCOMPARE(bytes("g1"), g1);

        QStringList labels, groups;
        QString shown_name;
        // The same dialog arrives twice. Call 0 reads its initial contents and provokes the
        // refusal; once that box is closed the dialog is still open and comes back as call 1,
        // which fills it in properly.
        QList<SeenBox> boxes = drive([&] { dlg.widgets().merge_btn->click(); }, [&](QDialog* d, int call) {
            auto* merge = qobject_cast<ParameterMergeDialog*>(d);
            if (call == 0) {
                for (QLabel* l : merge->findChildren<QLabel*>())
                    labels << l->text();
                groups = combo_items(merge->widgets().group_combo);
                shown_name = merge->widgets().param_name_combo->currentText();
                // Spaces alone must count as no name, just as the spaces around " Итог " below are
                // trimmed away.
                merge->widgets().param_name_combo->setEditText(QStringLiteral("  "));
                // Refused with a box, and the dialog stays; pressed from the dialog's own loop, so
                // the box is answered like any other.
                QTimer::singleShot(0, merge, [merge] { merge->accept(); });
                return;
            }
            if (call == 1) {
                merge->widgets().group_combo->setEditText(QStringLiteral("Размеры"));
                merge->widgets().param_name_combo->setEditText(QStringLiteral(" Итог "));
                // An empty target tag means the merged entry has no Tag attribute at all, which is
                // why the attributes checked below are Name and Value alone.
                merge->widgets().tag_combo->setEditText(QString());
                merge->accept();
            }
        });
        QCOMPARE(groups, (QStringList{"Размеры", "Разное"}));
        // The name is preset from the first selected parameter, without its group.
        QCOMPARE(shown_name, QStringLiteral("Длина"));
        QVERIFY(labels.contains(QStringLiteral("• Размеры|Длина (2 записей) [теги: L]")));
        QVERIFY(labels.contains(QStringLiteral("• Разное|Цвет (2 записей) [теги: C]")));
        // The refusal and the final report; accepting the dialog is itself the confirmation, so no
        // question comes between them.
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[0].text, QStringLiteral("Укажите имя параметра"));
        QCOMPARE(boxes[1].title, QStringLiteral("Успех"));
        // g1 and g2 each had two of the merged entries, 4 in all. One is kept per element, so 2
        // are removed.
        QCOMPARE(boxes[1].text, QStringLiteral("Объединено 2 параметров\nСохранено по одной записи на элемент без изменения её "
                                               "позиции\nУдалено объединённых записей: 2\nЗатронуто элементов: 2"));
        // The entry in the first position survives with its own value, 100 from "Размеры|Длина".
        // "Белый" from "Цвет" is dropped.
        QCOMPARE(elem("g1")->find(u"Properties")->children().first()->attributes(),
                 (QList<xml::Attribute>{{"Name", "Размеры|Итог"}, {"Value", "100"}}));
        QCOMPARE(history().undo_stack().last()->get_description(), QStringLiteral("Объединение 2 параметров (2 элементов)"));
        QVERIFY(overview_row(dlg, "Размеры|Итог"));
        QVERIFY(win->workspace().undo());
        QCOMPARE(bytes("g1"), g1);
    }

    // The target tag is checked against the whole element, not just the selected parameters:
    // "Флаг" is not part of the merge and still blocks it. g2 has no such entry but must stay
    // unchanged as well.
    void merge_refusal_changes_nothing() {
        BulkEditDialog dlg(*win, win->workspace().filtered_elements());
        select_overview_rows(dlg, {"Размеры|Длина", "Цвет"});
        const QByteArray g1 = bytes("g1"), g2 = bytes("g2");
        const QList<SeenBox> boxes = drive([&] { dlg.widgets().merge_btn->click(); }, [](QDialog* d, int) {
            auto* merge = qobject_cast<ParameterMergeDialog*>(d);
            // The typed "f" meets the stored "F info bool", so neither letter case nor the rest of
            // the tag keeps the two apart. In g1 that puts True beside the merged 100.
            merge->widgets().tag_combo->setEditText(QStringLiteral("f"));   // g1's Флаг holds True under it
            merge->accept();
        });
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, QStringLiteral("Объединение отменено"));
        QCOMPARE(boxes[0].text, QStringLiteral("Нельзя безопасно сохранить уникальность тега. Ни один элемент не изменён.\n\n"
                                               "• Стул (g1) — у тега «f» несовместимые значения: True, 100"));
        QCOMPARE(bytes("g1"), g1);
        QCOMPARE(bytes("g2"), g2);
        QVERIFY(!history().can_undo());
    }

    // An operation over rows read before a change from outside put new nodes in their elements
    // (an undo, while the operation's own question was open) writes nothing, records nothing and
    // says so; the rows are read again.
    void operation_over_rows_an_outside_change_replaced_data() {
        QTest::addColumn<QString>("operation");
        QTest::newRow("delete") << "delete";
        QTest::newRow("merge") << "merge";
        QTest::newRow("dedupe") << "dedupe";
    }
    void operation_over_rows_an_outside_change_replaced() {
        QFETCH(QString, operation);
        BulkEditDialog dlg(*win, win->workspace().filtered_elements());
        dlg.show();
        {
            // The inner block ends the edit's lifetime before the workspace is used again for the
            // undo.
            ParameterEdit edit(win->workspace(), {elem("g1"), elem("g2")}, QStringLiteral("Правка в окне"));
            elem("g1")->find(u"Properties")->children().first()->set(QStringLiteral("Value"), QStringLiteral("150"));
            elem("g2")->find(u"Properties")->children().first()->set(QStringLiteral("Value"), QStringLiteral("250"));
            QVERIFY(edit.commit());
        }
        // Lets the dialog take in the edit first, so its rows hold 150 and 250 and the nodes that
        // go with them.
        QCoreApplication::processEvents();
        // Deleting needs exactly one selected row and merging at least two, so the selection
        // depends on the operation.
        select_overview_rows(dlg, operation == u"delete" ? QStringList{"Размеры|Длина"} : QStringList{"Размеры|Длина", "Цвет"});
        // No events are processed between this undo and the click, so the dialog has had no chance
        // to refresh and its rows still refer to the replaced nodes.
        QVERIFY(win->workspace().undo());
        // Taken after the undo: the operation must leave this state alone, not the edited one.
        const QByteArray g1 = bytes("g1"), g2 = bytes("g2");
        QPushButton* button = operation == u"delete"  ? dlg.widgets().delete_selected_btn
                              : operation == u"merge" ? dlg.widgets().merge_btn
                                                      : dlg.widgets().dedupe_btn;
        const QList<SeenBox> boxes = drive([&] { button->click(); }, [](QDialog* d, int) { d->accept(); }, yes);
        // The last box is the one checked, because a question may come before it, depending on the
        // operation.
        QCOMPARE(boxes.last().title, QStringLiteral("Внимание"));
        QCOMPARE(boxes.last().text, QStringLiteral("Параметры изменились вне этого окна и прочитаны заново.\n\n"
                                                   "Операция не внесла изменений."));
        QCOMPARE(bytes("g1"), g1);
        QCOMPARE(bytes("g2"), g2);
        // The undo used up the only step, so anything that can be undone now would have come from
        // the operation.
        QVERIFY(!history().can_undo());
        QVERIFY(overview_row(dlg, "Размеры|Длина"));
        // Seeing 100 instead of 150 shows that the rows were read again from the document after
        // the refusal.
        QCOMPARE(BulkEditDialog::row_data(overview_row(dlg, "Размеры|Длина"))->values.count("100"), 1);
    }

    // An operation planned before its question, met by a change the window hands on while that
    // question is open (an undo that puts new <Properties> in place, a deletion of an element): the
    // change lands, and the operation writes nothing into what it replaced or took away, records
    // nothing and says so; the rows are read again.
    void operation_meets_change_handed_on_in_its_question_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("change");
        for (const char* operation : {"rename", "group rename", "create", "delete"})
            for (const char* change : {"undo", "deletion"})
                QTest::newRow(QByteArray(operation) + " × " + change) << QString(operation) << QString(change);
    }
    void operation_meets_change_handed_on_in_its_question() {
        QFETCH(QString, operation);
        QFETCH(QString, change);
        BulkEditDialog dlg(*win, win->workspace().filtered_elements());
        dlg.show();
        {
            ParameterEdit edit(win->workspace(), {elem("g1"), elem("g2")}, QStringLiteral("Правка в окне"));
            elem("g1")->find(u"Properties")->children().first()->set(QStringLiteral("Value"), QStringLiteral("150"));
            elem("g2")->find(u"Properties")->children().first()->set(QStringLiteral("Value"), QStringLiteral("250"));
            QVERIFY(edit.commit());
        }
        QCoreApplication::processEvents();
        // Held as a pointer because the deletion takes g1 out of the index, after which elem("g1")
        // could not find it.
        const xml::ElementPtr g1 = elem("g1");
        QTreeWidgetItem* const g1_row = win->tree_panel().guid_to_itemwidget().value(QStringLiteral("g1"));
        QVERIFY(g1_row);
        // The title of each operation's own question. It tells the box to interrupt from the
        // others that appear, and picks the moment when the change is handed on.
        const QString question = operation == u"rename"         ? QStringLiteral("Переименовать атрибут")
                                 : operation == u"group rename" ? QStringLiteral("Переименовать группу целиком")
                                 : operation == u"create"       ? QStringLiteral("Создать параметр")
                                                                : QStringLiteral("Удалить параметр");
        if (operation == u"create")
            dlg.widgets().new_param_le->setText(QStringLiteral("Вес"));

        QStringList titles;
        QByteArray g1_after_change, g2_after_change;
        // Uses drive_modals directly, since drive() answers a box at once and leaves no time for a
        // change to arrive while the question is open.
        drive_modals(
            [&] {
                if (operation == u"rename")
                    dlg.rename_parameter_name(QStringLiteral("Размеры|Длина"), QStringLiteral("Размеры"),
                                              QStringLiteral("Длина"), QStringLiteral("Ширина"));
                else if (operation == u"group rename")
                    dlg.rename_parameter_group_all(QStringLiteral("Размеры"), QStringLiteral("Габариты"));
                else if (operation == u"create")
                    dlg.create_new_parameter();
                else
                    dlg.delete_parameter(overview_row(dlg, "Размеры|Длина"));
                // Still inside the driven action, so a box opened by work that was queued
                // meanwhile is answered too.
                QCoreApplication::processEvents();
            },
            [&](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                if (!box)
                    return;
                titles << box->windowTitle();
                if (box->windowTitle() != question) {
                    // Boxes other than the question, such as the closing warning, get Yes if they
                    // offer it and otherwise their first button.
                    QAbstractButton* answer = box->button(QMessageBox::Yes);
                    (answer ? answer : box->buttons().value(0))->click();
                    return;
                }
                // Handed on while the question is open, then the question answered «Да».
                QMetaObject::invokeMethod(qApp, [&] {
                    if (change == u"undo")
                        win->undo_action();
                    else
                        win->tree_panel()._delete_tree_items({g1_row});
                    // Snapshots of what the change left behind. The operation must not alter them,
                    // whether g1 was restored with new nodes or removed.
                    g1_after_change = bytes_of(g1);
                    g2_after_change = bytes("g2");
                }, Qt::QueuedConnection);
                // Posted to the same receiver after the change, and Qt delivers such calls in
                // posting order. The QPointer covers the box having been destroyed by the time
                // this one runs.
                QMetaObject::invokeMethod(qApp, [box = QPointer<QMessageBox>(box)] {
                    if (box)
                        box->button(QMessageBox::Yes)->click();
                }, Qt::QueuedConnection);
            });

        // The operation's question must be the first box, which proves that the change came during
        // it and not before.
        QCOMPARE(titles.first(), question);
        QCOMPARE(titles.last(), QStringLiteral("Внимание"));
        QCOMPARE(bytes_of(g1), g1_after_change);
        QCOMPARE(bytes("g2"), g2_after_change);
        if (change == u"undo") {
            QVERIFY(!history().can_undo());
            // The undone edit is still waiting to be redone and nothing stands on the undo side,
            // so the operation recorded no step of its own.
            QCOMPARE(history().redo_stack().size(), 1);
        } else {
            QVERIFY(!win->workspace().stands(g1));
            QCOMPARE(history().undo_stack().size(), 2);   // the edit and the deletion, nothing more
        }
        // Holds for both changes: after g1 is deleted, g2 still has "Размеры|Длина", and neither
        // the rename nor the delete may have touched it.
        QVERIFY(overview_row(dlg, "Размеры|Длина"));
    }

    void dedupe_with_options() {
        // d1 has P twice under tag t with different values, which is a conflict when duplicates
        // are matched by tag. d2 has P once and must not be counted as affected.
        load({{"d1", "Д1", {{"P", "1", "t"}, {"P", "2", "t"}, {"Q", "x"}}}, {"d2", "Д2", {{"P", "1", "t"}}}});
        BulkEditDialog dlg(*win, win->workspace().filtered_elements());
        // The refusal below needs an empty selection, so whatever the dialog selected on opening
        // is cleared first.
        dlg.widgets().params_table->clearSelection();
        QCOMPARE(boxes_shown_by([&] { dlg.widgets().dedupe_btn->click(); }), (QList<ShownBox>{{"Внимание", "Выберите параметр(ы) слева"}}));
        select_overview_rows(dlg, {"P"});
        const QByteArray d1 = bytes("d1");
        drive([&] { dlg.widgets().dedupe_btn->click(); }, [](QDialog* d, int) { d->reject(); });
        QCOMPARE(bytes("d1"), d1);

        QList<bool> enabled;
        const QList<SeenBox> boxes = drive([&] { dlg.widgets().dedupe_btn->click(); }, [&](QDialog* d, int) {
            auto* options = qobject_cast<DedupeOptionsDialog*>(d);
            // Read before and after the mode is switched: the choice of which entry to keep makes
            // sense only when entries match by tag, as their values may then differ.
            enabled << options->widgets().keep_strategy_cb->isEnabled();
            options->widgets().mode_tag_rb->setChecked(true);
            enabled << options->widgets().keep_strategy_cb->isEnabled();
            options->widgets().keep_strategy_cb->setCurrentIndex(1);
            options->accept();
        });
        QCOMPARE(enabled, (QList<bool>{false, true}));
        QCOMPARE(boxes.size(), 1);
        // In d1 one of the two P entries goes, giving 1 duplicate and 1 element. Their values 1
        // and 2 differ, giving 1 conflict.
        QCOMPARE(boxes[0].text, QStringLiteral("Удалено дублей: 1\nЗатронуто элементов: 1\nКонфликтов (разные Value при "
                                               "одинаковом Tag): 1"));
        // With strategy index 1 the later entry stays, so the first child now holds 2 where it
        // held 1.
        QCOMPARE(elem("d1")->find(u"Properties")->children().first()->get(u"Value"), QStringLiteral("2"));
        QCOMPARE(history().undo_stack().last()->get_description(), QStringLiteral("Удаление дублей параметров (1 записей)"));
        QVERIFY(win->workspace().undo());
        QCOMPARE(bytes("d1"), d1);
    }

    // An error thrown halfway through an operation must bring back the document, the history and
    // the overview. The stub services give access to a workspace whose reindexing can be made to
    // fail.
    void failure_puts_everything_back() {
        BasicStubEditorServices<RecordingWorkspace> services;
        const QString path = tmp.filePath(QStringLiteral("fail.xml"));
        // Two identical P entries, so the dialog's default options already find a duplicate to
        // remove.
        QVERIFY(write_flat_library(path, {{"f1", "Ф", {{"P", "1"}, {"P", "1"}}}}));
        QVERIFY(load_library_file(services.ws, path));
        QList<xml::ElementPtr> filtered = services.ws.all_items();
        BulkEditDialog dlg(services, filtered);
        select_overview_rows(dlg, {"P"});
        const xml::ElementPtr f1 = services.ws.guid_to_element().value("f1");
        const QByteArray before = serialize_xml_fragment(*f1->find(u"Properties"));
        bool failed = false;
        services.ws.reindex_hook = [&](const xml::ElementPtr&) {
            // std::exchange makes just the first reindex throw. The rollback may reindex the
            // element again, and that call has to succeed for the state to be restored.
            if (!std::exchange(failed, true))
                throw Error(QStringLiteral("Сбой индекса"));
        };
        const QList<SeenBox> boxes = drive([&] { dlg.widgets().dedupe_btn->click(); }, [](QDialog* d, int) { d->accept(); });
        // The hook holds a reference to the local `failed`, which is destroyed before `services`,
        // so it must not stay installed.
        services.ws.reindex_hook = {};
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, QStringLiteral("Ошибка"));
        QVERIFY(boxes[0].text.startsWith(QStringLiteral("Ошибка при удалении дублей: Сбой индекса")));
        QCOMPARE(serialize_xml_fragment(*f1->find(u"Properties")), before);
        QVERIFY(!services.ws.undo_manager().can_undo());
        // The row lists one item per entry, not per element: f1 alone accounts for both, and both
        // must be back after the rollback.
        QCOMPARE(BulkEditDialog::row_data(overview_row(dlg, "P"))->elements.size(), 2);
    }
};

QTEST_MAIN(BulkEditOperationsTest)
#include "test_bulk_edit_operations.moc"
