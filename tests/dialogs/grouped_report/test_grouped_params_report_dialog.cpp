// The grouped report dialog offscreen over a real workspace: its opening state, the pair lists and
// their editing with the merge-by-tag rules and duplicate-tag marks, the build with its warnings,
// summary and preview, the exclusions hand-over, the XLSX export end to end, and its launcher.
#include "app/roles.h"
#include "dialogs/exclusions_dialog.h"
#include "dialogs/grouped_report/grouped_params_report_dialog.h"
#include "app/plain_tooltip.h"
#include "dialogs/tag_highlight_delegate.h"
#include "main_window/filtered_elements_panel.h"
#include "main_window/xml_param_editor.h"
#include "support/file_bytes.h"
#include "support/isolated_user_dirs.h"
#include "support/item_builder.h"
#include "support/widgets/file_dialog_answers.h"
#include "support/widgets/modal_driver.h"
#include "support/widgets/stub_editor_services.h"
#include "support/workspace_fixture.h"
#include "tables/xlsx_reader.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace kolmo;
using namespace kolmo::test;
using kolmo::xml::Element;
using kolmo::xml::ElementPtr;

namespace {

using Pairs = QList<ParamTagPair>;

// The editor as the dialog sees it, over one library "lib.libx" whose elements are indexed.
struct Editor : StubEditorServices {
    // Kept so that tests can pick single elements for the workspace filter.
    QList<ElementPtr> elements;

    // Wraps the elements in a body with an Items container and hands it to the inherited
    // workspace. The elements are shared, not cloned, so the pointers in the elements field are
    // the ones the library holds and can be used in set_filter.
    explicit Editor(const QList<ElementPtr>& items) : elements(items) {
        ElementPtr body = Element::create("Body");
        body->set("Caption", "lib");
        ElementPtr container = body->sub("Items");
        for (const ElementPtr& e : items) {
            e->set("Content", "m.3ds");
            container->append(e);
        }
        adopt_named_libraries(ws, {{body, "lib.libx"}});
    }
};

// Two elements that between them cover the special cases: L is shared by two parameters, M and m
// differ only in case, "Цвет|Тон" has no tag, "=red" looks like a formula and "0123" has a leading
// zero. With the built-in "Разное|Имя по библиотеке" they give six distinct pairs, the number many
// checks below rely on.
QList<ElementPtr> sample() {
    return {make_item("g1", "Шкаф", {{"Размеры|Длина", "10", "L"}, {"Размеры|Ширина", "5", "L"}, {"Вес|Масса", "2", "M"},
                                     {"Цвет|Тон", "=red", {}}}),
            make_item("g2", "Стол", {{"Размеры|Длина", "10", "L"}, {"Вес|Масса", "0123", "m"}})};
}

QStringList texts(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Lists the greyed rows, that is those without the enabled flag, in list order.
QStringList disabled(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        if (!(list->item(i)->flags() & Qt::ItemIsEnabled))
            out << list->item(i)->text();
    return out;
}

// Returns the first row with exactly this text, or null. Most callers use the result at once, so a
// label must be spelled as the list shows it, tag included.
QListWidgetItem* row(const QListWidget* list, const QString& text) {
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == text)
            return list->item(i);
    return nullptr;
}

// Replaces the selection. The order of labels has no influence on the order of the rows in the
// list.
void select(QListWidget* list, const QStringList& labels) {
    list->clearSelection();
    for (const QString& l : labels)
        row(list, l)->setSelected(true);
}

QStringList table_headers(const QTableWidget* t) {
    QStringList out;
    for (int c = 0; c < t->columnCount(); ++c)
        out << t->horizontalHeaderItem(c)->text();
    return out;
}

// The pair with the upper-case tag. In the opening list it comes second, right after its
// lower-case twin.
const QString ALL_PAIRS_FIRST = QStringLiteral("Вес|Масса[[M]]");

} // namespace

