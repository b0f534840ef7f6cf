/*
 * Drives the property dialog through its child widgets and compares what they show with what the
 * dialog returns. Most tests build a property element, hand it to a dialog of their own, alter the
 * tag or the value, then read the widgets and getData(). The tag text decides whether the value is
 * edited in a line or in a list, so a tag change can swap the two, and many checks follow the
 * value across that swap. Where a click opens a second modal window, the callback given to
 * drive_modals has to close it before the click can return.
 */
#include "app/constants.h"
#include "dialogs/edit_property_dialog.h"
#include "dialogs/kolmo_tag_definition_dialog.h"
#include "dialogs/value_kind_validator.h"
#include "params/tag_grammar.h"
#include "support/widgets/modal_driver.h"
#include "support/named_widget.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QApplication>
#include <QTest>
#include <QToolButton>

using namespace kolmo;
using kolmo::test::drive_modals;
using kolmo::test::named;

namespace {

using Dialog = EditPropertyDialog;

// A <Property> with the given attributes; a null value leaves the attribute out.
xml::ElementPtr make_property(const QString& name, const QString& value, const QString& tag) {
    // The test is for null, not for empty: QString() leaves an attribute out, while "" writes it
    // with an empty value. The rows "no name" and "empty name" below depend on this difference.
    auto p = xml::Element::create(QStringLiteral("Property"));
    if (!name.isNull())
        p->set(QStringLiteral("Name"), name);
    if (!value.isNull())
        p->set(QStringLiteral("Value"), value);
    if (!tag.isNull())
        p->set(QStringLiteral("Tag"), tag);
    return p;
}

// These helpers ask for the widget anew on every call, so a check made after a tag change reads
// the widget of that moment and not a pointer kept from before.
QComboBox* group(const Dialog& d) { return named<QComboBox>(d, "group_cb"); }
QLineEdit* param(const Dialog& d) { return named<QLineEdit>(d, "param_le"); }
QLineEdit* tag_le(const Dialog& d) { return named<QLineEdit>(d, "tag_le"); }
QLineEdit* value_le(const Dialog& d) { return named<QLineEdit>(d, "value_le"); }
QComboBox* value_combo(const Dialog& d) { return named<QComboBox>(d, "value_combo"); }
QStackedWidget* value_stack(const Dialog& d) { return named<QStackedWidget>(d, "value_stack"); }
QToolButton* lock_btn(const Dialog& d) { return named<QToolButton>(d, "value_access_icon"); }
bool list_page(const Dialog& d) { return value_stack(d)->currentWidget() == value_combo(d); }

QStringList combo_texts(const QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

// A line without a validator gives a null string, which QCOMPARE takes as equal to the "" in the
// data rows. A validator of some other class gives "other", so it can't pass for none.
QString validator_kind(const QLineEdit* edit) {
    if (qobject_cast<const WholeNumberValidator*>(edit->validator()))
        return QStringLiteral("int");
    if (qobject_cast<const DecimalValidator*>(edit->validator()))
        return QStringLiteral("float");
    return edit->validator() ? QStringLiteral("other") : QString();
}

// The tag definition dialog a click opened; anything else would leave a modal window open.
KolmoTagDefinitionDialog* tag_dialog(QWidget* modal) {
    // QVERIFY can't stand here, because on failure it returns without a value and this function
    // returns a pointer. qFatal ends the whole test program instead.
    auto* t = qobject_cast<KolmoTagDefinitionDialog*>(modal);
    if (!t)
        qFatal("unexpected modal window %s", modal->metaObject()->className());
    return t;
}

// The result is empty in two cases: the tag doesn't parse to a spec, or the spec states no lock. A
// comparison with true or false therefore also proves that the tag parsed.
std::optional<bool> written_lock(const QString& tag) {
    const auto parsed = _parse_kolmo_tag_definition(tag);
    return parsed.spec ? parsed.spec->locked() : std::nullopt;
}

} // namespace

class TestEditPropertyDialog : public QObject {
    Q_OBJECT

private slots:
    void name_fills_group_and_parameter_data() {
        QTest::addColumn<QString>("name"); // null: no Name attribute
        QTest::addColumn<QString>("group_text");
        QTest::addColumn<QString>("param_text");
        QTest::addColumn<QString>("group_out");
        QTest::addColumn<QString>("param_out");

        // Only the first bar separates group from parameter: "A|B|C" gives the group "A" and the
        // parameter "B|C". A bar at either end leaves that side empty, which is not the same as
        // having no bar, where the no-group title is filled in.
        QTest::newRow("three parts") << "A|B|C" << "A" << "B|C" << "A" << "B|C";
        QTest::newRow("leading bar") << "|x" << "" << "x" << "" << "x";
        QTest::newRow("trailing bar") << "x|" << "x" << "" << "x" << "";
        QTest::newRow("no bar") << "Высота" << NO_GROUP_TITLE << "Высота" << NO_GROUP_TITLE << "Высота";
        // The placeholder for a missing name is ordinary text in the field, so getData() hands it
        // back as the name.
        QTest::newRow("empty name") << "" << NO_GROUP_TITLE << "(без имени)" << NO_GROUP_TITLE << "(без имени)";
        QTest::newRow("no name") << QString() << NO_GROUP_TITLE << "(без имени)" << NO_GROUP_TITLE << "(без имени)";
        // Blanks are dropped in getData() and not when the fields are filled: the group field
        // shows " G " and the data holds "G".
        QTest::newRow("blanks kept, trimmed on read") << " G | P " << " G " << " P " << "G" << "P";
        QTest::newRow("group not offered") << "Чужая|P" << "Чужая" << "P" << "Чужая" << "P";
    }
    void name_fills_group_and_parameter() {
        QFETCH(QString, name);
        QFETCH(QString, group_text);
        QFETCH(QString, param_text);
        QFETCH(QString, group_out);
        QFETCH(QString, param_out);

        Dialog d(nullptr, {QStringLiteral("A"), QStringLiteral("x")}, make_property(name, QStringLiteral("v"), QString()));
        QCOMPARE(group(d)->currentText(), group_text);
        QCOMPARE(param(d)->text(), param_text);
        const PropertyEditData data = d.getData();
        QCOMPARE(data.group, group_out);
        QCOMPARE(data.name, param_out);
        QCOMPARE(data.value, QStringLiteral("v"));
        QCOMPARE(data.tag, QString());
    }

