// The bulk-edit dialog over a real library loaded into a real window: opening it, the overview's
// rows, search and selection carried over a rebuild, the tag analyses, and the history buttons
// and keys of the program-wide history.
#include "app/plain_tooltip.h"
#include "app/roles.h"
#include "dialogs/bulk_edit/bulk_edit_dialog.h"
#include "main_window/xml_param_editor.h"
#include "planning/bulk_edit_texts.h"
#include "support/flat_library.h"
#include "support/isolated_user_dirs.h"
#include "support/widgets/bulk_edit_rows.h"
#include "support/widgets/flat_library_window.h"
#include "support/widgets/message_box_answers.h"
#include "support/widgets/modal_driver.h"
#include "workspace/parameter_edit.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QTabWidget>
#include <QTableView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace kolmo;
using namespace kolmo::test;

namespace {

// The dialog's entries model and selection are reached through state() only.
template <class D> concept reaches_model_directly = requires(D& d) { d.model; };
// Checked at compile time: naming d.model from outside must not compile, while state() must offer
// the model even on a const dialog. The build stops if either changes.
static_assert(!reaches_model_directly<BulkEditDialog>);
static_assert(requires(const BulkEditDialog& d) { d.state().model; });

// Eleven properties that make six overview rows. g2 carries "Прочее|Цвет" twice, "Вес" and
// "Разное|Вес" are one parameter, "Размеры|Длина" has the tags L and L2, and the last element has
// no guid and has markup in its name. Many counts below rest on these numbers.
QList<FlatItem> fixture_items() {
    return {
        {"g1", "Стул", {{"Размеры|Длина", "100", "L"}, {"Размеры|Ширина", "50", "L"}, {"Прочее|Цвет", "Белый", "C"}, {"Разное|Вес", "5", "W"}}},
        {"g2", "Стол", {{"Размеры|Длина", "200", "L2"}, {"Прочее|Цвет", "Чёрный", "C"}, {"Вес", "7", "W"}, {"Прочее|Цвет", "Белый", "C"}}},
        {std::nullopt, "<b>Без</b>", {{"Размеры|Длина", "100", "L"}, {"Флаг", "True", "Flag info bool"}, {"Прочее|Без", "x"}}},
    };
}

// Names come from the row data and not from the cell text. They are sorted, so the comparisons do
// not depend on the order in which rows were selected.
QStringList selected_names(const BulkEditDialog& dlg) {
    QStringList out;
    for (QTreeWidgetItem* item : dlg.widgets().params_table->selectedItems())
        out << BulkEditDialog::row_data(item)->full_name;
    out.sort();
    return out;
}

QStringList visible_names(const BulkEditDialog& dlg) {
    QStringList out;
    for (int i = 0; i < dlg.widgets().params_table->topLevelItemCount(); ++i)
        if (!dlg.widgets().params_table->topLevelItem(i)->isHidden())
            out << BulkEditDialog::row_data(dlg.widgets().params_table->topLevelItem(i))->full_name;
    out.sort();
    return out;
}

// Writes straight into the elements, past the history and the dialog, so an open dialog shows the
// new name only after refresh_table(). Only exact full names match, and each element must have a
// Properties node.
void rename_everywhere(const QList<xml::ElementPtr>& elements, const QString& from, const QString& to) {
    for (const xml::ElementPtr& e : elements)
        for (const xml::ElementPtr& p : e->find(u"Properties")->children())
            if (p->get(u"Name") == from)
                p->set(QStringLiteral("Name"), to);
}

// Keys and focus need an active window. The helper ends the program on failure because a QVERIFY
// here would leave only the helper and let the test run on.
void show_active(QWidget& w) {
    w.show();
    w.activateWindow();
    if (!QTest::qWaitForWindowActive(&w))
        qFatal("window not active");
}

} // namespace