// The dialog's widgets are reached through widgets() only.
template <class D> concept reaches_available_list_directly = requires(D& d) { d.available_list; };
// The concept is a template, so a missing or inaccessible member makes it false instead of
// breaking the build; the assertion then requires that falsehood.
static_assert(!reaches_available_list_directly<GroupedParamsReportDialog>);
// The counterpart check: widgets() must be callable on a const dialog and lead to the list.
static_assert(requires(const GroupedParamsReportDialog& d) { d.widgets().available_list; });

class TestGroupedParamsReportDialog : public QObject {
    Q_OBJECT
    IsolatedUserDirs dirs;
    // Shared by the export tests, each of which uses its own file names. The cancel test also
    // searches the whole directory for leftovers.
    QTemporaryDir dir;

private slots:
    // Qt Test runs this before the other slots, so the user directories are redirected before the
    // first dialog is built.
    void initTestCase() { dirs.apply_to_current_process(); }

    void opening_state() {
        Editor editor(sample());
        GroupedParamsReportDialog d(&editor.parent, editor);
        QCOMPARE(d.windowTitle(), QStringLiteral("Группировка элементов по параметрам"));
        QCOMPARE(d.size(), QSize(1200, 720));
        QCOMPARE(d.minimumSize(), QSize(1050, 620));
        // Groups come alphabetically and parameters alphabetically within them. The two tags of
        // "Вес|Масса" stay separate rows, the lower-case one first.
        QCOMPARE(texts(d.widgets().available_list), (QStringList{"Вес|Масса[[m]]", "Вес|Масса[[M]]", "Размеры|Длина[[L]]",
                                                       "Размеры|Ширина[[L]]", "Разное|Имя по библиотеке", "Цвет|Тон"}));
        QVERIFY(disabled(d.widgets().available_list).isEmpty());
        QCOMPARE(d.widgets().selected_list->count(), 0);
        QVERIFY(d.widgets().search_le->text().isEmpty());
        // Without a workspace filter the filtered scope cannot be chosen at all.
        QVERIFY(d.widgets().scope_all_rb->isChecked() && !d.widgets().scope_filtered_rb->isChecked() && !d.widgets().scope_filtered_rb->isEnabled());
        QVERIFY(!d.widgets().include_guids_cb->isChecked() && !d.widgets().include_paths_cb->isChecked() && d.widgets().merge_by_tag_cb->isChecked());
        QVERIFY(!d.widgets().export_btn->isEnabled());
        QCOMPARE(d.widgets().table->rowCount(), 0);
        QCOMPARE(d.widgets().table->columnCount(), 0);
        QCOMPARE(d.widgets().summary_label->text(), QStringLiteral("Выберите параметры для группировки и нажмите 'Собрать'."));
        QCOMPARE(d.exclusions(), ReportExclusions{});
        QVERIFY(qobject_cast<TagHighlightDelegate*>(d.widgets().available_list->itemDelegate()));
        QVERIFY(qobject_cast<TagHighlightDelegate*>(d.widgets().selected_list->itemDelegate()));
        // Each list must own its delegate instead of sharing one.
        QVERIFY(d.widgets().available_list->itemDelegate() != d.widgets().selected_list->itemDelegate());
        // Only the group-by list can be reordered by dragging; the available list neither gives
        // nor accepts drops.
        QCOMPARE(d.widgets().selected_list->dragDropMode(), QAbstractItemView::InternalMove);
        QCOMPARE(d.widgets().selected_list->defaultDropAction(), Qt::MoveAction);
        QCOMPARE(d.widgets().available_list->dragDropMode(), QAbstractItemView::NoDragDrop);
        // This index from tag to parameters is what marks L as a duplicate: two names under one
        // tag.
        QCOMPARE(d.pairs().tag_to_params().value("L"), (QStringList{"Размеры|Длина", "Размеры|Ширина"}));

        // The filter is set first and a new dialog opened afterwards. The filtered scope becomes
        // available, but all elements remain the default.
        editor.ws.set_filter({{editor.elements[0]}});
        GroupedParamsReportDialog with_filter(&editor.parent, editor);
        QVERIFY(with_filter.widgets().scope_filtered_rb->isEnabled() && !with_filter.widgets().scope_filtered_rb->isChecked());
    }

