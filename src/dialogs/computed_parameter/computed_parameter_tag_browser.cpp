// The tag browser of the computed-parameter dialog: the tree of groups, tags and choices, its
// search, and the insertion of references, choice labels and comparisons into the formula.
#include "dialogs/computed_parameter/computed_parameter_dialog.h"

#include "app/text.h"
#include "dialogs/guarded_slot.h"
#include "params/computed_tag_tree.h"
#include "params/editor_glyphs.h"
#include "formula/formula_calculator.h"
#include "params/value_conversion.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QStyle>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kolmo {

namespace {

// Builds the tag tree with its search field and insert buttons, and turns the chosen row into
// formula text. What a row is follows from the type stored under Qt::UserRole: a string marks a
// tag, ChoiceRowData marks a choice, and group rows store nothing there. SPEC_ROLE holds the
// editor spec of a tag row, which decides between a text and a number reference. Searching
// rebuilds the whole tree from available_tags and the search strings kept beside it, so row
// pointers do not survive a search. Double clicks and buttons end in the same two insertion
// helpers, one of which adds a separating space where needed.
constexpr int SPEC_ROLE = Qt::UserRole + 1;

const QString TAG_AS_TEXT_TIP = QStringLiteral("Вставить выбранный тег как текст");
const QString CHOICE_AS_TEXT_TIP = QStringLiteral("Вставить выбранную отображаемую подпись KOLMO как обычный текст");

QPushButton* insert_button(const QString& text, const QString& tip) {
    auto* button = new QPushButton(text);
    button->setToolTip(tip);
    // Never narrower than its caption: the column widens instead.
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    return button;
}

// Two buttons side by side, without margins.
QWidget* button_row(QPushButton* left, QPushButton* right) {
    auto* row = new QWidget;
    auto* row_layout = new QHBoxLayout(row);
    row_layout->setContentsMargins(0, 0, 0, 0);
    row_layout->setSpacing(6);
    row_layout->addWidget(left);
    row_layout->addWidget(right);
    return row;
}

// Returns a spec only when the stored type is exactly KolmoValueEditorSpec. A null item, a group,
// a choice or a tag without a spec gives nullopt.
std::optional<KolmoValueEditorSpec> spec_of(const QTreeWidgetItem* item) {
    const QVariant v = item ? item->data(0, SPEC_ROLE) : QVariant();
    if (v.canConvert<KolmoValueEditorSpec>() && v.metaType() == QMetaType::fromType<KolmoValueEditorSpec>())
        return v.value<KolmoValueEditorSpec>();
    return std::nullopt;
}

// Returns the tag only for rows that store a string. The exact type check keeps a choice row,
// which uses the same role for ChoiceRowData, from being read as a tag; it gives an empty string,
// as a null item does.
QString tag_of(const QTreeWidgetItem* item) {
    const QVariant v = item ? item->data(0, Qt::UserRole) : QVariant();
    return v.metaType() == QMetaType::fromType<QString>() ? v.toString() : QString();
}

} // namespace

// Counterpart of tag_of for the same role: a value comes back only for choice rows, so callers can
// test for a choice first and then treat the row as a tag.
std::optional<ChoiceRowData> ComputedParameterDialog::choice_of(const QTreeWidgetItem* item) {
    const QVariant v = item ? item->data(0, Qt::UserRole) : QVariant();
    if (v.metaType() == QMetaType::fromType<ChoiceRowData>())
        return v.value<ChoiceRowData>();
    return std::nullopt;
}

