// Every window of the program at the size it opens with, on the screen this run was given (the
// test runs once per screen size) and in both themes: it lies inside the screen's available area,
// no button, check box, radio button, label or table header section is narrower than its text
// needs, and every placeholder text stands out from its field at least 4.5 : 1. A new window is
// one more row.
// The folder-layout dialogs are checked once more with level rows, before and after a refresh.
#include "dialogs/about/about_dialog.h"
#include "dialogs/about/about_links.h"
#include "dialogs/computed_parameter/computed_parameter_dialog.h"
#include "dialogs/dedupe_options_dialog.h"
#include "dialogs/edit_property_dialog.h"
#include "dialogs/exclusions_dialog.h"
#include "dialogs/element_import/import_rules_dialog.h"
#include "dialogs/kolmo_tag_definition_dialog.h"
#include "dialogs/levels_editor.h"
#include "dialogs/model_color_dialog.h"
#include "dialogs/model_rotation_dialog.h"
#include "dialogs/model_shift_dialog.h"
#include "dialogs/parameter_merge_dialog.h"
#include "main_window/copy_progress_window.h"
#include "main_window/filtered_elements_panel.h"
#include "main_window/main_elements_tree_widget.h"
#include "main_window/element_tree_panel.h"
#include "main_window/xml_param_editor.h"
#include "models3d/widgets/model_viewer_widget.h"
#include "shell/appearance.h"
#include "support/flat_library.h"
#include "support/isolated_user_dirs.h"
#include "support/widgets/flat_library_window.h"
#include "support/widgets/modal_driver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStyleOptionHeader>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

using namespace kolmo;
using namespace kolmo::test;

namespace {

// WCAG relative luminance and contrast ratio.
double luminance(const QColor& colour) {
    // Dark channel values are scaled linearly, the others by a power curve. A channel of 0.5 gives
    // about 0.214 and 1.0 gives 1, so white has luminance 1 and black 0.
    auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}
// The order of the arguments does not matter, since the lighter colour is always put on top. Black
// on white gives 1.05 / 0.05 = 21, equal colours give 1, and the mid grey 0.5 on white gives about
// 3.98, which fails the 4.5 limit.
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Names a widget by class and text for a failure message. Both values go into one arg() call, so a
// caption that itself contains %1 is not filled in by mistake.
QString describe(const QWidget* w, const QString& text) {
    return QStringLiteral("%1 «%2»").arg(QString::fromLatin1(w->metaObject()->className()), text);
}

// The width a header section needs to show its caption whole as it is drawn: bold where the view
// marks selected sections so, with the sort mark on the section that shows it.
int header_section_needs(const QHeaderView& header, int section, const QString& caption) {
    // The option is filled by hand with what affects the width: caption, orientation and font
    // metrics. The style then answers as it would for a real section.
    QStyleOptionHeader option;
    option.initFrom(&header);
    option.orientation = Qt::Horizontal;
    option.section = section;
    option.text = caption;
    QFont font = header.font();
    // Bold text is wider, so a header that highlights its sections is measured in bold even if
    // nothing is selected at the moment.
    font.setBold(header.highlightSections());
    option.fontMetrics = QFontMetrics(font);
    QSize size = header.style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), &header);
    // The option carries no sort indicator, so the style has not counted the mark. Its room is
    // added here as the section's height plus the header margin: a height of 24 px and a margin of
    // 4 px add 28 px.
    if (header.isSortIndicatorShown() && header.sortIndicatorSection() == section)
        size.rwidth() += size.height() + header.style()->pixelMetric(QStyle::PM_HeaderMargin, &option, &header);
    return size.width();
}

