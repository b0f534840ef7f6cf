// The computed-parameter dialog's window over real <Item> elements: its frame and first state, the
// target fields and their hints, caption mode, the help toggle, the tag tree with its insertions
// and buttons, the function templates, the tag definition and the parameter info.
#include "app/constants.h"
#include "dialogs/computed_parameter/computed_parameter_dialog.h"
#include "dialogs/kolmo_tag_definition_dialog.h"
#include "dialogs/side_window_placement.h"
#include "support/item_builder.h"
#include "support/widgets/modal_driver.h"
#include "support/widgets/stub_editor_services.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>

using namespace kolmo;
using kolmo::test::make_item;

namespace {

// The dialog's caches are reached through state() only.
template <class D> concept reaches_tags_directly = requires(D& d) { d.available_tags; };
// The two assertions work as a pair. This one fails the build if available_tags becomes reachable
// on the dialog itself; the next proves the name still exists under state(), so a mere rename
// cannot make the first one pass for nothing.
static_assert(!reaches_tags_directly<ComputedParameterDialog>);
static_assert(requires(const ComputedParameterDialog& d) { d.state().available_tags; });

// These two texts are how the tests see an invalidation: a fresh dialog shows the first, and an
// edit that makes an earlier test result stale replaces it with the second.
const QString SUMMARY_FIRST = QStringLiteral("Формула ещё не проверялась");
const QString SUMMARY_CHANGED = QStringLiteral("Формула изменена — выполните проверку повторно");

// Three pipes and a valve: groups Геометрия and Материал, a list, a yes/no and a float tag.
QList<xml::ElementPtr> sample_elements() {
    // Each property is a "group|name" key, a value and a tag, and the mix is deliberate. Толщина
    // стенки has WallThickness twice and Wall once, Диаметр has two tags used once each, Длина has
    // an empty tag, and Флаг has no group part. Changing one property shifts the counts, hints and
    // orders expected in several tests.
    return {
        make_item(QStringLiteral("g1"), QStringLiteral("Труба 1"),
                  {{"Геометрия|Толщина стенки", "2", "WallThickness"},
                   {"Геометрия|Диаметр", "50", "D info float|мм"},
                   {"Материал|Марка", "steel", "M combo \"Сталь|steel|Медь|copper\""},
                   {"Флаг", "True", "F info bool"}}),
        make_item(QStringLiteral("g2"), QStringLiteral("Труба 2"),
                  {{"Геометрия|Толщина стенки", "3", "WallThickness"}, {"Геометрия|Диаметр", "60", "Dia"}}),
        make_item(QStringLiteral("g3"), QStringLiteral("Труба 3"),
                  {{"Геометрия|Толщина стенки", "4", "Wall"}, {"Геометрия|Длина", "1", ""}}),
        make_item(QString(), QStringLiteral("Клапан"), {{"Zeta|x", "1", "X"}, {"alpha|y", "1", "Y"}}),
    };
}

// Reads the list only. The text typed into an editable combo is separate from its items, so tests
// check currentText() on its own.
QStringList combo_items(const QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

// Looks at two levels, groups and the tag rows under them. The choice rows one level deeper hold a
// ChoiceRowData instead of a plain tag and are reached with child() on the returned row. The first
// match in tree order wins, and null means no row has that tag, for example after the search has
// narrowed the tree.
QTreeWidgetItem* row_with_tag(QTreeWidget* tree, const QString& tag) {
    for (int g = 0; g < tree->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = tree->topLevelItem(g);
        for (int i = 0; i < group->childCount(); ++i)
            if (group->child(i)->data(0, Qt::UserRole).toString() == tag)
                return group->child(i);
    }
    return nullptr;
}

// Types a text into an editable combo as the user would, then confirms it.
void confirm(QComboBox* combo, const QString& text) {
    // Setting the text alone does not confirm it, so the line edit's editingFinished is emitted by
    // hand, which needs neither a shown window nor keyboard focus. The combo listens to that
    // signal too and may replace the text with a listed item that differs in letter case only.
    combo->setEditText(text);
    emit combo->lineEdit()->editingFinished();
}

// One value for all four insert buttons, so that a comparison also catches a button that should
// have stayed off. The last field, value, stands for insert_choice_ifelse_btn.
struct Buttons {
    bool numeric, text, condition, value;
    bool operator==(const Buttons&) const = default;
};
Buttons buttons_of(const ComputedParameterDialog& d) {
    return {d.widgets().insert_numeric_btn->isEnabled(), d.widgets().insert_text_btn->isEnabled(),
            d.widgets().insert_choice_condition_btn->isEnabled(), d.widgets().insert_choice_ifelse_btn->isEnabled()};
}

} // namespace

// Each test builds its own dialog over freshly made elements, so edits do not carry over from one
// test to the next. The stub services are shared; as a member they outlive the dialogs, which are
// locals of the test functions and have services.parent as their parent widget.
class TestComputedParameterDialog : public QObject {
    Q_OBJECT