    void group_list_is_distinct_in_code_point_order() {
        // Twelve names go in with "b" twice, so eleven entries come out. The order tells code
        // points from other sortings: "Ё" (U+0401) stands before "А" (U+0410) and "ё" (U+0451)
        // after "я" (U+044F). The last two tell them from UTF-16 units: U+FF21 precedes U+1F600,
        // though the emoji's first unit, 0xD83D, is the smaller number.
        const QStringList groups = {"b",  "Ё", "А", "а",  "ё", "я", "1", "B", NO_GROUP_TITLE,
                                    "b",  QString::fromUtf8("\U0001F600"), QString::fromUtf8("\uFF21")};
        Dialog d(nullptr, groups);
        QCOMPARE(combo_texts(group(d)),
                 QStringList({"1", "B", "b", "Ё", "А", NO_GROUP_TITLE, "а", "я", "ё", QString::fromUtf8("\uFF21"),
                              QString::fromUtf8("\U0001F600")}));
        QVERIFY(group(d)->isEditable());
        // Adding: the first entry, empty parameter and tag, a plain empty value editor.
        QCOMPARE(group(d)->currentText(), QStringLiteral("1"));
        QCOMPARE(param(d)->text(), QString());
        QCOMPARE(tag_le(d)->text(), QString());
        QVERIFY(!list_page(d));
        QCOMPARE(value_le(d)->text(), QString());
        QCOMPARE(validator_kind(value_le(d)), QString());
    }

    void empty_groups_still_offer_no_group() {
        Dialog d(nullptr, {});
        QCOMPARE(combo_texts(group(d)), QStringList({NO_GROUP_TITLE}));
        QCOMPARE(d.windowTitle(), QStringLiteral("Добавить/Редактировать свойство"));
        QCOMPARE(d.size(), QSize(460, 250));
        // The dialog isn't shown here, so isVisible() would be false for every child.
        // isVisibleTo() tells whether the button would appear once the dialog does.
        QVERIFY(!lock_btn(d)->isVisibleTo(&d));
        QCOMPARE(lock_btn(d)->toolTip(), QString());
        QCOMPARE(value_stack(d)->toolTip(), QString());
    }