    void duplicate_tags_are_framed_with_a_tooltip() {
        Editor editor(sample());
        GroupedParamsReportDialog d(&editor.parent, editor);
        // Both rows sharing L carry the same tooltip, which names each parameter of the tag, the
        // row's own included.
        const QString tip = plain_tooltip("Одинаковый Tag используется у нескольких параметров:\nРазмеры|Длина\nРазмеры|Ширина");
        for (const QString& label : {QStringLiteral("Размеры|Длина[[L]]"), QStringLiteral("Размеры|Ширина[[L]]")}) {
            QCOMPARE(row(d.widgets().available_list, label)->data(HIGHLIGHT_COLOR_ROLE).toString(), QStringLiteral("#cc0000"));
            QCOMPARE(row(d.widgets().available_list, label)->toolTip(), tip);
        }
        // A tag with one parameter and a pair without a tag get neither frame nor tooltip. M and m
        // count as different tags here, otherwise the first label would be framed.
        for (const QString& label : {ALL_PAIRS_FIRST, QStringLiteral("Цвет|Тон")}) {
            QVERIFY(!row(d.widgets().available_list, label)->data(HIGHLIGHT_COLOR_ROLE).isValid());
            QVERIFY(row(d.widgets().available_list, label)->toolTip().isEmpty());
        }
        // A greyed row of a shared tag keeps its frame and shows the shared-tag tooltip; the group-by
        // row carries the same colour, and no colour is handed out again.
        d._on_available_double_click(row(d.widgets().available_list, "Размеры|Длина[[L]]"));
        // Merging by tag is on by default, so adding one L pair greys the other as well.
        QCOMPARE(disabled(d.widgets().available_list), (QStringList{"Размеры|Длина[[L]]", "Размеры|Ширина[[L]]"}));
        QCOMPARE(row(d.widgets().available_list, "Размеры|Ширина[[L]]")->toolTip(), tip);
        QCOMPARE(d.widgets().selected_list->item(0)->data(HIGHLIGHT_COLOR_ROLE).toString(), QStringLiteral("#cc0000"));
        QCOMPARE(d.widgets().selected_list->item(0)->toolTip(), tip);
        // L is the only shared tag in the sample. The count staying at one shows that adding the
        // pair reused the colour.
        QCOMPARE(d.pairs().colored_tags(), 1);
        QCOMPARE(row(d.widgets().available_list, "Цвет|Тон")->foreground(), QBrush());
    }

    void adding_follows_the_merge_by_tag_rules() {
        Editor editor(sample());
        GroupedParamsReportDialog d(&editor.parent, editor);
        // A pair without a tag has nothing to merge with, so only its own row turns grey.
        d._on_available_double_click(row(d.widgets().available_list, "Цвет|Тон"));
        QCOMPARE(texts(d.widgets().selected_list), QStringList{"Цвет|Тон"});
        QCOMPARE(disabled(d.widgets().available_list), QStringList{"Цвет|Тон"});
        const QListWidgetItem* grey = row(d.widgets().available_list, "Цвет|Тон");
        QCOMPARE(grey->foreground().color(), QColor("#888888"));
        // This tooltip appears on a greyed row that has no shared-tag tooltip to keep.
        QCOMPARE(grey->toolTip(), QStringLiteral("Уже добавлено в группировку"));
        QVERIFY(d.widgets().available_list->selectedItems().isEmpty());

        // Two selected pairs of one tag: only the first is added; tags differing in case are two.
        select(d.widgets().available_list, {"Размеры|Ширина[[L]]", "Размеры|Длина[[L]]", "Вес|Масса[[M]]", "Вес|Масса[[m]]"});
        d.widgets().add_btn->click();
        // One pair was there already, and the four selected ones add three: one for L, one for M
        // and one for m.
        QCOMPARE(d.widgets().selected_list->count(), 4);
        // Which of the two L parameters was taken is left open; only the tag is checked.
        QCOMPARE(d.widgets().selected_list->item(1)->text().contains("[[L]]"), true);
        // Five of the six rows are grey: the four added ones and the L pair that was left out.
        // Only the library name is still free.
        QCOMPARE(disabled(d.widgets().available_list).size(), 5);

        // Merging switched off: the other pair of the tag may be added too; on again, the report
        // takes only the topmost of them.
        d.widgets().merge_by_tag_cb->setChecked(false);
        // With merging off, a row is grey only if that very pair was added, so the left-out L pair
        // becomes available again.
        QCOMPARE(disabled(d.widgets().available_list).size(), 4);
        // Adds the two rows that are still enabled, the second L pair and the library name, which
        // makes six.
        d.widgets().add_all_btn->click();
        QCOMPARE(d.widgets().selected_list->count(), 6);
        d.widgets().merge_by_tag_cb->setChecked(true);
        // Switching merging back on does not delete rows from the list. The duplicate is dropped
        // only when the group-by pairs are read, hence six rows but five pairs.
        QCOMPARE(d.widgets().selected_list->count(), 6);
        QCOMPARE(d._selected_group_by().size(), 5);
    }

