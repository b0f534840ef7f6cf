/*
 * Drives the tag definition dialog through its widgets and compares the tag text, the value and
 * the message boxes it produces. Small helpers find widgets by name and flatten the choices table
 * into string lists, so that table contents, parsed choices and expected data can be compared
 * directly. Most tests build a dialog from a tag, change the kind, rows, default, unit or lock,
 * and then read get_tag() or get_value(). Accepted dialogs are usually passed to
 * verify_reads_back(), which parses the tag again with the real grammar and compares it with the
 * widgets. Order matters when setting up a state: the kind comes before the rows, and the rows
 * before the default, because each step may rebuild what the next one sets.
 */
#include "dialogs/kolmo_tag_definition_dialog.h"
#include "dialogs/value_kind_validator.h"
#include "params/tag_grammar.h"
#include "support/widgets/modal_driver.h"
#include "support/named_widget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QApplication>
#include <QTest>

using namespace kolmo;
using kolmo::test::boxes_shown_by;
using kolmo::test::named;
using kolmo::test::ShownBox;

namespace {

using Dialog = KolmoTagDefinitionDialog;

// Titles and texts are compared in full with the boxes shown on OK, so a wording change in the
// dialog must be made here too.
const QString BAD_TAG_TITLE = QStringLiteral("Некорректный тег");
const QString BAD_TAG_TEXT =
    QStringLiteral("Имя тега не должно быть пустым и не может содержать пробелы, «|» или кавычки.");
const QString NO_CHOICES_TITLE = QStringLiteral("Нет вариантов");
const QString NO_CHOICES_TEXT = QStringLiteral("Добавьте хотя бы один полностью заполненный вариант списка.");
const QString BAD_CHAR_TITLE = QStringLiteral("Недопустимый символ");
const QString BAD_CHAR_TEXT = QStringLiteral("Значения списка не должны содержать «|» или кавычки.");
const QString BAD_VALUE_TITLE = QStringLiteral("Некорректное значение");
const QString BAD_VALUE_TEXT = QStringLiteral("Для числового типа введите число либо оставьте значение пустым.");

// These helpers find each widget by its name on every call, so renaming a widget in the dialog
// breaks them. "unit_le" and "type_combo" are both combo boxes, whatever the suffix says.
QLineEdit* base(const Dialog& d) { return named<QLineEdit>(d, "base_tag_le"); }
QComboBox* type(const Dialog& d) { return named<QComboBox>(d, "type_combo"); }
QComboBox* unit(const Dialog& d) { return named<QComboBox>(d, "unit_le"); }
QCheckBox* lock(const Dialog& d) { return named<QCheckBox>(d, "lock_cb"); }
QTableWidget* table(const Dialog& d) { return named<QTableWidget>(d, "choices_table"); }
QComboBox* defaults(const Dialog& d) { return named<QComboBox>(d, "default_combo"); }
QLineEdit* value_le(const Dialog& d) { return named<QLineEdit>(d, "current_value_le"); }
QComboBox* value_combo(const Dialog& d) { return named<QComboBox>(d, "current_value_combo"); }
QStackedWidget* value_stack(const Dialog& d) { return named<QStackedWidget>(d, "current_value_stack"); }

// The kind is the item's data, not the Russian label, so relabelling an entry does not affect the
// tests that use it.
QString kind_of(const Dialog& d) { return type(d)->currentData().toString(); }
// An unknown kind makes findData return -1, which clears the combo's selection instead of
// reporting an error.
void set_kind(Dialog& d, const QString& kind) { type(d)->setCurrentIndex(type(d)->findData(kind)); }
// The value stack holds a line edit and a combo. This tells which of them the user currently sees
// as the editor.
bool list_page(const Dialog& d) { return value_stack(d)->currentWidget() == value_combo(d); }

// Table rows flattened as display, stored, display, stored... (cells as written, untrimmed).
QStringList table_cells(const Dialog& d) {
    // A cell without an item counts as an empty string, so each row adds exactly two entries and
    // positions stay predictable: row r starts at index 2 * r.
    QStringList out;
    for (int r = 0; r < table(d)->rowCount(); ++r)
        for (int c = 0; c < 2; ++c)
            out << (table(d)->item(r, c) ? table(d)->item(r, c)->text() : QString());
    return out;
}

// Gives pairs the same flat layout as table_cells(), so both can be compared with one kind of list
// and a failure prints readable texts.
QStringList flatten(const QList<QPair<QString, QString>>& pairs) {
    QStringList out;
    for (const auto& [a, b] : pairs)
        out << a << b;
    return out;
}

QStringList combo_texts(const QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

// Replaces all rows, including any the dialog added by itself, and appends the new ones through
// the dialog's own method. Cells are taken in twos and an odd last one is ignored: {"A", "a", "B"}
// gives one row. An empty list only empties the table.
void set_rows(Dialog& d, const QStringList& cells) {
    table(d)->setRowCount(0);
    for (int i = 0; i + 1 < cells.size(); i += 2)
        d._add_choice(cells[i], cells[i + 1]);
}

// Writing through the item raises the table's change signals just as a finished edit does, so the
// dialog's lists react. The cell must already have an item.
void set_cell(Dialog& d, int row, int column, const QString& text) {
    table(d)->item(row, column)->setText(text);
}

void press_ok(Dialog& d) { named<QDialogButtonBox>(d, "button_box")->button(QDialogButtonBox::Ok)->click(); }

// Whatever passed OK must read back through the real grammar as the same tag and editor.
void verify_reads_back(const Dialog& d) {
    // A failed check in here marks the test as failed but returns from this helper only; the
    // calling test carries on with its next line.
    const auto parsed = _parse_kolmo_tag_definition(d.get_tag());
    QCOMPARE(parsed.tag, base(d)->text().trimmed());
    const QString kind = kind_of(d);
    if (kind == QLatin1String("plain")) {
        // A plain tag is a bare name, so the grammar must find no description in it.
        QVERIFY(!parsed.spec);
        return;
    }
    QVERIFY2(parsed.spec, qPrintable(d.get_tag()));
    QCOMPARE(parsed.spec->kind(), kind);
    const bool numeric = kind == QLatin1String("int") || kind == QLatin1String("float");
    // For kinds without a unit the parsed unit must be empty even if the hidden unit box still
    // holds "m" or "mm".
    QCOMPARE(parsed.spec->unit(), numeric ? unit(d)->currentData().toString() : QString());
    // The dialog writes the lock out for each described kind, so the parsed value must be present
    // and not merely default to the same state.
    QCOMPARE(parsed.spec->locked(), std::optional<bool>(lock(d)->isChecked()));
    // The comparison uses the cleaned rows rather than the raw cells, because trimming and filling
    // of empty stored values happen before the tag is written.
    if (kind == QLatin1String("combo"))
        QCOMPARE(flatten(parsed.spec->choices()), flatten(d._choice_rows()));
}

} // namespace

class TestKolmoTagDefinitionDialog : public QObject {
    Q_OBJECT

private slots:
    void offers_the_six_kinds() {
        Dialog d(nullptr, QStringLiteral("ThroughProfileNode"));
        QCOMPARE(combo_texts(type(d)), QStringList({"Обычный тег", "Текст", "Целое число", "Число",
                                                    "Да / Нет", "Выпадающий список"}));
        QStringList kinds;
        for (int i = 0; i < type(d)->count(); ++i)
            kinds << type(d)->itemData(i).toString();
        // The data strings are the keywords written into the tag, in the same order as the labels
        // above.
        QCOMPARE(kinds, QStringList({"plain", "string", "int", "float", "bool", "combo"}));
        QCOMPARE(d.windowTitle(), QStringLiteral("Настроить тип тега"));
        QCOMPARE(d.size(), QSize(670, 500));
        QCOMPARE(combo_texts(unit(d)), QStringList({"Без единицы", "m", "mm"}));
    }