// What a user would see wrong in one shown window.
QStringList problems_of(QWidget* window) {
    // An empty list means that nothing is wrong. Problems are collected rather than asserted one
    // by one, so a single run names them all.
    QStringList problems;
    QScreen* screen = window->screen();
    // The frame geometry includes the title bar and borders, so a window whose contents fit but
    // whose frame passes the edge is reported as well.
    if (screen && !screen->availableGeometry().contains(window->frameGeometry()))
        problems << QStringLiteral("window %1 outside the screen's area %2")
                        .arg(QDebug::toString(window->frameGeometry()), QDebug::toString(screen->availableGeometry()));
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // findChildren() also descends into dialogs owned by this window. Those are windows in
        // their own right and are left out here, as are widgets hidden within the window, such as
        // those on a tab page not turned to.
        if (!w->isVisibleTo(window) || w->window() != window)
            continue;
        // For buttons of every kind the style's size hint is the measure. A button without text is
        // skipped, since there is nothing to cut.
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            const QString text = button->text();
            if (!text.isEmpty() && button->width() < button->sizeHint().width())
                problems << describe(w, text) + QStringLiteral(" is %1 px wide, needs %2").arg(button->width()).arg(button->sizeHint().width());
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            // A label on one line is cut in width. A wrapping label can be narrower than its hint
            // and still read whole, so for it the height its lines need at the present width is
            // compared instead.
            if (!label->text().isEmpty() && !label->wordWrap() && label->width() < label->sizeHint().width())
                problems << describe(w, label->text()) + QStringLiteral(" is %1 px wide, needs %2").arg(label->width()).arg(label->sizeHint().width());
            else if (!label->text().isEmpty() && label->wordWrap() && label->height() < label->heightForWidth(label->width()))
                problems << describe(w, label->text()) + QStringLiteral(" is %1 px high, its lines need %2").arg(label->height()).arg(label->heightForWidth(label->width()));
        }
        // Vertical headers and headers without a model are passed over; there is no horizontal
        // caption to measure in them.
        if (auto* header = qobject_cast<QHeaderView*>(w); header && header->orientation() == Qt::Horizontal && header->model()) {
            for (int section = 0; section < header->count(); ++section) {
                const QString caption = header->model()->headerData(section, Qt::Horizontal).toString();
                // A hidden section has size 0 and would otherwise be reported as too narrow.
                if (caption.isEmpty() || header->isSectionHidden(section))
                    continue;
                if (const int needs = header_section_needs(*header, section, caption); header->sectionSize(section) < needs)
                    problems << describe(w, caption) +
                                    QStringLiteral(" section is %1 px wide, needs %2").arg(header->sectionSize(section)).arg(needs);
            }
        }
        // The three edit classes share no common accessor for the placeholder, so each is asked in
        // its own way. Other widgets leave the string empty and are skipped below.
        QString placeholder;
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            placeholder = edit->placeholderText();
        else if (auto* text = qobject_cast<QTextEdit*>(w))
            placeholder = text->placeholderText();
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
            placeholder = plain->placeholderText();
        // A disabled field is drawn in muted colours on purpose, so its contrast is not judged.
        if (placeholder.isEmpty() || !w->isEnabled())
            continue;
        // The colours come from the widget's own palette, so a field with a palette different from
        // the application's is judged by its own.
        const QPalette& palette = w->palette();
        const double ratio = contrast(palette.color(QPalette::PlaceholderText), palette.color(QPalette::Base));
        if (ratio < 4.5)
            problems << describe(w, placeholder) + QStringLiteral(" placeholder contrast %1 : 1").arg(ratio, 0, 'f', 2);
        // A line edit shows its placeholder on one line, so it must also fit in width. With a
        // contents rectangle 200 px wide the text has 192 px.
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            // The frame and the text margins of Fusion's line edit.
            const int room = edit->contentsRect().width() - 8;
            const int needed = edit->fontMetrics().horizontalAdvance(placeholder);
            if (room < needed)
                problems << describe(w, placeholder) + QStringLiteral(" placeholder needs %1 px, has %2").arg(needed).arg(room);
        }
    }
    return problems;
}