    void add_all_takes_the_listed_rows_in_order() {
        Editor editor(sample());
        GroupedParamsReportDialog d(&editor.parent, editor);
        // The search text is trimmed and compared without regard to case.
        d.widgets().search_le->setText("  РАЗМЕРЫ ");
        QCOMPARE(texts(d.widgets().available_list), (QStringList{"Размеры|Длина[[L]]", "Размеры|Ширина[[L]]"}));
        d.widgets().add_all_btn->click();
        // Two rows are listed, but after the first is added the second is blocked by the shared
        // tag L.
        QCOMPARE(texts(d.widgets().selected_list), QStringList{"Размеры|Длина[[L]]"});
        d.widgets().add_all_btn->click();   // every listed row greyed: nothing more
        QCOMPARE(d.widgets().selected_list->count(), 1);
        d.widgets().search_le->clear();
        d.widgets().add_all_btn->click();
        // The remaining pairs are appended after the one already chosen, in the order of the
        // available list. "Размеры|Ширина" is still left out, though grey like the other five.
        QCOMPARE(texts(d.widgets().selected_list), (QStringList{"Размеры|Длина[[L]]", "Вес|Масса[[m]]", "Вес|Масса[[M]]",
                                                      "Разное|Имя по библиотеке", "Цвет|Тон"}));
        QCOMPARE(disabled(d.widgets().available_list).size(), 6);
    }

    void removing_moving_and_clearing() {
        Editor editor(sample());
        GroupedParamsReportDialog d(&editor.parent, editor);
        // Merging is switched off so that all six pairs, both L ones included, can be added.
        d.widgets().merge_by_tag_cb->setChecked(false);
        d.widgets().add_all_btn->click();
        QCOMPARE(d.widgets().selected_list->count(), 6);
        d.widgets().selected_list->setCurrentRow(0);
        d.widgets().move_up_btn->click();
        // Moving up from the first row changes nothing, and the selection stays where it was.
        QCOMPARE(d.widgets().selected_list->currentRow(), 0);
        d.widgets().move_down_btn->click();
        // The current row follows the moved item, so repeated clicks keep moving the same pair.
        QCOMPARE(d.widgets().selected_list->currentRow(), 1);
        QCOMPARE(d.widgets().selected_list->item(1)->text(), QStringLiteral("Вес|Масса[[m]]"));
        d.widgets().selected_list->setCurrentRow(5);
        d.widgets().move_down_btn->click();
        QCOMPARE(d.widgets().selected_list->currentRow(), 5);
        // A step of two from the last row would land outside the list, so it is ignored like the
        // button's step of one.
        d._move_selected(2);
        QCOMPARE(d.widgets().selected_list->currentRow(), 5);

        select(d.widgets().selected_list, {"Цвет|Тон", "Вес|Масса[[M]]"});
        d.widgets().remove_btn->click();
        QCOMPARE(d.widgets().selected_list->count(), 4);
        // The two removed pairs are enabled again in the available list; the four remaining ones
        // stay grey.
        QCOMPARE(disabled(d.widgets().available_list).size(), 4);
        QVERIFY(row(d.widgets().available_list, "Цвет|Тон")->flags() & Qt::ItemIsEnabled);
        // Removal goes by the selection, so with none the button must leave the list as it is.
        d.widgets().selected_list->clearSelection();
        d.widgets().remove_btn->click();
        QCOMPARE(d.widgets().selected_list->count(), 4);
        d.widgets().clear_selected_btn->click();
        QCOMPARE(d.widgets().selected_list->count(), 0);
        QVERIFY(disabled(d.widgets().available_list).isEmpty());
    }

