/*
 * Turns a tag's text into a form and the form back into tag text. The constructor parses the tag
 * and fills the widgets, which then hold the whole state: get_tag() and get_value() compose their
 * results from them on each call. The choices table feeds both the default list and the current
 * value list, so a change in it runs through _rebuild_default_combo(), which in turn refreshes the
 * value editor. A change of kind runs through _on_type_changed(), which decides whether the typed
 * value survives. The checks sit in accept(), not in get_tag(), so the results are to be read
 * after acceptance.
 */
#include "dialogs/kolmo_tag_definition_dialog.h"
#include "dialogs/window_fit.h"
#include "dialogs/plain_message_box.h"

#include "app/text.h"
#include "dialogs/value_kind_validator.h"
#include "params/tag_grammar.h"
#include "params/value_conversion.h"
#include "params/value_editor_spec.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kolmo {

namespace {

// Label of the entry that carries an empty string as data, so choosing it yields an empty value
// and not this text.
const QString NO_CHOICE_TEXT = QStringLiteral("— не выбрано —");
// The row put into an empty table when the list kind is shown, so the user starts from a filled
// example.
const QString SEED_DISPLAY = QStringLiteral("Первый вариант");
const QString SEED_STORED = QStringLiteral("First");

// Display and stored text, in the same shape as _choice_rows(), so one loop can fill the value
// list for both list kinds.
const QList<QPair<QString, QString>> BOOL_CHOICES = {
    {QStringLiteral("Да"), QStringLiteral("True")},
    {QStringLiteral("Нет"), QStringLiteral("False")},
};

bool is_numeric_kind(const QString& kind) {
    return kind == QLatin1String("int") || kind == QLatin1String("float");
}

// Yes/no counts as a list here because its value is also picked from the drop-down page and not
// typed.
bool is_list_kind(const QString& kind) {
    return kind == QLatin1String("combo") || kind == QLatin1String("bool");
}

// Accepts the stored words as well as the shown ones in either case, so "True" and "Да" both pass;
// an empty string does not.
bool is_bool_word(const QString& value) {
    static const QSet<QString> words = {QStringLiteral("true"), QStringLiteral("false"),
                                        QStringLiteral("да"), QStringLiteral("нет")};
    return words.contains(casefold(value));
}

// The text a combo box entry hands back: its data, or its text when the entry carries none.
QString combo_value(const QComboBox* combo) {
    // An empty string is still valid data, so the "not chosen" entry gives an empty value; only an
    // entry with no data at all falls back to its label.
    const QVariant data = combo->currentData();
    return strip(data.isValid() ? data.toString() : combo->currentText());
}

// A cell that was never given an item has a null pointer here and reads as empty.
QString cell_text(const QTableWidget* table, int row, int column) {
    const QTableWidgetItem* item = table->item(row, column);
    return item ? strip(item->text()) : QString();
}

// get_tag() joins the choices with bars and wraps them in quotes, so either character inside a
// choice would split or end the list early.
bool has_bar_or_quote(const QString& text) {
    return text.contains(QLatin1Char('|')) || text.contains(QLatin1Char('"'));
}

// get_tag() puts a space between the name and the description, so a space inside the name would
// blur where the name ends.
bool is_valid_tag_name(const QString& name) {
    if (name.isEmpty())
        return false;
    return std::none_of(name.begin(), name.end(), [](QChar c) {
        return is_space(c) || c == QLatin1Char('|') || c == QLatin1Char('"');
    });
}

} // namespace

// The order is that of the selector. "plain" has to stay first, because the constructor falls back
// to index 0 for a kind it does not find.
const QList<KolmoTagDefinitionDialog::TypeLabel> KolmoTagDefinitionDialog::TYPE_LABELS = {
    {QStringLiteral("Обычный тег"), QStringLiteral("plain")},
    {QStringLiteral("Текст"), QStringLiteral("string")},
    {QStringLiteral("Целое число"), QStringLiteral("int")},
    {QStringLiteral("Число"), QStringLiteral("float")},
    {QStringLiteral("Да / Нет"), QStringLiteral("bool")},
    {QStringLiteral("Выпадающий список"), QStringLiteral("combo")},
};