// Every test drives a dialog built over the window's filtered elements, mostly by way of its
// widgets. Selecting overview rows sets the entries and the parent item in state(), which the
// tests read back. Changes made directly to the elements need an explicit refresh, whereas steps
// of the history update the dialog by themselves. Message boxes and modal dialogs block their
// caller, so such calls run inside helpers that answer them.
class BulkEditDialogTest : public QObject {
    Q_OBJECT

    IsolatedUserDirs dirs;
    // Declared before the window and so destroyed after it: the folder with the library file
    // outlasts the window that loaded it.
    QTemporaryDir tmp;
    std::unique_ptr<XMLParamEditor> win;

    // Returns the workspace's own list and not a copy. The dialog keeps a reference to it, which
    // the first test checks by address.
    const QList<xml::ElementPtr>& filtered() const { return win->workspace().filtered_elements(); }

private slots:
    // Runs before the first window is made, so no window starts with the real user's directories.
    void initTestCase() { dirs.apply_to_current_process(); }

    // A new window for each test, because several tests change the loaded elements.
    void init() {
        win = flat_library_window(tmp.filePath(QStringLiteral("bulk.xml")), fixture_items());
        QVERIFY(win);
        QCOMPARE(win->workspace().all_items().size(), 3);
    }
    // The dialogs are locals of the tests and already gone here, so none outlives the window it
    // refers to.
    void cleanup() { win.reset(); }

    void opens_from_the_edit_menu_over_the_filtered_elements() {
        // Looked up by the visible texts of menu and entry, so renaming either one fails the test.
        QAction* action = nullptr;
        for (QAction* a : win->menuBar()->actions())
            if (a->text() == u"Правка")
                for (QAction* entry : a->menu()->actions())
                    if (entry->text() == u"Массовое редактирование...")
                        action = entry;
        QVERIFY(action);
        QVERIFY(action->isEnabled());

        const QList<xml::ElementPtr> all = filtered();
        // With an empty filter state the entry opens no dialog and shows only a warning.
        win->workspace().set_filter({});
        QCOMPARE(boxes_shown_by([&] { action->trigger(); }),
                 (QList<ShownBox>{{"Внимание", "Сначала примените фильтр для выбора элементов"}}));

        // One element and one condition, joined by "or", which is what the last argument, false,
        // stands for in the text checked below. The value contains markup to show that the label
        // does not render it.
        win->workspace().set_filter({{win->workspace().guid_to_element().value("g1")},
                                     QList<FilterCondition>{{"Прочее|Цвет", "equals", "<i>Белый</i>", "C"}},
                                     false});
        // Holds copies of what the dialog showed, since the checks run after it has closed.
        struct Seen {
            QString title, filters, first_group;
            Qt::TextFormat format = Qt::AutoText;
            bool modal = false, grip = false, maximise = false, shares_list = false;
            int rows = 0, groups = 0;
        };
        QList<Seen> seen;
        // The callback runs while trigger() is still blocked by the modal window. Any other kind
        // of window is closed too, because the test would otherwise hang; the size check
        // afterwards then reports the missing dialog.
        drive_modals([&] { action->trigger(); }, [&](QWidget* modal) {
            auto* dlg = qobject_cast<BulkEditDialog*>(modal);
            if (!dlg) {
                modal->close();
                return;
            }
            seen.append({dlg->windowTitle(), dlg->widgets().filters_label->text(), dlg->widgets().new_group_cb->itemText(0),
                         dlg->widgets().filters_label->textFormat(), dlg->isModal(), dlg->isSizeGripEnabled(),
                         bool(dlg->windowFlags() & Qt::WindowMaximizeButtonHint), &dlg->state().filtered_elements == &filtered(),
                         dlg->widgets().params_table->topLevelItemCount(), dlg->widgets().new_group_cb->count()});
            // Ends the modal loop and lets trigger() return.
            dlg->widgets().close_btn->click();
        });
        QCOMPARE(seen.size(), 1);
        const Seen& s = seen.first();
        QCOMPARE(s.title, QStringLiteral("Массовое редактирование (1 элементов)"));
        QVERIFY(s.modal);
        QVERIFY(s.grip);
        QVERIFY(s.maximise);
        QCOMPARE(s.filters, QStringLiteral("Логика: ИЛИ\n1. Прочее|Цвет (тег: C) равно '<i>Белый</i>'"));
        QCOMPARE(s.format, Qt::PlainText);
        QVERIFY(s.shares_list);
        // g1 alone passes the filter: four properties give four rows, in the three groups
        // "Прочее", "Размеры" and "Разное", of which "Прочее" sorts first.
        QCOMPARE(s.rows, 4);
        QCOMPARE(s.groups, 3);
        QCOMPARE(s.first_group, QStringLiteral("Прочее"));
    }