    test::StubEditorServices services;

private slots:
    void frame_and_first_state() {
        const auto elements = sample_elements();
        ComputedParameterDialog d(services, elements);
        QCOMPARE(d.windowTitle(), QStringLiteral("Создание вычисляемого параметра"));
        QCOMPARE(d.parentWidget(), &services.parent);
        QVERIFY(!d.isModal());
        QCOMPARE(d.size(), QSize(1000, 760));
        QCOMPARE(d.minimumSize(), QSize(970, 660));
        QCOMPARE(d.widgets().working_set_label->text(), QStringLiteral("Рабочий набор: 4 элементов"));
        QCOMPARE(d.widgets().reset_working_set_btn->text(), QStringLiteral("Новый параметр для всех (4)"));
        // The working set already holds all four elements, so there is nothing to go back to yet.
        QVERIFY(!d.widgets().reset_working_set_btn->isEnabled());
        QVERIFY(d.widgets().reset_working_set_btn->autoRaise());
        QCOMPARE(d.widgets().test_formula_btn->text(), QStringLiteral("Протестировать на всех (4)"));
        QVERIFY(!d.widgets().apply_successful_btn->isEnabled());
        QVERIFY(d.widgets().only_empty_values_cb->isChecked());
        QVERIFY(!d.widgets().apply_to_caption_cb->isChecked());
        // isHidden() is asked because the dialog is never shown here: isVisible() is false for
        // every child of an unshown window and would prove nothing about the help group.
        QVERIFY(d.widgets().formula_help_group->isHidden());
        QCOMPARE(d.widgets().toggle_formula_btn->text(), QStringLiteral("Показать подсказку"));
        QVERIFY(d.widgets().results_panel->isHidden());
        QCOMPARE(d.widgets().results_panel->windowTitle(), QStringLiteral("Результаты тестирования"));
        QCOMPARE(d.widgets().results_summary_label->text(), SUMMARY_FIRST); // no handler invalidated while building
        QCOMPARE(combo_items(d.widgets().results_filter_combo),
                 (QStringList{"Все результаты", "Только ошибки", "Только успешные"}));
        QCOMPARE(d.widgets().results_table->columnCount(), 4);
        QCOMPARE(d.widgets().results_table->rowCount(), 0);
        QCOMPARE(d.widgets().formula_resources_tabs->tabText(0), QStringLiteral("Параметры и теги"));
        QCOMPARE(d.widgets().formula_resources_tabs->tabText(1), QStringLiteral("Функции"));
        QCOMPARE(d.widgets().formula_resources_tabs->currentIndex(), 0);
        QCOMPARE(d.widgets().formula_workspace_splitter->count(), 2);
        QVERIFY(d.widgets().formula_edit->font().pointSize() >= 10);
        QCOMPARE(d.widgets().formula_close_buttons->standardButtons(), QDialogButtonBox::Close);

        // The target fields as the group handler leaves them.
        QCOMPARE(combo_items(d.widgets().group_combo),
                 (QStringList{"", "Zeta", "alpha", "Геометрия", "Материал", NO_GROUP_TITLE}));
        QVERIFY(d.widgets().group_combo->currentText().isEmpty());
        QCOMPARE(d.widgets().group_combo->lineEdit()->placeholderText(), QStringLiteral("Например: Геометрия"));
        QCOMPARE(d.widgets().name_combo->count(), 0);
        QCOMPARE(d.widgets().name_combo->lineEdit()->placeholderText(), QStringLiteral("Название нового параметра"));
        QCOMPARE(combo_items(d.widgets().tag_combo), QStringList{""});
        QCOMPARE(d.widgets().tag_combo->lineEdit()->placeholderText(), QStringLiteral("Новый тег (необязательно)"));
        QCOMPARE(d.widgets().parameter_selection_hint->text(),
                 QStringLiteral("Сначала выберите существующую группу или введите название новой."));
        // Construction must leave this flag off. While it is set the field handlers return without
        // doing anything, so a flag left on would make the target fields deaf to the user.
        QVERIFY(!d.state()._updating_parameter_fields);
    }

    void no_parameters_still_builds() {
        // An element without a single property still gives a usable dialog: the group list keeps
        // its blank entry and NO_GROUP_TITLE.
        ComputedParameterDialog d(services, {xml::Element::create(QStringLiteral("Item"))});
        QCOMPARE(combo_items(d.widgets().group_combo), (QStringList{"", NO_GROUP_TITLE}));
        // One tag is on offer even here, so it cannot come from an element's property.
        QCOMPARE(d.state().available_tags.size(), 1);
        // With no elements at all the counts read 0. The wording around the number is fixed and is
        // not declined to fit it.
        ComputedParameterDialog none(services, {});
        QCOMPARE(none.widgets().working_set_label->text(), QStringLiteral("Рабочий набор: 0 элементов"));
        QCOMPARE(none.widgets().test_formula_btn->text(), QStringLiteral("Протестировать на всех (0)"));
    }

    // A refresh looks at the elements again only once a tree changed or the elements are others:
    // a group added to one of them, even with nothing else changed, is offered after the next one.
    void sources_refresh_follows_changes() {
        // The test keeps its own handles to the elements. They are shared with the dialog, so a
        // property added through them below changes the very trees the dialog reads, without any
        // call telling it so.
        const QList<xml::ElementPtr> elements = sample_elements();
        ComputedParameterDialog d(services, elements);
        const QStringList before = combo_items(d.widgets().group_combo);
        // Nothing has changed yet, so this refresh must give the same list in the same order. The
        // check sees the outcome only, not whether the elements were read again.
        d._refresh_available_parameter_sources();
        QCOMPARE(combo_items(d.widgets().group_combo), before);
        test::add_property(elements[1], {"Покрытие|Цвет", "белый", "Colour"});
        d._refresh_available_parameter_sources();
        QVERIFY(!before.contains("Покрытие"));
        QCOMPARE(combo_items(d.widgets().group_combo), before + QStringList{"Покрытие"});
        // The tag cache has to follow along with the group list, otherwise the new group would be
        // offered while its tag stayed unknown.
        QVERIFY(d.state()._all_param_tags.contains("Colour"));
    }