    void build_warns_and_keeps_the_previous_report() {
        Editor editor(sample());
        GroupedParamsReportDialog d(&editor.parent, editor);
        // Without a group-by pair the build stops at the warning, before any headers are produced.
        QCOMPARE(boxes_shown_by([&] { d.widgets().build_btn->click(); }),
                 (QList<ShownBox>{{"Внимание", "Выберите хотя бы один параметр для группировки"}}));
        QVERIFY(d.headers().isEmpty());
        d._add_pair_to_selected({"Размеры|Длина", "L"});
        d.widgets().include_guids_cb->setChecked(true);
        d.widgets().build_btn->click();
        // The first column stands for the grouping pair, headed by its tag because merging is on.
        // The GUIDs column is there only because its box was ticked.
        QCOMPARE(d.headers(), (QStringList{"Tag[[L]]", "Группа", "Параметр", "Tag", "Значения", "GUIDs"}));
        // "Шкаф" gives four rows, L merged into one plus M, the library name and the colour;
        // "Стол" gives three: L, m and the library name. 4 + 3 = 7.
        QCOMPARE(d.widgets().summary_label->text(), QStringLiteral("Групп: 2; строк в отчёте: 7; элементов в анализе: 2"));
        QVERIFY(d.widgets().export_btn->isEnabled());
        QCOMPARE(table_headers(d.widgets().table), d.headers());
        QCOMPARE(d.widgets().table->rowCount(), 7);
        QCOMPARE(d.widgets().table->item(0, 0)->text(), QStringLiteral("10"));

        // Nothing left in scope: the warning, and the report, preview and export stay.
        adopt_named_libraries(editor.ws, {{Element::create("Body"), "empty.libx"}});
        QCOMPARE(boxes_shown_by([&] { d.widgets().build_btn->click(); }), (QList<ShownBox>{{"Внимание", "Нет элементов для анализа"}}));
        QCOMPARE(d.rows().size(), 7);
        QCOMPARE(d.widgets().table->rowCount(), 7);
        QVERIFY(d.widgets().export_btn->isEnabled());
        // The other early exit, with no pair chosen, must also leave the finished report in place.
        d._clear_selected();
        QCOMPARE(boxes_shown_by([&] { d.widgets().build_btn->click(); }).size(), 1);
        QCOMPARE(d.rows().size(), 7);
    }

    void scope_reads_the_filtered_elements() {
        Editor editor(sample());
        editor.ws.set_filter({{editor.elements[1]}});
        GroupedParamsReportDialog d(&editor.parent, editor);
        d._add_pair_to_selected({"Размеры|Длина", "L"});
        d.widgets().scope_filtered_rb->setChecked(true);
        d.build_report();
        // Only "Стол" passes the filter, so one group with its three rows remains.
        QCOMPARE(d.widgets().summary_label->text(), QStringLiteral("Групп: 1; строк в отчёте: 3; элементов в анализе: 1"));
    }