    void value_row_geometry() {
        // A tag with a built-in list is used so that the lock button is visible and takes part in
        // the layout; the dialog is shown first because the layout gives the children their final
        // sizes then.
        Dialog d(nullptr, {}, make_property("G|P", "FixedDepth", "nodeelevationfixtype"));
        d.show();
        QVERIFY(value_stack(d)->height() >= 26);
        QCOMPARE(lock_btn(d)->height(), value_stack(d)->height());
        QCOMPARE(lock_btn(d)->width(), 38);
        QCOMPARE(named<QWidget>(d, "value_row")->height(), value_stack(d)->height());
        QCOMPARE(named<QPushButton>(d, "configure_tag_btn")->text(), QStringLiteral("Настроить тип…"));
    }

    // The button's caption is never cut: 125 px at most where it fits, wider where the font needs it.
    void configure_button_shows_its_whole_caption_data() {
        QTest::addColumn<int>("pixel_size");  // 0: the platform's own font
        QTest::newRow("platform font") << 0;
        QTest::newRow("small font") << 9;
        QTest::newRow("large font") << 24;
    }
    void configure_button_shows_its_whole_caption() {
        QFETCH(int, pixel_size);
        // The font belongs to the whole application, so the old one is kept here and set again at
        // the end for the tests that follow.
        const QFont before = QApplication::font();
        QFont font = before;
        if (pixel_size > 0)
            font.setPixelSize(pixel_size);
        QApplication::setFont(font);
        {
            // The inner block ends the dialog's life before the old font returns, so its widgets
            // never see the second change.
            Dialog d(nullptr, {}, make_property("G|P", "v", "t"));
            d.show();
            auto* btn = named<QPushButton>(d, "configure_tag_btn");
            QVERIFY2(btn->width() >= btn->sizeHint().width(),
                     qPrintable(QStringLiteral("%1 < %2").arg(btn->width()).arg(btn->sizeHint().width())));
            // The cap is the larger of 125 and the hint: a hint of 90 gives 125, a hint of 160
            // gives 160. The two checks below fix which side wins for the small and the large
            // font; for the platform's font that can't be known beforehand, so its row gets the
            // general checks alone.
            QCOMPARE(btn->maximumWidth(), std::max(125, btn->sizeHint().width()));
            if (pixel_size == 9)
                QCOMPARE(btn->maximumWidth(), 125);
            if (pixel_size == 24)
                QVERIFY(btn->width() > 125);
        }
        QApplication::setFont(before);
    }