    // One dialog goes through the whole sequence and each step starts from the fields the previous
    // one left, so the steps cannot be reordered or taken out singly.
    void group_and_name_handlers() {
        ComputedParameterDialog d(services, sample_elements());
        QSignalSpy group_text(d.widgets().group_combo, &QComboBox::currentTextChanged);
        QSignalSpy name_text(d.widgets().name_combo, &QComboBox::currentTextChanged);
        QSignalSpy tag_text(d.widgets().tag_combo, &QComboBox::currentTextChanged);

        // An existing group typed in another case: rewritten, its names offered, the name cleared.
        d.widgets().name_combo->setEditText(QStringLiteral("Нечто"));
        d.widgets().group_combo->setEditText(QStringLiteral("  геометрия "));
        // setEditText has itself just emitted currentTextChanged, so the spies are emptied right
        // before the confirmation. What they count afterwards comes from the handler alone; a
        // signal there would pass for a user's edit and invalidate the last test.
        group_text.clear();
        name_text.clear();
        emit d.widgets().group_combo->lineEdit()->editingFinished();
        QCOMPARE(d.widgets().group_combo->currentText(), QStringLiteral("Геометрия"));
        // The group has six properties over three elements, Толщина стенки three times, Диаметр
        // twice and Длина once, which fold into three distinct names. Нечто is not among them, so
        // the name field is emptied.
        QCOMPARE(combo_items(d.widgets().name_combo), (QStringList{"Диаметр", "Длина", "Толщина стенки"}));
        QVERIFY(d.widgets().name_combo->currentText().isEmpty());
        QCOMPARE(d.widgets().name_combo->lineEdit()->placeholderText(), QStringLiteral("Например: Толщина стенки"));
        QCOMPARE(d.widgets().parameter_selection_hint->text(),
                 QStringLiteral("Группа «Геометрия»: выберите один из 3 параметров или введите название нового."));
        QCOMPARE(group_text.size() + name_text.size() + tag_text.size(), 0); // programmatic changes are silent

        // An existing name in other letter case: the most frequent tag filled in.
        d.widgets().name_combo->setEditText(QStringLiteral(" толщина СТЕНКИ"));
        tag_text.clear();
        // activated is emitted here instead of editingFinished, because the latter would also let
        // the combo itself swap in the listed spelling, and the next check could not tell what the
        // name handler does with the text.
        emit d.widgets().name_combo->activated(0);
        QCOMPARE(d.widgets().name_combo->currentText(), QStringLiteral(" толщина СТЕНКИ")); // the name handler keeps it
        // WallThickness is on two elements and Wall on one, so WallThickness is filled in although
        // Wall comes first in the list. The blank first item lets the user choose no tag.
        QCOMPARE(combo_items(d.widgets().tag_combo), (QStringList{"", "Wall", "WallThickness"}));
        QCOMPARE(d.widgets().tag_combo->currentText(), QStringLiteral("WallThickness"));
        QCOMPARE(d.widgets().tag_combo->lineEdit()->placeholderText(), QStringLiteral("Например: WallThickness"));
        QCOMPARE(d.widgets().parameter_selection_hint->text(),
                 QStringLiteral("У параметра найдено тегов: 2. Подставлен наиболее частый — «WallThickness»; "
                                "при необходимости выберите другой."));
        QCOMPARE(tag_text.size(), 0);

        // Confirming the group again adopts the stored name.
        emit d.widgets().group_combo->activated(0);
        // This time the name belongs to the group once letter case and outer spaces are ignored,
        // so it is kept and rewritten as stored, where Нечто was cleared.
        QCOMPARE(d.widgets().name_combo->currentText(), QStringLiteral("Толщина стенки"));

        // A tie: both tags of Диаметр are used once. The expected one comes first in element order
        // as well as in sorted order, so this check does not show which of the two settles a tie.
        confirm(d.widgets().name_combo, QStringLiteral("Диаметр"));
        QCOMPARE(d.widgets().parameter_selection_hint->text(),
                 QStringLiteral("У параметра найдено тегов: 2. Подставлен наиболее частый — «D info float|мм»; "
                                "при необходимости выберите другой."));
        // The name exists but its only property has an empty tag. That case has a hint of its own,
        // apart from the one for a name the group does not know, which follows.
        confirm(d.widgets().name_combo, QStringLiteral("Длина"));
        QCOMPARE(d.widgets().parameter_selection_hint->text(),
                 QStringLiteral("Существующий параметр не имеет тега; поле оставлено пустым."));
        QCOMPARE(combo_items(d.widgets().tag_combo), QStringList{""});
        confirm(d.widgets().name_combo, QStringLiteral("Новое"));
        QCOMPARE(d.widgets().parameter_selection_hint->text(),
                 QStringLiteral("Новый параметр в выбранной группе: укажите новый тег или оставьте поле пустым."));
        QCOMPARE(d.widgets().tag_combo->lineEdit()->placeholderText(), QStringLiteral("Новый тег (необязательно)"));
        // An emptied name takes the hint back to the one for the group, with its count of three.
        confirm(d.widgets().name_combo, QString());
        QCOMPARE(d.widgets().parameter_selection_hint->text(),
                 QStringLiteral("Группа «Геометрия»: выберите один из 3 параметров или введите название нового."));

        // A single tag, and a new group.
        confirm(d.widgets().group_combo, QStringLiteral("Материал"));
        // The tag is shown in the hint exactly as stored, with its quotes and bars, and not
        // shortened to its first word as in the tag tree.
        confirm(d.widgets().name_combo, QStringLiteral("марка"));
        QCOMPARE(d.widgets().parameter_selection_hint->text(),
                 QStringLiteral("Найден существующий параметр. Тег «M combo \"Сталь|steel|Медь|copper\"» подставлен "
                                "автоматически."));
        confirm(d.widgets().group_combo, QStringLiteral(" Новая "));
        QCOMPARE(d.widgets().name_combo->currentText(), QStringLiteral("Марка")); // the combo took the listed spelling
        // A new group has no names to offer, yet the name already in the field stays. Only an
        // existing group clears a name it does not contain, as happened to Нечто.
        QCOMPARE(d.widgets().name_combo->count(), 0);
        QCOMPARE(d.widgets().parameter_selection_hint->text(),
                 QStringLiteral("Будет создана новая группа «Новая». Введите название и тег параметра."));
        QCOMPARE(combo_items(d.widgets().tag_combo), QStringList{""});
        confirm(d.widgets().name_combo, QStringLiteral("x"));
        QCOMPARE(d.widgets().parameter_selection_hint->text(),
                 QStringLiteral("Будет создана новая группа «Новая». Введите название и тег параметра."));
        // With the group blank the handler for the name has no group to describe, so the general
        // hint appears.
        confirm(d.widgets().group_combo, QString());
        confirm(d.widgets().name_combo, QString());
        QCOMPARE(d.widgets().parameter_selection_hint->text(), QStringLiteral("Введите название нового параметра."));

        // The group that is always there, though no parameter uses it here.
        confirm(d.widgets().group_combo, QStringLiteral("разное"));
        QCOMPARE(d.widgets().group_combo->currentText(), NO_GROUP_TITLE);
        // Флаг is the one sample property without a group part, and the hint counts one name under
        // this title.
        QCOMPARE(d.widgets().parameter_selection_hint->text(),
                 QStringLiteral("Группа «Разное»: выберите один из 1 параметров или введите название нового."));
    }