// Creates the tree and its controls and returns the splitter and the tag group separately. The
// group is not put into the splitter here, because build_function_templates makes it a tab page
// first.
ComputedParameterDialog::TagBrowserParts ComputedParameterDialog::build_tag_browser() {
    formula_group = new QGroupBox(QStringLiteral("Формула"));
    formula_group->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    formula_group->setMinimumHeight(360);
    // The constructor installs the layout on formula_group, so the pointer need not be kept; it
    // can be fetched again through the group's layout().
    new QVBoxLayout(formula_group);

    auto* tags_splitter = new QSplitter(Qt::Horizontal);
    tags_splitter->setChildrenCollapsible(false);
    tags_splitter->setMinimumHeight(300);

    auto* tags_group = new QGroupBox(QStringLiteral("Доступные теги"));
    tags_group->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* tags_layout = new QVBoxLayout(tags_group);

    tag_search_edit = new QLineEdit;
    tag_search_edit->setPlaceholderText(QStringLiteral("Поиск по имени или тегу…"));
    connect(tag_search_edit, &QLineEdit::textChanged, this,
            [this](const QString& text) { run_guarded(this, [&] { _filter_tags(text); }); });
    tags_layout->addWidget(tag_search_edit);

    tags_list = new QTreeWidget;
    tags_list->setHeaderHidden(true);
    tags_list->setRootIsDecorated(true);
    tags_list->setIndentation(18);
    tags_list->setMinimumHeight(180);
    tags_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tags_list->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    tags_layout->addWidget(tags_list);
    // Needs tags_list to exist already. The selection handler is connected further down, after the
    // insert buttons it dereferences have been created.
    _populate_tags_list();
    _available_sources_signature = _parameter_sources_signature();
    connect(tags_list, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { run_guarded(this, [&] { _insert_tag(item); }); });

    insert_numeric_btn = insert_button(QStringLiteral("123 Число"), QStringLiteral("Вставить выбранный тег как число"));
    insert_text_btn = insert_button(QStringLiteral("Aa Текст"), TAG_AS_TEXT_TIP);
    // These two override the policy set by insert_button, so they stretch and share the full width
    // of the column.
    for (QPushButton* button : {insert_numeric_btn, insert_text_btn}) {
        button->setMinimumWidth(0);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QWidget* tag_buttons_widget = button_row(insert_numeric_btn, insert_text_btn);
    tag_buttons_widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(insert_numeric_btn, &QPushButton::clicked, this,
            [this] { run_guarded(this, [this] { _insert_selected_tag(false); }); });
    connect(insert_text_btn, &QPushButton::clicked, this,
            [this] { run_guarded(this, [this] { _insert_selected_tag(true); }); });
    tags_layout->addWidget(tag_buttons_widget, 0);

    insert_choice_condition_btn =
        insert_button(QStringLiteral("Сравнить вариант"),
                      QStringLiteral("Вставить сравнение текущего значения параметра с выбранной подписью KOLMO"));
    insert_choice_ifelse_btn = insert_button(QStringLiteral("Вставить значение"), CHOICE_AS_TEXT_TIP);
    connect(insert_choice_condition_btn, &QPushButton::clicked, this,
            [this] { run_guarded(this, [this] { _insert_choice_condition(false); }); });
    connect(insert_choice_ifelse_btn, &QPushButton::clicked, this,
            [this] { run_guarded(this, [this] { _insert_choice_condition(true); }); });
    tags_layout->addWidget(button_row(insert_choice_condition_btn, insert_choice_ifelse_btn), 0);

    auto* choice_hint = new QLabel(QStringLiteral(
        "Двойной щелчок по параметру берёт текущее значение элемента. Двойной щелчок по раскрытому варианту "
        "вставляет его видимую подпись KOLMO: например, StraightLine → «Прямолинейный»."));
    choice_hint->setWordWrap(true);
    choice_hint->setStyleSheet(QStringLiteral("color: #888; font-size: 10px;"));
    tags_layout->addWidget(choice_hint);

    connect(tags_list, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
                _update_tag_insert_buttons(current, previous);
            });
    // Puts all four buttons into their disabled state until a row becomes current.
    _update_tag_insert_buttons(nullptr);
    return {tags_splitter, tags_group};
}

// Replaces the tag list together with its search strings. tag_haystacks_[i] belongs to
// available_tags[i], and arrange_tag_tree receives both lists, so they must keep the same order
// and length.
void ComputedParameterDialog::store_available_tags(QList<ComputedTagEntry> tags) {
    available_tags = std::move(tags);
    tag_haystacks_.clear();
    tag_haystacks_.reserve(available_tags.size());
    for (const ComputedTagEntry& entry : available_tags)
        tag_haystacks_.append(tag_entry_haystack(entry));
}

void ComputedParameterDialog::_filter_tags(const QString& text) {
    _populate_tags_list(text);
}