    // "shown" is the text on display and "editor_value" the text to be stored. They differ for
    // lists, where an entry has a label and a stored value, and agree for lines.
    void value_editor_follows_tag_data() {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("is_list");
        QTest::addColumn<QStringList>("entries"); // list page only
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("editor_value");
        QTest::addColumn<QString>("validator");
        QTest::addColumn<bool>("lock_shown");

        const QStringList elevation = {"Нет фиксации", "Фиксировать отметку", "Фиксировать превышение",
                                       "Фиксировать заглубление"};
        const QStringList yes_no = {"— не выбрано —", "Да", "Нет"};
        QTest::newRow("no tag") << "" << " text " << false << QStringList() << "text" << "text" << "" << false;
        QTest::newRow("built-in by stored") << "nodeelevationfixtype" << "FixedDepth" << true << elevation
                                            << "Фиксировать заглубление" << "FixedDepth" << "" << true;
        // Matching ignores case, but the result is the stored spelling of the choice: "fixeddepth"
        // comes back as "FixedDepth". The next row does the same through a label.
        QTest::newRow("built-in any case") << "NodeElevationFixType" << "fixeddepth" << true << elevation
                                           << "Фиксировать заглубление" << "FixedDepth" << "" << true;
        QTest::newRow("built-in by label") << "nodeelevationfixtype" << "фиксировать ОТМЕТКУ" << true << elevation
                                           << "Фиксировать отметку" << "FixedElevation" << "" << true;
        // An empty value selects the default of the definition, so the editor reports "Dynamic"
        // although the property held nothing.
        QTest::newRow("built-in empty shows default") << "nodeelevationfixtype" << "" << true << elevation
                                                      << "Нет фиксации" << "Dynamic" << "" << true;
        // A value that fits no choice is neither dropped nor replaced: it becomes an extra last
        // entry, with the same text as label and stored value.
        QTest::newRow("outside the choices") << "nodeelevationfixtype" << "Other" << true
                                             << (QStringList(elevation) << "Other") << "Other" << "Other" << "" << true;
        // The default "Z" is no choice of this tag, so the first entry is taken: "A" is shown and
        // "a" stored.
        QTest::newRow("unmatched default") << "K combo \"A|a|B|b\" \"Z\" false" << "" << true
                                           << QStringList({"A", "B"}) << "A" << "a" << "" << true;
        // Yes/no lists begin with an entry whose stored value is empty, so an empty value stays
        // empty here instead of turning into a default.
        QTest::newRow("bool empty") << "F info bool" << "" << true << yes_no << "— не выбрано —" << "" << "" << true;
        QTest::newRow("bool нет") << "F info bool" << "нет" << true << yes_no << "Нет" << "False" << "" << true;
        QTest::newRow("bool FALSE") << "F info bool" << "FALSE" << true << yes_no << "Нет" << "False" << "" << true;
        // "1" is not read as yes. Like any other unknown value it gets an entry of its own.
        QTest::newRow("bool other") << "F info bool" << "1" << true << (QStringList(yes_no) << "1") << "1" << "1" << ""
                                    << true;
        QTest::newRow("string") << "S info string" << " a b " << false << QStringList() << "a b" << "a b" << ""
                                << true;
        // A validator restrains typing, not setText(), so a text that is no number is still shown
        // and handed back unchanged.
        QTest::newRow("int keeps non-number") << "N info int|mm|false" << "abc" << false << QStringList() << "abc"
                                              << "abc" << "int" << true;
        QTest::newRow("float") << "N info float" << "1.5" << false << QStringList() << "1.5" << "1.5" << "float"
                               << true;
        // A definition that breaks off before its kind counts as no editor at all: a plain line,
        // no validator and no lock.
        QTest::newRow("half-typed tag") << "N info" << "1.5" << false << QStringList() << "1.5" << "1.5" << ""
                                        << false;
    }
    void value_editor_follows_tag() {
        QFETCH(QString, tag);
        QFETCH(QString, value);
        QFETCH(bool, is_list);
        QFETCH(QStringList, entries);
        QFETCH(QString, shown);
        QFETCH(QString, editor_value);
        QFETCH(QString, validator);
        QFETCH(bool, lock_shown);

        Dialog d(nullptr, {}, make_property("G|P", value, tag));
        QCOMPARE(list_page(d), is_list);
        if (is_list) {
            QCOMPARE(combo_texts(value_combo(d)), entries);
            QCOMPARE(value_combo(d)->currentText(), shown);
        } else {
            QCOMPARE(value_le(d)->text(), shown);
            QCOMPARE(validator_kind(value_le(d)), validator);
        }
        QCOMPARE(d._value_from_editor(), editor_value);
        QCOMPARE(lock_btn(d)->isVisibleTo(&d), lock_shown);
        QCOMPARE(!lock_btn(d)->icon().isNull(), lock_shown);
        QVERIFY(value_stack(d)->isEnabled());

        // Typing the same tag again rebuilds the editor to the same state.
        tag_le(d)->setText(QString());
        // The tag is emptied first because setText() with an unchanged text emits no textChanged,
        // and nothing would be rebuilt. On the way the value passes through the plain line as
        // stored text and is then matched against the choices again.
        tag_le(d)->setText(tag);
        QCOMPARE(list_page(d), is_list);
        QCOMPARE(d._value_from_editor(), editor_value);
    }

    void lock_state_shown_in_tooltip() {
        Dialog d(nullptr, {}, make_property("G|P", "", "N info float|m|false"));
        // From "float|m|false" the tooltip takes the kind, the unit and the lock state; the button
        // repeats it and adds the hint about clicking.
        QCOMPARE(value_stack(d)->toolTip(), QStringLiteral("Редактор KOLMO: float; единица: m; в KOLMO значение разблокировано."));
        QCOMPARE(lock_btn(d)->toolTip(), value_stack(d)->toolTip()
                                             + QStringLiteral(" Нажмите на замок, чтобы изменить это состояние."));
        // A stated or unstated lock never disables the editor.
        tag_le(d)->setText(QStringLiteral("N info float|m|true"));
        QVERIFY(value_stack(d)->isEnabled());
        QVERIFY(value_le(d)->isEnabled());
        tag_le(d)->setText(QStringLiteral("nodeelevationfixtype"));
        QVERIFY(value_stack(d)->isEnabled());
        QVERIFY(lock_btn(d)->toolTip().endsWith(QStringLiteral(" Нажмите на замок, чтобы изменить это состояние.")));
        tag_le(d)->setText(QString());
        QCOMPARE(lock_btn(d)->toolTip(), QString());
        QCOMPARE(value_stack(d)->toolTip(), QString());
        QVERIFY(!lock_btn(d)->isVisibleTo(&d));
    }