    void start_state() {
        BulkEditDialog dlg(*win, filtered());
        // With nothing selected these have nothing to act on and start disabled; the three widgets
        // in the next loop work without a selection.
        for (QWidget* w : QList<QWidget*>{dlg.widgets().rename_selected_btn, dlg.widgets().rename_selected_group_btn,
                                          dlg.widgets().delete_selected_btn, dlg.widgets().table, dlg.widgets().filter_le, dlg.widgets().ops_group})
            QVERIFY(!w->isEnabled());
        for (QWidget* w : QList<QWidget*>{dlg.widgets().merge_btn, dlg.widgets().dedupe_btn, dlg.widgets().create_group})
            QVERIFY(w->isEnabled());
        QCOMPARE(dlg.widgets().entries_count_lbl->text(), QStringLiteral("0 записей"));
        QCOMPARE(dlg.widgets().right_tabs->tabText(0), QStringLiteral("Поиск / информация"));
        QCOMPARE(dlg.widgets().right_tabs->tabText(1), QStringLiteral("Новый атрибут"));
        QVERIFY(dlg.widgets().params_table->editTriggers() == (QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed));
        QVERIFY(!dlg.state().current_parent_item);

        // isVisible() is true only when the parents are shown as well. In a hidden dialog the
        // first check would pass for the wrong reason and the one after the click would fail.
        dlg.show();
        QVERIFY(!dlg.widgets().instructions_group->isVisible());
        QCOMPARE(dlg.widgets().instructions_toggle_btn->arrowType(), Qt::RightArrow);
        dlg.widgets().instructions_toggle_btn->click();
        QVERIFY(dlg.widgets().instructions_group->isVisible());
        QCOMPARE(dlg.widgets().instructions_toggle_btn->text(), QStringLiteral("Скрыть инструкции"));
        QCOMPARE(dlg.widgets().instructions_toggle_btn->arrowType(), Qt::DownArrow);
        dlg.widgets().instructions_toggle_btn->click();
        QVERIFY(!dlg.widgets().instructions_group->isVisible());
        QCOMPARE(dlg.widgets().instructions_toggle_btn->text(), QStringLiteral("Показать инструкции"));
        QCOMPARE(dlg.widgets().filters_label->text(), QStringLiteral("Фильтры не применены"));
    }