    // Each row gives a tag, then what the widgets must show for it: name, kind, unit, lock, table
    // cells and default.
    void initial_state_data() {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("base_text");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("unit_data");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QString>("default_text");

        const QStringList profile = {"По-умолчанию", "Default", "Прямолинейный", "StraightLine", "Шарнирный", "Joint"};
        // With nothing stated the lock starts checked, as it also does in the rows below whose
        // tags leave it out.
        QTest::newRow("empty") << "" << "" << "plain" << "" << true << QStringList() << "";
        QTest::newRow("built-in by name") << "ThroughProfileNode" << "ThroughProfileNode" << "combo" << "" << true
                                          << profile << "По-умолчанию";
        // Blanks around the name are removed and its case is kept as typed, yet the built-in
        // choices are found whatever the case.
        QTest::newRow("built-in any case") << "  THROUGHPROFILENODE " << "THROUGHPROFILENODE" << "combo" << ""
                                           << true << profile << "По-умолчанию";
        // A description written in the tag wins over the built-in one of the same name, so the
        // profile choices must not appear.
        QTest::newRow("written beats built-in") << "ThroughProfileNode info string" << "ThroughProfileNode"
                                                << "string" << "" << true << QStringList() << "";
        QTest::newRow("int mm unlocked") << "Height info int|mm|false" << "Height" << "int" << "mm" << false
                                         << QStringList() << "";
        QTest::newRow("keywords any case") << "Height INFO Float|m|TRUE" << "Height" << "float" << "m" << true
                                           << QStringList() << "";
        // An unrecognised unit is dropped while the kind is kept.
        QTest::newRow("unknown unit") << "Height info float|cm" << "Height" << "float" << "" << true
                                      << QStringList() << "";
        // Keywords ignore case but units do not: "MM" is dropped, and the lock after it is still
        // read as false.
        QTest::newRow("unit case matters") << "Height info int|MM|false" << "Height" << "int" << "" << false
                                           << QStringList() << "";
        // The word "info" may be left out.
        QTest::newRow("compact form") << "Len float|mm|false" << "Len" << "float" << "mm" << false
                                      << QStringList() << "";
        // The table is hidden for this kind but filled all the same, which is what a later switch
        // to a list starts from.
        QTest::newRow("bool fills hidden table") << "Flag info bool||false" << "Flag" << "bool" << "" << false
                                                 << QStringList({"Да", "True", "Нет", "False"}) << "Да";
        QTest::newRow("combo default by label") << "Kind combo \"A|a|B|b\" \"B\" false" << "Kind" << "combo" << ""
                                                << false << QStringList({"A", "a", "B", "b"}) << "B";
        // The default may be written as a label or as a stored value: "B" above and "b" here both
        // select the label "B".
        QTest::newRow("combo default by stored") << "Kind combo \"A|a|B|b\" \"b\" true" << "Kind" << "combo" << ""
                                                 << true << QStringList({"A", "a", "B", "b"}) << "B";
        // A default that names no choice gives way to the first one.
        QTest::newRow("combo unknown default") << "Kind combo \"A|a|B|b\" \"Z\"" << "Kind" << "combo" << ""
                                               << true << QStringList({"A", "a", "B", "b"}) << "A";
        // When the words after the name match no known form, the whole text is kept as the name
        // instead of being cut at the blank.
        QTest::newRow("two words no form") << "two words" << "two words" << "plain" << "" << true
                                           << QStringList() << "";
    }
    void initial_state() {
        QFETCH(QString, tag);
        QFETCH(QString, base_text);
        QFETCH(QString, kind);
        QFETCH(QString, unit_data);
        QFETCH(bool, locked);
        QFETCH(QStringList, cells);
        QFETCH(QString, default_text);

        Dialog d(nullptr, tag);
        QCOMPARE(base(d)->text(), base_text);
        QCOMPARE(kind_of(d), kind);
        QCOMPARE(unit(d)->currentData().toString(), unit_data);
        QCOMPARE(lock(d)->isChecked(), locked);
        QCOMPARE(table_cells(d), cells);
        QCOMPARE(defaults(d)->currentText(), default_text);

        const bool numeric = kind == "int" || kind == "float";
        // The dialog is never shown in this test, so isVisible() would be false for every widget.
        // isVisibleTo() tells whether a widget would appear once its dialog does.
        QCOMPARE(unit(d)->isVisibleTo(&d), numeric);
        QCOMPARE(named<QLabel>(d, "unit_label")->isVisibleTo(&d), numeric);
        QCOMPARE(lock(d)->isVisibleTo(&d), kind != "plain");
        QCOMPARE(named<QGroupBox>(d, "combo_group")->isVisibleTo(&d), kind == "combo");
        // Without the value the current-value row stays hidden.
        QVERIFY(!value_stack(d)->isVisibleTo(&d));
        QVERIFY(!named<QLabel>(d, "current_value_label")->isVisibleTo(&d));
        QCOMPARE(d.get_value(), QString());
    }

    void empty_tag_shows_placeholder() {
        // Without a tag the kind is plain, and a plain tag has nothing to lock.
        Dialog d;
        QCOMPARE(base(d)->placeholderText(), QStringLiteral("Например: ThroughProfileNode"));
        QVERIFY(!lock(d)->isVisibleTo(&d));
    }