// What a user would see wrong in the level rows of a shown folder-layout dialog: a row not wholly
// in view, a level list scrolling sideways, a «✕» whose glyph its button cuts.
QStringList level_row_problems(QWidget* window) {
    // Adds to problems_of() what a row of the level list can get wrong. It returns an empty list
    // when the rows are in order, and also when the window holds no LevelsEditor, so the caller
    // has to make sure there is one.
    QStringList problems;
    for (LevelsEditor* editor : window->findChildren<LevelsEditor*>()) {
        auto* scroll = editor->findChild<QScrollArea*>();
        if (!scroll) {
            problems << QStringLiteral("no level list");
            continue;
        }
        if (scroll->horizontalScrollBar()->isVisible())
            problems << QStringLiteral("the level list scrolls sideways: %1 px of rows in a %2 px view")
                            .arg(editor->area()->width()).arg(scroll->viewport()->width());
        // Rows and buttons are mapped into the viewport's coordinates, because what the user sees
        // is the viewport and not the whole scrolled area.
        QWidget* view = scroll->viewport();
        for (qsizetype i = 0; i < editor->rows().size(); ++i) {
            QWidget* row = editor->rows()[i].widget;
            const QString which = QStringLiteral("level row %1").arg(i + 1);
            // The whole rectangle has to lie inside, so a row with its lower half scrolled away
            // counts as out of view.
            if (!view->rect().contains(QRect(row->mapTo(view, QPoint()), row->size())))
                problems << which + QStringLiteral(" out of view");
            for (QPushButton* button : row->findChildren<QPushButton*>()) {
                if (!view->rect().contains(QRect(button->mapTo(view, QPoint()), button->size())))
                    problems << which + QStringLiteral(": «%1» out of view").arg(button->text());
                QStyleOptionButton option;
                option.initFrom(button);
                option.text = button->text();
                // The style says how much of the button is left for its contents. The general
                // button check compares widths only, so a glyph cut at the top or bottom would
                // pass it; here both directions count.
                const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
                const QRect glyph = button->fontMetrics().boundingRect(button->text());
                if (glyph.width() > contents.width() || glyph.height() > contents.height())
                    problems << which + QStringLiteral(": «%1» needs %2 x %3 px, its button shows %4 x %5")
                                            .arg(button->text())
                                            .arg(glyph.width())
                                            .arg(glyph.height())
                                            .arg(contents.width())
                                            .arg(contents.height());
            }
        }
    }
    return problems;
}