    // A handler reached while another one refills the fields does nothing: the group handler empties
    // the name field as it refills it, and the handlers run from there leave hint and names alone.
    void handlers_do_not_reenter() {
        // The test breaks in on the group handler halfway. The handler silences the combos, but a
        // combo's line edit is an object of its own and still emits textChanged when the name is
        // emptied; the lambda connected to it runs inside the handler and tries both confirmations
        // from there.
        ComputedParameterDialog d(services, sample_elements());
        QLineEdit* name_edit = d.widgets().name_combo->lineEdit();
        // The field needs some text first, since emptying an empty line edit emits nothing and the
        // lambda would never run. Setting it before the connection keeps this change itself from
        // triggering the lambda.
        name_edit->setText(QStringLiteral("x"));
        bool nested = false;
        bool guarded = false;
        QString hint;
        QString hint_after;
        int names = -1;
        int names_after = -1;
        connect(name_edit, &QLineEdit::textChanged, &d, [&] {
            if (nested)
                return;
            // Set before the confirmations below, because they change the name text themselves and
            // so call this lambda again; the second entry returns at once.
            nested = true;
            guarded = d.state()._updating_parameter_fields;
            hint = d.widgets().parameter_selection_hint->text();
            names = d.widgets().name_combo->count();
            // With the guard gone, this would load the names of Материал, one entry, and rewrite
            // the hint, and the two readings taken afterwards would differ from those above.
            confirm(d.widgets().group_combo, QStringLiteral("Материал"));
            confirm(d.widgets().name_combo, QStringLiteral("Диаметр"));
            hint_after = d.widgets().parameter_selection_hint->text();
            names_after = d.widgets().name_combo->count();
        });
        confirm(d.widgets().group_combo, QStringLiteral("Геометрия"));
        // Without this check the test could pass empty: had the lambda never run, both counts
        // would still be -1 and both hints empty, and the comparisons below would agree.
        QVERIFY(nested);
        QVERIFY(guarded);
        QCOMPARE(hint_after, hint);
        QCOMPARE(names_after, names);
        QVERIFY(!d.state()._updating_parameter_fields);
        // The nested confirmations have overwritten the typed group and name, so the group is
        // confirmed once more. Getting its three names shows that the flag was released and the
        // handlers work again.
        confirm(d.widgets().group_combo, QStringLiteral("Геометрия"));
        QCOMPARE(d.widgets().name_combo->count(), 3);
    }

    // Both functions are static and take any combo, so a bare one will do. The test sets their
    // different treatment of the same texts side by side.
    void combo_refill_against_setup() {
        QComboBox combo;
        // Setup trims the texts and drops the blank one but keeps repeats, and sorts capitals
        // first: " a" and "a" give two entries, in the order B, a, a, b. Nothing is selected
        // afterwards.
        ComputedParameterDialog::_setup_editable_combo(&combo, {"b", " a", "a", "B", "  "}, "ph", false);
        QCOMPARE(combo_items(&combo), (QStringList{"B", "a", "a", "b"}));
        QCOMPARE(combo.currentIndex(), -1);
        QVERIFY(combo.isEditable());
        // NoInsert keeps a confirmed text from being added to the list, which would otherwise
        // offer names that no element has.
        QCOMPARE(combo.insertPolicy(), QComboBox::NoInsert);
        QCOMPARE(combo.completer()->filterMode(), Qt::MatchContains);
        QCOMPARE(combo.completer()->caseSensitivity(), Qt::CaseInsensitive);
        QSignalSpy spy(&combo, &QComboBox::currentTextChanged);
        ComputedParameterDialog::_set_target_combo_choices(&combo, {"b", " a", "a", "B"}, "  new ", true, "ph2");
        QCOMPARE(spy.size(), 0);
        // The refill merges the two a's after trimming and sorts without regard to case, so a
        // comes before B. B and b both stay, since only exact repeats are merged. The blank first
        // entry comes from the true argument.
        QCOMPARE(combo_items(&combo), (QStringList{"", "a", "B", "b"}));
        QCOMPARE(combo.currentText(), QStringLiteral("new"));
        QCOMPARE(combo.toolTip(), QStringLiteral("new"));
        QCOMPARE(combo.lineEdit()->placeholderText(), QStringLiteral("ph2"));
        auto* model = combo.completer()->model();
        // The completer gets the three real choices and not the blank entry, though the list
        // itself has four items.
        QCOMPARE(model->rowCount(), 3);
        // The tooltip keeps following typed text after the silent refill.
        combo.setEditText(QStringLiteral("typed"));
        QCOMPARE(combo.toolTip(), QStringLiteral("typed"));
        // A text of spaces only counts as empty, and with no choices and no blank entry the combo
        // ends up with no items and no current index.
        ComputedParameterDialog::_set_target_combo_choices(&combo, {}, "   ", false, "ph");
        QCOMPARE(combo.count(), 0);
        QCOMPARE(combo.currentIndex(), -1);
        QVERIFY(combo.currentText().isEmpty());
    }

    void user_edits_invalidate_the_test() {
        ComputedParameterDialog d(services, sample_elements());
        // The button is switched on by hand to stand in for a successful test run, so that this
        // test covers the invalidation alone.
        d.widgets().apply_successful_btn->setEnabled(true);
        d.widgets().tag_combo->setEditText(QStringLiteral("T"));
        QVERIFY(!d.widgets().apply_successful_btn->isEnabled());
        QCOMPARE(d.widgets().results_summary_label->text(), SUMMARY_CHANGED);

        // The label is put back by hand, otherwise the text left by the previous edit would hide
        // whether the next steps change it.
        d.widgets().results_summary_label->setText(SUMMARY_FIRST);
        d.widgets().apply_to_caption_cb->setChecked(true); // caption mode invalidates nothing
        QCOMPARE(d.widgets().results_summary_label->text(), SUMMARY_FIRST);
        d.widgets().apply_to_caption_cb->setChecked(false);
        d.widgets().only_empty_values_cb->setChecked(false);
        QCOMPARE(d.widgets().results_summary_label->text(), SUMMARY_CHANGED);
    }