    // Each row pairs what the editor shows with the value read from it. They differ on the list
    // page, where the label is shown and the stored value is returned.
    void current_value_editor_data() {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("is_list");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("value_text");

        QTest::newRow("combo empty shows default") << "ThroughProfileNode" << "" << true << "По-умолчанию" << "Default";
        // An incoming value is matched against stored values and labels alike, ignoring case. Here
        // "joint" finds the stored "Joint", and the row below finds its choice by the label.
        QTest::newRow("combo by stored any case") << "ThroughProfileNode" << "joint" << true << "Шарнирный" << "Joint";
        QTest::newRow("combo by label any case") << "ThroughProfileNode" << "ПРЯМОЛИНЕЙНЫЙ" << true << "Прямолинейный"
                                                 << "StraightLine";
        // A value that matches no choice falls to the default and not to the first entry: "zzz"
        // shows "B" and reads as "b".
        QTest::newRow("combo unknown falls to default") << "Kind combo \"A|a|B|b\" \"B\" true" << "zzz" << true << "B"
                                                        << "b";
        QTest::newRow("bool да") << "F info bool" << "да" << true << "Да" << "True";
        QTest::newRow("bool TRUE") << "F info bool" << "TRUE" << true << "Да" << "True";
        QTest::newRow("bool Нет") << "F info bool" << "Нет" << true << "Нет" << "False";
        QTest::newRow("bool false") << "F info bool" << "false" << true << "Нет" << "False";
        // "1" and "yes" are not taken as true. For this kind an unmatched value selects the "not
        // chosen" entry, whose value is empty.
        QTest::newRow("bool 1") << "F info bool" << "1" << true << "— не выбрано —" << "";
        QTest::newRow("bool yes") << "F info bool" << "yes" << true << "— не выбрано —" << "";
        QTest::newRow("bool empty") << "F info bool" << "" << true << "— не выбрано —" << "";
        QTest::newRow("int") << "N info int" << " 42 " << false << "42" << "42";
        QTest::newRow("plain") << "Tag" << "  free text " << false << "free text" << "free text";
        // Text set by the program passes the field's validator unchecked, so a wrong value stays
        // visible for the user to correct; it is refused on OK.
        QTest::newRow("float not a number kept") << "N info float" << "abc" << false << "abc" << "abc";
    }
    void current_value_editor() {
        QFETCH(QString, tag);
        QFETCH(QString, value);
        QFETCH(bool, is_list);
        QFETCH(QString, shown);
        QFETCH(QString, value_text);

        // The value row appears only with include_value, and current_value then fills whichever
        // page the kind uses.
        Dialog d(nullptr, tag, {.current_value = value, .include_value = true});
        QVERIFY(value_stack(d)->isVisibleTo(&d));
        QVERIFY(named<QLabel>(d, "current_value_label")->isVisibleTo(&d));
        QCOMPARE(list_page(d), is_list);
        if (is_list)
            QCOMPARE(value_combo(d)->currentText(), shown);
        else
            QCOMPARE(value_le(d)->text(), shown);
        QCOMPARE(d._current_value_text(), value_text);
    }

    void line_page_validator_follows_kind() {
        // Starts as a whole number and follows each switch: decimal for float, none for string.
        Dialog d(nullptr, QStringLiteral("N info int"), {.include_value = true});
        QVERIFY(qobject_cast<const WholeNumberValidator*>(value_le(d)->validator()));
        set_kind(d, QStringLiteral("float"));
        QVERIFY(qobject_cast<const DecimalValidator*>(value_le(d)->validator()));
        set_kind(d, QStringLiteral("string"));
        QVERIFY(!value_le(d)->validator());
        // Refreshes replace the validator rather than pile them up.
        set_kind(d, QStringLiteral("int"));
        set_kind(d, QStringLiteral("float"));
        set_kind(d, QStringLiteral("int"));
        // After five switches the field must own one validator. If old ones were left behind, they
        // would remain as its children until the field is destroyed.
        QCOMPARE(value_le(d)->findChildren<QValidator*>().size(), 1);
    }

    void bool_list_page_entries() {
        Dialog d(nullptr, QStringLiteral("F info bool"), {.include_value = true});
        QCOMPARE(combo_texts(value_combo(d)), QStringList({"— не выбрано —", "Да", "Нет"}));
        // The first entry stands for no choice and carries an empty value, so Да is at index 1 and
        // Нет at index 2.
        QCOMPARE(value_combo(d)->itemData(0).toString(), QString());
        QCOMPARE(value_combo(d)->itemData(2).toString(), QStringLiteral("False"));
    }

    void kind_switch_carry_over_data() {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("new_kind");
        QTest::addColumn<QString>("value_text");

        // Going from text to a number clears the field even if the text is a valid number, while a
        // switch between the two number kinds keeps it.
        QTest::newRow("string to int clears digits") << "S info string" << "123" << "int" << "";
        QTest::newRow("string to float clears") << "S info string" << "1.5" << "float" << "";
        // The fraction is kept although the whole number kind refuses it on OK, so the typed value
        // is not lost by the switch.
        QTest::newRow("float to int keeps fraction") << "F info float" << "1.5" << "int" << "1.5";
        QTest::newRow("int to float keeps") << "N info int" << "5" << "float" << "5";
        QTest::newRow("int to string keeps") << "N info int" << "5" << "string" << "5";
        QTest::newRow("string Да to bool") << "S info string" << "Да" << "bool" << "True";
        QTest::newRow("string да to bool") << "S info string" << "да" << "bool" << "True";
        QTest::newRow("string False to bool") << "S info string" << "False" << "bool" << "False";
        QTest::newRow("string other to bool") << "S info string" << "maybe" << "bool" << "";
        // A text tag has no rows, so the switch adds the seed row. "abc" matches nothing there and
        // the default, that same seed, is taken.
        QTest::newRow("string to combo seeds") << "S info string" << "abc" << "combo" << "First";
        // This ends in the same value by another path: the text equals the seed's label when case
        // is ignored.
        QTest::newRow("string to combo matches seed") << "S info string" << "первый ВАРИАНТ" << "combo" << "First";
        // The table already holds the two boolean rows, so no seed is added and "False" finds its
        // own row.
        QTest::newRow("bool to combo") << "F info bool" << "False" << "combo" << "False";
        // The line edit receives the stored value "Joint", not the label shown in the list.
        QTest::newRow("combo to plain keeps stored") << "ThroughProfileNode" << "Joint" << "plain" << "Joint";
    }
    void kind_switch_carry_over() {
        QFETCH(QString, tag);
        QFETCH(QString, value);
        QFETCH(QString, new_kind);
        QFETCH(QString, value_text);

        Dialog d(nullptr, tag, {.current_value = value, .include_value = true});
        set_kind(d, new_kind);
        QCOMPARE(d._current_value_text(), value_text);
        // The page must follow the new kind, whichever page the old kind used.
        QCOMPARE(list_page(d), new_kind == "bool" || new_kind == "combo");
    }