// Rebuilds the tree for a search text, with the groups open and the choices folded away. An empty
// text is what the first fill passes.
void ComputedParameterDialog::_populate_tags_list(const QString& search_text) {
    // Only the lengths are compared, so a new list of equal length has to arrive through
    // store_available_tags to get fresh search strings. The by-value parameter takes the list out
    // before it is assigned back, so this is no self-move.
    if (tag_haystacks_.size() != available_tags.size())
        store_available_tags(std::move(available_tags));
    tags_list->setUpdatesEnabled(false);
    // Turns painting back on at every exit, even if building a row throws; otherwise the tree
    // would stay frozen.
    const auto restore = qScopeGuard([this] { tags_list->setUpdatesEnabled(true); });
    // Deletes every row, so pointers to tree items held from before are invalid from here on.
    tags_list->clear();
    const QIcon folder = style()->standardIcon(QStyle::SP_DirIcon);
    const QString choice_tip = QStringLiteral(
        "Отображаемая подпись KOLMO и служебное значение XML.\n"
        "Двойной щелчок вставляет эту подпись как обычный текст; для проверки конкретного варианта используйте "
        "«Сравнить вариант».");
    QList<QTreeWidgetItem*> top_rows;
    for (const TagTreeGroup& group : arrange_tag_tree(available_tags, tag_haystacks_, search_text)) {
        auto* group_row = new QTreeWidgetItem({group.title});
        group_row->setIcon(0, folder);
        // Without the selectable flag a group cannot be selected, but it stays enabled and can be
        // folded and unfolded.
        group_row->setFlags(Qt::ItemIsEnabled);
        QFont bold = group_row->font(0);
        bold.setBold(true);
        group_row->setFont(0, bold);
        group_row->setToolTip(0, QStringLiteral("Группа параметров: ") + group.title);
        // The entries are positions in available_tags, not copies, so that list must not change
        // while this loop runs.
        for (qsizetype index : group.entries) {
            const ComputedTagEntry& entry = available_tags[index];
            auto* row = new QTreeWidgetItem(group_row, {tag_entry_label(entry)});
            row->setData(0, Qt::UserRole, entry.tag);
            row->setData(0, SPEC_ROLE,
                         entry.editor_spec ? QVariant::fromValue(*entry.editor_spec) : QVariant());
            if (entry.editor_spec) {
                // Rows with equal specs share one icon, drawn at its first use and kept for later
                // searches. A null icon is cached as well, so it is not requested again.
                auto icon = editor_icons_.find(*entry.editor_spec);
                if (icon == editor_icons_.end())
                    icon = editor_icons_.insert(*entry.editor_spec, _kolmo_editor_icon(entry.editor_spec));
                if (!icon->isNull())
                    row->setIcon(0, *icon);
            }
            row->setToolTip(0, tag_entry_tooltip(entry));
            const QString& kind = entry.editor_spec ? entry.editor_spec->kind() : QString();
            // Only these two kinds get child rows; for others, and for entries without a spec, the
            // tag row stays a leaf.
            if (kind != u"combo" && kind != u"bool")
                continue;
            for (const auto& [display, stored] : _kolmo_editor_choices(entry.editor_spec)) {
                auto* choice = new QTreeWidgetItem(row, {choice_row_label(display, stored)});
                // The choice carries its parent's tag, so a comparison can be built from this row
                // alone.
                choice->setData(0, Qt::UserRole, QVariant::fromValue(ChoiceRowData{entry.tag, display, stored}));
                choice->setToolTip(0, choice_tip);
            }
        }
        top_rows.append(group_row);
    }
    tags_list->addTopLevelItems(top_rows);
    // Expansion is set after the rows have joined the tree, because a detached QTreeWidgetItem
    // ignores setExpanded.
    for (QTreeWidgetItem* group_row : top_rows) {
        group_row->setExpanded(true);
        for (int i = 0; i < group_row->childCount(); ++i)
            group_row->child(i)->setExpanded(false);
    }
}

// Inserts the text exactly as given and replaces a selection if there is one. References and
// comparisons use this path, without a separating space.
void ComputedParameterDialog::insert_at_cursor(const QString& text) {
    QTextCursor cursor = formula_edit->textCursor();
    cursor.insertText(text);
}