    void value_carried_across_tag_changes() {
        Dialog d(nullptr, {}, make_property("G|P", "FixedDepth", "nodeelevationfixtype"));
        // List to line: the stored value of the current entry.
        tag_le(d)->setText(QStringLiteral("x info string"));
        // The stored value crosses over, not the label that the list was showing.
        QCOMPARE(value_le(d)->text(), QStringLiteral("FixedDepth"));
        // Line to list: matched against the choices.
        tag_le(d)->setText(QStringLiteral("nodeelevationfixtype"));
        QCOMPARE(value_combo(d)->currentText(), QStringLiteral("Фиксировать заглубление"));
        // A list with the no-choice entry current hands over the empty text.
        tag_le(d)->setText(QStringLiteral("F info bool"));
        // The yes/no list has no such choice, so the carried value survives as an extra entry
        // until index 0, the entry without a choice, is picked below.
        QCOMPARE(value_combo(d)->currentText(), QStringLiteral("FixedDepth"));
        value_combo(d)->setCurrentIndex(0);
        tag_le(d)->setText(QStringLiteral("x info int"));
        QCOMPARE(value_le(d)->text(), QString());
        QCOMPARE(validator_kind(value_le(d)), QStringLiteral("int"));
        tag_le(d)->setText(QStringLiteral("x"));
        QCOMPARE(validator_kind(value_le(d)), QString());
    }

    void extra_entry_lasts_while_unmatched() {
        Dialog d(nullptr, {}, make_property("G|P", "Custom", "nodeelevationfixtype"));
        QCOMPARE(value_combo(d)->currentText(), QStringLiteral("Custom"));
        tag_le(d)->setText(QStringLiteral("throughparamsnode"));
        // The list is built from the new tag alone: its two choices and then the unmatched value
        // once. None of the four entries of the former tag stay behind.
        QCOMPARE(combo_texts(value_combo(d)), QStringList({"Нет", "Да", "Custom"}));
        QCOMPARE(value_combo(d)->currentText(), QStringLiteral("Custom"));
        QCOMPARE(d.getData().value, QStringLiteral("Custom"));
    }

    void initial_value_replaces_shown_value() {
        Dialog d(nullptr, {}, make_property("G|P", "abc", "S info string"));
        // Passing an empty string and passing nothing are different requests: QString() clears the
        // value, while the call without an argument further down keeps what is shown.
        d._refresh_value_editor(QString());
        QCOMPARE(value_le(d)->text(), QString());
        d._refresh_value_editor(QStringLiteral(" z "));
        QCOMPARE(value_le(d)->text(), QStringLiteral("z"));
        d._refresh_value_editor();
        QCOMPARE(value_le(d)->text(), QStringLiteral("z"));
    }

    void lock_toggle_writes_canonical_tag() {
        Dialog d(nullptr, {}, make_property("G|P", "FixedDepth", "nodeelevationfixtype"));
        // An unstated lock counts as locked: the first click unlocks.
        lock_btn(d)->click();
        const QString unlocked = tag_le(d)->text();
        // The short built-in tag states no lock, so the click writes the definition out in full:
        // the tag name, the kind, labels and stored values in turn, the default by its label, and
        // the lock last.
        QCOMPARE(unlocked, QStringLiteral("nodeelevationfixtype combo \"Нет фиксации|Dynamic|Фиксировать отметку|"
                                          "FixedElevation|Фиксировать превышение|FixedSurplus|"
                                          "Фиксировать заглубление|FixedDepth\" \"Нет фиксации\" false"));
        QCOMPARE(written_lock(unlocked), std::optional<bool>(false));
        QCOMPARE(d._value_from_editor(), QStringLiteral("FixedDepth"));
        QVERIFY(value_stack(d)->isEnabled());

        lock_btn(d)->click();
        // The pattern begins with the quote that closes the default, so just the final word is
        // exchanged. replace() changes the string it is called on, hence the copy of "unlocked".
        QCOMPARE(tag_le(d)->text(), QString(unlocked).replace(QStringLiteral("\" false"), QStringLiteral("\" true")));
        QCOMPARE(written_lock(tag_le(d)->text()), std::optional<bool>(true));
        QCOMPARE(d.getData().value, QStringLiteral("FixedDepth"));
    }