    void overview_rows() {
        BulkEditDialog dlg(*win, filtered());
        QCOMPARE(dlg.widgets().params_table->topLevelItemCount(), 6);
        QTreeWidgetItem* colour = overview_row(dlg, "Прочее|Цвет");
        // White twice and black once: two variants among three entries. The count is of entries
        // and not of elements, as g2 contributes two of them.
        QCOMPARE(colour->text(3), QStringLiteral("РАЗНЫЕ* (2 вариантов)"));
        QCOMPARE(colour->text(5), QStringLiteral("3"));
        QCOMPARE(colour->text(6), QStringLiteral("1"));
        // This frame marks a parameter that occurs more than once in one element, here in g2.
        QCOMPARE(colour->data(4, HIGHLIGHT_COLOR_ROLE).toString(), DUPLICATE_FRAME_COLOR);
        // The values are listed with their counts, the most frequent first.
        QCOMPARE(colour->toolTip(3), plain_tooltip(QStringLiteral("Белый — 2\nЧёрный — 1")));
        // "Вес" without a group and "Разное|Вес" form one row of two entries, displayed under
        // "Разное".
        QTreeWidgetItem* weight = overview_row(dlg, "Вес");
        QCOMPARE(weight->text(0), QStringLiteral("Разное"));
        QCOMPARE(weight->text(5), QStringLiteral("2"));
        // Длина (L, L2) and Ширина (L) share the key of L.
        QCOMPARE(overview_row(dlg, "Размеры|Длина")->data(0, HIGHLIGHT_COLOR_ROLE).toString(), TAG_FRAME_PALETTE[0]);
        QCOMPARE(overview_row(dlg, "Размеры|Ширина")->data(6, HIGHLIGHT_COLOR_ROLE).toString(), TAG_FRAME_PALETTE[0]);
        // The tag "Flag info bool" names a value type, which gives the cell an icon and an
        // explanation; the plain tag W gives none.
        QVERIFY(!overview_row(dlg, "Флаг")->icon(2).isNull());
        QVERIFY(overview_row(dlg, "Флаг")->toolTip(2).startsWith(QStringLiteral("Редактор KOLMO: логическое значение")));
        QVERIFY(overview_row(dlg, "Вес")->icon(2).isNull());
        QCOMPARE(overview_row(dlg, "Размеры|Длина")->data(0, Qt::UserRole).value<ParamRowDataPtr>()->elements.size(), 3);
    }

    void search_hides_rows_and_keeps_them_out_of_the_selection() {
        BulkEditDialog dlg(*win, filtered());
        dlg.widgets().params_search_le->setText(QStringLiteral("  ДЛИНА "));
        QCOMPARE(visible_names(dlg), QStringList{"Размеры|Длина"});
        // Black is one of the colour's values, but the cell only says that the values differ, and
        // the tooltip listing them is not searched.
        dlg.widgets().params_search_le->setText(QStringLiteral("чёрный"));
        QCOMPARE(visible_names(dlg), QStringList());
        dlg.widgets().params_search_le->setText(QStringLiteral("разные"));   // the values column counts too
        QCOMPARE(visible_names(dlg), (QStringList{"Вес", "Прочее|Цвет", "Размеры|Длина"}));
        dlg.widgets().params_search_le->setText(QStringLiteral("3"));        // so does the count column
        QCOMPARE(visible_names(dlg), (QStringList{"Прочее|Цвет", "Размеры|Длина"}));
        dlg.widgets().params_search_le->clear();
        QCOMPARE(visible_names(dlg).size(), 6);

        // Two entries of "Вес" and one of "Флаг". The parent item is set only when a single row
        // counts as selected, so it is null here.
        select_overview_rows(dlg, {"Вес", "Флаг"});
        QCOMPARE(dlg.state().current_entries.size(), 3);
        QVERIFY(!dlg.state().current_parent_item);
        dlg.widgets().params_search_le->setText(QStringLiteral("флаг"));
        // The hidden "Вес" drops out of selectedItems() at once, while the entries stay as they
        // were until the selection next changes.
        QCOMPARE(selected_names(dlg), QStringList{"Флаг"});
        QCOMPARE(dlg.state().current_entries.size(), 3);   // hiding alone changes no selection
        dlg.widgets().params_table->clearSelection();
        overview_row(dlg, "Вес")->setSelected(true);          // hidden but selected
        overview_row(dlg, "Флаг")->setSelected(true);
        // Both rows are selected now, but the selection handling skips the hidden one, so "Флаг"
        // counts as the only row and becomes the parent item.
        QCOMPARE(dlg.state().current_parent_item, overview_row(dlg, "Флаг"));
        QCOMPARE(dlg.state().current_entries.size(), 1);
    }