    void last_kind_follows_each_switch() {
        // "7" typed under int survives int -> float only if the dialog knows int was last shown.
        Dialog d(nullptr, QStringLiteral("S info string"), {.current_value = QStringLiteral("x"), .include_value = true});
        set_kind(d, QStringLiteral("int"));
        // The text "x" was cleared on the way from string to int, so the "7" below is the first
        // value typed under int.
        QCOMPARE(d._current_value_text(), QString());
        value_le(d)->setText(QStringLiteral("7"));
        set_kind(d, QStringLiteral("float"));
        QCOMPARE(d._current_value_text(), QStringLiteral("7"));
    }

    void bool_table_becomes_combo_choices() {
        // The table was filled with the boolean pairs when the dialog opened, so the list kind
        // takes them over without a seed row.
        Dialog d(nullptr, QStringLiteral("F info bool"));
        set_kind(d, QStringLiteral("combo"));
        QCOMPARE(table_cells(d), QStringList({"Да", "True", "Нет", "False"}));
    }

    void seed_row_added_once() {
        Dialog d(nullptr, QStringLiteral("Tag"), {.include_value = true});
        set_kind(d, QStringLiteral("combo"));
        QCOMPARE(table_cells(d), QStringList({"Первый вариант", "First"}));
        QCOMPARE(combo_texts(defaults(d)), QStringList({"Первый вариант"}));
        // Leaving the list kind keeps the table, so coming back finds the earlier seed and must
        // not add a second one.
        set_kind(d, QStringLiteral("string"));
        set_kind(d, QStringLiteral("combo"));
        QCOMPARE(table(d)->rowCount(), 1);
        // A table holding only blank rows gets no seed either.
        set_rows(d, {"", ""});
        set_kind(d, QStringLiteral("plain"));
        set_kind(d, QStringLiteral("combo"));
        QCOMPARE(table_cells(d), QStringList({"", ""}));
    }

    void add_button_appends_blank_row() {
        // Opens with the three built-in choices, which take up cells 0 to 5; the new blank row
        // therefore starts at cell 6.
        Dialog d(nullptr, QStringLiteral("ThroughProfileNode"));
        named<QPushButton>(d, "add_choice_btn")->click();
        QCOMPARE(table(d)->rowCount(), 4);
        QCOMPARE(table_cells(d).mid(6), QStringList({"", ""}));
        // The table has four rows, but a blank one does not count as a choice until something is
        // typed into it.
        QCOMPARE(d._choice_rows().size(), 3);
        // The caption starts with the minus sign U+2212, not with a hyphen.
        QCOMPARE(named<QPushButton>(d, "remove_choice_btn")->text(), QStringLiteral("\u2212 Удалить вариант"));
    }

    // Each row gives raw cells, the cleaned pairs and the labels offered as defaults.
    void choice_rows_data() {
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QStringList>("pairs");
        QTest::addColumn<QStringList>("default_entries");

        // An empty stored cell takes the trimmed label, so one filled cell makes a complete
        // choice.
        QTest::newRow("trimmed, stored defaults to display") << QStringList({"  Label  ", ""})
                                                             << QStringList({"Label", "Label"}) << QStringList({"Label"});
        QTest::newRow("blank rows skipped") << QStringList({" ", "  ", "A", "a"}) << QStringList({"A", "a"})
                                            << QStringList({"A"});
        // A row without a label is still returned as a pair, which lets OK notice it, but it
        // cannot be offered as a default because there is no label to show.
        QTest::newRow("stored only has no default entry") << QStringList({"", "x", "B", "b"})
                                                          << QStringList({"", "x", "B", "b"}) << QStringList({"B"});
        // Trimming touches only the ends; blanks inside a text belong to it.
        QTest::newRow("inner blanks stay") << QStringList({" a b ", " c d "}) << QStringList({"a b", "c d"})
                                           << QStringList({"a b"});
    }
    void choice_rows() {
        QFETCH(QStringList, cells);
        QFETCH(QStringList, pairs);
        QFETCH(QStringList, default_entries);

        // The tag needs a choice of its own to open as a list, and set_rows() then replaces it.
        Dialog d(nullptr, QStringLiteral("Tag combo \"Q|q\""));
        set_rows(d, cells);
        QCOMPARE(flatten(d._choice_rows()), pairs);
        QCOMPARE(combo_texts(defaults(d)), default_entries);
    }

    void list_page_of_stored_only_row() {
        Dialog d(nullptr, QStringLiteral("Tag combo \"Q|q\""), {.include_value = true});
        // Unlike the list of defaults, the value list keeps a row without a label, as a blank
        // entry that still carries its stored value. The second row shows the opposite case: its
        // empty stored cell takes the label.
        set_rows(d, {"", "x", "B", ""});
        QCOMPARE(combo_texts(value_combo(d)), QStringList({"", "B"}));
        QCOMPARE(value_combo(d)->itemData(0).toString(), QStringLiteral("x"));
        QCOMPARE(value_combo(d)->itemData(1).toString(), QStringLiteral("B"));
    }

    void default_survives_table_edits() {
        // Two choices share the label "B", and the first of them, at index 1, becomes the default.
        Dialog d(nullptr, QStringLiteral("Kind combo \"A|a|B|b|B|c\" \"B\" true"), {.include_value = true});
        QCOMPARE(defaults(d)->currentIndex(), 1);
        // Another choice still shows "B": its entry stays the default.
        set_cell(d, 1, 0, QStringLiteral("X"));
        QCOMPARE(defaults(d)->currentText(), QStringLiteral("B"));
        QCOMPARE(combo_texts(defaults(d)), QStringList({"A", "X", "B"}));
        // The last "B" renamed: the default falls back to the first entry.
        set_cell(d, 2, 0, QStringLiteral("Y"));
        QCOMPARE(defaults(d)->currentText(), QStringLiteral("A"));
    }

    void duplicate_displays_select_first() {
        // Both the default and the current value name "B", and both settle on the first row with
        // that label, so the stored value is "b" and not "c".
        Dialog d(nullptr, QStringLiteral("Kind combo \"B|b|B|c\" \"B\" true"), {.current_value = QStringLiteral("B"),
                                                                             .include_value = true});
        QCOMPARE(defaults(d)->currentIndex(), 0);
        QCOMPARE(value_combo(d)->currentIndex(), 0);
        QCOMPARE(d._current_value_text(), QStringLiteral("b"));
    }