// Opens as "plain" when the tag has neither a written description nor a built-in one, which
// includes the empty tag of a new definition.
KolmoTagDefinitionDialog::KolmoTagDefinitionDialog(QWidget* parent, const QString& tag,
                                                   const KolmoTagDefinitionOptions& options)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Настроить тип тега"));
    resize(670, 500);
    fit_to_screen_on_show(this);
    _updating_defaults = false;
    _include_value = options.include_value;

    // A description written in the tag wins over the built-in one of the same tag.
    const auto [semantic_tag, written_spec] = _parse_kolmo_tag_definition(tag);
    std::optional<KolmoValueEditorSpec> spec = written_spec;
    if (!spec) {
        // The built-in table is searched by the casefolded name, so the letter case of the tag
        // does not matter.
        const auto builtin = KOLMO_TAG_EDITOR_SPECS.constFind(casefold(semantic_tag));
        if (builtin != KOLMO_TAG_EDITOR_SPECS.cend())
            spec = *builtin;
    }

    base_tag_le = new QLineEdit(semantic_tag, this);
    base_tag_le->setObjectName(QStringLiteral("base_tag_le"));
    base_tag_le->setPlaceholderText(QStringLiteral("Например: ThroughProfileNode"));

    type_combo = new QComboBox(this);
    type_combo->setObjectName(QStringLiteral("type_combo"));
    // The kind goes in as item data; current_kind() and findData() work with it, so the labels can
    // be reworded freely.
    for (const TypeLabel& t : TYPE_LABELS)
        type_combo->addItem(t.label, t.kind);

    current_value_le = new QLineEdit(this);
    current_value_le->setObjectName(QStringLiteral("current_value_le"));
    current_value_combo = new QComboBox(this);
    current_value_combo->setObjectName(QStringLiteral("current_value_combo"));
    current_value_combo->setMaxVisibleItems(14);
    current_value_stack = new QStackedWidget(this);
    current_value_stack->setObjectName(QStringLiteral("current_value_stack"));
    current_value_stack->addWidget(current_value_le);
    current_value_stack->addWidget(current_value_combo);
    current_value_stack->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // One height for both pages, so the row does not jump when the kind changes.
    current_value_stack->setFixedHeight(std::max({26, current_value_le->sizeHint().height(),
                                                  current_value_combo->sizeHint().height()}));
    current_value_label = new QLabel(QStringLiteral("Текущее значение:"), this);
    current_value_label->setObjectName(QStringLiteral("current_value_label"));

    unit_le = new QComboBox(this);
    unit_le->setObjectName(QStringLiteral("unit_le"));
    // The empty unit leaves nothing between the two bars of the description, as in "info
    // int||true".
    unit_le->addItem(QStringLiteral("Без единицы"), QString(""));
    unit_le->addItem(QStringLiteral("m"), QStringLiteral("m"));
    unit_le->addItem(QStringLiteral("mm"), QStringLiteral("mm"));
    unit_le->setToolTip(
        QStringLiteral("Доступны единицы m и mm. Само число вводится в поле «Текущее значение»."));
    unit_label = new QLabel(QStringLiteral("Единица измерения (не значение):"), this);
    unit_label->setObjectName(QStringLiteral("unit_label"));

    lock_cb = new QCheckBox(QStringLiteral("Заблокировано для изменения в KOLMO"), this);
    lock_cb->setObjectName(QStringLiteral("lock_cb"));
    lock_cb->setToolTip(
        QStringLiteral("Флажок меняет только окончание true/false в описании тега.\n"
                       "В редакторе библиотек значение остаётся доступным для изменения."));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Имя тега:"), base_tag_le);
    form->addRow(QStringLiteral("Тип значения:"), type_combo);
    form->addRow(current_value_label, current_value_stack);
    form->addRow(unit_label, unit_le);
    form->addRow(QStringLiteral("Доступность:"), lock_cb);
    // Without a value to edit the two widgets are hidden but still exist, so the other methods can
    // use them without null checks.
    current_value_label->setVisible(_include_value);
    current_value_stack->setVisible(_include_value);

    auto* note = new QLabel(QStringLiteral(
        "Для списка первое значение используется по умолчанию, если другое не выбрано. "
        "Имя тега — только первый фрагмент; служебное описание добавится автоматически."), this);
    note->setObjectName(QStringLiteral("note_label"));
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: #888;"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("button_box"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    // This call creates choices_table and default_combo, so it has to come before the initial
    // state below fills them.
    layout->addWidget(build_choices_group(), 1);
    layout->addWidget(note);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &KolmoTagDefinitionDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &KolmoTagDefinitionDialog::reject);

    // Initial state. The kind is selected before the type signal is connected, so the initial
    // selection runs no switch logic; choices and default come before the current value, so the
    // value is matched against the complete list.
    const QString initial_kind = spec ? spec->kind() : QStringLiteral("plain");
    // findData() returns -1 for a kind the selector lacks; std::max turns that into 0, the "plain"
    // entry.
    type_combo->setCurrentIndex(std::max(0, type_combo->findData(initial_kind)));
    if (spec) {
        unit_le->setCurrentIndex(std::max(0, unit_le->findData(spec->unit())));
        lock_cb->setChecked(_effective_kolmo_locked(spec));
        for (const auto& [display, stored] : _kolmo_editor_choices(spec))
            _add_choice(display, stored);
        _rebuild_default_combo();
        // Adding the rows left the first choice as default, so the described one is selected now.
        // It is looked up by display text, which is what the entries carry as data; if it is not
        // among them, the first stays.
        const int default_index = default_combo->findData(spec->default_display());
        if (default_index >= 0)
            default_combo->setCurrentIndex(default_index);
    } else {
        // The checkbox is hidden while the kind is "plain", so this preset shows once the user
        // picks another kind.
        lock_cb->setChecked(true);
    }
    // Gives the first change by the user a kind to compare with.
    _last_value_kind = initial_kind;
    connect(type_combo, &QComboBox::currentIndexChanged, this, [this] { _on_type_changed(); });
    // Has to be called by hand, as no signal was connected during the selection above. It precedes
    // the value refresh because it may add the first choice row, which the value list must
    // contain.
    _update_type_ui();
    _refresh_current_value_editor(options.current_value);
}