    void selection_carried_over_a_refresh() {
        BulkEditDialog dlg(*win, filtered());
        select_overview_rows(dlg, {"Размеры|Длина", "Вес"});
        // NoUpdate moves the current item without touching the selection, so the two can be
        // checked separately after the refresh.
        dlg.widgets().params_table->setCurrentItem(overview_row(dlg, "Вес"), 0, QItemSelectionModel::NoUpdate);
        dlg.refresh_table();
        QCOMPARE(selected_names(dlg), (QStringList{"Вес", "Размеры|Длина"}));
        QCOMPARE(dlg.widgets().params_table->currentItem(), overview_row(dlg, "Вес"));
        // Three entries of "Размеры|Длина" and two of "Вес": the entries are filled again along
        // with the selection.
        QCOMPARE(dlg.state().current_entries.size(), 5);
        // A table left with its signals blocked would pass the checks above and then ignore every
        // later selection.
        QVERIFY(!dlg.widgets().params_table->signalsBlocked());

        // A renamed parameter is found by what it covers.
        select_overview_rows(dlg, {"Размеры|Ширина"});
        // The old name no longer exists after this, so finding the row by name must fail and the
        // match by content has to take over.
        rename_everywhere(filtered(), "Размеры|Ширина", "Габарит|Ширина");
        dlg.refresh_table();
        QCOMPARE(selected_names(dlg), QStringList{"Габарит|Ширина"});
        QCOMPARE(dlg.state().current_parent_item, overview_row(dlg, "Габарит|Ширина"));

        // Not when another row covers the same.
        add_property(win->workspace().guid_to_element().value("g1"), {"Копия|Ширина", "50", "L"});
        rename_everywhere(filtered(), "Габарит|Ширина", "Третья|Ширина");
        dlg.refresh_table();
        QCOMPARE(selected_names(dlg), QStringList());
        QVERIFY(dlg.state().current_entries.isEmpty());
        QVERIFY(!dlg.state().current_parent_item);

        // Nor onto a row the search hides.
        select_overview_rows(dlg, {"Размеры|Длина"});
        // Hiding the row alone would keep its entries, as the search test shows; the rebuild is
        // what drops both the selection and the entries.
        dlg.widgets().params_search_le->setText(QStringLiteral("цвет"));
        dlg.refresh_table();
        QCOMPARE(dlg.widgets().params_table->selectedItems().size(), 0);
        QVERIFY(dlg.state().current_entries.isEmpty());
    }

    void row_data_renewed_in_place() {
        BulkEditDialog dlg(*win, filtered());
        QTreeWidgetItem* weight = overview_row(dlg, "Вес");
        // Matching the end of the name catches both spellings, so both entries of the row get the
        // value 9.
        for (const xml::ElementPtr& e : filtered())
            for (const xml::ElementPtr& p : e->find(u"Properties")->children())
                if (p->get(u"Name").endsWith(u"Вес"))
                    p->set(QStringLiteral("Value"), QStringLiteral("9"));
        // Replaces the data behind the rows and keeps the tree items, so pointers to them remain
        // valid. The cell texts are not renewed: the row still says that the values differ
        // although both are 9 now.
        dlg.update_table_user_data();
        QCOMPARE(overview_row(dlg, "Вес"), weight);
        // Fetched after the update, because the update may put a new data object on the item.
        const ParamRowDataPtr d = BulkEditDialog::row_data(weight);
        QCOMPARE(d->elements.size(), 2);   // "Разное|Вес" and "Вес" alike
        QCOMPARE(d->values.count("9"), 2);
        QCOMPARE(weight->text(3), QStringLiteral("РАЗНЫЕ* (2 вариантов)"));
    }