    // A pasted text of thousands of distinct references, past the length bound: the test (and so
    // the application, which starts with one) refuses it at once with the bound's message.
    void pasted_giant_formula_is_refused() {
        ComputedParameterDialog d(services, sample_elements());
        // Each reference is 22 characters plus the digits of its number, so numbers 0 to 5999 give
        // 132000 + 22890 = 154890 characters. arg() replaces %1 only; the other percent signs stay
        // as the delimiters of the reference.
        QString pasted;
        for (int i = 0; i < 6'000; ++i)
            pasted += QStringLiteral("%ElementTag_Параметр%1% ").arg(i);
        d.widgets().formula_edit->setPlainText(pasted);
        std::optional<FormulaTestRecord> record;
        const auto boxes = test::boxes_shown_by([&] { record = d.test_formula(false); });
        QCOMPARE(boxes, (QList<test::ShownBox>{{QStringLiteral("Ошибка"), QStringLiteral("Формула слишком длинная")}}));
        // The refusal must leave nothing half done: no record is returned, no result rows are
        // added, and the test button is usable again for a shorter formula.
        QVERIFY(!record);
        QCOMPARE(d.widgets().results_table->rowCount(), 0);
        QVERIFY(d.widgets().test_formula_btn->isEnabled());
    }

    void caption_mode_and_parameter_info() {
        ComputedParameterDialog d(services, sample_elements());
        // A group of spaces only is reported as NO_GROUP_TITLE. The other fields are trimmed at
        // the ends, and the formula likewise, while the line break inside it stays.
        d.widgets().group_combo->setEditText(QStringLiteral("   "));
        d.widgets().name_combo->setEditText(QStringLiteral(" Имя "));
        d.widgets().tag_combo->setEditText(QStringLiteral(" T info float "));
        d.widgets().formula_edit->setPlainText(QStringLiteral("\n\n 1 +\n2 \n"));
        ComputedParameterInfo info = d.get_parameter_info();
        QCOMPARE(info.group, NO_GROUP_TITLE);
        QCOMPARE(info.name, QStringLiteral("Имя"));
        QCOMPARE(info.tag, QStringLiteral("T info float"));
        QCOMPARE(info.formula, QStringLiteral("1 +\n2"));
        QVERIFY(!info.apply_to_caption);
        QVERIFY(info.only_empty_values);
        QVERIFY(!info.target_elements);

        // The text is set but not confirmed, so the group handler has not had the chance to
        // rewrite it to Геометрия.
        d.widgets().group_combo->setEditText(QStringLiteral("геометрия"));
        QCOMPARE(d.get_parameter_info().group, QStringLiteral("геометрия")); // not matched here

        d.widgets().apply_to_caption_cb->setChecked(true);
        for (QWidget* w : std::initializer_list<QWidget*>{d.widgets().group_combo, d.widgets().name_combo, d.widgets().tag_combo,
                                                          d.widgets().configure_target_tag_btn, d.widgets().only_empty_values_cb})
            QVERIFY(!w->isEnabled());
        // Caption mode greys the box out but leaves its tick alone, so the user's choice is still
        // there when the mode is switched off. get_parameter_info reports false in the meantime,
        // whatever the box shows.
        QVERIFY(d.widgets().only_empty_values_cb->isChecked());
        info = d.get_parameter_info();
        QVERIFY(info.apply_to_caption);
        QVERIFY(!info.only_empty_values);
        d.widgets().apply_to_caption_cb->setChecked(false);
        QVERIFY(d.widgets().group_combo->isEnabled() && d.widgets().only_empty_values_cb->isEnabled());
    }

    void help_toggle_resizes_by_the_help() {
        ComputedParameterDialog d(services, sample_elements());
        d.resize(1000, 900);
        // Measured before the help is shown, as the dialog is expected to grow by this height plus
        // 6. With a hint of 200, for example, 900 becomes 1106, unless the dialog's own minimum
        // hint is larger.
        const int help = d.widgets().formula_help_group->sizeHint().height();
        d.widgets().toggle_formula_btn->setChecked(true);
        QVERIFY(!d.widgets().formula_help_group->isHidden());
        QCOMPARE(d.widgets().toggle_formula_btn->text(), QStringLiteral("Скрыть подсказку"));
        QCOMPARE(d.height(), std::max(d.minimumSizeHint().height(), 900 + help + 6));
        QCOMPARE(d.width(), 1000);
        d.widgets().toggle_formula_btn->setChecked(false);
        QCOMPARE(d.widgets().toggle_formula_btn->text(), QStringLiteral("Показать подсказку"));
        // Hiding takes off the same amount that showing added, so a full round trip ends at the
        // starting height and repeated toggling does not make the dialog creep.
        QCOMPARE(d.height(), std::max(d.minimumSizeHint().height(), 900));
        // The state it already has: the text again, the size alone.
        d.resize(1000, 880);
        // The slot is called directly because setChecked(false) on an unchecked button emits
        // nothing. A slot that subtracted the help's height regardless would shrink the dialog
        // below 880 here.
        d._toggle_formula_visibility(false);
        QCOMPARE(d.height(), 880);
    }

    void tag_tree_rows() {
        ComputedParameterDialog d(services, sample_elements());
        QStringList groups;
        for (int g = 0; g < d.widgets().tags_list->topLevelItemCount(); ++g) {
            QTreeWidgetItem* group = d.widgets().tags_list->topLevelItem(g);
            groups << group->text(0);
            // Enabled and nothing more: without the selectable flag a click does not select a
            // heading, though code can still make it the current item.
            QCOMPARE(group->flags(), Qt::ItemIsEnabled);
            QVERIFY(group->isExpanded());
            QVERIFY(group->font(0).bold());
            QCOMPARE(group->toolTip(0), QStringLiteral("Группа параметров: ") + group->text(0));
            // A heading holds no tag, and that absence goes with the insert buttons staying off
            // for it and a double click on it inserting nothing.
            QVERIFY(!group->data(0, Qt::UserRole).isValid());
        }
        // The tree orders its groups without regard to case, alpha before Zeta, whereas the group
        // combo lists Zeta first. The two orders are separate and both are pinned down.
        QCOMPARE(groups, (QStringList{"alpha", "Zeta", "Геометрия", "Материал", NO_GROUP_TITLE}));
        // Two elements carry this tag, each with a value. The third pipe has the same name under
        // the tag Wall, which does not count towards this row.
        QTreeWidgetItem* wall = row_with_tag(d.widgets().tags_list, QStringLiteral("WallThickness"));
        QVERIFY(wall);
        QCOMPARE(wall->text(0), QStringLiteral("Толщина стенки  —  [WallThickness]  (2/2)"));
        QTreeWidgetItem* flag = row_with_tag(d.widgets().tags_list, QStringLiteral("F"));
        QCOMPARE(flag->text(0), QStringLiteral("Флаг  —  [F]  ·  Да/Нет  (1/1)"));
        // A yes/no tag has no list of choices in its text, yet it gets the two rows Да and Нет.
        // Each holds the bare tag, the label shown and the stored value, as in F, Нет, False.
        QCOMPARE(flag->childCount(), 2);
        QVERIFY(!flag->isExpanded());
        QCOMPARE(flag->child(0)->text(0), QStringLiteral("↳ Да  (True)"));
        QCOMPARE(flag->child(1)->data(0, Qt::UserRole).value<ChoiceRowData>(),
                 (ChoiceRowData{"F", "Нет", "False"}));
        QVERIFY(!flag->icon(0).isNull());
        QVERIFY(row_with_tag(d.widgets().tags_list, CAPTION_TAG)->icon(0).isNull());

        // Typing narrows the tree; nothing stays current.
        d.widgets().tags_list->setCurrentItem(wall);
        // The search trims its text and ignores case. Neither Материал nor Марка contains the
        // word; it occurs only among the choices of the tag M, so those are searched as well.
        d.widgets().tag_search_edit->setText(QStringLiteral(" COPPER "));
        QCOMPARE(d.widgets().tags_list->topLevelItemCount(), 1);
        QCOMPARE(d.widgets().tags_list->topLevelItem(0)->text(0), QStringLiteral("Материал"));
        // The current row went away with the old tree, so the buttons must go off too, or they
        // would act on a row no longer there.
        QCOMPARE(buttons_of(d), (Buttons{false, false, false, false}));
        d.widgets().tag_search_edit->setText(QStringLiteral("нет такого"));
        QCOMPARE(d.widgets().tags_list->topLevelItemCount(), 0);
    }

    void insert_buttons_follow_the_row() {
        ComputedParameterDialog d(services, sample_elements());
        QCOMPARE(buttons_of(d), (Buttons{false, false, false, false}));
        const QString tag_tip = QStringLiteral("Вставить выбранный тег как текст");
        const QString choice_tip = QStringLiteral("Вставить выбранную отображаемую подпись KOLMO как обычный текст");
        QCOMPARE(d.widgets().insert_text_btn->toolTip(), tag_tip);
        // The first row is a group heading. Being current is not enough to switch on a button; the
        // row must hold a tag or a choice.
        d.widgets().tags_list->setCurrentItem(d.widgets().tags_list->topLevelItem(0));
        QCOMPARE(buttons_of(d), (Buttons{false, false, false, false}));
        // section() cuts the stored tag at its first space and leaves D, since the rows keep the
        // bare tag without its type description.
        d.widgets().tags_list->setCurrentItem(row_with_tag(d.widgets().tags_list, QStringLiteral("D info float|мм").section(' ', 0, 0)));
        QCOMPARE(buttons_of(d), (Buttons{true, true, false, false}));
        d.widgets().tags_list->setCurrentItem(row_with_tag(d.widgets().tags_list, QStringLiteral("M")));
        // For a list tag only the button state rules out the numeric form: called directly,
        // _insert_selected_tag(false) still writes it, as the insertions table shows.
        QCOMPARE(buttons_of(d), (Buttons{false, true, false, false}));
        d.widgets().tags_list->setCurrentItem(row_with_tag(d.widgets().tags_list, QStringLiteral("M"))->child(0));
        // A choice has no numeric form but can be written as text, as a condition or as a value.
        // The text button then inserts the label instead of a tag, hence its other tooltip.
        QCOMPARE(buttons_of(d), (Buttons{false, true, true, true}));
        QCOMPARE(d.widgets().insert_text_btn->toolTip(), choice_tip);
        d.widgets().tags_list->setCurrentItem(row_with_tag(d.widgets().tags_list, CAPTION_TAG));
        QCOMPARE(buttons_of(d), (Buttons{true, true, false, false}));
        QCOMPARE(d.widgets().insert_text_btn->toolTip(), tag_tip);
    }

    void insertions_data() {
        QTest::addColumn<QString>("before");    // editor text, caret at the end
        QTest::addColumn<QString>("tag");       // row by tag; "M/0" the first choice of M
        QTest::addColumn<QString>("action");    // double, numeric, text, condition, value
        QTest::addColumn<QString>("expected");
        // A double click picks the form by the kind of tag: ElementTag for a plain or caption tag,
        // TextTag for a list or yes/no tag. The reference goes straight after the existing text,
        // with no space.
        QTest::newRow("double numeric") << "abc" << "WallThickness" << "double" << "abc%ElementTag_WallThickness%";
        QTest::newRow("double list") << "" << "M" << "double" << "%TextTag_M%";
        QTest::newRow("double bool") << "" << "F" << "double" << "%TextTag_F%";
        QTest::newRow("double caption") << "" << CAPTION_TAG << "double" << "%ElementTag_Caption%";
        QTest::newRow("text on numeric") << "" << "WallThickness" << "text" << "%TextTag_WallThickness%";
        QTest::newRow("numeric on list") << "" << "M" << "numeric" << "%ElementTag_M%";
        // A choice is inserted as its quoted label, Сталь, and not as its stored value, steel.
        QTest::newRow("double choice empty editor") << "" << "M/0" << "double" << "'Сталь'";
        QTest::newRow("double choice after letter") << "abc" << "M/0" << "double" << "abc 'Сталь'";
        // The rows from here to the equals sign fix when a space goes before a quoted label. After
        // an opening bracket, a comma, a space or a line break none is added; after a letter or an
        // equals sign there is one.
        QTest::newRow("choice after bracket") << "(" << "M/0" << "text" << "('Сталь'";
        QTest::newRow("choice after comma") << "x," << "M/0" << "value" << "x,'Сталь'";
        QTest::newRow("choice after space") << "x " << "M/0" << "value" << "x 'Сталь'";
        QTest::newRow("choice after new line") << "x\n" << "M/0" << "value" << "x\n'Сталь'";
        QTest::newRow("choice after equals") << "a ==" << "M/0" << "value" << "a == 'Сталь'";
        // A condition begins with a tag reference, so unlike a lone label it gets no space after
        // abc. M/1 is the second choice, Медь.
        QTest::newRow("condition") << "abc" << "M/1" << "condition" << "abc%TextTag_M% == 'Медь'";
        QTest::newRow("group row") << "" << "" << "double" << "";
        // A condition needs a choice to compare with, so a tag row on its own leaves the editor as
        // it was.
        QTest::newRow("condition on tag row") << "" << "M" << "condition" << "";
    }
    void insertions() {
        QFETCH(QString, before);
        QFETCH(QString, tag);
        QFETCH(QString, action);
        ComputedParameterDialog d(services, sample_elements());
        d.widgets().formula_edit->setPlainText(before);
        // setPlainText puts the caret at the start, and insertions go to the caret, so it has to
        // be moved to the end for the expected texts to hold.
        d.widgets().formula_edit->moveCursor(QTextCursor::End);
        // Stays the first group heading when the tag column is empty, which is how the table
        // describes a click on a group.
        QTreeWidgetItem* row = d.widgets().tags_list->topLevelItem(0);
        if (!tag.isEmpty()) {
            row = row_with_tag(d.widgets().tags_list, tag.section(u'/', 0, 0));
            if (tag.contains(u'/'))
                row = row->child(tag.section(u'/', 1).toInt());
        }
        if (action == u"double") {
            // Emitting the signal by hand does not make the row current as a real double click
            // would, so the check below shows that the handler selects the choice row itself
            // before inserting.
            emit d.widgets().tags_list->itemDoubleClicked(row, 0);
            if (tag.contains(u'/'))
                QCOMPARE(d.widgets().tags_list->currentItem(), row);
        } else {
            // The insert methods take no row and work on the current one, so it must be set first.
            d.widgets().tags_list->setCurrentItem(row);
            if (action == u"numeric")
                d._insert_selected_tag(false);
            else if (action == u"text")
                d._insert_selected_tag(true);
            else if (action == u"condition")
                d._insert_choice_condition(false);
            else
                d._insert_choice_condition(true);
        }
        QTEST(d.widgets().formula_edit->toPlainText(), "expected");
    }

    void fragment_replaces_a_selection_without_space() {
        ComputedParameterDialog d(services, sample_elements());
        d.widgets().formula_edit->setPlainText(QStringLiteral("abcXYZ"));
        QTextCursor c = d.widgets().formula_edit->textCursor();
        // The first call puts caret and anchor at 3, the second moves only the caret to 6, which
        // selects XYZ.
        c.setPosition(3);
        c.setPosition(6, QTextCursor::KeepAnchor);
        d.widgets().formula_edit->setTextCursor(c);
        // The character before the selection is a letter, which would call for a space at a bare
        // caret. Replacing a selection adds none, so the text becomes abc'v'.
        d._insert_plain_formula_fragment(QStringLiteral("'v'"));
        QCOMPARE(d.widgets().formula_edit->toPlainText(), QStringLiteral("abc'v'"));
        // An empty fragment changes nothing, neither the text nor by way of an added space.
        d._insert_plain_formula_fragment(QString());
        QCOMPARE(d.widgets().formula_edit->toPlainText(), QStringLiteral("abc'v'"));
    }

    void function_templates() {
        ComputedParameterDialog d(services, sample_elements());
        QCOMPARE(d.widgets().function_list->count(), 11);
        QCOMPARE(d.widgets().function_list->currentRow(), 0);
        QCOMPARE(d.widgets().function_list->item(0)->text(), QStringLiteral("round(x, n) — Округлить число до n знаков"));
        QVERIFY(d.widgets().examples_btn->isEnabled());
        // The insert button is looked up by its visible label. Should the label change, the search
        // ends in null and the check below stops the test before the button is used.
        auto* insert = [&] {
            for (auto* b : d.findChildren<QPushButton*>())
                if (b->text() == u"Вставить функцию")
                    return b;
            return static_cast<QPushButton*>(nullptr);
        }();
        QVERIFY(insert);
        d.widgets().formula_edit->setPlainText(QStringLiteral("x"));
        d.widgets().formula_edit->moveCursor(QTextCursor::End);
        // Row 2 is the min template. It goes in at the caret as written and without a space, so x
        // and min run together.
        d.widgets().function_list->setCurrentRow(2);
        insert->click();
        QCOMPARE(d.widgets().formula_edit->toPlainText(), QStringLiteral("xmin(a, b, ...)"));

        // The last of the eleven templates. Its example is looked up in function_examples under
        // the template text, the same text that the box shows in its title.
        d.widgets().function_list->setCurrentRow(10);
        QList<test::ShownBox> shown = test::boxes_shown_by([&] { d.widgets().examples_btn->click(); });
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].title, QStringLiteral("Пример: when(условие, значение)"));
        QCOMPARE(shown[0].text, d.state().function_examples.value(QStringLiteral("when(условие, значение)")));

