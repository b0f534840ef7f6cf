// The function templates tab and the formula editor of the computed-parameter dialog.
#include "dialogs/computed_parameter/computed_parameter_dialog.h"

#include "app/appearance_settings.h"
#include "dialogs/plain_message_box.h"
#include "dialogs/guarded_slot.h"
#include "formula/formula_function_catalogue.h"
#include "formula/formula_syntax_highlighter.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace kolmo {

// Fills the function list from the formula catalogue and builds the editor that its entries are
// inserted into. The list rows and the example lookup share the signature as their key: a row
// shows signature plus description, but its user data holds the bare signature, which is inserted
// as it is and used to find the example. The tag page built by build_tag_browser must already
// exist, since it becomes the first tab beside the functions and the tabs then go into its
// splitter. Inserting dereferences formula_edit, so build_formula_editor has to run before a user
// can press the insert button.
void ComputedParameterDialog::build_function_templates(const TagBrowserParts& browser) {
    auto* toolbox_group = new QGroupBox(QStringLiteral("Шаблоны и функции"));
    toolbox_group->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* toolbox_layout = new QVBoxLayout(toolbox_group);

    function_list = new QListWidget;
    function_list->setSelectionMode(QAbstractItemView::SingleSelection);
    function_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    function_list->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    function_examples.clear();
    for (const FormulaFunctionTemplate& function : FORMULA_FUNCTION_CATALOGUE) {
        auto* item = new QListWidgetItem(function.signature + QStringLiteral(" — ") + function.description);
        // The visible text carries the description after a dash, so later steps read this stored
        // signature rather than parse the row's caption.
        item->setData(Qt::UserRole, function.signature);
        function_list->addItem(item);
        function_examples.insert(function.signature, function.example);
    }
    toolbox_layout->addWidget(function_list);

    auto* function_buttons = new QHBoxLayout;
    auto* insert_function_btn = new QPushButton(QStringLiteral("Вставить функцию"));
    connect(insert_function_btn, &QPushButton::clicked, this,
            [this] { run_guarded(this, [this] { _insert_function_snippet(); }); });
    examples_btn = new QPushButton(QStringLiteral("Пример"));
    examples_btn->setEnabled(false);
    connect(examples_btn, &QPushButton::clicked, this, [this] { run_guarded(this, [this] { _show_function_example(); }); });
    function_buttons->addWidget(insert_function_btn);
    function_buttons->addWidget(examples_btn);
    toolbox_layout->addLayout(function_buttons);

    // Connected only after examples_btn exists, because the slot dereferences it and setCurrentRow
    // below can trigger it at once.
    connect(function_list, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* current, QListWidgetItem* previous) {
                _update_examples_button_state(current, previous);
            });
    if (function_list->count() > 0)
        function_list->setCurrentRow(0);
    else
        _update_examples_button_state(nullptr);
    // Sets the button from the row that is really current, so its state does not depend on whether
    // a change signal was emitted above.
    _update_examples_button_state(function_list->currentItem());

    formula_resources_tabs = new QTabWidget;
    // No fixed minimum: the pages' own (their buttons' whole captions) holds the splitter back.
    formula_resources_tabs->addTab(browser.tags_group, QStringLiteral("Параметры и теги"));
    formula_resources_tabs->addTab(toolbox_group, QStringLiteral("Функции"));
    // The splitter takes ownership of the tab widget, which in turn owns both pages.
    browser.splitter->addWidget(formula_resources_tabs);
}

// Writes through a copy of the editor's cursor, which still edits the same document. Selected text
// is replaced by the signature, otherwise it goes in at the caret, and no spaces are added around
// it.
void ComputedParameterDialog::_insert_function_snippet() {
    QListWidgetItem* item = function_list->currentItem();
    if (!item) {
        plain_box::information(this, QStringLiteral("Функция не выбрана"), QStringLiteral("Выберите шаблон функции из списка."));
        return;
    }
    QTextCursor cursor = formula_edit->textCursor();
    cursor.insertText(item->data(Qt::UserRole).toString());
}