    void same_tags() {
        BulkEditDialog dlg(*win, filtered());
        QCOMPARE(boxes_shown_by([&] { dlg.widgets().select_same_tags_btn->click(); }),
                 (QList<ShownBox>{{"Информация", "Сначала выберите параметр с тегом"}}));

        // Without a tag there is nothing to compare, and the selection must survive the message.
        select_overview_rows(dlg, {"Прочее|Без"});
        QCOMPARE(boxes_shown_by([&] { dlg.select_same_tags(); }),
                 (QList<ShownBox>{{"Информация", "Выбранный параметр не имеет тегов"}}));
        QCOMPARE(selected_names(dlg), QStringList{"Прочее|Без"});

        // Tags match as written: "Разное|Вес" is not the row's full name "Вес", but both carry W.
        select_overview_rows(dlg, {"Вес"});
        QCOMPARE(boxes_shown_by([&] { dlg.select_same_tags(); }),
                 (QList<ShownBox>{{"Результат", "Выбрано атрибутов: 1\nСовпавшие теги: W"}}));
        QCOMPARE(selected_names(dlg), QStringList{"Вес"});

        // Rows the search hides take part; the selection handling runs for the final selection.
        select_overview_rows(dlg, {"Размеры|Длина", "Флаг"});
        dlg.widgets().params_search_le->setText(QStringLiteral("длина"));
        QCOMPARE(boxes_shown_by([&] { dlg.select_same_tags(); }),
                 (QList<ShownBox>{{"Результат", "Выбрано атрибутов: 2\nСовпавшие теги: L, L2"}}));
        // Shares the tag L with the selected row and is therefore selected although the search
        // hides it; "Флаг" shares no tag and loses its selection.
        QVERIFY(overview_row(dlg, "Размеры|Ширина")->isSelected());
        QVERIFY(overview_row(dlg, "Размеры|Ширина")->isHidden());
        QVERIFY(!overview_row(dlg, "Флаг")->isSelected());
        QCOMPARE(dlg.state().current_entries.size(), 3);   // the visible Длина alone
        QCOMPARE(dlg.state().current_parent_item, overview_row(dlg, "Размеры|Длина"));
        // The dialog and its table must accept input again once the result box is closed.
        QVERIFY(dlg.isEnabled());
        QVERIFY(dlg.widgets().params_table->isEnabled());
    }

    void inconsistent_tags() {
        BulkEditDialog dlg(*win, filtered());
        // An unrelated row is selected first, to show that the search replaces the selection and
        // does not add to it.
        select_overview_rows(dlg, {"Вес"});
        const QList<ShownBox> boxes = boxes_shown_by([&] { dlg.widgets().find_inconsistent_btn->click(); });
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().title, QStringLiteral("Атрибуты с несколькими тегами"));
        QVERIFY(boxes.first().text.startsWith(QStringLiteral("Найдено атрибутов с несколькими тегами: 1\n\n")));
        // Only "Размеры|Длина" carries two different tags, L and L2, so the list ends with its
        // first and only entry.
        QVERIFY(boxes.first().text.endsWith(QStringLiteral("\n\n• Размеры → Длина: L, L2")));
        QCOMPARE(selected_names(dlg), QStringList{"Размеры|Длина"});
        QCOMPARE(dlg.state().current_entries.size(), 3);