    void editing_current_stored_value_falls_to_default() {
        Dialog d(nullptr, QStringLiteral("Kind combo \"A|a|B|x|C|c\" \"A\" true"),
                 {.current_value = QStringLiteral("x"), .include_value = true});
        QCOMPARE(value_combo(d)->currentText(), QStringLiteral("B"));
        // The selection does not follow the edited row. The remembered value "x" no longer names
        // any choice, so the default A takes over and gives "a".
        set_cell(d, 1, 1, QStringLiteral("y"));
        QCOMPARE(d._current_value_text(), QStringLiteral("a"));
        // Unless the old stored value still names a choice, ignoring case.
        value_combo(d)->setCurrentIndex(1);
        set_cell(d, 2, 0, QStringLiteral("Y"));
        set_cell(d, 1, 1, QStringLiteral("z"));
        QCOMPARE(value_combo(d)->currentText(), QStringLiteral("Y"));
        QCOMPARE(d._current_value_text(), QStringLiteral("c"));
    }

    void combo_without_choices_is_empty() {
        Dialog d(nullptr, QStringLiteral("Kind combo \"A|a\""), {.current_value = QStringLiteral("a"), .include_value = true});
        // Shrinking the table from outside does not go through the dialog's remove method, so the
        // lists are rebuilt by hand on the next line.
        table(d)->setRowCount(0);
        d._rebuild_default_combo();
        QCOMPARE(value_combo(d)->count(), 0);
        QCOMPARE(d._current_value_text(), QString());
        // Without a single choice there is no list to describe, and get_tag() gives the bare name.
        QCOMPARE(d.get_tag(), QStringLiteral("Kind"));
    }

    void remove_choices_data() {
        QTest::addColumn<QList<QPoint>>("selected"); // (column, row)
        QTest::addColumn<QStringList>("left");

        // With no selection the button removes the last row, here D.
        QTest::newRow("no selection removes last") << QList<QPoint>() << QStringList({"A", "a", "B", "b", "C", "c"});
        // Row 2 is selected through both of its cells. It must be removed once, or the removal
        // would also take a row that was not selected.
        QTest::newRow("cells of three rows, each once")
            << QList<QPoint>({{1, 1}, {0, 2}, {1, 2}, {0, 3}}) << QStringList({"A", "a"});
        QTest::newRow("one cell") << QList<QPoint>({{1, 0}}) << QStringList({"B", "b", "C", "c", "D", "d"});
    }
    void remove_choices() {
        QFETCH(QList<QPoint>, selected);
        QFETCH(QStringList, left);

        // The default D is itself removed in the first two cases and survives in the third.
        Dialog d(nullptr, QStringLiteral("Kind combo \"A|a|B|b|C|c|D|d\" \"D\" true"));
        table(d)->clearSelection();
        for (const QPoint& p : selected)
            table(d)->item(p.y(), p.x())->setSelected(true);
        named<QPushButton>(d, "remove_choice_btn")->click();
        QCOMPARE(table_cells(d), left);
        QStringList displays;
        for (int i = 0; i < left.size(); i += 2)
            displays << left[i];
        // The list of defaults must match the remaining rows, with no entry left for a removed
        // one.
        QCOMPARE(combo_texts(defaults(d)), displays);
    }

    void remove_from_empty_table() {
        Dialog d(nullptr, QStringLiteral("Kind combo \"A|a\""));
        table(d)->setRowCount(0);
        // Called directly on an empty table, where neither a selection nor a last row exists; it
        // must do nothing and leave the default list empty.
        d._remove_selected_choices();
        QCOMPARE(table(d)->rowCount(), 0);
        QCOMPARE(defaults(d)->count(), 0);
    }

    // Each row sets every widget, including those its kind hides, and gives the exact tag text
    // expected.
    void tag_text_forms_data() {
        QTest::addColumn<QString>("base_text");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("unit_data");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<int>("default_index");
        QTest::addColumn<QString>("tag");

        // The cells need cleaning first: " A " is trimmed to "A", and the empty stored cell of "B
        // b" takes the label. A list tag therefore contains A|a|B b|B b.
        const QStringList ab = {" A ", "a", "B b", ""};
        QTest::newRow("plain ignores the rest") << "  Tag  " << "plain" << "mm" << false << ab << 1 << "Tag";
        // The unit box still holds "m" but is hidden for this kind, so the place between the two
        // bars stays empty.
        QTest::newRow("string drops hidden unit") << "T" << "string" << "m" << true << ab << 0 << "T info string||true";
        QTest::newRow("bool") << "T" << "bool" << "mm" << false << ab << 0 << "T info bool||false";
        QTest::newRow("int no unit") << "T" << "int" << "" << true << ab << 0 << "T info int||true";
        QTest::newRow("int mm") << "T" << "int" << "mm" << false << ab << 0 << "T info int|mm|false";
        QTest::newRow("float m") << "T" << "float" << "m" << true << ab << 0 << "T info float|m|true";
        QTest::newRow("combo default picked") << " T " << "combo" << "" << false << ab << 1
                                              << "T combo \"A|a|B b|B b\" \"B b\" false";
        // With no default selected the first label is written, so a list tag names a default in
        // this case too.
        QTest::newRow("combo no default picked") << "T" << "combo" << "" << true << ab << -1
                                                 << "T combo \"A|a|B b|B b\" \"A\" true";
        // Apostrophes and angle quotes are ordinary characters in names and choices and are
        // written unchanged.
        QTest::newRow("combo apostrophe") << "it's" << "combo" << "" << true << QStringList({"«A»", "'a'"}) << 0
                                          << "it's combo \"«A»|'a'\" \"«A»\" true";
    }
    void tag_text_forms() {
        QFETCH(QString, base_text);
        QFETCH(QString, kind);
        QFETCH(QString, unit_data);
        QFETCH(bool, locked);
        QFETCH(QStringList, cells);
        QFETCH(int, default_index);
        QFETCH(QString, tag);

        Dialog d(nullptr, QString(), {.include_value = true});
        d.show();
        base(d)->setText(base_text);
        // Switching to a list adds a seed row when the table is empty, so the kind is set before
        // set_rows() replaces the rows. The default index follows, because adding rows rebuilds
        // the list it points into.
        set_kind(d, kind);
        set_rows(d, cells);
        defaults(d)->setCurrentIndex(default_index);
        unit(d)->setCurrentIndex(unit(d)->findData(unit_data));
        lock(d)->setChecked(locked);
        QCOMPARE(d.get_tag(), tag);
        QCOMPARE(d.get_tag(), tag); // reading changes nothing

        // An empty list of boxes means that OK raised no objection.
        QCOMPARE(boxes_shown_by([&] { press_ok(d); }), QList<ShownBox>());
        QCOMPARE(d.result(), int(QDialog::Accepted));
        verify_reads_back(d);
    }