// Inserts a quoted label and puts a space before it when the preceding character calls for one.
// Empty text is ignored.
void ComputedParameterDialog::_insert_plain_formula_fragment(const QString& text) {
    if (text.isEmpty())
        return;
    QTextCursor cursor = formula_edit->textCursor();
    QString fragment = text;
    // With the caret at position 5 the character at index 4 is examined. At position 0 nothing
    // precedes the caret, and when text is selected the fragment simply takes its place without a
    // space.
    if (!cursor.hasSelection() && cursor.position() > 0) {
        const QChar before = formula_edit->document()->characterAt(cursor.position() - 1);
        if (!before.isNull() && fragment_needs_space(before))
            fragment.prepend(u' ');
    }
    cursor.insertText(fragment);
}

// Handles a double click. A choice inserts its quoted label; a tag inserts a reference whose
// prefix follows the editor kind, so a tag PipeOuter of a non-text kind becomes
// %ElementTag_PipeOuter%. Group rows insert nothing.
void ComputedParameterDialog::_insert_tag(QTreeWidgetItem* item) {
    if (const auto choice = choice_of(item)) {
        // Makes the clicked choice current, so the buttons match the row that was just used.
        tags_list->setCurrentItem(item);
        if (!choice->display.isEmpty())
            _insert_plain_formula_fragment(FormulaCalculator::_quote_text(choice->display));
        // Returns even when the label is empty, so a choice never falls through to the tag
        // handling.
        return;
    }
    const QString tag = tag_of(item);
    if (tag.isEmpty())
        return;
    insert_at_cursor((is_text_editor_kind(spec_of(item)) ? QStringLiteral("%TextTag_") : QStringLiteral("%ElementTag_")) +
                     tag + u'%');
}

// Does the same for the current row, but here the pressed button picks the prefix rather than the
// editor kind. For a choice as_text has no effect, since its label is inserted as quoted text
// either way.
void ComputedParameterDialog::_insert_selected_tag(bool as_text) {
    QTreeWidgetItem* item = tags_list->currentItem();
    if (!item)
        return;
    if (const auto choice = choice_of(item)) {
        if (!choice->display.isEmpty())
            _insert_plain_formula_fragment(FormulaCalculator::_quote_text(choice->display));
        return;
    }
    const QString tag = tag_of(item);
    if (tag.isEmpty())
        return;
    insert_at_cursor((as_text ? QStringLiteral("%TextTag_") : QStringLiteral("%ElementTag_")) + tag + u'%');
}

// Works on choice rows only. With as_value it inserts just the quoted label; otherwise it writes a
// comparison, so tag Shape gives %TextTag_Shape% == followed by the quoted label. The text prefix
// is used because the right side is a label, not a number.
void ComputedParameterDialog::_insert_choice_condition(bool as_value) {
    const auto choice = choice_of(tags_list->currentItem());
    if (!choice)
        return;
    const QString quoted = FormulaCalculator::_quote_text(choice->display);
    if (as_value)
        _insert_plain_formula_fragment(quoted);
    else
        insert_at_cursor(QStringLiteral("%TextTag_") + strip(choice->tag) + QStringLiteral("% == ") + quoted);
}

// A tag with a text editor allows only the text button, and another tag allows both number and
// text. A choice allows everything but the number button, while a group or a null row disables all
// four.
void ComputedParameterDialog::_update_tag_insert_buttons(QTreeWidgetItem* current, QTreeWidgetItem*) {
    const bool is_choice = choice_of(current).has_value();
    const bool is_text_type = is_choice || is_text_editor_kind(spec_of(current));
    const bool has_source = is_choice || !tag_of(current).isEmpty();
    insert_numeric_btn->setEnabled(has_source && !is_text_type);
    insert_text_btn->setEnabled(has_source);
    insert_choice_condition_btn->setEnabled(is_choice);
    insert_choice_ifelse_btn->setEnabled(is_choice);
    insert_text_btn->setToolTip(is_choice ? CHOICE_AS_TEXT_TIP : TAG_AS_TEXT_TIP);
}

} // namespace kolmo