        // In g1 alone each parameter has one tag, so nothing is found and the earlier selection
        // stays. The list is a named variable because the dialog refers to it and it must outlive
        // the dialog.
        QList<xml::ElementPtr> one{win->workspace().guid_to_element().value("g1")};
        BulkEditDialog single(*win, one);
        single.widgets().params_table->topLevelItem(0)->setSelected(true);
        QCOMPARE(boxes_shown_by([&] { single.find_inconsistent_tags(); }),
                 (QList<ShownBox>{{"Результат", NO_INCONSISTENT_TAGS_TEXT}}));
        QCOMPARE(single.widgets().params_table->selectedItems().size(), 1);
    }

    void history_buttons_follow_the_history() {
        BulkEditDialog dlg(*win, filtered());   // not shown: hidden dialogs follow too
        QVERIFY(!dlg.widgets().bulk_undo_btn->isEnabled());
        QVERIFY(!dlg.widgets().bulk_redo_btn->isEnabled());
        QCOMPARE(dlg.widgets().bulk_undo_btn->toolTip(), QStringLiteral("Нет действий для отмены"));
        QCOMPARE(dlg.widgets().bulk_redo_btn->toolTip(), QStringLiteral("Нет действий для повтора"));

        // A history step puts back new property nodes: the length is looked up afresh each time.
        const xml::ElementPtr g1 = win->workspace().guid_to_element().value("g1");
        // The length is the first property of g1 in the fixture, which is why first() is enough.
        auto length = [&] { return g1->find(u"Properties")->children().first(); };
        // Makes one history step. The edit object has to exist before the value changes and be
        // committed after it; its description is what the button tooltips show later.
        auto edit_length = [&](const QString& value, const QString& description) {
            ParameterEdit edit(win->workspace(), {g1}, description);
            length()->set(QStringLiteral("Value"), value);
            QVERIFY(edit.commit());
        };
        edit_length("101", "Шаг 1");
        edit_length("102", "Шаг 2");
        // Two steps are recorded, and the tooltip names the later one, which the next undo takes
        // back.
        QVERIFY(dlg.widgets().bulk_undo_btn->isEnabled());
        QCOMPARE(dlg.widgets().bulk_undo_btn->toolTip(), plain_tooltip(QStringLiteral("Шаг 2")));
        QVERIFY(!dlg.widgets().bulk_redo_btn->isEnabled());

        // The window comes first and the dialog after it, so that the dialog ends up as the active
        // window and receives the keys.
        show_active(*win);
        dlg.show();
        dlg.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        select_overview_rows(dlg, {"Размеры|Длина"});
        // Goes back from 102 to 101. The step taken back moves to the redo button, and the undo
        // button now names the step before it.
        dlg.widgets().bulk_undo_btn->click();
        QCOMPARE(length()->get(u"Value"), QStringLiteral("101"));
        QCOMPARE(dlg.widgets().bulk_undo_btn->toolTip(), plain_tooltip(QStringLiteral("Шаг 1")));
        QCOMPARE(dlg.widgets().bulk_redo_btn->toolTip(), plain_tooltip(QStringLiteral("Шаг 2")));
        // The overview is rebuilt once control is back in the event loop, and keeps its selection.
        QCOMPARE(BulkEditDialog::row_data(overview_row(dlg, "Размеры|Длина"))->values.count("101"), 0);
        // Lets the postponed rebuild run. Without this line the row would still hold the data from
        // before the undo.
        QCoreApplication::processEvents();
        QCOMPARE(selected_names(dlg), QStringList{"Размеры|Длина"});
        QCOMPARE(BulkEditDialog::row_data(overview_row(dlg, "Размеры|Длина"))->values.count("101"), 1);

        // The keys act in the dialog, text fields included, and never reach the field's own undo.
        dlg.widgets().params_search_le->setFocus();
        dlg.widgets().params_search_le->setText(QStringLiteral("дл"));
        // Typing, unlike setText(), gives the field an undo step of its own. If Ctrl+Z reached the
        // field the two spaces would vanish, so their presence below shows that the key was taken
        // by the history.
        QTest::keyClicks(dlg.widgets().params_search_le, QStringLiteral("  "));
        // Takes back the remaining step, from 101 to 100, which leaves nothing to undo.
        QTest::keyClick(dlg.widgets().params_search_le, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(length()->get(u"Value"), QStringLiteral("100"));
        QCOMPARE(dlg.widgets().params_search_le->text(), QStringLiteral("дл  "));
        QVERIFY(!dlg.widgets().bulk_undo_btn->isEnabled());
        // Ctrl+Y and Ctrl+Shift+Z both redo: 100 becomes 101 and then 102.
        QTest::keyClick(dlg.widgets().params_search_le, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(length()->get(u"Value"), QStringLiteral("101"));
        QTest::keyClick(dlg.widgets().params_search_le, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(length()->get(u"Value"), QStringLiteral("102"));
        // Undo and redo follow each other with no return to the event loop, so the second click
        // must not depend on the rebuild the first one asked for.
        dlg.widgets().bulk_undo_btn->click();
        dlg.widgets().bulk_redo_btn->click();
        QCOMPARE(length()->get(u"Value"), QStringLiteral("102"));
        // The search text still hides the other rows after all these rebuilds.
        QCOMPARE(visible_names(dlg), QStringList{"Размеры|Длина"});
    }

    // Enter in the dialog's tables edits the current cell where it may be edited, and does nothing
    // else: no button of the dialog is a default one that the key would press.
    void enter_in_the_tables_presses_no_button() {
        BulkEditDialog dlg(*win, filtered());
        show_active(dlg);
        // Push buttons inside a QDialog are auto-default unless told otherwise, so this fails for
        // a button added without switching that off.
        for (const QPushButton* b : dlg.findChildren<QPushButton*>())
            QVERIFY2(!b->isDefault() && !b->autoDefault(), qPrintable(b->text()));
        select_overview_rows(dlg, {"Размеры|Длина"});
        // An enabled button is needed for the test to mean anything, since Enter could not press a
        // disabled one.
        QVERIFY(dlg.widgets().rename_selected_group_btn->isEnabled());
        // Opens the details, because a hidden tree could not take the focus and enter() would give
        // -1 for it.
        dlg.widgets().details_group->setChecked(true);

        // 1: an editor opened, 0: nothing opened, -1: the view had no focus.
        QStringList opened;
        // Presses Enter on one cell and reports what happened. The focus check tells a view that
        // never received the key from one that ignored it, which would otherwise both look like 0.
        const auto enter = [&](QAbstractItemView* view, int row, int column) {
            view->setFocus();
            view->setCurrentIndex(view->model()->index(row, column));
            if (!view->hasFocus())
                return -1;
            // A modal window opened by the key would block the test, so it is noted by title and
            // rejected.
            drive_modals([&] { QTest::keyClick(view, Qt::Key_Return); }, [&](QWidget* modal) {
                opened << modal->windowTitle();
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
            });
            return view->indexWidget(view->currentIndex()) ? 1 : 0;
        };
        QTableView* table = dlg.widgets().table;
        QCOMPARE(enter(table, 0, 0), 0);   // the caption: nothing to edit
        // Column 2 of the same row can be edited, so Enter acts per cell and not per row.
        QCOMPARE(enter(table, 0, 2), 1);   // the value: its editor
        QCOMPARE(enter(dlg.widgets().details_tree, 0, 0), 0);
        QCOMPARE(enter(dlg.widgets().params_table, 0, 0), 1);   // the group, renamed in place
        // Nothing modal appeared in any of the four cases; a button that opens a dialog would have
        // left its title here.
        QCOMPARE(opened, QStringList());
    }

    void keys_act_only_in_this_windows_dialogs() {
        XMLParamEditor other;
        // Declared before the dialog, which keeps a reference to the list.
        QList<xml::ElementPtr> none;
        BulkEditDialog foreign(other, none);
        show_active(foreign);
        foreign.widgets().params_search_le->setFocus();
        // The active dialog belongs to the other window, so the history keys count for that window
        // only, although both windows exist in one program.
        QVERIFY(!win->_history_shortcut_scope_active());
        QVERIFY(other._history_shortcut_scope_active());
    }
};

QTEST_MAIN(BulkEditDialogTest)
#include "test_bulk_edit_dialog.moc"