// Creates the table, its buttons and the default list, and wires them so that each cell edit
// rebuilds the lists that depend on the rows. The group is a child of the dialog, which owns it.
QWidget* KolmoTagDefinitionDialog::build_choices_group() {
    combo_group = new QGroupBox(QStringLiteral("Варианты выпадающего списка"), this);
    combo_group->setObjectName(QStringLiteral("combo_group"));

    choices_table = new QTableWidget(0, 2, combo_group);
    choices_table->setObjectName(QStringLiteral("choices_table"));
    choices_table->setHorizontalHeaderLabels(
        {QStringLiteral("Отображается в KOLMO"), QStringLiteral("Хранится в Value")});
    choices_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    choices_table->verticalHeader()->hide();
    choices_table->setSelectionBehavior(QAbstractItemView::SelectRows);

    auto* add_btn = new QPushButton(QStringLiteral("+ Добавить вариант"), combo_group);
    add_btn->setObjectName(QStringLiteral("add_choice_btn"));
    auto* remove_btn = new QPushButton(QStringLiteral("\u2212 Удалить вариант"), combo_group);
    remove_btn->setObjectName(QStringLiteral("remove_choice_btn"));

    default_combo = new QComboBox(combo_group);
    default_combo->setObjectName(QStringLiteral("default_combo"));
    // Sizes the box by a minimum length and not by its longest entry, so a long choice text does
    // not widen the dialog.
    default_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);

    auto* buttons_row = new QHBoxLayout;
    buttons_row->addWidget(add_btn);
    buttons_row->addWidget(remove_btn);
    buttons_row->addStretch();
    auto* default_row = new QHBoxLayout;
    default_row->addWidget(new QLabel(QStringLiteral("Значение по умолчанию:"), combo_group));
    default_row->addWidget(default_combo, 1);

    auto* layout = new QVBoxLayout(combo_group);
    layout->addWidget(choices_table, 1);
    layout->addLayout(buttons_row);
    layout->addLayout(default_row);

    connect(choices_table, &QTableWidget::itemChanged, this, [this] { _rebuild_default_combo(); });
    // The new row is blank, and _choice_rows() skips blank rows, so both drop-downs stay as they
    // are until something is typed into it.
    connect(add_btn, &QPushButton::clicked, this, [this] { _add_choice(QString(), QString()); });
    connect(remove_btn, &QPushButton::clicked, this, [this] { _remove_selected_choices(); });
    return combo_group;
}