    void lock_toggle_on_scalar_tag() {
        Dialog d(nullptr, {}, make_property("G|P", "5", "  H info int|mm|true "));
        lock_btn(d)->click();
        // The outer blanks of the tag go when it is rewritten; kind and unit stay as they were and
        // the lock turns from true to false. The rebuilt line keeps its value and its number
        // validator.
        QCOMPARE(tag_le(d)->text(), QStringLiteral("H info int|mm|false"));
        QCOMPARE(value_le(d)->text(), QStringLiteral("5"));
        QCOMPARE(validator_kind(value_le(d)), QStringLiteral("int"));
    }

    void lock_toggle_without_name_changes_nothing() {
        // The editor comes from another attribute of the property; with no tag name to write the
        // lock into, the click changes nothing.
        auto prop = make_property("G|P", "1.5", "");
        prop->set(QStringLiteral("Editor"), QStringLiteral("float|m|false"));
        Dialog d(nullptr, {}, prop);
        // Tag is present but empty, yet the lock shows and the line takes decimals, because the
        // definition was read from the Editor attribute.
        QVERIFY(lock_btn(d)->isVisibleTo(&d));
        QCOMPARE(validator_kind(value_le(d)), QStringLiteral("float"));
        lock_btn(d)->click();
        QCOMPARE(tag_le(d)->text(), QString());
        QCOMPARE(value_le(d)->text(), QStringLiteral("1.5"));
    }

    void lock_toggle_without_editor_changes_nothing() {
        Dialog d(nullptr, {}, make_property("G|P", "v", "Plain"));
        // The slot is called directly rather than through the button. With a tag that defines no
        // editor it has to return without rewriting the text.
        d._toggle_value_lock();
        QCOMPARE(tag_le(d)->text(), QStringLiteral("Plain"));
    }

    void get_data_data() {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("pick"); // list entry to make current, -1 to leave
        QTest::addColumn<QString>("stored");

        QTest::newRow("list stored") << "nodeelevationfixtype" << "Фиксировать заглубление" << -1 << "FixedDepth";
        QTest::newRow("no choice") << "F info bool" << "" << 0 << "";
        QTest::newRow("bool Нет") << "F info bool" << "" << 2 << "False";
        QTest::newRow("bool Да") << "F info bool" << "да" << -1 << "True";
        QTest::newRow("line trimmed") << "S info string" << "  a  b  " << -1 << "a  b";
        QTest::newRow("number unchanged") << "N info float" << " 1,5 " << -1 << "1,5";
        QTest::newRow("no editor") << "" << " x " << -1 << "x";
    }
    void get_data() {
        QFETCH(QString, tag);
        QFETCH(QString, value);
        QFETCH(int, pick);
        QFETCH(QString, stored);

        Dialog d(nullptr, {}, make_property("G|P", value, tag));
        if (pick >= 0)
            value_combo(d)->setCurrentIndex(pick);
        const PropertyEditData data = d.getData();
        QCOMPARE(data, (PropertyEditData{"G", "P", stored, tag.trimmed()}));
        QCOMPARE(d.getData(), data);
    }

    void get_data_of_typed_fields() {
        Dialog d(nullptr, {QStringLiteral("Размеры")});
        // On an editable combo setCurrentText() fills the edit field, so the group needn't be in
        // the list.
        group(d)->setCurrentText(QStringLiteral("  Новая  "));
        param(d)->setText(QStringLiteral(" Ширина "));
        tag_le(d)->setText(QStringLiteral("  ThroughParamsNode  "));
        QVERIFY(list_page(d));
        value_combo(d)->setCurrentIndex(1);
        // The built-in tag is found despite its blanks and capitals, but it is returned as typed,
        // with only the blanks trimmed. Entry 1 is stored as "Yes", not as its label.
        QCOMPARE(d.getData(), (PropertyEditData{"Новая", "Ширина", "Yes", "ThroughParamsNode"}));
    }