    // Qt Test pairs this slot with the test of the same name without the suffix and runs that test
    // once for each row added here.
    void preview_shows_four_hundred_rows_data() {
        QTest::addColumn<bool>("extra");
        QTest::addColumn<int>("rows");
        QTest::newRow("400") << false << 400;
        QTest::newRow("401") << true << 401;
    }
    void preview_shows_four_hundred_rows() {
        QFETCH(bool, extra);
        QFETCH(int, rows);
        QList<ElementPtr> items;
        // Each element has its own value, so there are 200 groups of two rows, "Г|М" and the
        // library name: 200 * 2 = 400. Zero padding keeps the values the same width.
        for (int i = 0; i < 200; ++i)
            items << make_item(QStringLiteral("g%1").arg(i), "e", {{"Г|М", QStringLiteral("v%1").arg(i, 3, 10, QLatin1Char('0')), {}}});
        // A second parameter on one element adds a single row, giving 401 and just passing the
        // preview limit.
        if (extra)
            add_property(items[0], {"Г|Н", "x", {}});
        Editor editor(items);
        GroupedParamsReportDialog d(&editor.parent, editor);
        d._add_pair_to_selected({"Г|М", ""});
        d.widgets().include_paths_cb->setChecked(true);
        d.build_report();
        QCOMPARE(d.rows().size(), rows);
        // Only the table is cut at 400; rows() keeps the full report, so its size differs from the
        // table's in the second case.
        QCOMPARE(d.widgets().table->rowCount(), 400);
        // The last visible row must be the report's 400th, so the preview is its unchanged
        // beginning.
        QCOMPARE(d.widgets().table->item(399, 0)->text(), d.rows()[399][0]);
        // One grouping column, the four fixed ones and the paths column.
        QCOMPARE(d.widgets().table->columnCount(), 6);
        // A narrower second report leaves nothing of the first.
        d.widgets().include_paths_cb->setChecked(false);
        d.build_report();
        QCOMPARE(d.widgets().table->columnCount(), 5);
        QCOMPARE(table_headers(d.widgets().table), (QStringList{"Г|М", "Группа", "Параметр", "Tag", "Значения"}));
    }

    void exclusions_are_replaced_only_on_ok() {
        Editor editor(sample());
        GroupedParamsReportDialog d(&editor.parent, editor);
        // Makes the same edits in the modal exclusions dialog and ends it either way, so the
        // closing choice is the only difference between the two runs.
        const auto edit = [&](bool accept) {
            drive_modals([&] { d.widgets().exclusions_btn->click(); }, [&](QWidget* modal) {
                auto* ex = qobject_cast<ExclusionsDialog*>(modal);
                QVERIFY(ex);
                QCOMPARE(texts(ex->widgets()._tab_groups.available), (QStringList{"Вес", "Размеры", "Разное", "Цвет"}));
                // The sample has three distinct tags, L, M and m. Both sides are added up, so a
                // tag counts whether it is offered or already excluded.
                QCOMPARE(texts(ex->widgets()._tab_tags.available).size() + texts(ex->widgets()._tab_tags.excluded_list).size(), 3);
                select(ex->widgets()._tab_groups.available, {"Вес"});
                ex->widgets()._tab_groups.add_btn->click();
                // Parameters are excluded by their bare name, without the group in front.
                select(ex->widgets()._tab_params.available, {"Имя по библиотеке"});
                ex->widgets()._tab_params.add_btn->click();
                accept ? ex->accept() : ex->reject();
            });
        };
        edit(false);
        QCOMPARE(d.exclusions(), ReportExclusions{});
        edit(true);
        QCOMPARE(d.exclusions().groups, QSet<QString>{"Вес"});
        QCOMPARE(d.exclusions().params, QSet<QString>{"Имя по библиотеке"});
        // Accepting new exclusions does not build a report, so the opening hint is still shown.
        QCOMPARE(d.widgets().summary_label->text(), QStringLiteral("Выберите параметры для группировки и нажмите 'Собрать'."));
        d._add_pair_to_selected({"Цвет|Тон", ""});
        d.build_report();
        // The "Вес" rows and the library name are gone. For "Шкаф" the two L parameters share one
        // row, names joined by " / " and values by " | ". "Стол" has no colour and falls into the
        // [[None]] group.
        QCOMPARE(d.rows(), (QList<QStringList>{{"=red", "Размеры", "Длина / Ширина", "L", "10 | 5"}, {"=red", "Цвет", "Тон", "", "=red"},
                                               {"[[None]]", "Размеры", "Длина", "L", "10"}}));
    }