QString KolmoTagDefinitionDialog::current_kind() const { return type_combo->currentData().toString(); }

void KolmoTagDefinitionDialog::_add_choice(const QString& display, const QString& stored) {
    const int row = choices_table->rowCount();
    choices_table->insertRow(row);
    // Setting an item makes the table report a change, so a rebuild can run while the second cell
    // has no item yet; cell_text() copes with that.
    choices_table->setItem(row, 0, new QTableWidgetItem(display));
    choices_table->setItem(row, 1, new QTableWidgetItem(stored));
    _rebuild_default_combo();
}

QList<QPair<QString, QString>> KolmoTagDefinitionDialog::_choice_rows() const {
    QList<QPair<QString, QString>> rows;
    for (int row = 0; row < choices_table->rowCount(); ++row) {
        const QString display = cell_text(choices_table, row, 0);
        const QString stored = cell_text(choices_table, row, 1);
        if (display.isEmpty() && stored.isEmpty())
            continue;
        // A row "Red" with no stored text becomes ("Red", "Red"). A row with only a stored text
        // keeps its empty display, which the default list leaves out and accept() refuses.
        rows.append({display, stored.isEmpty() ? display : stored});
    }
    return rows;
}

QString KolmoTagDefinitionDialog::_current_value_text() const {
    // Goes by the page on show, not by the kind: during a change of kind the selector already
    // names the new kind while the old page still holds the value.
    if (current_value_stack->currentWidget() == current_value_combo)
        return combo_value(current_value_combo);
    return strip(value_edit_text(*current_value_le));
}

// Refills the default list from the table and keeps the selected default as long as a choice with
// the same display text remains. Renaming that choice therefore moves the default to the first
// entry.
void KolmoTagDefinitionDialog::_rebuild_default_combo() {
    // A call that arrives while the entries are being replaced returns at once, so it cannot take
    // a half-filled list for the user's selection.
    if (_updating_defaults)
        return;
    // Has to be read before clear(), which drops the selection.
    const QVariant remembered = default_combo->currentData();
    _updating_defaults = true;
    default_combo->clear();
    for (const auto& [display, stored] : _choice_rows()) {
        if (!display.isEmpty())
            default_combo->addItem(display, display);
    }
    // With A, B and C and B selected, removing A leaves B selected at index 0, while removing B
    // selects A. On an empty list index 0 selects nothing.
    const int found = remembered.isValid() ? default_combo->findData(remembered) : -1;
    default_combo->setCurrentIndex(found >= 0 ? found : 0);
    _updating_defaults = false;
    // The value list shows the same rows, so it is refilled too. Its present value is passed back
    // in and stays selected if its choice still exists.
    if (_include_value && current_kind() == QLatin1String("combo"))
        _refresh_current_value_editor(_current_value_text());
}