// Looks up the example by the signature stored in the current row and shows it in a message box
// titled with that signature.
void ComputedParameterDialog::_show_function_example() {
    QListWidgetItem* item = function_list->currentItem();
    if (!item) {
        plain_box::information(this, QStringLiteral("Функция не выбрана"),
                               QStringLiteral("Выберите функцию, чтобы увидеть пример."));
        return;
    }
    const QString signature = item->data(Qt::UserRole).toString();
    const QString example = function_examples.value(signature);
    // An unknown signature and an entry with an empty example both end here. The button test only
    // asks whether the key exists, so an entry with an empty example can still be clicked.
    if (example.isEmpty()) {
        plain_box::information(this, QStringLiteral("Пример отсутствует"),
                               QStringLiteral("Для выбранной функции пример не задан."));
        return;
    }
    plain_box::information(this, QStringLiteral("Пример: ") + signature, example);
}

// Enables the example button only for a row whose signature is a key of function_examples. A null
// current row, as in an empty list, disables it.
void ComputedParameterDialog::_update_examples_button_state(QListWidgetItem* current, QListWidgetItem*) {
    examples_btn->setEnabled(current && function_examples.contains(current->data(Qt::UserRole).toString()));
}

// Returns the group box without a parent, so the caller has to place it in a layout or a parent
// widget. The group owns the editor and the legend through its layout.
QGroupBox* ComputedParameterDialog::build_formula_editor() {
    auto* formula_editor_group = new QGroupBox(QStringLiteral("Редактор формул"));
    formula_editor_group->setMinimumWidth(360);
    formula_editor_group->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* formula_editor_layout = new QVBoxLayout(formula_editor_group);

    formula_edit = new QTextEdit;
    formula_edit->setMinimumHeight(180);
    // Pasted text loses its formatting, so the document holds plain formula text.
    formula_edit->setAcceptRichText(false);
    formula_edit->setLineWrapMode(QTextEdit::WidgetWidth);
    // Long references may break in mid-word. With the horizontal scroll bar switched off, a token
    // wider than the editor would otherwise run out of view.
    formula_edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    formula_edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Keeps the font at 10 points or more: 8 becomes 10, and 12 stays 12. A font sized in pixels
    // reports -1 and also ends up at 10.
    font.setPointSize(std::max(10, font.pointSize()));
    formula_edit->setFont(font);
    // Measured after setFont, so a tab equals four spaces of the font in use. If a space is 8
    // pixels wide, the stop is at 32.
    formula_edit->setTabStopDistance(4 * QFontMetricsF(formula_edit->font()).horizontalAdvance(u' '));
    formula_edit->setPlaceholderText(QStringLiteral("%ElementTag_PipeOuter% - %ElementTag_PipeInner%"));
    formula_editor_layout->addWidget(formula_edit);

    const QCoreApplication* app = QCoreApplication::instance();
    // Anything but the exact value "light", including a missing property or no application object,
    // selects the second colour of each pair. The choice is made once, while the legend is built.
    const bool light = app && app->property(UI_THEME_PROPERTY).toString() == u"light";
    // The views point at string literals, which live as long as the program, so returning them
    // without a copy is sound.
    const auto pick = [light](const char* l, const char* d) { return QLatin1StringView(light ? l : d); };
    const QString legend = QStringLiteral("<span style='color:") + pick("#0067b8", "#4fc3f7") +
                           QStringLiteral("'><b>Числовой тег</b></span> · <span style='color:") +
                           pick("#17823b", "#7bd88f") +
                           QStringLiteral("'><b>Текстовый тег</b></span> · <span style='color:") +
                           pick("#a34f00", "#f5a65b") + QStringLiteral("'>Текст</span> · <span style='color:") +
                           pick("#7b1fa2", "#d49cff") +
                           QStringLiteral("'>Число / функция</span> · <span style='color:") +
                           pick("#b71c1c", "#ff5252") + QStringLiteral("'>Ошибка</span>");
    auto* formula_legend = new QLabel(legend);
    formula_legend->setObjectName(QStringLiteral("formula_legend"));
    formula_legend->setTextFormat(Qt::RichText);
    formula_legend->setWordWrap(true);
    formula_editor_layout->addWidget(formula_legend);

    formula_highlighter = new FormulaSyntaxHighlighter(formula_edit->document());
    return formula_editor_group;
}

} // namespace kolmo
