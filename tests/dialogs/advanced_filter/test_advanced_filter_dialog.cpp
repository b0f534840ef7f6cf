// The advanced filter dialog over a real parameter index read from a library on disk: rows and
// their fields, the conditions they give in both merge states, the AND-only cascade, re-selection
// on refill and the live preview.
#include "dialogs/advanced_filter/advanced_filter_condition_row.h"
#include "dialogs/advanced_filter/advanced_filter_dialog.h"
#include "dialogs/grouped_report/grouped_param_filter_proxy_model.h"
#include "params/condition_eval.h"
#include "support/filter_library.h"
#include "support/item_builder.h"

#include <QCheckBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace kolmo;
using namespace kolmo::test;

namespace {

using Row = AdvancedFilterConditionRow;

void pick(Row* w, const QString& full_name, const QString& tag) { w->select_param_pair(QStringList{full_name, tag}); }

// Types as the user does, one key press per character (the line edit's textEdited follows).
void type_text(QWidget* w, const QString& text) {
    for (const QChar ch : text) {
        QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

QStringList items_of(const QComboBox* c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

QStringList offered_pairs(const Row* w) {
    QStringList out;
    for (int i = 0; i < w->param_combo->count(); ++i) {
        const QStringList p = w->param_combo->itemData(i, Qt::UserRole).toStringList();
        if (p.size() == 2)
            out << p[0] + QStringLiteral(" [") + p[1] + QLatin1Char(']');
    }
    return out;
}

QStringList list_rows(const QListWidget* l) {
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->text();
    return out;
}

} // namespace

class TestAdvancedFilterDialog : public QObject {
    Q_OBJECT

    QTemporaryDir tmp;
    IndexedLibrary lib;
    std::unique_ptr<AdvancedFilterDialog> dlg;

    FilterSource source() const { return {lib.params, lib.all_items, lib.guid_to_element, path_lookup(lib.guid_to_path)}; }
    Row* row(int i) const { return dlg->conditions.at(i); }
    Row* add_row() {
        dlg->add_new_condition();
        return dlg->conditions.last();
    }

private slots:
    void initTestCase() {
        const QString path = tmp.filePath("lib.xml");
        QVERIFY(write_filter_library(path));
        lib = read_indexed_library(path);
        QVERIFY(lib.body);
        QCOMPARE(lib.all_items.size(), 4);
    }
    void init() { dlg = std::make_unique<AdvancedFilterDialog>(nullptr, QList<ParamTagPair>{}, source()); }
    void cleanup() { dlg.reset(); }

    void opens_with_one_fresh_row_and_an_empty_result() {
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Расширенный фильтр элементов"));
        QCOMPARE(dlg->conditions.size(), 1);
        QVERIFY(dlg->widgets().merge_tag_variants_cb->isChecked());
        QCOMPARE(dlg->widgets().logic_combo->currentIndex(), 0);
        QCOMPARE(dlg->widgets().preview_label->text(), QStringLiteral("Найдено элементов: 0"));
        QVERIFY(!dlg->_debounce_timer->isActive());   // construction schedules no debounced refresh
        Row* w = row(0);
        QCOMPARE(w->param_combo->currentIndex(), -1);
        QCOMPARE(w->param_combo->currentText(), QString());
        QVERIFY(w->param_combo->isEnabled());
        QCOMPARE(w->operator_combo->currentText(), QStringLiteral("равно"));
        QCOMPARE(items_of(w->operator_combo).size(), 8);
        QVERIFY(w->value_combo->isEnabled());
        QCOMPARE(w->value_combo->count(), 0);
        QCOMPARE(w->value_combo->lineEdit()->placeholderText(), QStringLiteral("Значение для поиска"));
        QVERIFY(w->tag_edit->isReadOnly());
        QCOMPARE(w->tag_edit->text(), QString());
        QCOMPARE(w->remove_button->size(), QSize(28, 28));
        // The whole grouped list is offered, headers first in each group.
        QCOMPARE(offered_pairs(w),
                 (QStringList{"Ελληνικά|ΟΔΟΣ []", "Прочее|Флаг [Flag]", "Прочее|Цвет []", "Размеры|Длина [SpFullName]",
                              "Размеры|Ширина [SpFullName]", "Разное|Высота []", "Разное|Имя по библиотеке []"}));
        const AdvancedFilterResult r = dlg->get_filter_conditions();
        QVERIFY(r.conditions.isEmpty());
        QVERIFY(r.use_and_logic);

        // The first preview comes by itself, without conditions: grey, list hidden.
        QTRY_COMPARE(dlg->widgets().preview_label->text(), QStringLiteral("Найдено элементов: 0\nДобавьте условия для фильтрации."));
        QVERIFY(dlg->widgets().preview_label->styleSheet().contains(QStringLiteral("color: #999;")));
        QVERIFY(dlg->widgets().preview_list->isHidden());
    }

    void conditions_read_from_rows_in_both_merge_states() {
        Row* w = row(0);
        pick(w, "Прочее|Флаг", "Flag");
        QCOMPARE(w->tag_edit->text(), QStringLiteral("Flag"));
        w->value_combo->setEditText(QStringLiteral("  да "));
        AdvancedFilterResult r = dlg->get_filter_conditions();
        QCOMPARE(r.conditions, (QList<FilterCondition>{{"Прочее|Флаг", "equals", "да", "Flag", "base"}}));

        // Off: every row is rebuilt with whole tag texts; the typed value is stored the tag's way.
        dlg->widgets().merge_tag_variants_cb->setChecked(false);
        QCOMPARE(w->tag_edit->text(), QStringLiteral("Flag info bool"));
        QCOMPARE(w->tag_edit->toolTip(), QStringLiteral("Проверяется полная запись тега."));
        w->value_combo->setEditText(QStringLiteral("  да "));
        r = dlg->get_filter_conditions();
        QCOMPARE(r.conditions,
                 (QList<FilterCondition>{{"Прочее|Флаг", "equals", "True", "Flag info bool", "exact"}}));

        dlg->widgets().logic_combo->setCurrentIndex(1);
        QVERIFY(!dlg->get_filter_conditions().use_and_logic);
    }

    void incomplete_rows_are_left_out_data() {
        QTest::addColumn<QString>("param");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("kept");
        QTest::newRow("no parameter") << "" << "содержит" << "x" << false;
        QTest::newRow("blank value") << "Прочее|Цвет" << "равно" << "   " << false;
        QTest::newRow("value-free, empty") << "Прочее|Цвет" << "пустое" << "" << true;
        QTest::newRow("existence, empty") << "Прочее|Цвет" << "атрибут существует" << "" << true;
        QTest::newRow("typed by hand") << "Цвет" << "содержит" << "бел" << true;
    }
    void incomplete_rows_are_left_out() {
        QFETCH(QString, param);
        QFETCH(QString, op);
        QFETCH(QString, value);
        QFETCH(bool, kept);
        Row* w = row(0);
        w->param_combo->setEditText(param);
        w->operator_combo->setCurrentText(op);
        w->value_combo->setEditText(value);
        const QList<FilterCondition> got = dlg->get_filter_conditions().conditions;
        QCOMPARE(got.size(), kept ? 1 : 0);
        if (kept) {
            QCOMPARE(got[0].tag_match_mode, QStringLiteral("any"));   // never picked from the list
            QCOMPARE(got[0].param, param);
        }
    }

    void value_free_operator_empties_and_disables_value() {
        Row* w = row(0);
        pick(w, "Прочее|Цвет", "");
        QCOMPARE(items_of(w->value_combo), (QStringList{"Белый", "Чёрный"}));
        w->value_combo->setEditText(QStringLiteral("Белый"));
        w->operator_combo->setCurrentText(QStringLiteral("не пустое"));
        QVERIFY(!w->value_combo->isEnabled());
        QCOMPARE(w->value_combo->currentText(), QString());
        QCOMPARE(w->value_combo->count(), 2);
        w->operator_combo->setCurrentText(QStringLiteral("атрибут существует"));
        QVERIFY(w->tag_edit->toolTip().startsWith(QStringLiteral("Значение параметра не учитывается. ")));
        QCOMPARE(w->tag_edit->text(), QString());   // a picked pair with no tag: not "любой тег"
        w->operator_combo->setCurrentText(QStringLiteral("равно"));
        QVERIFY(w->value_combo->isEnabled());

        // A parameter typed by hand checks presence under any tag.
        w->param_combo->setCurrentIndex(-1);
        w->param_combo->setEditText(QStringLiteral("Свой"));
        w->operator_combo->setCurrentText(QStringLiteral("атрибут отсутствует"));
        QCOMPARE(w->tag_edit->text(), QStringLiteral("любой тег"));
        QCOMPARE(w->tag_edit->toolTip(), QStringLiteral("Параметр введён вручную: проверяется наличие с любым тегом."));
    }

    // A pre-filled value is selected when the field gains focus, by click or by key, so typing
    // replaces it.
    void typing_into_a_prefilled_value_replaces_it_data() {
        QTest::addColumn<bool>("by_click");
        QTest::newRow("click") << true;
        QTest::newRow("tab") << false;
    }
    void typing_into_a_prefilled_value_replaces_it() {
        QFETCH(bool, by_click);
        Row* w = row(0);
        pick(w, "Прочее|Цвет", "");
        w->value_combo->setEditText(QStringLiteral("0.612"));
        dlg->show();
        QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
        QLineEdit* edit = w->value_combo->lineEdit();
        // The user comes from the field before, where the parameter was picked.
        w->operator_combo->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(w->operator_combo->hasFocus());
        if (by_click)
            QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, edit->rect().center());
        else
            QTest::keyClick(w->operator_combo, Qt::Key_Tab);
        QTRY_VERIFY(edit->hasFocus());
        QTRY_COMPARE(edit->selectedText(), QStringLiteral("0.612"));
        type_text(edit, QStringLiteral("текст"));
        QCOMPARE(w->value_combo->currentText(), QStringLiteral("текст"));
    }

    // The rows above always combine with AND, whatever the dialog's logic.
    void candidates_come_from_the_rows_above_with_and() {
        dlg->widgets().logic_combo->setCurrentIndex(1);
        Row* first = row(0);
        pick(first, "Прочее|Цвет", "");
        first->value_combo->setCurrentText(QStringLiteral("Белый"));
        Row* second = add_row();
        // s1, s3 and t1 are white; s2's values are not offered below.
        pick(second, "Размеры|Длина", "SpFullName");
        QCOMPARE(items_of(second->value_combo), QStringList{"100"});
        Row* third = add_row();
        second->value_combo->setCurrentText(QStringLiteral("100"));
        QCOMPARE(guids_of(dlg->get_filtered_elements_for_condition(third)), (QStringList{"s1", "s3"}));   // document order
        // t1, the only one with Высота, has no Длина of 100.
        QCOMPARE(offered_pairs(third), (QStringList{"Ελληνικά|ΟΔΟΣ []", "Прочее|Флаг [Flag]", "Прочее|Цвет []",
                                                    "Размеры|Длина [SpFullName]", "Размеры|Ширина [SpFullName]",
                                                    "Разное|Имя по библиотеке []"}));
        // The first row's candidates are every element, whatever the rows below say.
        QCOMPARE(dlg->get_filtered_elements_for_condition(first).size(), 4);

        // Nothing passes: the row below is emptied and disabled.
        first->value_combo->setCurrentText(QStringLiteral("Зелёный"));
        QVERIFY(!second->param_combo->isEnabled());
        QCOMPARE(second->param_combo->currentText(), QString());
        QCOMPARE(second->value_combo->count(), 0);
    }

    void refill_reselects_what_still_exists() {
        Row* first = row(0);
        pick(first, "Прочее|Цвет", "");
        first->value_combo->setCurrentText(QStringLiteral("Белый"));
        Row* second = add_row();
        pick(second, "Размеры|Длина", "SpFullName");
        second->value_combo->setCurrentText(QStringLiteral("100"));

        // Black: only s2, whose Длина has the other variant of the same tag (merged: still one).
        first->value_combo->setCurrentText(QStringLiteral("Чёрный"));
        QCOMPARE(dlg->_get_widget_param_and_tag(second), (ParamTagPair{"Размеры|Длина", "SpFullName"}));
        QCOMPARE(items_of(second->value_combo), QStringList{"200"});
        QCOMPARE(second->value_combo->currentText(), QString());   // 100 is no longer offered

        // Unmerged, s2 holds Длина under one whole tag text: the parameter-only match takes it.
        dlg->widgets().merge_tag_variants_cb->setChecked(false);
        QCOMPARE(dlg->_get_widget_param_and_tag(second),
                 (ParamTagPair{"Размеры|Длина", "SpFullName info float|m|false"}));
        QCOMPARE(second->tag_edit->text(), QStringLiteral("SpFullName info float|m|false"));
        second->value_combo->setCurrentText(QStringLiteral("200"));

        // Back to white: s1 and s3 hold Длина under one tag text, which the row takes.
        first->value_combo->setCurrentText(QStringLiteral("Белый"));
        QCOMPARE(dlg->_get_widget_param_and_tag(second), (ParamTagPair{"Размеры|Длина", "SpFullName"}));

        // Typed by hand with no tag, over every element: Длина has two tag texts, so the row is cleared.
        second->param_combo->setCurrentIndex(-1);
        second->param_combo->setEditText(QStringLiteral("Размеры|Длина"));
        first->operator_combo->setCurrentText(QStringLiteral("равно"));
        first->value_combo->setCurrentText(QStringLiteral("  "));   // the first row is now incomplete
        QCOMPARE(dlg->get_filtered_elements_for_condition(second).size(), 4);
        QCOMPARE(dlg->_get_widget_param_and_tag(second), (ParamTagPair{}));
        QCOMPARE(second->value_combo->count(), 0);
    }

    void typing_searches_the_grouped_list_and_keeps_the_text() {
        Row* w = row(0);
        Row* below = add_row();
        pick(below, "Ελληνικά|ΟΔΟΣ", "");
        QLineEdit* edit = w->param_combo->lineEdit();
        edit->setFocus();
        type_text(edit, QStringLiteral("ДЛИ"));
        QCOMPARE(edit->text(), QStringLiteral("ДЛИ"));
        QCOMPARE(edit->cursorPosition(), 3);
        QCOMPARE(w->param_combo->currentIndex(), -1);
        QCOMPARE(w->param_combo->_group_filter_proxy->search_text(), QStringLiteral("дли"));
        QCOMPARE(items_of(w->param_combo), (QStringList{"Размеры", "    Длина  —  [SpFullName]"}));
        // The typed text matches no parameter, so the row below offers every element again.
        QCOMPARE(dlg->get_filtered_elements_for_condition(below).size(), 4);
        // A pick clears the search before it selects.
        pick(w, "Прочее|Цвет", "");
        QCOMPARE(w->param_combo->_group_filter_proxy->search_text(), QString());
        QCOMPARE(dlg->_get_widget_param_and_tag(w), (ParamTagPair{"Прочее|Цвет", ""}));
        QVERIFY(AdvancedFilterDialog::_widget_has_selected_pair(w));
        // A header's data, or an empty name, selects nothing.
        w->select_param_pair(QVariant());
        w->select_param_pair(QStringList{"", "x"});
        QCOMPARE(dlg->_get_widget_param_and_tag(w), (ParamTagPair{"Прочее|Цвет", ""}));
    }

    void a_full_label_typed_gives_its_pair_but_mode_any() {
        Row* w = row(0);
        type_text(w->param_combo->lineEdit(), QStringLiteral("Размеры → Длина — [SpFullName]"));
        QCOMPARE(dlg->_get_widget_param_and_tag(w), (ParamTagPair{"Размеры|Длина", "SpFullName"}));
        QVERIFY(!AdvancedFilterDialog::_widget_has_selected_pair(w));
        QCOMPARE(dlg->_condition_tag_mode(w), QStringLiteral("any"));
    }

    void last_row_stays_and_removal_recomputes_below() {
        QTest::mouseClick(row(0)->remove_button, Qt::LeftButton);
        QCOMPARE(dlg->conditions.size(), 1);
        Row* first = row(0);
        pick(first, "Прочее|Цвет", "");
        first->value_combo->setCurrentText(QStringLiteral("Чёрный"));
        Row* second = add_row();
        Row* third = add_row();
        QCOMPARE(dlg->get_filtered_elements_for_condition(third).size(), 1);
        QTest::mouseClick(first->remove_button, Qt::LeftButton);
        QCOMPARE(dlg->conditions, (QList<Row*>{second, third}));
        QCOMPARE(dlg->get_filtered_elements_for_condition(second).size(), 4);
        QCOMPARE(offered_pairs(third).size(), 7);
    }

    void preview_counts_as_the_evaluator_does() {
        Row* w = row(0);
        pick(w, "Прочее|Цвет", "");
        w->value_combo->setCurrentText(QStringLiteral("белый"));
        const AdvancedFilterResult r = dlg->get_filter_conditions();
        dlg->update_preview();
        const qsizetype n = filter_guids_by_conditions(lib.params, r.conditions, true).size();
        QCOMPARE(n, 3);
        QCOMPARE(dlg->widgets().preview_label->text(), QStringLiteral("Найдено элементов: 3\nЛогика объединения: И"));
        QVERIFY(dlg->widgets().preview_label->styleSheet().contains(QStringLiteral("color: #569cd6;")));
        QVERIFY(!dlg->widgets().preview_list->isHidden());
        QCOMPARE(list_rows(dlg->widgets().preview_list),
                 (QStringList{"Шкаф Α  |  s1  —  Мебель > Шкафы > Шкаф Α", "Без названия  |  s3  —  Мебель > Шкафы > s3",
                              "Стол  |  t1  —  Мебель > Стол"}));

        w->value_combo->setCurrentText(QStringLiteral("синий"));
        dlg->update_preview();
        QCOMPARE(dlg->widgets().preview_label->text(), QStringLiteral("Найдено элементов: 0\nЛогика объединения: И"));
        QVERIFY(dlg->widgets().preview_label->styleSheet().contains(QStringLiteral("color: #f44747;")));
        QCOMPARE(dlg->widgets().preview_list->count(), 0);
        QVERIFY(!dlg->widgets().preview_list->isHidden());
    }

    void preview_is_debounced() {
        Row* w = row(0);
        pick(w, "Прочее|Цвет", "");
        w->operator_combo->setCurrentText(QStringLiteral("не пустое"));
        QTRY_VERIFY(!dlg->_debounce_timer->isActive());   // the first and any pending refresh are done
        QSignalSpy fired(dlg->_debounce_timer, &QTimer::timeout);
        // Each change starts the wait again; how fast they come is the machine's, so they come
        // at once and the timer is seen waiting after each.
        for (int i = 0; i < 5; ++i) {
            dlg->widgets().logic_combo->setCurrentIndex(1 - dlg->widgets().logic_combo->currentIndex());
            QVERIFY(dlg->_debounce_timer->isActive());
        }
        QCOMPARE(fired.size(), 0);
        QTRY_COMPARE(fired.size(), 1);
        QTest::qWait(200);   // no second refresh follows
        QCOMPARE(fired.size(), 1);
        QCOMPARE(dlg->widgets().preview_label->text(), QStringLiteral("Найдено элементов: 4\nЛогика объединения: ИЛИ"));
    }

    void a_refresh_during_the_cascade_does_nothing() {
        dlg->widgets().preview_label->setText(QStringLiteral("как было"));
        dlg->_updating = true;
        dlg->update_preview();
        dlg->recompute_cascade_from(-1);
        QVERIFY(!dlg->_debounce_timer->isActive());
        dlg->_updating = false;
        QCOMPARE(dlg->widgets().preview_label->text(), QStringLiteral("как было"));
    }
};

// 250 matches: the count is whole, the list stops at 100, in document order.
class TestAdvancedFilterPreviewCap : public QObject {
    Q_OBJECT
private slots:
    void caps_the_list() {
        QList<xml::ElementPtr> items;
        QHash<QString, xml::ElementPtr> by_guid;
        const QHash<QString, QString> paths;
        for (int i = 0; i < 250; ++i) {
            const QString guid = QStringLiteral("g%1").arg(249 - i, 3, 10, QLatin1Char('0'));
            items.append(make_item(guid, QStringLiteral("Э%1").arg(i), {{"Прочее|Цвет", "Белый", {}}}));
            by_guid.insert(guid, items.last());
        }
        ParamIndex index;
        index._build_indexes(items, [] {});
        AdvancedFilterDialog dlg(nullptr, {}, FilterSource{index, items, by_guid, path_lookup(paths)});
        Row* w = dlg.conditions.first();
        w->select_param_pair(QStringList{"Прочее|Цвет", ""});
        w->operator_combo->setCurrentText(QStringLiteral("не пустое"));
        dlg.update_preview();
        QCOMPARE(dlg.widgets().preview_label->text(), QStringLiteral("Найдено элементов: 250\nЛогика объединения: И"));
        QCOMPARE(dlg.widgets().preview_list->count(), 100);
        QCOMPARE(dlg.widgets().preview_list->item(0)->text(), QStringLiteral("Э0  |  g249"));
        QCOMPARE(dlg.widgets().preview_list->item(99)->text(), QStringLiteral("Э99  |  g150"));
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int status = 0;
    {
        TestAdvancedFilterDialog t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestAdvancedFilterPreviewCap t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}
#include "test_advanced_filter_dialog.moc"