// Puts the value into the page that fits the kind. List kinds match it against display and stored
// texts regardless of case; without a match a list takes its default and yes/no takes "not
// chosen".
void KolmoTagDefinitionDialog::_refresh_current_value_editor(const QString& raw_value) {
    if (!_include_value)
        return;
    const QString kind = current_kind();
    const QString value = strip(raw_value);

    if (!is_list_kind(kind)) {
        // Text, whole numbers and decimals share this one field, so the kind is handed over again
        // on each refresh.
        set_value_kind_validator(current_value_le, kind);
        current_value_le->setText(value);
        current_value_stack->setCurrentWidget(current_value_le);
        return;
    }

    const bool is_bool = kind == QLatin1String("bool");
    const QList<QPair<QString, QString>> choices = is_bool ? BOOL_CHOICES : _choice_rows();
    // Keeps the passing selections during the refill from being reported as changes of the value.
    current_value_combo->blockSignals(true);
    current_value_combo->clear();
    if (is_bool)
        current_value_combo->addItem(NO_CHOICE_TEXT, QString(""));
    for (const auto& [display, stored] : choices)
        current_value_combo->addItem(display, stored);

    int wanted = -1;
    const QString key = casefold(value);
    for (int i = 0; i < choices.size(); ++i) {
        if (casefold(choices[i].first) == key || casefold(choices[i].second) == key) {
            // The "not chosen" entry shifts the yes/no items by one: "false" matches choice 1 and
            // so selects item 2.
            wanted = i + (is_bool ? 1 : 0);
            break;
        }
    }
    // Yes/no is left out here, since its unmatched value belongs on the "not chosen" entry at
    // index 0.
    if (wanted < 0 && !is_bool && !choices.isEmpty()) {
        // The default list has no entry when no row has a display text; the first row stands in
        // then.
        QString default_display = default_combo->currentData().toString();
        if (default_display.isEmpty())
            default_display = choices.first().first;
        for (int i = 0; i < choices.size(); ++i) {
            if (choices[i].first == default_display) {
                wanted = i;
                break;
            }
        }
    }
    current_value_combo->setCurrentIndex(std::max(wanted, 0));
    current_value_combo->blockSignals(false);
    current_value_stack->setCurrentWidget(current_value_combo);
}

// Removes the selected rows, or the last one when nothing is selected. Removing them all leaves
// the table empty; a new first row comes from the add button or the next time _update_type_ui()
// finds the list kind.
void KolmoTagDefinitionDialog::_remove_selected_choices() {
    QList<int> rows;
    // Selecting a row selects both its cells, so the same row number turns up twice and must be
    // kept once, or a second removal would hit a neighbour.
    for (const QModelIndex& index : choices_table->selectionModel()->selectedIndexes()) {
        if (!rows.contains(index.row()))
            rows.append(index.row());
    }
    if (rows.isEmpty() && choices_table->rowCount() > 0)
        rows.append(choices_table->rowCount() - 1);
    // Highest first, so the rows still to go keep their numbers.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int row : rows)
        choices_table->removeRow(row);
    // Removing a row does not raise itemChanged, so the rebuild has to be started here.
    _rebuild_default_combo();
}

// Only hides and shows. The choices, unit and lock of a hidden control are kept, so they are back
// when the user returns to that kind, and get_tag() picks by kind what it uses.
void KolmoTagDefinitionDialog::_update_type_ui() {
    const QString kind = current_kind();
    const bool numeric = is_numeric_kind(kind);
    unit_label->setVisible(numeric);
    unit_le->setVisible(numeric);
    lock_cb->setVisible(kind != QLatin1String("plain"));
    combo_group->setVisible(kind == QLatin1String("combo"));
    if (kind == QLatin1String("combo") && choices_table->rowCount() == 0)
        _add_choice(SEED_DISPLAY, SEED_STORED);
}

// Carries the value over to the new kind where it can still make sense: 12 survives the step from
// int to float, a text does not become a number, and yes/no keeps only a yes/no word.
void KolmoTagDefinitionDialog::_on_type_changed() {
    const QString old_kind = _last_value_kind.isEmpty() ? QStringLiteral("plain") : _last_value_kind;
    // Has to be read before _update_type_ui(), which may add the first choice and thereby refill
    // the value list and switch the page.
    QString value = _include_value ? _current_value_text() : QString();
    _update_type_ui();
    const QString new_kind = current_kind();
    if (is_numeric_kind(new_kind) && !is_numeric_kind(old_kind))
        value.clear();
    else if (new_kind == QLatin1String("bool") && old_kind != QLatin1String("bool") && !is_bool_word(value))
        value.clear();
    _last_value_kind = new_kind;
    _refresh_current_value_editor(value);
}