    void configure_tag_accepted() {
        Dialog d(nullptr, {}, make_property("G|P", "abc", "Kind"));
        QString seen_tag, seen_value;
        // The click doesn't return while the second window is open, so that window is operated
        // from the second callback. What it showed is copied out and compared afterwards: a failed
        // check inside the callback would leave it before Ok is pressed, with the window still
        // open.
        drive_modals([&] { named<QPushButton>(d, "configure_tag_btn")->click(); }, [&](QWidget* w) {
            auto* t = tag_dialog(w);
            seen_tag = named<QLineEdit>(*t, "base_tag_le")->text();
            seen_value = named<QLineEdit>(*t, "current_value_le")->text();
            auto* type = named<QComboBox>(*t, "type_combo");
            // The type is chosen by its data, so the test doesn't depend on the caption or on the
            // position of the entry.
            type->setCurrentIndex(type->findData(QStringLiteral("combo")));
            auto* table = named<QTableWidget>(*t, "choices_table");
            // Rows already in the table are removed so that the new tag holds exactly the two
            // choices added next.
            table->setRowCount(0);
            t->_add_choice(QStringLiteral("Альфа"), QStringLiteral("A"));
            t->_add_choice(QStringLiteral("Бета"), QStringLiteral("B"));
            named<QComboBox>(*t, "current_value_combo")->setCurrentIndex(1);
            named<QDialogButtonBox>(*t, "button_box")->button(QDialogButtonBox::Ok)->click();
        });
        QCOMPARE(seen_tag, QStringLiteral("Kind"));
        QCOMPARE(seen_value, QStringLiteral("abc"));
        // The default and the current value are separate: the tag names "Альфа", the first choice,
        // as default, while the value picked above, "Бета", goes to the value editor and is stored
        // as "B".
        QCOMPARE(tag_le(d)->text(), QStringLiteral("Kind combo \"Альфа|A|Бета|B\" \"Альфа\" true"));
        QVERIFY(list_page(d));
        QCOMPARE(value_combo(d)->currentText(), QStringLiteral("Бета"));
        QCOMPARE(d.getData().value, QStringLiteral("B"));
    }

    void configure_tag_hands_over_stored_value() {
        Dialog d(nullptr, {}, make_property("G|P", "Joint", "ThroughProfileNode"));
        QString seen;
        drive_modals([&] { named<QPushButton>(d, "configure_tag_btn")->click(); }, [&](QWidget* w) {
            auto* t = tag_dialog(w);
            seen = t->_current_value_text();
            // Closing the nested window here lets the click in the first callback return.
            t->reject();
        });
        QCOMPARE(seen, QStringLiteral("Joint"));
    }

    void configure_tag_cancelled_changes_nothing() {
        // "Other" is none of the choices, so the list carries an extra entry. A rebuild from the
        // tag alone would lose it, which makes it a good witness that Cancel leaves the editor as
        // it was.
        Dialog d(nullptr, {}, make_property("G|P", "Other", "nodeelevationfixtype"));
        const QStringList entries = combo_texts(value_combo(d));
        drive_modals([&] { named<QPushButton>(d, "configure_tag_btn")->click(); }, [&](QWidget* w) {
            auto* t = tag_dialog(w);
            named<QLineEdit>(*t, "base_tag_le")->setText(QStringLiteral("Changed"));
            named<QDialogButtonBox>(*t, "button_box")->button(QDialogButtonBox::Cancel)->click();
        });
        QCOMPARE(tag_le(d)->text(), QStringLiteral("nodeelevationfixtype"));
        QCOMPARE(combo_texts(value_combo(d)), entries);
        QCOMPARE(value_combo(d)->currentText(), QStringLiteral("Other"));
    }