    // The first step calls export_report directly, because the export button is disabled until a
    // report exists. The later steps click the button and answer the file dialog with a prepared
    // path.
    void export_writes_every_row_and_reports() {
        Editor editor(sample());
        GroupedParamsReportDialog d(&editor.parent, editor);
        // No report and no pair: the build's warning alone, no file dialog.
        QCOMPARE(titles_of(answer_files_and_boxes([&] { d.export_report(); }, {dir.filePath("x")})), QStringList{"Внимание"});
        d._add_pair_to_selected({"Вес|Масса", "m"});
        d.build_report();
        // A cancelled file dialog writes nothing and says nothing.
        QCOMPARE(titles_of(answer_files_and_boxes([&] { d.widgets().export_btn->click(); }, {QString()})),
                 QStringList{"file: Экспорт группировки в XLSX"});
        // Chosen without a suffix, so that the dialog has to append .xlsx itself; the file is read
        // back under the longer name.
        const QString chosen = dir.filePath("сводка");
        const auto seen = answer_files_and_boxes([&] { d.widgets().export_btn->click(); }, {chosen});
        QCOMPARE(titles_of(seen), (QStringList{"file: Экспорт группировки в XLSX", "Готово"}));
        QCOMPARE(seen[1].text, QStringLiteral("Экспортировано строк: %1").arg(d.rows().size()));
        // The message has to be shown as plain text, not interpreted as markup.
        QVERIFY(seen[1].plain);
        const QList<QStringList> back = tables::read_xlsx_sheet_texts(chosen + ".xlsx", "GroupReport").to_rows();
        QCOMPARE(back.first(), d.headers());
        // The sheet holds the heading row and then each report row.
        QCOMPARE(back.size(), d.rows().size() + 1);
        // The leading zero shows that the value was stored as text; as a number it would come back
        // as 123.
        QCOMPARE(back[1].mid(0, 1), QStringList{"0123"});

        // A file behind the appended suffix is replaced only when the user agrees.
        QVERIFY(write_file(chosen + ".xlsx", "keep me"));
        auto asked = answer_files_and_boxes([&] { d.widgets().export_btn->click(); }, {chosen}, {QMessageBox::No});
        QCOMPARE(titles_of(asked), (QStringList{"file: Экспорт группировки в XLSX", "Подтверждение"}));
        // Answering No has to leave the existing bytes untouched.
        QCOMPARE(read_file(chosen + ".xlsx"), QByteArray("keep me"));
        asked = answer_files_and_boxes([&] { d.widgets().export_btn->click(); }, {chosen}, {QMessageBox::Yes});
        QCOMPARE(titles_of(asked).last(), QStringLiteral("Готово"));
        // An XLSX file is a ZIP archive and starts with the letters PK, so the placeholder text
        // has really been replaced.
        QVERIFY(read_file(chosen + ".xlsx").startsWith("PK"));
    }

    void a_failed_export_keeps_the_old_file_and_the_report() {
        // A lone high surrogate is not a valid character and has no UTF-8 form, so the writer must
        // refuse the value.
        Editor editor({make_item("g1", "e", {{"Г|М", QString(QChar(0xD800)), {}}})});
        GroupedParamsReportDialog d(&editor.parent, editor);
        // Grouping by the library name puts the bad value into the values column, so the report
        // itself builds normally and the failure comes only during export.
        d._add_pair_to_selected({"Разное|Имя по библиотеке", ""});
        d.build_report();
        const QString path = dir.filePath("old.xlsx");
        QVERIFY(write_file(path, "old bytes"));
        const auto seen = answer_files_and_boxes([&] { d.widgets().export_btn->click(); }, {path});
        // No confirmation box appears this time: the path was chosen with its suffix, so no other
        // file name was made from it.
        QCOMPARE(titles_of(seen), (QStringList{"file: Экспорт группировки в XLSX", "Ошибка экспорта"}));
        QVERIFY(seen[1].text.contains("суррогат"));
        // The failure must come before the target is replaced, otherwise the earlier file would be
        // lost.
        QCOMPARE(read_file(path), QByteArray("old bytes"));
        // The report survives the error and can be exported again, for example to another place.
        QVERIFY(d.widgets().export_btn->isEnabled());
        QVERIFY(!d.rows().isEmpty());
    }