    void every_accepted_state_reads_back() {
        // The sets hold a single complete row, then blanks inside a label with a blank row and
        // empty stored cells, then two labels that differ only by case.
        const QList<QStringList> row_sets = {
            {"A", "a"},
            {" x  y ", "", "", "", "Z", " z "},
            {"Да", "True", "да", "t2", "Нет", "False"},
        };
        int accepted = 0;
        for (const Dialog::TypeLabel& type_label : Dialog::TYPE_LABELS) {
            for (const QString& unit_data : {QString(), QStringLiteral("m"), QStringLiteral("mm")}) {
                for (bool locked : {true, false}) {
                    for (const QStringList& rows : row_sets) {
                        // The one-row set has no index 1, so the combo ends up with no selection
                        // there, the same as with -1.
                        for (int default_index : {-1, 0, 1}) {
                            // A new dialog for each combination keeps rows, defaults and carried
                            // values from leaking into the next one.
                            Dialog d(nullptr, QStringLiteral("Seed"), {.include_value = true});
                            base(d)->setText(QStringLiteral(" Tag_1 "));
                            set_kind(d, type_label.kind);
                            set_rows(d, rows);
                            defaults(d)->setCurrentIndex(default_index);
                            unit(d)->setCurrentIndex(unit(d)->findData(unit_data));
                            lock(d)->setChecked(locked);
                            // accept() is called directly, so the dialog need not be shown.
                            QCOMPARE(boxes_shown_by([&] { d.accept(); }), QList<ShownBox>());
                            QCOMPARE(d.result(), int(QDialog::Accepted));
                            verify_reads_back(d);
                            ++accepted;
                        }
                    }
                }
            }
        }
        // Six kinds, three units, two locks, three row sets and three default indexes give 324
        // dialogs. Adding a kind to TYPE_LABELS changes this number, and the check then fails
        // until it is updated.
        QCOMPARE(accepted, 6 * 3 * 2 * 3 * 3);
    }

    void built_in_and_written_tags_read_back_unchanged_data() {
        QTest::addColumn<QString>("tag");
        QTest::newRow("built-in") << "ThroughProfileNode";
        QTest::newRow("elevation") << "nodeelevationfixtype";
        QTest::newRow("info") << "H info float|mm|false";
        QTest::newRow("compact") << "H int|m|true";
        QTest::newRow("combo") << "K combo \"A|a|B|b\" \"B\" false";
        QTest::newRow("unquoted combo") << "K combo A|a|B|b B true";
        QTest::newRow("bool") << "F info bool";
    }
    void built_in_and_written_tags_read_back_unchanged() {
        QFETCH(QString, tag);
        Dialog d(nullptr, tag, {.include_value = true});
        // Accepted exactly as opened, so the dialog must not object to anything it read from the
        // tag itself.
        QCOMPARE(boxes_shown_by([&] { d.accept(); }), QList<ShownBox>());
        verify_reads_back(d);
        // A written description reads back as the same editor, apart from a lock it left unstated.
        const auto before = _parse_kolmo_tag_definition(tag);
        if (before.spec) {
            const auto after = _parse_kolmo_tag_definition(d.get_tag());
            QCOMPARE(after.spec->kind(), before.spec->kind());
            QCOMPARE(after.spec->unit(), before.spec->unit());
            QCOMPARE(flatten(after.spec->choices()), flatten(before.spec->choices()));
            QCOMPARE(after.spec->default_display(), before.spec->default_display());
            // An unstated lock compares as true because the dialog opens with the box checked and
            // then writes that state out.
            QCOMPARE(after.spec->locked().value(), before.spec->locked().value_or(true));
        }
    }

    void combo_default_reads_back_as_earlier_choice() {
        Dialog d(nullptr, QStringLiteral("T"));
        set_kind(d, QStringLiteral("combo"));
        set_rows(d, {"A", "x", "X", "y"});
        // Index 1 is the label "X", picked on purpose because the first row stores the same letter
        // in lower case.
        defaults(d)->setCurrentIndex(1);
        QCOMPARE(d.get_tag(), QStringLiteral("T combo \"A|x|X|y\" \"X\" true"));
        // The grammar matches the default against each choice in order, ignoring case: "X" is A's
        // stored value, so A is the default once read back.
        const auto parsed = _parse_kolmo_tag_definition(d.get_tag());
        QVERIFY(parsed.spec);
        QCOMPARE(parsed.spec->default_display(), QStringLiteral("A"));
    }