        // A template without an example: the button stays off, and asking anyway says so.
        auto* bare = new QListWidgetItem(QStringLiteral("bare()"));
        bare->setData(Qt::UserRole, QStringLiteral("bare()"));
        d.widgets().function_list->addItem(bare);
        d.widgets().function_list->setCurrentItem(bare);
        // The button is off, and click() on a disabled button does nothing, so the method is
        // called directly below to reach its message.
        QVERIFY(!d.widgets().examples_btn->isEnabled());
        shown = test::boxes_shown_by([&] { d._show_function_example(); });
        QCOMPARE(shown, (QList<test::ShownBox>{{"Пример отсутствует", "Для выбранной функции пример не задан."}}));

        // With no current template the example button is off, while the insert button still
        // answers a click, with a message instead of an insertion.
        d.widgets().function_list->setCurrentItem(nullptr);
        QVERIFY(!d.widgets().examples_btn->isEnabled());
        shown = test::boxes_shown_by([&] {
            insert->click();
            d._show_function_example();
        });
        QCOMPARE(shown, (QList<test::ShownBox>{{"Функция не выбрана", "Выберите шаблон функции из списка."},
                                               {"Функция не выбрана", "Выберите функцию, чтобы увидеть пример."}}));
        QCOMPARE(d.widgets().formula_edit->toPlainText(), QStringLiteral("xmin(a, b, ...)"));
    }