    void a_cancel_during_the_rows_writes_no_file() {
        QList<ElementPtr> items;
        // 3000 elements with distinct values make a report of 6000 rows, which gives the export
        // enough work for the cancel to arrive in the middle.
        for (int i = 0; i < 3000; ++i)
            items << make_item(QStringLiteral("g%1").arg(i), "e", {{"Г|М", QString::number(i), {}}});
        Editor editor(items);
        GroupedParamsReportDialog d(&editor.parent, editor);
        d._add_pair_to_selected({"Г|М", ""});
        d.build_report();
        const QString path = dir.filePath("cancelled.xlsx");
        // The progress dialog is cancelled as soon as it exists.
        QTimer canceller;
        // The progress dialog is created inside the export call, so the test cannot reach it
        // beforehand. The timer looks for it among the children of d, and can do so only while the
        // export lets events run.
        connect(&canceller, &QTimer::timeout, &d, [&] {
            if (auto* progress = d.findChild<QProgressDialog*>())
                progress->cancel();
        });
        canceller.start(1);
        const auto seen = answer_files_and_boxes([&] { d.widgets().export_btn->click(); }, {path});
        // Stopped before the checks, since the callback uses a dialog that belongs to this test.
        canceller.stop();
        QCOMPARE(titles_of(seen), (QStringList{"file: Экспорт группировки в XLSX", "Экспорт отменён"}));
        QCOMPARE(seen[1].text, QStringLiteral("Экспорт отменён пользователем"));
        QVERIFY(!QFileInfo::exists(path));
        // Hidden files are included in the search, so a temporary file left beside the target
        // would be found as well.
        QCOMPARE(QDir(dir.path()).entryList({"*kolmo_xlsx*"}, QDir::Files | QDir::Hidden), QStringList());
    }

    void launcher_checks_before_opening() {
        // This test uses the real main window, because the button and the checks in front of the
        // dialog belong to it.
        XMLParamEditor win;
        auto* button = win.findChild<FilteredElementsPanel*>()->group_report_btn;
        QVERIFY(button->isEnabled());
        QCOMPARE(boxes_shown_by([&] { button->click(); }), (QList<ShownBox>{{"Внимание", "Сначала загрузите данные"}}));
        // A loaded library without elements gets past the first check and stops at the second, as
        // it offers no parameters.
        adopt_named_libraries(win.workspace(), {{Element::create("Body"), "empty.libx"}});
        QCOMPARE(boxes_shown_by([&] { button->click(); }), (QList<ShownBox>{{"Внимание", "Не найдено параметров для группировки"}}));
        // Serves only to build a library body from the sample, which is then handed to the main
        // window's workspace.
        Editor loaded(sample());
        adopt_named_libraries(win.workspace(), {{loaded.ws.bodies().first(), "lib.libx"}});
        QString opened;
        // The click does not return while the modal dialog is open, so the callback notes its
        // title and row count and closes it. If no report dialog appears, opened stays empty and
        // the comparison below fails.
        drive_modals([&] { button->click(); }, [&](QWidget* modal) {
            if (auto* report = qobject_cast<GroupedParamsReportDialog*>(modal)) {
                opened = report->windowTitle() + QStringLiteral(": %1").arg(report->widgets().available_list->count());
                report->close();
            }
        });
        // Six pairs, the same as in the opening state over this sample.
        QCOMPARE(opened, QStringLiteral("Группировка элементов по параметрам: 6"));
    }
};

QTEST_MAIN(TestGroupedParamsReportDialog)
#include "test_grouped_params_report_dialog.moc"