    // The rows also fix the order of the checks on OK: name, then missing choices, then forbidden
    // characters. A row that breaks two rules expects the box of the earlier one.
    void refusals_data() {
        QTest::addColumn<QString>("base_text");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");

        // Complete rows that raise no objection, so that the rule under test is the one that
        // fails.
        const QStringList ok_rows = {"A", "a"};
        QTest::newRow("empty name") << "   " << "string" << ok_rows << "" << BAD_TAG_TITLE << BAD_TAG_TEXT;
        QTest::newRow("blank inside") << "a b" << "plain" << ok_rows << "" << BAD_TAG_TITLE << BAD_TAG_TEXT;
        QTest::newRow("tab inside") << "a\tb" << "plain" << ok_rows << "" << BAD_TAG_TITLE << BAD_TAG_TEXT;
        // A no-break space counts as a blank inside the name, just like a space or a tab.
        QTest::newRow("nbsp inside") << QString::fromUtf8("a\u00a0b") << "plain" << ok_rows << "" << BAD_TAG_TITLE
                                     << BAD_TAG_TEXT;
        QTest::newRow("bar") << "a|b" << "int" << ok_rows << "" << BAD_TAG_TITLE << BAD_TAG_TEXT;
        QTest::newRow("quote") << "a\"b" << "combo" << ok_rows << "" << BAD_TAG_TITLE << BAD_TAG_TEXT;
        // Both the name and the choices are wrong here, and only the name is reported.
        QTest::newRow("name before choices") << "a b" << "combo" << QStringList({"", "x"}) << "" << BAD_TAG_TITLE
                                             << BAD_TAG_TEXT;
        QTest::newRow("all rows blank") << "T" << "combo" << QStringList({" ", ""}) << "" << NO_CHOICES_TITLE
                                        << NO_CHOICES_TEXT;
        // One complete row is not enough: a single row without a label refuses the whole list.
        QTest::newRow("stored-only row") << "T" << "combo" << QStringList({"A", "a", "", "x"}) << "" << NO_CHOICES_TITLE
                                         << NO_CHOICES_TEXT;
        // The bar in "A|" is a fault as well, but the incomplete row is reported first.
        QTest::newRow("incomplete before bad char") << "T" << "combo" << QStringList({"A|", "a", "", "x"}) << ""
                                                    << NO_CHOICES_TITLE << NO_CHOICES_TEXT;
        QTest::newRow("bar in display") << "T" << "combo" << QStringList({"A|B", "a"}) << "" << BAD_CHAR_TITLE
                                        << BAD_CHAR_TEXT;
        QTest::newRow("quote in stored") << "T" << "combo" << QStringList({"A", "a", "B", "b\""}) << ""
                                         << BAD_CHAR_TITLE << BAD_CHAR_TEXT;
        QTest::newRow("int fraction") << "T" << "int" << ok_rows << "1.5" << BAD_VALUE_TITLE << BAD_VALUE_TEXT;
        QTest::newRow("int exponent") << "T" << "int" << ok_rows << "1e5" << BAD_VALUE_TITLE << BAD_VALUE_TEXT;
        QTest::newRow("float word") << "T" << "float" << ok_rows << "abc" << BAD_VALUE_TITLE << BAD_VALUE_TEXT;
        // Qt's own number conversion accepts "inf" and "nan", so a check that relied on it alone
        // would let these two through.
        QTest::newRow("float inf") << "T" << "float" << ok_rows << "inf" << BAD_VALUE_TITLE << BAD_VALUE_TEXT;
        QTest::newRow("float nan") << "T" << "float" << ok_rows << "NaN" << BAD_VALUE_TITLE << BAD_VALUE_TEXT;
        QTest::newRow("int underscores") << "T" << "int" << ok_rows << "1_000" << BAD_VALUE_TITLE << BAD_VALUE_TEXT;
        // Digits from other scripts are refused even though Unicode gives them a numeric value.
        QTest::newRow("arabic-indic digits") << "T" << "int" << ok_rows << QString::fromUtf8("\u0661\u0662")
                                             << BAD_VALUE_TITLE << BAD_VALUE_TEXT;
        QTest::newRow("fullwidth digits") << "T" << "float" << ok_rows << QString::fromUtf8("\uff11.5")
                                          << BAD_VALUE_TITLE << BAD_VALUE_TEXT;
    }
    void refusals() {
        QFETCH(QString, base_text);
        QFETCH(QString, kind);
        QFETCH(QStringList, cells);
        QFETCH(QString, value);
        QFETCH(QString, title);
        QFETCH(QString, text);

        // include_value is needed because the value is checked only when the dialog edits one.
        Dialog d(nullptr, QString(), {.include_value = true});
        d.show();
        base(d)->setText(base_text);
        set_kind(d, kind);
        set_rows(d, cells);
        // Set after the kind, since a switch may clear the field. setText() does not consult the
        // validator, which is how a wrong value gets as far as OK.
        value_le(d)->setText(value);
        const QString tag_before = d.get_tag();

        // Exactly one box is expected: the first failed check ends the attempt.
        QCOMPARE(boxes_shown_by([&] { press_ok(d); }), QList<ShownBox>({{title, text}}));
        QVERIFY(d.isVisible());
        QVERIFY(d.result() != QDialog::Accepted);
        // Everything stays as entered.
        QCOMPARE(base(d)->text(), base_text);
        QCOMPARE(kind_of(d), kind);
        QCOMPARE(table_cells(d), cells);
        // The tag text is compared with the one read before OK, so a refusal must not clean up or
        // rewrite any widget it is built from.
        QCOMPARE(d.get_tag(), tag_before);
        // On the list page the line edit is not the active editor, so its text is not part of what
        // the user entered.
        if (!list_page(d))
            QCOMPARE(value_le(d)->text(), value);
    }

    void accepted_values_data() {
        QTest::addColumn<QString>("base_text");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("stored");

        QTest::newRow("name trimmed") << "  ok  " << "string" << QStringList() << " x " << "x";
        QTest::newRow("apostrophe in name") << "it's" << "plain" << QStringList() << "v" << "v";
        // Forbidden characters in the table matter only for a list; a text tag never writes those
        // rows.
        QTest::newRow("bar in table ignored by string") << "T" << "string" << QStringList({"A|B", "\""}) << "v" << "v";
        QTest::newRow("int signed") << "T" << "int" << QStringList() << "-42" << "-42";
        QTest::newRow("int plus") << "T" << "int" << QStringList() << "+7" << "+7";
        QTest::newRow("int empty") << "T" << "int" << QStringList() << "" << "";
        // A decimal comma is accepted and returned as typed, without being turned into a point.
        QTest::newRow("float comma kept") << "T" << "float" << QStringList() << "1,5" << "1,5";
        QTest::newRow("float exponent") << "T" << "float" << QStringList() << "-2.5e-3" << "-2.5e-3";
        QTest::newRow("float integral") << "T" << "float" << QStringList() << "12" << "12";
        // The name alone is enough: with a built-in tag the label is converted to its stored value
        // even though the kind is plain and the value was typed as text.
        QTest::newRow("plain built-in converts") << "ThroughProfileNode" << "plain" << QStringList() << "Шарнирный"
                                                 << "Joint";
    }
    void accepted_values() {
        QFETCH(QString, base_text);
        QFETCH(QString, kind);
        QFETCH(QStringList, cells);
        QFETCH(QString, value);
        QFETCH(QString, stored);

        Dialog d(nullptr, QString(), {.include_value = true});
        d.show();
        base(d)->setText(base_text);
        set_kind(d, kind);
        set_rows(d, cells);
        value_le(d)->setText(value);
        QCOMPARE(boxes_shown_by([&] { press_ok(d); }), QList<ShownBox>());
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(d.get_value(), stored);
        // Accepting leaves the field as it was. Trimming and conversion happen when the value is
        // read, so " x " stays in the field while get_value() returns "x".
        QCOMPARE(value_le(d)->text(), value);
        verify_reads_back(d);
    }

    void list_values_come_back_stored() {
        Dialog d(nullptr, QStringLiteral("F info bool"), {.current_value = QStringLiteral("Нет"), .include_value = true});
        QCOMPARE(d.get_value(), QStringLiteral("False"));
        value_combo(d)->setCurrentIndex(1);
        QCOMPARE(d.get_value(), QStringLiteral("True"));
        // The "not chosen" entry is a valid answer: it gives an empty value and OK accepts it.
        value_combo(d)->setCurrentIndex(0);
        QCOMPARE(d.get_value(), QString());
        QCOMPARE(boxes_shown_by([&] { d.accept(); }), QList<ShownBox>());
        QCOMPARE(d.result(), int(QDialog::Accepted));

        Dialog c(nullptr, QStringLiteral("ThroughProfileNode"), {.current_value = QStringLiteral("шарнирный"),
                                                                .include_value = true});
        // The label is matched without regard to case, and the stored value comes back in its own
        // spelling.
        QCOMPARE(c.get_value(), QStringLiteral("Joint"));
    }