    void tag_definition_button() {
        ComputedParameterDialog d(services, sample_elements());
        d.widgets().tag_combo->setEditText(QStringLiteral(" Wall "));
        // Switched on only after the tag text is set, because that edit would switch it off again.
        d.widgets().apply_successful_btn->setEnabled(true);
        QString seen_tag;
        // The click opens a modal dialog and does not return until it is closed, so the second
        // function acts on the dialog from inside that wait.
        test::drive_modals([&] { d.widgets().configure_target_tag_btn->click(); },
                           [&](QWidget* modal) {
                               auto* dlg = qobject_cast<KolmoTagDefinitionDialog*>(modal);
                               QVERIFY(dlg);
                               seen_tag = dlg->get_tag();
                               dlg->reject();
                           });
        // The definition dialog is given the trimmed tag, but rejecting it leaves the field as
        // typed, spaces included, and the last test result stays valid.
        QCOMPARE(seen_tag, QStringLiteral("Wall"));
        QCOMPARE(d.widgets().tag_combo->currentText(), QStringLiteral(" Wall "));
        QVERIFY(d.widgets().apply_successful_btn->isEnabled());

        test::drive_modals([&] { d.widgets().configure_target_tag_btn->click(); },
                           [&](QWidget* modal) {
                               auto* dlg = qobject_cast<KolmoTagDefinitionDialog*>(modal);
                               QVERIFY(dlg);
                               dlg->findChild<QLineEdit*>(QStringLiteral("base_tag_le"))->setText(QStringLiteral("Built"));
                               dlg->accept();
                           });
        QCOMPARE(d.widgets().tag_combo->currentText(), QStringLiteral("Built"));
        QVERIFY(!d.widgets().apply_successful_btn->isEnabled()); // counts as the user's edit
    }