    // A value typed into the number field meets, in the same turn as its commit, the dialog's own
    // rebuild of its value editor (the lock toggled, the tag switched to a list), a refusal box, and
    // the dialog's end: what is stored is the number typed, or nothing, and nothing freed is touched.
    void typed_value_meets_the_commit_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("then");
        QTest::addColumn<QString>("commit");
        QTest::addColumn<QString>("stored");   // empty: refused, the dialog left open
        // The decimal comma typed by the user is stored as a point, on each way of committing:
        // "1,5" becomes "1.5".
        QTest::newRow("Enter") << "1,5" << "" << "Enter" << "1.5";
        QTest::newRow("Tab, then OK") << "1,5" << "" << "Tab OK" << "1.5";
        QTest::newRow("OK clicked") << "1,5" << "" << "OK" << "1.5";
        QTest::newRow("lock toggled, Enter") << "1,5" << "lock" << "Enter" << "1.5";
        QTest::newRow("lock toggled, OK") << "1,5" << "lock" << "OK" << "1.5";
        QTest::newRow("tag made a list, OK") << "1,5" << "list" << "OK" << "1.5";
        QTest::newRow("no number, Enter") << "-" << "" << "Enter" << "";
        QTest::newRow("no number, lock toggled, OK") << "-" << "lock" << "OK" << "";
    }
    void typed_value_meets_the_commit() {
        QFETCH(QString, typed);
        QFETCH(QString, then);
        QFETCH(QString, commit);
        QFETCH(QString, stored);
        // Held by pointer so that the test can destroy the dialog at a chosen moment, right after
        // the commit and before queued events are delivered.
        auto d = std::make_unique<Dialog>(nullptr, QStringList{}, make_property("G|N", "1", "N info float|m|false"));
        d->show();
        // Key presses depend on the focus, and a window has to be active before its field can
        // really hold it.
        QVERIFY(QTest::qWaitForWindowActive(d.get()));
        value_le(*d)->setFocus();
        // Ctrl+A selects the initial "1" so that typing replaces it; otherwise "1,5" could end up
        // as "11,5".
        QTest::keyClick(value_le(*d), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(value_le(*d), typed);
        const QList<kolmo::test::ShownBox> boxes = kolmo::test::boxes_shown_by([&] {
            if (then == u"lock")
                QTest::mouseClick(lock_btn(*d), Qt::LeftButton);
            else if (then == u"list")
                tag_le(*d)->setText(QStringLiteral("N combo \"A|a\" \"A\" false"));
            // The key goes to whichever widget has the focus now, because the lock or tag step
            // just above may have rebuilt the value editor.
            if (commit == u"Enter")
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            if (commit == u"Tab OK")
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            // This covers both "OK" and "Tab OK": in the latter the field has already lost the
            // focus through Tab when the button is clicked.
            if (commit != u"Enter")
                QTest::mouseClick(named<QDialogButtonBox>(*d, "button_box")->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        if (stored.isEmpty()) {
            // A lone "-" can be typed as the start of a number but is refused on commit: exactly
            // one box appears and the dialog stays open.
            QCOMPARE(boxes, (QList<kolmo::test::ShownBox>{{"Некорректное значение",
                                                          "Для числового типа введите число либо оставьте значение пустым."}}));
            QVERIFY(d->isVisible());
        } else {
            QCOMPARE(boxes, QList<kolmo::test::ShownBox>{});
            QCOMPARE(d->result(), int(QDialog::Accepted));
            QCOMPARE(d->getData().value, stored);
            // The tag starts with false and the replacement list tag says false too, so true is
            // expected only in the rows that click the lock once.
            QCOMPARE(written_lock(d->getData().tag), std::optional<bool>(then == u"lock"));
        }
        // Gone in the same turn, whatever the fields still had queued.
        d.reset();
        QCoreApplication::sendPostedEvents();
        // Deletions requested with deleteLater() at this same event loop level are held back by
        // the plain call above and run when asked for by type. They thus happen inside this test
        // and not in a later one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void ok_and_cancel_check_nothing() {
        Dialog ok(nullptr, {});
        ok.show();
        named<QDialogButtonBox>(ok, "button_box")->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(ok.result(), int(QDialog::Accepted));
        // With no property and no groups the dialog is accepted as it stands: the no-group title
        // is returned as the group, and name, value and tag are empty.
        QCOMPARE(ok.getData(), (PropertyEditData{NO_GROUP_TITLE, "", "", ""}));

        auto prop = make_property("G|P", "v", "T");
        Dialog cancel(nullptr, {}, prop);
        cancel.show();
        param(cancel)->setText(QStringLiteral("changed"));
        named<QDialogButtonBox>(cancel, "button_box")->button(QDialogButtonBox::Cancel)->click();
        QCOMPARE(cancel.result(), int(QDialog::Rejected));
        // The dialog never writes the property it was given.
        QCOMPARE(prop->attributes(), make_property("G|P", "v", "T")->attributes());
    }
};

// The macro creates the application object before the slots run; widgets and QApplication::font()
// need it.
QTEST_MAIN(TestEditPropertyDialog)
#include "test_edit_property_dialog.moc"