    void without_value_no_numeric_check() {
        // A current value is passed without include_value, so the value row stays out of use:
        // "abc" is not checked as a number and get_value() stays empty.
        Dialog d(nullptr, QStringLiteral("T info int"), {.current_value = QStringLiteral("abc")});
        d.show();
        value_le(d)->setText(QStringLiteral("abc"));
        QCOMPARE(boxes_shown_by([&] { press_ok(d); }), QList<ShownBox>());
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(d.get_value(), QString());
    }

    void refused_then_corrected() {
        Dialog d(nullptr, QStringLiteral("a b"));
        d.show();
        QCOMPARE(boxes_shown_by([&] { press_ok(d); }).size(), 1);
        QVERIFY(d.isVisible());
        // The same dialog is used again: a refusal must leave it open and able to accept once the
        // name is corrected.
        base(d)->setText(QStringLiteral("ab"));
        QCOMPARE(boxes_shown_by([&] { press_ok(d); }).size(), 0);
        QCOMPARE(d.result(), int(QDialog::Accepted));
    }

    // A choice being edited when the dialog's own changes come in the same turn as its commit: Enter
    // queues the cell's commit, Tab and a focus change commit at once. The rows removed, the kind
    // switched or the dialog accepted and gone before the queued commit runs lose nothing typed and
    // touch nothing freed.
    void choice_being_edited_meets_the_commit_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("then");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<bool>("accepted");
        // The expected rows after "A" in the first cell has been replaced by "C".
        const QStringList edited = {"C", "a", "B", "b"};
        QTest::newRow("Enter") << "Enter" << "" << edited << false;
        QTest::newRow("Tab, then OK") << "Tab" << "OK" << edited << true;
        QTest::newRow("OK clicked") << "" << "OK" << edited << true;
        QTest::newRow("Enter, then OK") << "Enter" << "OK" << edited << true;
        // The edited row is the selected one, so it is removed instead of the last, and "B"
        // remains. The click moves the focus first; the next row calls the method directly,
        // without that focus change.
        QTest::newRow("Enter, then Remove clicked") << "Enter" << "remove click" << QStringList{"B", "b"} << false;
        QTest::newRow("Enter, then the row removed") << "Enter" << "remove" << QStringList{"B", "b"} << false;
        QTest::newRow("Enter, then the kind switched") << "Enter" << "kind" << edited << false;
    }
    void choice_being_edited_meets_the_commit() {
        QFETCH(QString, keys);
        QFETCH(QString, then);
        QFETCH(QStringList, cells);
        QFETCH(bool, accepted);
        // Held by a pointer so that the test can destroy the dialog at a chosen moment, while a
        // commit may still be waiting.
        auto d = std::make_unique<Dialog>(nullptr, QStringLiteral("T combo \"A|a|B|b\" \"A\" false"),
                                          KolmoTagDefinitionOptions{.current_value = QStringLiteral("a"), .include_value = true});
        d->show();
        // The cell editor gets the keyboard focus only in an active window, and it is found
        // through the focus widget below.
        QVERIFY(QTest::qWaitForWindowActive(d.get()));
        QTableWidget* t = table(*d);
        t->setCurrentCell(0, 0);
        t->editItem(t->item(0, 0));
        // The table may delete its editor at any point after the commit. QPointer then turns null,
        // so the later checks never touch a destroyed widget.
        QPointer<QLineEdit> editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        // Selects the old text, so that typing "C" replaces it and does not add to it.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, QStringLiteral("C"));

        const QList<ShownBox> boxes = boxes_shown_by([&] {
            if (keys == u"Enter")
                QTest::keyClick(editor, Qt::Key_Return);
            else if (keys == u"Tab")
                QTest::keyClick(editor, Qt::Key_Tab);
            // Follows the key press inside the same call, before the test itself sends any posted
            // events.
            if (then == u"OK")
                QTest::mouseClick(named<QDialogButtonBox>(*d, "button_box")->button(QDialogButtonBox::Ok), Qt::LeftButton);
            else if (then == u"remove click")
                QTest::mouseClick(named<QPushButton>(*d, "remove_choice_btn"), Qt::LeftButton);
            else if (then == u"remove")
                d->_remove_selected_choices();
            else if (then == u"kind")
                set_kind(*d, QStringLiteral("string"));
        });
        QCOMPARE(boxes, QList<ShownBox>{});
        QCOMPARE(d->result() == QDialog::Accepted, accepted);
        if (accepted) {
            // Gone with the cell's commit, if any, still queued.
            const QString tag = d->get_tag();
            // The tag is read first, then the dialog is destroyed, and only then are posted events
            // sent. A queued commit that still reached for the dialog would run at this point.
            d.reset();
            QCoreApplication::sendPostedEvents();
            // Deferred deletions need a call of their own, because sending posted events without a
            // type does not deliver them outside the event loop.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // The default "A" disappeared with the rename, so the first entry takes its place,
            // which is the new "C".
            QCOMPARE(tag, QStringLiteral("T combo \"C|a|B|b\" \"C\" false"));
            return;
        }
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(d->isVisible());
        QCOMPARE(table_cells(*d), cells);
        // The editor must be finished, either destroyed or hidden, and not left open over the
        // table.
        QVERIFY(!editor || !editor->isVisible());
        // After the switch the tag no longer lists choices, while the table checked above still
        // keeps the edited text.
        if (then == u"kind")
            QCOMPARE(d->get_tag(), QStringLiteral("T info string||false"));
        else
            verify_reads_back(*d);
    }

    void cancel_checks_nothing() {
        // The name holds a blank that OK would refuse, so an empty list of boxes shows that Cancel
        // skips the checks.
        Dialog d(nullptr, QStringLiteral("a b"), {.include_value = true});
        d.show();
        QCOMPARE(boxes_shown_by([&] {
                     named<QDialogButtonBox>(d, "button_box")->button(QDialogButtonBox::Cancel)->click();
                 }),
                 QList<ShownBox>());
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QVERIFY(!d.isVisible());
    }
};

// The generated main creates the QApplication the widgets need. The moc include below it is
// required because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestKolmoTagDefinitionDialog)
#include "test_kolmo_tag_definition_dialog.moc"