// The text has to match exactly, emoji and plus sign included. The result is null when no button
// has it, and callers check for that.
QPushButton* button_with_text(QWidget* window, const QString& text) {
    for (QPushButton* button : window->findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

// Looks one level deep, in the entries directly under the named menu. Titles must match to the
// character: most entries used here end in three dots, while «О программе…» ends in a single
// ellipsis character.
QAction* menu_action(QMenuBar* bar, const QString& menu_title, const QString& text) {
    for (QAction* top : bar->actions())
        if (top->menu() && top->text() == menu_title)
            for (QAction* a : top->menu()->actions())
                if (a->text() == text)
                    return a;
    return nullptr;
}

// Other checks count on this data: two elements in the filtered list, the guid g1, and SpWidth on
// g1 alone, which makes a formula over that tag fail for exactly one element. The long captions
// are there to strain the widths.
QList<FlatItem> fixture_items() {
    return {
        {"g1", "Шкаф-купе двухдверный с зеркалом и подсветкой", {
            {"Геометрические размеры|Длина по внешнему контуру", "0.612", "SpLengthOuter"},
            {"Геометрические размеры|Ширина", "50", "SpWidth"},
            {"Отделка и материалы|Цвет фасада", "Белый", "SpFacadeColour"},
            {"Флаг", "True", "Flag info bool"}}},
        {"g2", "Стол письменный", {{"Геометрические размеры|Длина по внешнему контуру", "1.2", "SpLengthOuter"}}},
    };
}

// Rows of the import to lay out: three tags with long names, one row without any.
QList<tables::ImportedElementData> import_records() {
    // The first five rows share their groups and tags, and their length alternates between 0 and
    // 1, so a level by length has two values to split on. The sixth row has a name and nothing
    // else.
    QList<tables::ImportedElementData> records;
    for (int i = 0; i < 6; ++i) {
        tables::ImportedElementData record;
        record.name = QStringLiteral("Труба напорная %1").arg(i);
        if (i < 5)
            record.custom_params = {{QStringLiteral("Геометрические размеры"),
                                     {{QStringLiteral("Длина по внешнему контуру"), QStringLiteral("SpLengthOuter"),
                                       QString::number(i % 2)},
                                      {QStringLiteral("Наружный диаметр"), QStringLiteral("SpOuterDiameter"), "110"}}},
                                    {QStringLiteral("Отделка и материалы"),
                                     {{QStringLiteral("Материал"), QStringLiteral("SpMaterial"), QStringLiteral("ПЭ")}}}};
        records << record;
    }
    return records;
}

// How a row opens its window; the window is checked while it is shown, then closed.
using Opener = std::function<void(XMLParamEditor&, const std::function<void(QWidget*)>&)>;

// A window of the program's own that `trigger` opens by exec().
Opener modal(std::function<void(XMLParamEditor&)> trigger) {
    // The trigger is captured by value, because the returned opener is called after this function
    // has returned.
    return [trigger](XMLParamEditor& win, const std::function<void(QWidget*)>& check) {
        bool seen = false;
        drive_modals([&] { trigger(win); }, [&](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                box->done(QMessageBox::Cancel);   // a question on the way; the window follows
                return;
            }
            if (!seen) {
                // Set before the check runs, since the check processes events and the driver may
                // hand over a dialog again meanwhile. The window is thus checked once.
                seen = true;
                check(modal);
            }
            // Rejecting ends the dialog's exec(), which lets the trigger return and the test go
            // on.
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
        });
        // Catches a trigger that opened no window. Within a lambda QVERIFY marks the test as
        // failed but returns from the lambda only, so the calling test continues.
        QVERIFY(seen);
    };
}

Opener modal_from_menu(const QString& menu, const QString& entry) {
    return modal([menu, entry](XMLParamEditor& win) {
        // The action is looked up when the opener runs, in the window it is given. A disabled
        // action would do nothing when triggered, so that is checked first and reported under the
        // entry's name.
        QAction* action = menu_action(win.menuBar(), menu, entry);
        QVERIFY2(action && action->isEnabled(), qPrintable(entry));
        action->trigger();
    });
}

// A window made directly, as its opener makes it, shown modeless for the check.
template <class Make>
Opener made(Make make) {
    return [make](XMLParamEditor& win, const std::function<void(QWidget*)>& check) {
        // The pointer owns the window, so it is destroyed when the opener returns, also after a
        // failed wait, and before the main window that is its parent.
        std::unique_ptr<QWidget> window = make(win);
        window->show();
        // Sizes and positions are meaningful only once the window is on the screen, so the check
        // waits for that.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        check(window.get());
    };
}

// Stands in for a scanned model with coordinates given by hand: the extent is 2 along x, 2 along y
// and 0.5 along z. The element g1 has to be in the window's library.
ModelTransformSource model_source(XMLParamEditor& win) {
    ModelTransformSource source;
    source.elem = win.workspace().guid_to_element().value("g1");
    source.caption = QStringLiteral("Шкаф-купе двухдверный с зеркалом и подсветкой");
    source.current_model = QStringLiteral("item1.3ds");
    source.scan.all_xs = {-1.0, 1.0};
    source.scan.all_ys = {0.0, 2.0};
    source.scan.all_zs = {0.0, 0.5};
    return source;
}

ModelDialogServices model_services(XMLParamEditor& win) { return {&win, win.model_viewer(), {}}; }

// One window to test: the name becomes part of the data row's tag, `open` shows the window and
// hands it to the check, and `fitted` adds it to the centring test.
struct WindowRow {
    const char* name;
    Opener open;
    bool fitted = false;   // fits itself to the screen when shown: opens centred over its parent all the same
};

// The computed-parameter dialog as the menu opens it, shown.
QPointer<ComputedParameterDialog> open_computed_dialog(XMLParamEditor& win) {
    // This dialog is modeless: trigger() returns while it is open, so it is found as a child of
    // the main window and not through the modal driver. The result is null when the action, the
    // dialog or its exposure is missing.
    QAction* action = menu_action(win.menuBar(), "Правка", "Вычисляемый параметр...");
    if (!action)
        return nullptr;
    action->trigger();
    QPointer<ComputedParameterDialog> dialog = win.findChild<ComputedParameterDialog*>();
    if (dialog && !QTest::qWaitForWindowExposed(dialog))
        return nullptr;
    return dialog;
}

// The data functions store an index into this list and the tests build the list again to look it
// up, so its order and length must be the same at every call.
QList<WindowRow> windows() {
    return {
        {"главное окно", [](XMLParamEditor& win, const std::function<void(QWidget*)>& check) {
             win.show();
             QVERIFY(QTest::qWaitForWindowExposed(&win));
             // With g1 selected, the panels that follow the selection have something to show when
             // the window is checked.
             win.tree_panel().tree_elems()->setCurrentItem(win.tree_panel().guid_to_itemwidget().value("g1"));
             QCoreApplication::processEvents();
             check(&win);
         }},
        {"расширенный фильтр", modal_from_menu("Поиск", "Расширенный фильтр..."), true},
        {"массовое редактирование", modal_from_menu("Правка", "Массовое редактирование..."), true},
        {"порядок параметров", modal_from_menu("Правка", "Порядок параметров..."), true},
        {"раскладка по папкам", modal_from_menu("Правка", "Раскладка по папкам..."), true},
        {"история изменений", modal([](XMLParamEditor& win) { win.show_change_history(); }), true},
        {"добавление элементов", modal_from_menu("Загрузка", "Добавить элементы из CSV/XLSX..."), true},
        {"о программе", modal_from_menu("Справка", "О программе…")},
        {"сводка по параметрам", modal([](XMLParamEditor& win) {
             auto* panel = win.findChild<FilteredElementsPanel*>();
             QVERIFY(panel);
             panel->group_report_btn->click();
         }), true},
        {"вычисляемый параметр и его результаты", [](XMLParamEditor& win, const std::function<void(QWidget*)>& check) {
             QPointer<ComputedParameterDialog> dialog = open_computed_dialog(win);
             QVERIFY(dialog);
             check(dialog);
             QWidget* results = dialog->widgets().results_panel;
             // The results panel is a window of its own, so the check of the dialog leaves it out
             // and it gets a second check.
             dialog->_set_results_visible(true);
             QVERIFY(QTest::qWaitForWindowExposed(results));
             check(results);
             // At its own size, beside its dialog wherever the screen has room for both.
             QCOMPARE(results->size(), QSize(720, 620));
             const QRect area = dialog->screen()->availableGeometry();
             // Overlap is judged only where both can fit. A dialog frame 900 px wide needs 900 + 7
             // + 720 = 1627 px, so on a 1366 px screen this comparison is skipped.
             if (area.width() >= dialog->frameGeometry().width() + 7 + results->width())
                 QVERIFY2(!results->frameGeometry().intersects(dialog->frameGeometry()),
                          qPrintable(QDebug::toString(results->frameGeometry()) +
                                     QDebug::toString(dialog->frameGeometry())));
             dialog->close();
         }, true},
        // A run's summary reads whole in the results window at its own size.
        {"сводка проверки формулы", [](XMLParamEditor& win, const std::function<void(QWidget*)>& check) {
             QPointer<ComputedParameterDialog> dialog = open_computed_dialog(win);
             QVERIFY(dialog);
             // One element of two fails: the summary carries every count.
             dialog->widgets().formula_edit->setPlainText(QStringLiteral("%ElementTag_SpWidth% * 2"));
             // g1 has SpWidth 50 and can be computed; g2 has no such tag and gives the one error
             // the summary must end with.
             QVERIFY(dialog->test_formula(true));
             QWidget* results = dialog->widgets().results_panel;
             QVERIFY(QTest::qWaitForWindowExposed(results));
             const QString summary = dialog->widgets().results_summary_label->text();
             // The error count stands last in the summary, so finding it at the end shows that the
             // full line is there before its width is checked.
             QVERIFY2(summary.endsWith(QStringLiteral("· Ошибок: 1")), qPrintable(summary));
             QCOMPARE(results->size(), QSize(720, 620));
             check(results);
             dialog->close();
         }},
        {"исключения", made([](XMLParamEditor& win) {
             return std::make_unique<ExclusionsDialog>(
                 &win, ExclusionCandidates{{"Геометрические размеры"}, {"Длина по внешнему контуру"}, {"SpLengthOuter"}},
                 ReportExclusions{});
         }), true},
        {"правила добавления", made([](XMLParamEditor& win) {
             return std::make_unique<ImportRulesDialog>(&win, QList<tables::ImportedElementData>{});
         }), true},
        {"объединение параметров", made([](XMLParamEditor& win) {
             return std::make_unique<ParameterMergeDialog>(
                 &win, QList<MergeSource>{{"Геометрические размеры", "Длина по внешнему контуру", {}},
                                          {"Геометрические размеры", "Ширина", {}}});
         })},
        {"удаление дублей", made([](XMLParamEditor& win) { return std::make_unique<DedupeOptionsDialog>(&win); })},
        {"новый параметр", made([](XMLParamEditor& win) {
             return std::make_unique<EditPropertyDialog>(&win, QStringList{"Геометрические размеры"});
         })},
        {"тип тега", made([](XMLParamEditor& win) { return std::make_unique<KolmoTagDefinitionDialog>(&win, "SpWidth"); }),
         true},
        {"цвет модели", made([](XMLParamEditor& win) {
             return std::make_unique<ModelColorDialog>(QStringLiteral("Шкаф-купе двухдверный"), &win);
         })},
        {"поворот модели", made([](XMLParamEditor& win) {
             return std::make_unique<ModelRotationDialog>(model_services(win), model_source(win));
         })},
        {"точка вставки", made([](XMLParamEditor& win) {
             return std::make_unique<ModelShiftDialog>(model_services(win), model_source(win));
         })},
        {"копирование", made([](XMLParamEditor& win) { return std::make_unique<CopyProgressWindow>(&win, 10); })},
    };
}

} // namespace