    void results_window_placement_data() {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("expected");
        // QRect::right() is the last column inside the rectangle, 100 + 600 - 1 = 699, and the
        // window starts 8 further on, at 707, which leaves seven free columns between them.
        QTest::newRow("right of the dialog") << QRect(100, 50, 600, 500) << QSize(720, 620) << QPoint(707, 50);
        // On the right the window would start at 1507 and end past 1600, so it goes to the left
        // instead: 900 - 720 - 8 = 172.
        QTest::newRow("left at the right edge") << QRect(900, 50, 600, 500) << QSize(720, 620) << QPoint(172, 50);
        // Neither side has room: the left position would be 200 - 728 = -528, which is held at 0.
        // The top is moved up to 1000 - 620 = 380 so that the bottom edge stays on the screen.
        QTest::newRow("clamped left and up") << QRect(200, 700, 1300, 300) << QSize(720, 620) << QPoint(0, 380);
        // When the window is larger than the screen, its top left corner takes precedence and
        // stays at 0, 0, so the overflow goes to the right and down.
        QTest::newRow("larger than the screen") << QRect(900, 50, 600, 500) << QSize(1800, 1200) << QPoint(0, 0);
    }
    void results_window_placement() {
        QFETCH(QRect, frame);
        QFETCH(QSize, size);
        QTEST(results_panel_position(frame, size, QRect(0, 0, 1600, 1000)), "expected");
        // Without a known screen there is nothing to clamp to, and the plain position on the right
        // is used.
        QCOMPARE(results_panel_position(frame, size, std::nullopt), QPoint(frame.right() + 8, frame.top()));
    }

    // The window keeps its size and lies beside its dialog wherever the screen leaves room for
    // both, the dialog moving along when it must; a screen too narrow for both keeps the position
    // above, the window over part of the dialog.
    void results_window_beside_the_dialog_data() {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QPoint>("dialog_at");   // (-1, -1): the dialog stays
        const QPoint stays(-1, -1);
        QTest::newRow("room on the right") << QRect(100, 50, 600, 500) << QRect(707, 50, 720, 620) << stays;
        // Neither side has room as the dialog stands, but 800 + 7 + 720 = 1527 fits in 1600. The
        // 73 spare columns are split, 36 before the dialog and 37 after the window, so the window
        // starts at 36 + 800 + 7 = 843.
        QTest::newRow("dialog moves aside") << QRect(400, 50, 800, 900) << QRect(843, 50, 720, 620) << QPoint(36, 50);
        // 873 + 7 + 720 is exactly 1600: the pair fills the screen from edge to edge and still
        // counts as fitting.
        QTest::newRow("just room for both") << QRect(300, 50, 873, 900) << QRect(880, 50, 720, 620) << QPoint(0, 50);
        // One column more makes 1601, so the dialog stays where it is and the window falls back to
        // the clamped left position, over part of it.
        QTest::newRow("one pixel short of room") << QRect(300, 50, 874, 900) << QRect(0, 50, 720, 620) << stays;
        QTest::newRow("wide dialog covered") << QRect(0, 50, 1000, 900) << QRect(0, 50, 720, 620) << stays;
        QTest::newRow("clamped up") << QRect(200, 700, 1300, 300) << QRect(0, 380, 720, 620) << stays;
    }
    void results_window_beside_the_dialog() {
        QFETCH(QRect, frame);
        QFETCH(QRect, window);
        QFETCH(QPoint, dialog_at);
        const QRect screen(0, 0, 1600, 1000);
        const SidePlacement place = results_panel_placement(frame, QSize(720, 620), screen);
        QCOMPARE(place.window, window);
        QCOMPARE(place.dialog_at.value_or(QPoint(-1, -1)), dialog_at);
        // Holds for all the rows, since this window is smaller than the screen.
        QVERIFY(screen.contains(place.window));
        // Overlap is ruled out only when the dialog was moved; a dialog that stays may be partly
        // covered, as in the last three rows.
        if (place.dialog_at) {
            const QRect dialog(*place.dialog_at, frame.size());
            QVERIFY(screen.contains(dialog));
            QVERIFY(!place.window.intersects(dialog));
        }
        QCOMPARE(results_panel_placement(frame, QSize(720, 620), std::nullopt).window,
                 QRect(frame.right() + 8, frame.top(), 720, 620));
    }

    // Placing the window never changes its size: its opening 720 × 620 beside a dialog too wide for
    // both to stand side by side, and a size the user gave it.
    void results_window_keeps_its_size() {
        ComputedParameterDialog d(services, sample_elements());
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        const QRect area = d.screen()->availableGeometry();
        // The width is derived from the real screen so that the pair never fits: the dialog, the
        // gap and the 720 window come to 57 more than the area. On a small screen the dialog's
        // minimum width only makes the lack of room greater.
        d.resize(area.width() - 670, 700);
        d.move(area.left() + 300, area.top() + 50);
        QWidget* results = d.widgets().results_panel;
        d._set_results_visible(true);
        QCOMPARE(results->size(), QSize(720, 620));
        d._set_results_visible(false);
        // Resized while hidden, so the next showing has to place the window without going back to
        // the opening size.
        results->resize(600, 500);
        d._set_results_visible(true);
        QCOMPARE(results->size(), QSize(600, 500));
        d.close();
    }

    void close_box_closes_both_windows() {
        ComputedParameterDialog d(services, sample_elements());
        d.show();
        // The results panel is a window of its own. It can be hidden and shown again while the
        // dialog stays open, but closing the dialog has to take it along.
        d._set_results_visible(true);
        QVERIFY(d.widgets().results_panel->isVisible());
        d._set_results_visible(false);
        QVERIFY(!d.widgets().results_panel->isVisible());
        d._set_results_visible(true);
        d.widgets().formula_close_buttons->button(QDialogButtonBox::Close)->click();
        QVERIFY(!d.isVisible());
        QVERIFY(!d.widgets().results_panel->isVisible());
    }
};

// The macro creates the application object that widgets need and then runs the private slots as
// tests, taking the rows for a test from the slot of the same name ending in _data. The moc output
// is included below because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestComputedParameterDialog)
#include "test_computed_parameter_dialog.moc"