// Checks the name, then the choices, then the value. The first failure returns without closing, so
// the user can correct the input; only the last line ends the dialog as accepted.
void KolmoTagDefinitionDialog::accept() {
    if (!is_valid_tag_name(strip(base_tag_le->text()))) {
        plain_box::warning(this, QStringLiteral("Некорректный тег"),
                             QStringLiteral("Имя тега не должно быть пустым и не может содержать "
                                            "пробелы, «|» или кавычки."));
        return;
    }
    const QString kind = current_kind();
    if (kind == QLatin1String("combo")) {
        const auto rows = _choice_rows();
        // _choice_rows() has already filled in missing stored texts, so in effect a missing
        // display text fails here: one such row is enough, as is a table with no filled row.
        const bool incomplete = rows.isEmpty() || std::any_of(rows.begin(), rows.end(), [](const auto& p) {
                                    return p.first.isEmpty() || p.second.isEmpty();
                                });
        if (incomplete) {
            plain_box::warning(this, QStringLiteral("Нет вариантов"),
                                 QStringLiteral("Добавьте хотя бы один полностью заполненный вариант списка."));
            return;
        }
        const bool bad_char = std::any_of(rows.begin(), rows.end(), [](const auto& p) {
            return has_bar_or_quote(p.first) || has_bar_or_quote(p.second);
        });
        if (bad_char) {
            plain_box::warning(this, QStringLiteral("Недопустимый символ"),
                                 QStringLiteral("Значения списка не должны содержать «|» или кавычки."));
            return;
        }
    }
    // Without include_value the field is hidden and get_value() returns nothing, so its content
    // must not block the dialog.
    if (_include_value && refused_as_no_number(this, _current_value_text(), kind))
        return;
    QDialog::accept();
}

// Writes the bare name for "plain", a quoted list with its default for "combo", and an "info" part
// for the other kinds. The lock word comes last in both described forms.
QString KolmoTagDefinitionDialog::get_tag() const {
    const QString semantic_tag = strip(base_tag_le->text());
    const QString kind = current_kind();
    if (kind == QLatin1String("plain"))
        return semantic_tag;
    const QString lock_word = lock_cb->isChecked() ? QStringLiteral("true") : QStringLiteral("false");
    if (kind == QLatin1String("combo")) {
        const auto rows = _choice_rows();
        // accept() refuses an empty list, so this applies when the tag is read before acceptance.
        if (rows.isEmpty())
            return semantic_tag;
        QStringList texts;
        for (const auto& [display, stored] : rows)
            texts << display << stored;
        QString default_display = default_combo->currentData().toString();
        if (default_display.isEmpty())
            default_display = rows.first().first;
        // Choices (Red, R) and (Blue, B) with default Blue and the lock set give: Name combo
        // "Red|R|Blue|B" "Blue" true.
        return semantic_tag + QStringLiteral(" combo \"") + texts.join(QLatin1Char('|'))
               + QStringLiteral("\" \"") + default_display + QStringLiteral("\" ") + lock_word;
    }
    // The unit box keeps its selection while hidden, so it is read for number kinds only. A float
    // in mm without the lock gives: Name info float|mm|false.
    const QString unit = is_numeric_kind(kind) ? unit_le->currentData().toString() : QString();
    return semantic_tag + QStringLiteral(" info ") + kind + QLatin1Char('|') + unit + QLatin1Char('|')
           + lock_word;
}

// The conversion is given the tag as it now stands in the form, so it follows choices edited in
// this dialog and not those it was opened with.
QString KolmoTagDefinitionDialog::get_value() const {
    if (!_include_value)
        return QString();
    return _kolmo_storage_value(_current_value_text(), get_tag());
}

} // namespace kolmo