// Each test applies its theme first and then builds a new main window over the two fixture
// elements, so no window carries over the palette or state of an earlier row.
class TestWindowLayouts : public QObject {
    Q_OBJECT

    IsolatedUserDirs dirs;
    // Holds the library files. Each test function uses a file name of its own here.
    QTemporaryDir tmp;

private slots:
    void initTestCase() {
        dirs.apply_to_current_process();
        // The same tests run on several screen sizes, and this line in the log tells which run a
        // failure belongs to.
        qInfo("screen %s", qPrintable(QDebug::toString(QGuiApplication::primaryScreen()->availableGeometry())));
    }

    // Crosses the two themes with the list of windows: 21 windows give 42 rows, tagged like "dark:
    // главное окно".
    void every_window_reads_whole_data() {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<int>("window");
        const QList<WindowRow> all = windows();
        for (const char* theme : {"dark", "light"})
            for (int i = 0; i < all.size(); ++i)
                QTest::newRow((QByteArray(theme) + ": " + all[i].name).constData()) << QString::fromLatin1(theme) << i;
    }
    void every_window_reads_whole() {
        QFETCH(QString, theme);
        QFETCH(int, window);
        // The theme goes to the application before any window exists, so the windows are created
        // and laid out with its fonts and colours.
        _apply_ui_theme(*qApp, theme);
        std::unique_ptr<XMLParamEditor> win = flat_library_window(tmp.filePath("layouts.xml"), fixture_items());
        QVERIFY(win);
        QStringList problems;
        windows()[window].open(*win, [&](QWidget* shown) {
            auto look = [&] {
                // Pending layout and resize events are handled first, so the sizes read are those
                // the user would see.
                QCoreApplication::processEvents();
                // A widget outside the tabs is seen again on every page, so a line already noted
                // is not added twice.
                for (const QString& p : problems_of(shown))
                    if (const QString line = shown->windowTitle() + QStringLiteral(": ") + p; !problems.contains(line))
                        problems << line;
            };
            look();
            // Every page of every tab widget, as a user would turn to it.
            for (QTabWidget* tabs : shown->findChildren<QTabWidget*>()) {
                if (!tabs->isVisibleTo(shown))
                    continue;
                // The page first shown is put back afterwards, so the next tab widget is looked at
                // with the window in its opening state.
                const int first = tabs->currentIndex();
                for (int page = 0; page < tabs->count(); ++page) {
                    tabs->setCurrentIndex(page);
                    look();
                }
                tabs->setCurrentIndex(first);
            }
        });
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // Both folder-layout dialogs with two or three level rows, before and after a refresh of the
    // preview: every row wholly in view, no sideways scrolling, every «✕» glyph whole, every text
    // whole (the statistics line under the preview included).
    void level_rows_read_whole_data() {
        // Two themes, two dialogs and two level counts give eight rows.
        QTest::addColumn<QString>("theme");
        QTest::addColumn<bool>("organize");
        QTest::addColumn<int>("levels");
        for (const char* theme : {"dark", "light"})
            for (const bool organize : {true, false})
                for (const int levels : {2, 3})
                    QTest::newRow(QStringLiteral("%1: %2, %3 levels")
                                      .arg(QString::fromLatin1(theme),
                                           organize ? QStringLiteral("раскладка по папкам") : QStringLiteral("правила добавления"))
                                      .arg(levels)
                                      .toUtf8()
                                      .constData())
                        << QString::fromLatin1(theme) << organize << levels;
    }
    void level_rows_read_whole() {
        QFETCH(QString, theme);
        QFETCH(bool, organize);
        QFETCH(int, levels);
        _apply_ui_theme(*qApp, theme);
        std::unique_ptr<XMLParamEditor> win = flat_library_window(tmp.filePath("levels.xml"), fixture_items());
        QVERIFY(win);
        QStringList problems;
        QString stats;
        // The same check serves both dialogs, the one opened from the menu by exec() and the one
        // made directly. It needs both to have the same button texts.
        auto check = [&](QWidget* dialog) {
            QPushButton* add = button_with_text(dialog, QStringLiteral("+ Добавить уровень"));
            QPushButton* refresh = button_with_text(dialog, QStringLiteral("🔄 Обновить предпросмотр"));
            QVERIFY(add && refresh);
            auto look = [&](const QString& when) {
                // Rows, the scroll area and a wrapped line settle over more than one pass.
                for (int pass = 0; pass < 3; ++pass)
                    QCoreApplication::processEvents();
                for (const QString& p : problems_of(dialog) + level_row_problems(dialog))
                    problems << when + QStringLiteral(": ") + p;
            };
            for (int i = 0; i < levels; ++i)
                add->click();
            // Each click must add one row to a list that starts empty; otherwise the checks below
            // would judge a different number of rows than the data row names.
            QCOMPARE(dialog->findChild<LevelsEditor*>()->rows().size(), levels);
            look(QStringLiteral("before the refresh"));
            refresh->click();
            // The statistics line is recognised by how it begins. If the refresh shows none,
            // `stats` stays empty and the test fails after the dialog has closed.
            for (QLabel* label : dialog->findChildren<QLabel*>())
                if (label->text().startsWith(QStringLiteral("Уникальных путей: ")))
                    stats = label->text();
            look(QStringLiteral("after the refresh"));
        };
        if (organize) {
            // Opened through its menu entry, this dialog is checked while its exec() runs and is
            // rejected afterwards.
            modal_from_menu("Правка", "Раскладка по папкам...")(*win, check);
        } else {
            const QList<tables::ImportedElementData> records = import_records();
            // The dialog is given records with real tags, so the refresh has paths to count. It is
            // a local shown modeless, and is gone before the main window it belongs to.
            ImportRulesDialog dialog(win.get(), records);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            check(&dialog);
        }
        QVERIFY2(!stats.isEmpty(), "the refresh shows its figures");
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // A dialog that fits itself to the screen takes its place first: centred over the window that
    // opened it, moved into the screen by the least where it would pass an edge, never in a corner;
    // one cut to the screen is centred on it.
    void fitted_dialogs_open_centred_over_the_window_data() {
        // Takes the rows marked `fitted` and keeps their index in the full list, because the test
        // looks the window up there.
        QTest::addColumn<int>("window");
        const QList<WindowRow> all = windows();
        for (int i = 0; i < all.size(); ++i)
            if (all[i].fitted)
                QTest::newRow(all[i].name) << i;
    }
    void fitted_dialogs_open_centred_over_the_window() {
        QFETCH(int, window);
        _apply_ui_theme(*qApp, QStringLiteral("dark"));
        std::unique_ptr<XMLParamEditor> win = flat_library_window(tmp.filePath("centred.xml"), fixture_items());
        QVERIFY(win);
        // The parent must be on the screen first, since the expected place is computed from its
        // frame.
        win->show();
        QVERIFY(QTest::qWaitForWindowExposed(win.get()));
        bool seen = false;
        windows()[window].open(*win, [&](QWidget* shown) {
            if (std::exchange(seen, true))
                return;   // the results window beside the computed dialog has a place of its own
            QVERIFY(shown->parentWidget());
            const QRect parent = shown->parentWidget()->window()->frameGeometry();
            const QRect frame = shown->frameGeometry();
            const QRect area = shown->screen()->availableGeometry();
            // A frame as wide or as high as the available area has been cut to the screen, and for
            // it the screen's centre is the reference instead of the parent's.
            const bool cut = frame.width() >= area.width() || frame.height() >= area.height();
            QRect centred(QPoint(), frame.size());
            centred.moveCenter(cut ? area.center() : parent.center());
            // QRect's right() is left + width - 1, hence the + 1. On an area 1920 px wide, an 800
            // px frame centred at x = 1700 would start near 1300; it is moved back to 1919 + 1 -
            // 800 = 1120. The outer max keeps the left edge in view if the frame is wider than the
            // area.
            const int x = std::max(area.left(), std::min(centred.left(), area.right() + 1 - frame.width()));
            const int y = std::max(area.top(), std::min(centred.top(), area.bottom() + 1 - frame.height()));
            const QString where = QDebug::toString(frame) + QStringLiteral(" over ") + QDebug::toString(parent);
            // Up to 2 px of difference is allowed in each direction, as halving odd sizes rounds.
            QVERIFY2(std::abs(frame.left() - x) <= 2 && std::abs(frame.top() - y) <= 2, qPrintable(where));
        });
        // The assertions sit in a callback, so this makes sure the callback was reached.
        QVERIFY(seen);
    }

    // Lists start with each column but the last as wide as its rows need: the filtered elements'
    // names and the property order's groups, parameters and tags read whole.
    void columns_start_wide_enough() {
        _apply_ui_theme(*qApp, QStringLiteral("dark"));
        std::unique_ptr<XMLParamEditor> win = flat_library_window(tmp.filePath("columns.xml"), fixture_items());
        QVERIFY(win);
        // The list is filled before the window is shown, so there are rows to take the starting
        // widths from.
        win->filtered_group().update_filtered_tree();
        win->show();
        QVERIFY(QTest::qWaitForWindowExposed(win.get()));
        // sizeHintForColumn() is protected in QTreeView, and the using-declaration makes its name
        // public here. No Measured object is ever created.
        struct Measured : QTreeView {
            using QTreeView::sizeHintForColumn;
        };
        // The member comes from the base class, so the pointer has a QTreeView type and can be
        // applied to any tree view.
        const auto needed = &Measured::sizeHintForColumn;   // what its rows need, as Qt measures them
        // `columns` leaves out the last column, which takes the remaining space and has no width
        // of its own to compare. Columns that are too narrow are gathered first, so one failure
        // lists them together.
        auto whole = [needed](QTreeView* view, int columns) {
            QStringList cut;
            for (int c = 0; c < columns; ++c)
                if (view->columnWidth(c) < (view->*needed)(c))
                    cut << QStringLiteral("%1: %2 < %3").arg(c).arg(view->columnWidth(c)).arg((view->*needed)(c));
            QVERIFY2(view->header()->stretchLastSection(), "the last column takes the rest");
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
        };
        // Both fixture elements must be listed; in an empty list a column would need no width and
        // the check would pass for nothing.
        QCOMPARE(win->filtered_group().filtered_tree->topLevelItemCount(), 2);
        whole(win->filtered_group().filtered_tree, 2);
        bool seen = false;
        modal_from_menu("Правка", "Порядок параметров...")(*win, [&](QWidget* dialog) {
            auto* tree = dialog->findChild<QTreeWidget*>();
            QVERIFY(tree);
            seen = true;
            // The first three columns hold the groups, parameters and tags.
            whole(tree, 3);
        });
        QVERIFY(seen);
    }
};

// Generates main() for the widget tests. The generated moc source below is needed because the test
// class is declared in this .cpp file.
QTEST_MAIN(TestWindowLayouts)
#include "test_window_layouts.moc"
